/*
 * Runs the progress window with its worker thread and the message loop, on a controller in a
 * simulated network, while the fake client takes the cloud's place. launch() creates the window
 * and starts its thread; the window deletes itself when it is done, and gone() pumps messages
 * until the SafePointer shows that. The calls to the client end up in events, what the user was
 * shown in rig.prompts, and the confirmation of the page in owner. A finished job saves the setup
 * and confirms the page; a cancelled one ends the session and shows a message box instead.
 */
#include "FakeFitOra2Client.h"
#include "cloud/FitOra2ProgressWindow.h"
#include "core/MainController.h"
#include "support/ScopedPauseScale.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingCalibrationOwner.h"

#include <gtest/gtest.h>

namespace
{
using cloudtest::FitOra2Script;
using cloudtest::JobEvents;
using uitest::ScriptedPrompts;

// The window on the controller of a simulated network, its job run by the fake client.
class FitOra2Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, { { 0x20A001, "V830A", 1, 1, true } }));
        ASSERT_TRUE (setups().createDirectory());
        // The fake works in the controller's own folder, so the result it extracts lies among the
        // run's files that are saved with the setup.
        script.workingFolder = juce::File (controller().workingFolder);
    }

    void TearDown() override
    {
        // The window has normally cleared this pointer by now. It matters when a test gives up
        // before the window is gone.
        delete cloud::cloudFitOra2Instance.exchange (nullptr);
    }

    MainController& controller() { return rig.controller(); }
    juce::File setups() const { return rig.controllerRig.folders.at ("S"); }

    // The window belongs to itself, so the returned pointer may be used only until gone()
    // succeeds.
    FitOra2ProgressWindow* launch()
    {
        // The window takes its two numbers in the opposite order to the driver: 2, 3 here becomes
        // "setParams 3 2" at the client.
        auto* window = new FitOra2ProgressWindow (controller(), owner, 2, 3, [this] (FitOra2ProgressWindow& progressWindow) {
            script.onTransfer = [&progressWindow] (int64_t done, int64_t total) { progressWindow.transferProgress (done, total); };
            return std::make_unique<cloudtest::FakeFitOra2Client> (script, events);
        });
        // Set before the thread starts, so that the end of even a very short job is seen.
        alive = window;
        window->launchThread();
        return window;
    }

    ::testing::AssertionResult gone()
    {
        // The window can only finish while messages are handled, so this pumps instead of
        // sleeping, for at most 20000 ms.
        return uitest::pumpUntil ([&] { return alive == nullptr; }, 20000)
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the window is still there";
    }

    // Returns the last button among the dialog's children, or null if there is none. This is
    // enough as long as the dialog has a single button, which the test of the running job checks.
    static juce::Button* cancelButton (FitOra2ProgressWindow& window)
    {
        juce::Button* found = nullptr;
        for (auto* child : window.getAlertWindow()->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                found = button;
        return found;
    }

    void expectAborted()
    {
        // Guards the uses of shown[0] below. A failure here leaves only this helper, not the test
        // that called it.
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].kind, ScriptedPrompts::Kind::asyncBox);
        EXPECT_EQ (rig.prompts.shown[0].title, "Progress");
        EXPECT_EQ (rig.prompts.shown[0].text, "Optimization Aborted!");
        EXPECT_EQ (owner.confirmations, 0);
        EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
    }

    // The events from `first` on.
    juce::StringArray eventsFrom (const juce::String& first) const
    {
        auto all = events.all();
        // For an event that never came the count is -1, which removes nothing, so the whole list
        // is returned and the comparison shows what did happen.
        all.removeRange (0, all.indexOf (first));
        return all;
    }

    uitest::PageRig rig;
    uitest::RecordingCalibrationOwner owner;
    FitOra2Script script;
    JobEvents events;
    juce::Component::SafePointer<juce::Component> alive;
};

TEST_F (FitOra2Window, AFinishedJobSavesTheUnnamedSetupAndConfirmsThePage)
{
    const testsupport::ScopedPauseScale noWaits;
    script.uploadBytes = 1 << 20;
    const juce::File chosen = setups().getChildFile ("Room.rux");
    // The setup has no file yet, so the finished job asks for one, and the scripted prompts answer
    // the save chooser with this file.
    rig.prompts.files.push_back (chosen);

    (void) launch();
    ASSERT_TRUE (gone());

    EXPECT_TRUE (events.all().contains ("setParams 3 2"));
    EXPECT_EQ (cloud::cloudFitOra2Instance, nullptr);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, ScriptedPrompts::Kind::saveChooser);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (controller().getCurrentSetupPath(), chosen.getFullPathName());
    EXPECT_EQ (owner.confirmations, 1);
    // The result went with the run's files into the group's folder of the saved setup.
    EXPECT_TRUE (juce::File (controller().getCurrentGroupFolder()).getChildFile ("totav.json").existsAsFile());
}

TEST_F (FitOra2Window, CancelDuringTheRunEndsTheRequestAndTheSession)
{
    script.holdRun = true;
    auto* window = launch();
    // Cancelling before the request is held would hit an earlier stage and give other events.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return script.runHeld(); }, 20000));

    auto* dialog = window->getAlertWindow();
    EXPECT_EQ (dialog->getName(), "FitOra - Optimizing");
    int bars = 0, buttons = 0;
    for (auto* child : dialog->getChildren())
    {
        bars += dynamic_cast<juce::ProgressBar*> (child) != nullptr ? 1 : 0;
        buttons += dynamic_cast<juce::Button*> (child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ (bars, 1);
    EXPECT_EQ (buttons, 1);
    juce::Button* cancel = cancelButton (*window);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");
    uitest::pump (600);   // the framework copies the status text over, the bar catches up
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "fitora2-progress"));

    // triggerClick only posts the click, so the cancel takes effect while gone() pumps.
    cancel->triggerClick();
    ASSERT_TRUE (gone());

    // The worker ended by itself (the held request gave up at once) before the session went.
    const juce::StringArray expected { "RunCloudFitOra", "run request ended", "renewCancelToken", "UpdateStatus CalCanceled",
                                       "StopAndDestroySession", "deleted" };
    // The cancelled token ended the run request; it is renewed before the status update and the
    // end of the session, which still have to go out.
    EXPECT_EQ (eventsFrom ("RunCloudFitOra"), expected);
    expectAborted();
}

TEST_F (FitOra2Window, CancelWhileQueuedReportsTheWaitingJob)
{
    // The pauses keep their full length here, so that the cancel finds the worker inside a wait.
    // With shortened ones it would run on through the queue.
    const testsupport::ScopedPauseScale realWaits (1.0);
    script.serverStatus = "BUSY";
    script.turnsBeforeMine = 100;
    auto* window = launch();
    // The queue's first 5000 ms wait has begun.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return events.all().contains ("CheckTurnStatus S-1 7"); }, 20000));
    // The turn check is listed just before the wait starts, so the worker gets a moment to reach
    // it.
    uitest::pump (50);
    juce::Button* cancel = cancelButton (*window);
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (gone());

    // No request was in flight, so no "run request ended" comes first, and the status sent is
    // WaitingCanceled where a running job sends CalCanceled.
    const juce::StringArray expected { "renewCancelToken", "UpdateStatus WaitingCanceled", "StopAndDestroySession", "deleted" };
    EXPECT_EQ (eventsFrom ("renewCancelToken"), expected);
    expectAborted();
}
} // namespace
