/*
 * Checks what ThreewayGen1_1 sends and stores for its optional gain, auto standby, measurement
 * set-up and factory reset, using a rig with a simulated monitor. Each test sets fields or device
 * values, makes a call and compares the logged frames, often the whole log, so cases use a fresh
 * rig or clear the log first. Several tests separate the stored optional gain from the one sent,
 * as bypass and reset send 0 but keep the stored value.
 */
#include "Gen1MonitorTestRig.h"

#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
using namespace gen1test;

namespace
{
using VariantRig = Gen1Rig<ThreewayGen1_1>;
} // namespace

// The gain is cut to a whole number and stored; only exactly 6, 12 and 18 then have codes of their
// own, 01 to 03. So 7.9 is stored as 7 but sent as 00.
TEST (ThreewayGen1_1, OptionalGainSteps)
{
    struct Case
    {
        float dB;
        int stored;
        const char* k;
    };
    const Case cases[] { { 12, 12, "02" }, { 7.9f, 7, "00" }, { 6, 6, "01" }, { 18, 18, "03" }, { 5.5f, 5, "00" },
                         { -3, -3, "00" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dB);
        VariantRig r;
        EXPECT_TRUE (r.model.setOptionalGain (c.dB, false));
        EXPECT_EQ (r.model.optionalGain, c.stored);
        float read = 0;
        // The getter returns false yet fills in the stored value, and it adds no frame.
        EXPECT_FALSE (r.model.getOptionalGain (&read));
        EXPECT_EQ (read, (float) c.stored);
        EXPECT_EQ (r.frames(), Frames { r.at ("10 01 FF 00 00 ") + c.k });
    }

    VariantRig r;
    // With true as second argument the stored gain stays 0.
    EXPECT_TRUE (r.model.setOptionalGain (6, true));
    EXPECT_EQ (r.model.optionalGain, 0);
    r.refuse (0x10);
    // A refused frame makes the call fail, but the new gain is stored all the same.
    EXPECT_FALSE (r.model.setOptionalGain (12, false));
    EXPECT_EQ (r.model.optionalGain, 12);
}

// A resend puts the gain code right after the level frame. In bypass 00 is sent, and again before
// the generator frame, while the stored 18 survives.
TEST (ThreewayGen1_1, OptionalGainInResendBypassAndGenerator)
{
    VariantRig r;
    auto& m = r.model;
    m.setAllRates (48000);
    m.optionalGain = 18;
    m.sendAllSettings();
    const auto frames = r.frames();
    ASSERT_GE (frames.size(), 5u);
    EXPECT_EQ (frames[3], r.at ("10 01 00 7F FF FF"));
    EXPECT_EQ (frames[4], r.at ("10 01 FF 00 00 03"));
    EXPECT_EQ (frames.back(), r.at ("3D 00 00"));

    r.clearLog();
    m.setBypass (true);
    EXPECT_TRUE (m.setOperatingMode (true, false, false, false, false, false, false, false, false, 0, 0));
    Frames expected { r.at ("10 02 00 00 00 00"), r.at ("10 01 00 7F FF FF"), r.at ("10 01 FF 00 00 00") };
    expected = expected + flatEqualiser (r, 6) + Frames { r.at ("10 01 FF 00 00 00"), r.at ("05 04 80 00 03") };
    EXPECT_EQ (r.frames(), expected);
    EXPECT_EQ (m.optionalGain, 18);
}

