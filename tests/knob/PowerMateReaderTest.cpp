#include "knob/hovPowerMateUSB.h"

#include <gtest/gtest.h>


namespace
{
TEST (PowerMateReader, StartsItsNamedThreadWithReportLengthSeven)
{
    hovPowerMateUSB reader;
    EXPECT_EQ (reader.getThreadName(), "PowermateUSB");
    EXPECT_EQ (reader.reportLength(), 7);
    EXPECT_TRUE (reader.isThreadRunning());
    EXPECT_FALSE (reader.isConnected());
}

TEST (PowerMateReader, ReadAndResetTakesTheStateOnlyWhileConnected)
{
    hovPowerMateUSB reader;
    float delta = 99.0f;
    bool pressed = true;

    reader.setKnobState (false, 0.5f, true);
    EXPECT_FALSE (reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 99.0f) << "arguments left alone while not connected";
    EXPECT_TRUE (pressed);

    reader.setKnobState (true, -0.5f, false);
    ASSERT_TRUE (reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 0.0f) << "+0.5 kept from before, -0.5 added";
    EXPECT_TRUE (pressed) << "the press seen while not connected is still pending";

    reader.setKnobState (true, 0.5f, false);
    reader.setKnobState (true, 0.5f, false);
    ASSERT_TRUE (reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 1.0f);
    EXPECT_FALSE (pressed);

    ASSERT_TRUE (reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 0.0f) << "taken state is cleared";
    EXPECT_FALSE (pressed);
}
} // namespace
