/*
 * Runs the firmware progress window against simulated devices and checks what it shows, when it
 * goes away and what it leaves behind on the adapter. The window deletes itself, so RecordedWindow
 * copies its texts and progress into a WindowRecord owned by the fixture, and the record's deleted
 * flag tells the test that the run is over. A pause observer lets a test look at, or hold, the run
 * at a wait of a given length. Devices and their version replies are set up first, then start()
 * makes a full pass, then the window is launched and messages are pumped until the flag is set.
 */
#include "support/firmware/SimImageSource.h"
#include "ui/firmware/FirmwareUpdateProgressWindow.h"
#include "firmware/UpdaterFactory.h"
#include "sim/SimReferenceController.h"
#include "support/core/ControllerRig.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kNodeId = 0x123456;
const char* const kV810AVersionReply = "T-2;M-V810A;S-1.12.2.5000;H-0.2.0;D-0004";

// What a window reported, kept beyond its self-deletion.
struct WindowRecord
{
    void status (const juce::String& text)
    {
        // The window is launched with launchThread() while the test pumps messages on its own
        // thread, so the lists are guarded against calls from both.
        const std::lock_guard<std::mutex> lock (mutex);
        statuses.add (text);
    }
    void progress (double value)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        progressValues.push_back (value);
    }

    std::mutex mutex;
    juce::StringArray statuses;
    std::vector<double> progressValues;
    std::atomic<bool> deleted { false };
};

// The window with what it shows recorded.
class RecordedWindow : public FirmwareUpdateProgressWindow
{
public:
    template <typename Target>
    RecordedWindow (Target target, MainController& mainController, WindowRecord& windowRecord)
        : FirmwareUpdateProgressWindow (target, mainController), record (windowRecord)
    {
    }
    // This flag is what the pumpUntil() waits look for. The record has to outlive the window,
    // which holds because the fixture owns it.
    ~RecordedWindow() override { record.deleted.store (true); }

    void setStatusMessage (const juce::String& newMessage) override
    {
        // The text is recorded before it is passed on, and the base call keeps the real display
        // working.
        record.status (newMessage);
        FirmwareUpdateProgressWindow::setStatusMessage (newMessage);
    }
    void setProgress (double newProgress) override
    {
        record.progress (newProgress);
        FirmwareUpdateProgressWindow::setProgress (newProgress);
    }

private:
    WindowRecord& record;
};

class FirmwareUpdateWindow : public uitest::GuiFixture
{
protected:
    FirmwareUpdateWindow() { FirmwareUpdaterFactory::install (&factory); }
    ~FirmwareUpdateWindow() override
    {
        // The observer of watchBusyFlag() captures this fixture and the installed factory is a
        // member of it, so both global hooks are cleared before the members are destroyed.
        platform::setPauseObserver (nullptr);
        FirmwareUpdaterFactory::install (nullptr);
    }

    // The controller on the network built so far, after a full pass.
    void start()
    {
        // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not
        // the calling test.
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
    }

    void addNode()
    {
        rig.addDevice (kNodeId, "V810A");
        rig.device (kNodeId).state.versionText = kV810AVersionReply;
    }

    sim::SimDevice& addAdapter (int generation, const std::string& versionReply)
    {
        rig.addAdapter (generation);
        // The device is found again by the id that makeAdapterState() gives for the same
        // generation, so both calls must get the same number.
        auto& adapterDevice = rig.device (sim::makeAdapterState (generation).uniqueId);
        adapterDevice.state.versionText = versionReply;
        return adapterDevice;
    }

    // Launches the window and waits until it has deleted itself.
    template <typename Target>
    void runWindow (Target target)
    {
        // There is no matching delete: the window frees itself, and the pointer must not be used
        // after launchThread(). The 20000 is the upper limit for the wait.
        auto* window = new RecordedWindow (target, *rig.controller, record);
        window->launchThread();
        ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 20000));
    }

    // Records the adapter's busy flag at the wait after the update (3000 ms).
    void watchBusyFlag()
    {
        platform::setPauseObserver ([this] (int ms) {
            if (ms == 3000)
                busyAtSettle.store (rig.adapter().busy.load() ? 1 : 0);
        });
    }

    firmware::UpdaterFactory factory;
    firmwaretest::ScopedSimImages images;
    controllertest::ControllerRig rig;
    uitest::ScriptedPrompts prompts;
    WindowRecord record;
    // Stays at -1 when the 3000 ms wait never came, so expecting 1 proves both that the wait
    // happened and that the adapter was still busy in it.
    std::atomic<int> busyAtSettle { -1 };
};