// A negative argument keeps the device's current half, so the current values are read first.
// Sensitivities 0, 1 and 2 are sent as 00, 10 and 30; for (-1, 2) the delay 14 comes from the
// device.
TEST (ThreewayGen1_1, AutoStandby)
{
    struct Case
    {
        int delaySetting, sensitivity;
        uint8_t deviceCode, deviceDelay;
        const char* sent;
    };
    const Case cases[] {
        { 30, 1, 0x00, 0x00, "10 02 85 10 00 1E" },
        { -1, 2, 0x10, 0x14, "10 02 85 30 00 14" },
        { 5, -1, 0x30, 0x63, "10 02 85 30 00 05" },
        { 0, 0, 0x30, 0x63, "10 02 85 00 00 00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sent);
        VariantRig r;
        r.monitor().autoStandbySensitivity = c.deviceCode;
        r.monitor().autoStandbyDelay = c.deviceDelay;
        EXPECT_TRUE (r.model.setAutoStandby (c.delaySetting, c.sensitivity));
        EXPECT_EQ (r.frames(), (Frames { r.at ("10 82 85"), r.at (c.sent) }));
    }

    // Without the device's current values a negative half has nothing to keep.
    VariantRig r;
    r.refuse (0x10, 1);
    EXPECT_FALSE (r.model.setAutoStandby (-1, 1));
    r.refuse (0x10, 1);
    // Both halves are given, so a refused read does not stop the write. Only one refusal is
    // scripted, which lets the write through.
    EXPECT_TRUE (r.model.setAutoStandby (10, 0));
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 82 85"), r.at ("10 82 85"), r.at ("10 02 85 00 00 0A") }));
    r.takeOffline();
    EXPECT_FALSE (r.model.setAutoStandby (10, 0));
}

TEST (ThreewayGen1_1, GetAutoStandby)
{
    VariantRig r;
    r.monitor().autoStandbySensitivity = 0x30;
    r.monitor().autoStandbyDelay = 0x0A;
    int delaySetting = -1, code = -1;
    EXPECT_TRUE (r.model.getAutoStandby (&delaySetting, &code));
    EXPECT_EQ (delaySetting, 10);
    // The raw device code is returned, 0x30 = 48, not the 0 to 2 setting that setAutoStandby
    // takes.
    EXPECT_EQ (code, 48);

    r.refuse (0x10);
    delaySetting = -1, code = -1;
    EXPECT_FALSE (r.model.getAutoStandby (&delaySetting, &code));
    // A failed read leaves the caller's variables untouched.
    EXPECT_EQ (delaySetting, -1);
    EXPECT_EQ (code, -1);
}

TEST (ThreewayGen1_1, PrepareMeasurementEndsWithLedsAndCrossover)
{
    VariantRig r;
    r.network().setCaptureStream (nullptr);
    r.model.crossoverFrequency = 70;
    EXPECT_TRUE (r.model.prepareMeasurement (0.0f, 0, false, false, false));
    const auto frames = r.frames();
    // Makes sure that stepping back three frames from the end stays inside the list. The last one
    // carries the crossover frequency, 70 = 0x46.
    ASSERT_GE (frames.size(), 3u);
    EXPECT_EQ (Frames (frames.end() - 3, frames.end()),
               (Frames { r.at ("05 05 80 00 03"), r.at ("2B 05"), r.at ("3B 00 46") }));
}

// The stored crossover frequency is sent again after the reset command 15 17 02: 90 = 0x5A. The
// device gets gain code 00, while the model keeps 12.
TEST (ThreewayGen1_1, FactoryReset)
{
    VariantRig r;
    auto& m = r.model;
    m.setAllRates (48000);
    m.optionalGain = 12;
    m.crossoverFrequency = 90;
    EXPECT_TRUE (m.factoryReset());
    Frames expected { r.at ("10 02 00 00 00 00") };
    expected = expected + flatEqualiser (r, 6);
    expected = expected + Frames { r.at ("10 01 05 7F FF FF"), r.at ("10 02 85 00 00 00"), r.at ("10 01 FF 00 00 00"),
                                   r.at ("3B 00 01"), r.at ("15 17 02"), r.at ("3B 00 5A") };
    EXPECT_EQ (r.frames(), expected);
    EXPECT_EQ (m.optionalGain, 12);

    r.clearLog();
    r.refuse (0x15);
    EXPECT_FALSE (m.factoryReset());
    // A refused reset command ends the sequence, so the crossover frame that would follow is not
    // sent.
    EXPECT_EQ (r.frames().back(), r.at ("15 17 02"));
}

TEST (ThreewayGen1_1, CopiesBackupAndFilterList)
{
    OpenVariant model;
    model.optionalGain = 6;
    auto copy = ModelFactory::copy (model, true);
    // A second copy into the open type makes the gain readable. It comes out as 0, not 6, whereas
    // backup and restore do carry it.
    OpenVariant copied (dynamic_cast<const ThreewayGen1_1&> (*copy), true);
    EXPECT_EQ (copied.optionalGain, 0);

    model.backupSettings();
    model.optionalGain = 12;
    model.restoreSettings();
    EXPECT_EQ (model.optionalGain, 6);

    // No device has been read here, yet each band already reports 48000.
    for (const auto& band : model.getFilterList())
        EXPECT_EQ (band.sampleRate, 48000.0) << band.id;
}
} // namespace
} // namespace TAV_FILE_ID
