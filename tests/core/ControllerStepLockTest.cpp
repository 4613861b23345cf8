// The node-list lock is taken per step: a user's action started while the network is polled
// runs between two of the pass's steps, and is one operation against another thread's.
#include "ControllerTestSupport.h"

#include <atomic>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
constexpr int kMasterLevel = 0x1F;

// The last master-level broadcast on the wire, empty when there was none.
std::string lastMasterLevelFrame (ControllerRig& rig)
{
    const auto frames = rig.broadcasts (kMasterLevel);
    return frames.empty() ? std::string() : frames.back();
}

// The master-level frame that setting the volume alone puts on the wire.
std::string masterLevelFrameOf (ControllerRig& rig, float dB)
{
    rig.network().clearLog();
    rig.controller->setVolume (dB, "tav");
    return lastMasterLevelFrame (rig);
}

// A USB adapter and `count` devices of one model, numbered from `firstId`.
void addNetwork (ControllerRig& rig, int count, uint32_t firstId, const std::string& modelCode)
{
    rig.addAdapter (5);
    for (int i = 0; i < count; ++i)
        rig.addDevice (firstId + (uint32_t) i, modelCode);
}
} // namespace

TEST (ControllerStepLock, AVolumeChangeDuringAPassEndsBeforeThePass)
{
    constexpr int kDevices = 40;
    ControllerRig rig;
    addNetwork (rig, kDevices, 0x500000, "T630A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    ASSERT_EQ (rig.nodes().size(), (size_t) kDevices);
    rig.passes (4);   // the next pass is a full one, which pings every device

    rig.hid->setLatencyMicros (1000);
    rig.network().clearLog();
    std::atomic<bool> passEnded { false };
    std::thread pass ([&] {
        rig.controller->pollNetwork();
        passEnded.store (true);
    });
    // The pass is under way once it pings its first device.
    while (rig.frames (0x08).size() < 2 && ! passEnded.load())
        std::this_thread::yield();

    rig.controller->setVolume (-20.0f, "tav");
    const bool volumeSetFirst = ! passEnded.load();
    pass.join();
    EXPECT_TRUE (volumeSetFirst) << "the volume waited for the whole pass";
    EXPECT_EQ (rig.adapter().volumeSettings().level, -20.0);
}

// A reference-controller report handled inside a pass sets -40 dB on the controller thread while
// the message thread sets -20 dB: whichever comes second, the wire, the setup and the adapter's
// record end with the same level.
TEST (ControllerStepLock, OverlappingVolumeChangesEndInAgreement)
{
    ControllerRig rig;
    addNetwork (rig, 1, 0x500100, "T630A");
    ASSERT_TRUE (rig.start());
    rig.passes (5);
    const std::string wireAt20 = masterLevelFrameOf (rig, -20.0f);
    const std::string wireAt40 = masterLevelFrameOf (rig, -40.0f);
    ASSERT_NE (wireAt20, wireAt40);

    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        rig.controller->setVolume (-60.0f, "tav");
        rig.network().clearLog();
        std::thread inAPass ([&] {
            const std::lock_guard<NodeListLock> step (rig.controller->nodeListMutex);
            rig.controller->setVolume (-40.0f, "kvd");
        });
        rig.controller->setVolume (-20.0f, "tav");
        inAPass.join();

        const double recorded = rig.adapter().volumeSettings().level;
        ASSERT_TRUE (recorded == -20.0 || recorded == -40.0) << recorded;
        float stored = 0.0f;
        {
            const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
            stored = rig.setup().getVolumeLevel();
        }
        ASSERT_EQ ((double) stored, recorded);
        ASSERT_EQ (lastMasterLevelFrame (rig), recorded == -20.0 ? wireAt20 : wireAt40);
    }
}

// The controller's thread polls while the message thread changes the level, mute and power,
// activates the group and replaces the setup, so the node list shrinks and grows again.
TEST (ControllerStepLock, UserActionsAndNewSetupsRaceThePolling)
{
    constexpr int kDevices = 6;
    ControllerRig rig;
    addNetwork (rig, kDevices, 0x500200, "V830A");
    ASSERT_TRUE (rig.start (MainController::ThreadStart::start));

    for (int round = 0; round < 12; ++round)
    {
        rig.controller->setVolume (round % 2 == 0 ? -20.0f : -30.0f, "tav");
        rig.controller->setMute (round % 3 == 0, "tav");
        rig.controller->setDim (round % 4 == 0, "tav");
        rig.controller->activateGroup (1);
        rig.controller->setPower (true, "tav");
        if (round % 4 == 1)
            rig.controller->newSetup();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    rig.controller->setDim (false, "tav");
    rig.controller->stopThread (-1);

    rig.passes (10);
    EXPECT_EQ (rig.nodes().size(), (size_t) kDevices) << "the last setup took every device in";
}

// A page reads the nodes' and the adapter's fields without the node-list lock while the poll
// rewrites them (a device leaves and comes back) and setups are imported.
TEST (ControllerStepLock, PagesReadWhileThePollRewritesAndSetupsAreImported)
{
    constexpr int kDevices = 4;
    constexpr uint32_t kFirst = 0x500300;
    ControllerRig rig;
    addNetwork (rig, kDevices, kFirst, "V830A");
    ASSERT_TRUE (rig.start (MainController::ThreadStart::start));
    for (int wait = 0; wait < 500 && rig.nodes().size() < (size_t) kDevices; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_EQ (rig.nodes().size(), (size_t) kDevices);
    ASSERT_TRUE (rig.folders.at ("S").createDirectory().wasOk());
    const juce::String document = rig.folders.at ("S/P.rux").getFullPathName();
    ASSERT_TRUE (rig.controller->WriteSetup (document, false));

    std::atomic<bool> stop { false };
    std::thread page ([&] {
        juce::String seen;
        while (! stop.load())
        {
            for (const auto& node : rig.nodes())
                seen = node->state() + node->modelCode() + node->versionText() + node->serialNumber()
                       + juce::String (node->address() + node->temperature() + (node->online() ? 1 : 0));
            seen = rig.adapter().model.get() + rig.adapter().name.get() + rig.adapter().barcode.get();
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        rig.network().leave (kFirst);
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
        rig.network().rejoin (kFirst);
        EXPECT_TRUE (rig.controller->importSetup (document));
    }
    stop = true;
    page.join();
    rig.controller->stopThread (-1);
    EXPECT_TRUE (rig.controller->isSetupOpen());
}
} // namespace
} // namespace TAV_FILE_ID