TEST_F (FirmwareUpdateWindow, TheNodeVariantShowsItsStepsAroundTheUpdatersTexts)
{
    rig.addAdapter (6);
    addNode();
    start();
    auto node = rig.node (kNodeId);
    ASSERT_NE (node, nullptr);
    watchBusyFlag();

    runWindow (node.get());

    // The whole list is compared in order, so a missing, repeated or extra text fails.
    EXPECT_EQ (record.statuses,
               juce::StringArray ({ "Updating firmware!", "Initializing...", "Uploading...", "Sending Firmware data:0%",
                                    "Sending Firmware data:38%", "Sending Firmware data:76%", "Flashing...", "Almost done..." }));
    ASSERT_FALSE (record.progressValues.empty());
    // A JUCE progress bar shows a value outside 0.0 to 1.0 as activity of unknown length, so the
    // run begins at -1.0 and ends full at 1.0.
    EXPECT_EQ (record.progressValues.front(), -1.0);
    EXPECT_EQ (record.progressValues.back(), 1.0);
    EXPECT_EQ (busyAtSettle.load(), 1);
    EXPECT_FALSE (rig.adapter().busy.load());
    EXPECT_EQ (rig.device (kNodeId).firmware.flashes, 1);
    EXPECT_TRUE (prompts.shown.empty());
}

TEST_F (FirmwareUpdateWindow, AFailedUpdateStillEndsNormally)
{
    rig.addAdapter (6);
    addNode();
    rig.device (kNodeId).firmware.refuse (sim::SimFirmwareReceiver::Step::Init, 1);
    start();
    watchBusyFlag();

    runWindow (rig.node (kNodeId).get());

    // The failure takes the same way out as a success: busy during the settle wait, released
    // afterwards, and no box.
    EXPECT_EQ (busyAtSettle.load(), 1);
    EXPECT_FALSE (rig.adapter().busy.load());
    EXPECT_EQ (record.statuses.strings.getLast(), "Almost done...");
    EXPECT_TRUE (prompts.shown.empty());
}

TEST_F (FirmwareUpdateWindow, TheReferenceControllerIsRebootedOnceAfterItsUpload)
{
    auto& controllerDevice = addAdapter (6, "T-1;M-9RC6;S-1.3.2.0;H-0003;D-0110");
    start();

    // The cast makes Target an Adapter pointer; a bare nullptr would be deduced as std::nullptr_t.
    runWindow (static_cast<Adapter*> (nullptr));

    EXPECT_TRUE (record.statuses.contains ("Booting..."));
    EXPECT_EQ (record.statuses.indexOf ("Booting..."), record.statuses.indexOf ("Almost done...") + 1);
    auto& referenceController = dynamic_cast<sim::SimReferenceController&> (controllerDevice);
    EXPECT_EQ (referenceController.powerRequests, std::vector<std::string> { "REBOOT" });
    EXPECT_EQ (controllerDevice.firmware.flashes, 1);   // the reboot came after the data
    EXPECT_NE (controllerDevice.state.versionText.find ("S-1.3.3.0"), std::string::npos);
}

TEST_F (FirmwareUpdateWindow, TheUsbAdapterIsNotRebooted)
{
    auto& adapterDevice = addAdapter (4, "T-1;M-TAV Adapter;U-1.3.2.5000;H-0.0.0;D-1");
    start();
    // Drops the frames of the start, so that the check for 0x70 sees the update alone.
    rig.network().clearLog();

    runWindow (static_cast<Adapter*> (nullptr));

    EXPECT_FALSE (record.statuses.contains ("Booting..."));
    EXPECT_TRUE (rig.frames (0x70).empty());
    EXPECT_EQ (adapterDevice.firmware.flashes, 1);   // flashed by itself
    EXPECT_EQ (adapterDevice.state.address, 1);
}

TEST_F (FirmwareUpdateWindow, ClosedFromOutsideWhileHeldItWarnsAndStopsInTime)
{
    rig.addAdapter (6);
    addNode();
    start();
    std::atomic<bool> held { false };
    platform::setPauseObserver ([&held] (int ms) {
        // Only the first 1000 ms pause is held: exchange() returns false once and true from then
        // on. Pauses of other lengths leave the flag untouched.
        if (ms != 1000 || held.exchange (true))
            return;
        // Closing the dialog asks the paused thread to exit, which ends this loop.
        while (! juce::Thread::currentThreadShouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    });

    // Launched by hand, since runWindow() would return only after the window is gone.
    auto* window = new RecordedWindow (rig.node (kNodeId).get(), *rig.controller, record);
    window->launchThread();
    ASSERT_TRUE (uitest::pumpUntil ([&held] { return held.load(); }));

    auto* dialog = window->getAlertWindow();
    EXPECT_EQ (dialog->getName(), "Firmware update");
    EXPECT_EQ (dialog->getNumButtons(), 0);
    bool hasProgressBar = false;
    for (auto* child : dialog->getChildren())
        hasProgressBar = hasProgressBar || dynamic_cast<juce::ProgressBar*> (child) != nullptr;
    EXPECT_TRUE (hasProgressBar);
    uitest::pump (150);
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "firmware-update"));

    dialog->exitModalState (0);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 20000));

    ASSERT_EQ (prompts.shown.size(), 1u);
    EXPECT_EQ (prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (prompts.shown[0].title, "Progress Window");
    EXPECT_EQ (prompts.shown[0].text, "Firmware update aborted!");
    // JUCE logs this line when a thread has to be killed after its stop timeout, so its absence
    // shows that the thread ended by itself.
    EXPECT_FALSE (rig.capturedLog.has ("!! killing thread by force !!"));
    EXPECT_TRUE (rig.capturedLog.has ("\t### Firmware update FAILED! ###"));
    EXPECT_FALSE (rig.adapter().busy.load());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
