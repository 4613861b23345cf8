#include "ControllerTestSupport.h"
#include "devices/DeviceModel.h"
#include "hnet/hovUSBCapture.h"
#include "sim/SimTwowayGen2.h"
#include "support/WireAndPauses.h"

#include <string>
#include <vector>

using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr uint32_t kIds[] = { 2001, 2002, 2003, 2004 };
constexpr uint32_t kMeasured = 2004;   // the fourth device found: address 5
const std::string kSilence = "FF 1F 00 00 02";

// A second-generation USB adapter with four two-way monitors, the last one at address 5.
class MeasurementPreparation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (5);
        for (const uint32_t id : kIds)
            rig.addDevice (id, "V810A");
        ASSERT_TRUE (rig.start());
        for (int pass = 0; pass < 4; ++pass)
            rig.untilFullPass();
        node = rig.node (kMeasured);
        ASSERT_NE (node, nullptr);
        ASSERT_EQ (node->address(), 5);
    }

    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    // The frames TwowayGen2's bypass sends to the device, as a measurement sends them.
    std::vector<std::string> bypassFrames()
    {
        rig.network().clearLog();
        {
            const Lock lock (rig.controller->nodeListMutex);
            node->model()->setBypass (true);
        }
        auto frames = rig.frames();
        rig.network().clearLog();
        return frames;
    }

    // The frames and pauses so far, without the capture's own wait for its end marker.
    static std::vector<std::string> withoutCaptureWait (const std::vector<std::string>& events)
    {
        std::vector<std::string> kept;
        for (const auto& event : events)
            if (event != "pause 500")
                kept.push_back (event);
        return kept;
    }

    ControllerRig rig;
    std::shared_ptr<NodeRecord> node;
};

TEST_F (MeasurementPreparation, AMonitorIsSilencedSwitchedToBypassAndCapturedAtItsLevel)
{
    const auto bypass = bypassFrames();
    ASSERT_FALSE (bypass.empty());
    testsupport::WireAndPauses wire (rig.network());

    EXPECT_TRUE (rig.controller->prepareDeviceForMeasurement (-5.0f, *node, true, false));

    std::vector<std::string> expected { kSilence, "pause 100", "05 40 00 00 00 00" };
    expected.insert (expected.end(), bypass.begin(), bypass.end());
    for (const std::string frame : { "05 3B 00 01", "FF 1F 47 FA CC", "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" })
        expected.push_back (frame);
    expected.push_back (kSilence);
    EXPECT_EQ (withoutCaptureWait (wire.all()), expected);

    const Lock lock (rig.controller->nodeListMutex);
    EXPECT_EQ (node->model()->sweepLevelDb, -5.0);
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (MeasurementPreparation, AnOfflineDeviceIsAskedTwiceAndOnlyTheSilenceIsSent)
{
    rig.device (kMeasured).state.present = false;
    for (int pass = 0; pass < 2; ++pass)
        rig.untilFullPass();
    ASSERT_FALSE (node->online());
    rig.network().clearLog();

    EXPECT_FALSE (rig.controller->prepareDeviceForMeasurement (0.0f, *node, true, false));

    EXPECT_EQ (rig.frames(), (std::vector<std::string> { kSilence, kSilence, kSilence }));
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (MeasurementPreparation, TheFactoryTakesBroadcastFrameIsEighteenBytesOnTheWire)
{
    rig.network().clearLog();
    testsupport::WireAndPauses wire (rig.network());

    rig.controller->sendMeasurementModeCommand();

    const auto events = withoutCaptureWait (wire.all());
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front(), "pause 100");
    EXPECT_EQ (events.back(), "FF 05 05 80 00 00 00 00 16 00 01 90 00 02 DA");
    const auto log = rig.network().log();
    EXPECT_EQ (log.back().wire.size(), 18u);
    // The level the take plays at: 0 dB, sent before the frame.
    EXPECT_EQ (rig.broadcasts (0x1F).back(), "FF 1F 7F FF FF");
    EXPECT_TRUE (rig.controller->networkPollAllowed.load());
}

TEST_F (MeasurementPreparation, TheCaptureFileLiesInTheWorkingFolderOrThereIsNone)
{
    rig.controller->setMeasurementFile ("2004.wav");
    EXPECT_TRUE (rig.controller->prepareDeviceForMeasurement (0.0f, *node, true, false));
    EXPECT_TRUE (working().getChildFile ("2004.wav").existsAsFile());
    EXPECT_GT (rig.engine().getCaptureSampleCount(), 0);

    for (const char* refused : { "../escape.wav", "", "a/b.wav" })
    {
        SCOPED_TRACE (refused);
        rig.controller->setMeasurementFile (refused);
        EXPECT_TRUE (rig.controller->prepareDeviceForMeasurement (0.0f, *node, true, false));
        EXPECT_EQ (rig.engine().getCaptureSampleCount(), hovUSBCapture::kFailedIndex);
    }
    EXPECT_FALSE (working().getSiblingFile ("escape.wav").exists());
}
TEST (MeasurementPreparationOfATeSubwoofer, SilencesEveryOtherDeviceWithoutStoringIt)
{
    constexpr uint32_t kSubwoofer = 2101, kMonitor = 2102;
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (kSubwoofer, "TE615A");
    rig.addDevice (kMonitor, "V810A");
    ASSERT_TRUE (rig.start());
    for (int pass = 0; pass < 4; ++pass)
        rig.untilFullPass();
    auto subwoofer = rig.node (kSubwoofer);
    ASSERT_NE (subwoofer, nullptr);
    ASSERT_NE (rig.node (kMonitor), nullptr);

    (void) rig.controller->prepareDeviceForMeasurement (0.0f, *subwoofer, true, false);

    EXPECT_EQ (dynamic_cast<sim::SimTwowayGen2&> (rig.device (kMonitor)).settings.levelWord, 8u);   // -120 dB
    const Lock lock (rig.controller->nodeListMutex);
    EXPECT_EQ (rig.node (kMonitor)->model()->getLevelSensitivity(), 0.0);
}
} // namespace
