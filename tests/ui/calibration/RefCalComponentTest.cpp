/*
 * Drives the reference level calibration page on a simulated reference controller and room, and
 * checks the boxes it shows, the active group's loudness values and the saved setup file. A test
 * changes the device or room, clicks a button, pumps the message loop and then compares what was
 * recorded in rig.prompts with the group. Page tests may put a counter in place of the run, while
 * the window tests let the progress window step the volume on its worker thread. A calibrated
 * level of -120 stands for an uncalibrated group. Run launchers and pause observers outlive a
 * single page and refer to test locals, so they are emptied again after use.
 */
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingShellHost.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/calibration/ReferenceLevelProgressWindow.h"
#include "ui/layout/HexDeviceComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Kind = uitest::ScriptedPrompts::Kind;

constexpr uint32_t kLeft = 0x10A001, kRight = 0x10A002, kSubwoofer = 0x10B004;
constexpr double kLeftSensitivityDb = -18.4;

// The page on a reference controller whose microphone hears a room with two V830A monitors
// and a subwoofer; the setup is saved, so that Confirm can write it.
class RefCalPage : public ::testing::Test
{
protected:
    // The room is filled and attached to the network before the rig starts its devices. A failed
    // ASSERT leaves SetUp early and gtest then skips the test body, but code that calls SetUp by
    // itself has to ask HasFatalFailure.
    void SetUp() override
    {
        sim::SimRoomEntry left;
        left.timeOfFlightMs = 4.0;
        left.sensitivityDb = kLeftSensitivityDb;
        room->setEntry (kLeft, left);
        // The right monitor gets the left one's entry unchanged, so both stand at 4 ms and -18.4
        // dB. The subwoofer gets no entry.
        room->setEntry (kRight, left);
        rig.controllerRig.network().setRoom (room);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController,
                                { { kLeft, "V830A", 1, 0, true }, { kRight, "V830A", 1, 1, true }, { kSubwoofer, "T630A", 1, 3, true } }));
        controller().monitor.micPlugged = true;
        // The microphone was plugged in on the simulated device; this query brings that state to
        // the program.
        ASSERT_TRUE (rig.controller().getAdapter()->queryMonitor());

        setupFile = rig.controllerRig.folders.at ("S/studio.rux");
        ASSERT_TRUE (setupFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (rig.controller().WriteSetup (setupFile.getFullPathName(), false));
        // Reading the file back at once makes the tests work on a setup that was loaded from it.
        ASSERT_TRUE (rig.controller().ReadSetup (setupFile.getFullPathName()));
        rig.controllerRig.passes (5);
        ASSERT_TRUE (rig.controller().getAdapter()->queryMonitor());
    }

    sim::SimReferenceController& controller()
    {
        // Device 0 is the reference controller because SetUp starts the rig with
        // AddressOne::referenceController. With another device there the cast would give null and
        // the dereference would be undefined.
        return *dynamic_cast<sim::SimReferenceController*> (&rig.controllerRig.network().device (0));
    }

    RefCalComponent& openPage()
    {
        // The host takes over the new page and holds it in rig.host.page. Opening another page
        // replaces it, so a reference to the earlier one must not be used afterwards.
        rig.host.setContentComponent (new RefCalComponent (rig.controller()));
        uitest::pump (50);   // the standard is chosen asynchronously
        return page();
    }
    // Valid while the calibration page is the host's content. Once Confirm or Cancel has led to
    // the panel the cast gives null, so the tests then look at rig.host.page directly.
    RefCalComponent& page() { return *dynamic_cast<RefCalComponent*> (rig.host.page.get()); }

    void select (int id)
    {
        // The synchronous notification runs the page's change handler before this returns, so
        // callers can check the boxes without pumping.
        page().standardCombo.setSelectedId (id, juce::sendNotificationSync);
    }

    GroupRecord& group() { return *rig.controller().getActiveGroup(); }
    void loudness (int& signal, int& target, float& calibrated) { group().getLoudness (signal, target, calibrated); }
    float calibratedLevel()
    {
        int signal = 0, target = 0;
        float level = 0;
        loudness (signal, target, level);
        return level;
    }

    // The microphone now hears the background at this level.
    void backgroundAt (double dB)
    {
        room->setBackgroundLevelDb (dB);
        // The query brings the new level to the program. The ASSERT sits in a helper, so a failure
        // is recorded and ends this helper, while the calling test goes on.
        ASSERT_TRUE (rig.controller().getAdapter()->queryMonitor());
    }

    bool shown (const juce::String& title, const juce::String& text)
    {
        for (const auto& box : rig.prompts.shown)
            if (box.title == title && box.text == text)
                return true;
        return false;
    }

    // A value of the saved setup's group block.
    juce::String savedValue (const juce::String& key)
    {
        // Finds the first line that begins with the key and a colon, and returns the rest without
        // surrounding blanks: "Loudness_Calibrated_Level:-120" gives "-120". The colon in the
        // match keeps "VolumePreset1" from also finding "VolumePreset10".
        juce::StringArray lines;
        lines.addLines (setupFile.loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith (key + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        // A missing key gives an empty string, which differs from the numbers the tests expect.
        return {};
    }

    uitest::PageRig rig;
    // Shared with the simulated network, so entries and background levels changed after SetUp are
    // heard by the running devices.
    std::shared_ptr<sim::SimRoom> room = std::make_shared<sim::SimRoom>();
    juce::File setupFile;
};

TEST_F (RefCalPage, OpensOnEbuR128WhateverTheGroupHolds)
{
    // The group's -20 and 85 differ from the -23 and 73 expected below, so boxes filled from the
    // group would be noticed.
    group().setLoudness (-20, 85, -12.0f);
    auto& p = openPage();

    EXPECT_EQ (p.getComponentID(), "RefCal");
    const char* const names[] = { "EBU R128", "ATSC A/85 <1,499 ft3", "ATSC A/85 1,500 - 4,999 ft3", "ATSC A/85 5,000 - 9,999 ft3",
                                  "ATSC A/85 10,000 - 19,999 ft3", "ATSC A/85 >20,000 ft3", "User Specified", "Remove Calibration" };
    ASSERT_EQ (p.standardCombo.getNumItems(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (p.standardCombo.getItemText (i), names[i]);
        EXPECT_EQ (p.standardCombo.getItemId (i), i + 1);
    }
    EXPECT_EQ (p.standardCombo.getSelectedId(), 1);
    EXPECT_EQ (p.signalLevelBox.getValue(), -23.0);
    EXPECT_EQ (p.targetLevelBox.getValue(), 73.0);
    EXPECT_EQ (calibratedLevel(), -12.0f) << "opening changes nothing";

    EXPECT_EQ (p.signalLevelBox.getMinimum(), -30.0);
    EXPECT_EQ (p.signalLevelBox.getMaximum(), 0.0);
    EXPECT_EQ (p.targetLevelBox.getMinimum(), 70.0);
    EXPECT_EQ (p.targetLevelBox.getMaximum(), 100.0);
    EXPECT_EQ (p.targetLevelBox.getInterval(), 1.0);
    EXPECT_EQ (p.targetLevelBox.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (p.targetLevelBox.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_EQ (p.startButton.getButtonText(), "Start Calibration");
    {
        // Made at 800 x 600; the host then fits it to the main window.
        const RefCalComponent made (rig.controller());
        EXPECT_EQ (made.getWidth(), 800);
        EXPECT_EQ (made.getHeight(), 600);
        EXPECT_EQ (made.startButton.getBounds(), juce::Rectangle<int> (10, 376, 150, 32));
        EXPECT_EQ (made.confirmButton.getBounds(), juce::Rectangle<int> (640, 560, 150, 32));
        EXPECT_EQ (made.cancelButton.getBounds(), juce::Rectangle<int> (10, 560, 150, 32));
        EXPECT_EQ (made.explanationLabel.getBounds(), juce::Rectangle<int> (650, 88, 140, 408));
        EXPECT_EQ (made.standardCombo.getBounds(), juce::Rectangle<int> (10, 111, 150, 24));
        EXPECT_EQ (made.targetLevelBox.getBounds(), juce::Rectangle<int> (10, 266, 152, 32));
        // The grid is the largest square centred in its area: 500 wide in 500 by 560 leaves 60 of
        // height, half of it above, so the square begins at y = 40 + 30 = 70.
        EXPECT_EQ (made.grid().getBounds(), juce::Rectangle<int> (150, 40, 500, 560).withSizeKeepingCentre (500, 500));
    }
    EXPECT_FALSE (p.confirmButton.isEnabled());
    EXPECT_EQ (p.grid().cellAt (1, 0)->node(), rig.controllerRig.node (kLeft));
    EXPECT_TRUE (uitest::saveScreenshot (p, "refcal-page"));
}

TEST_F (RefCalPage, EachStandardPutsItsValuesAndOnlyRemoveAllowsConfirm)
{
    auto& p = openPage();
    // Signal and target by item id less one. Items 7 and 8, "User Specified" and "Remove
    // Calibration", also put back -23 and 73.
    const int values[][2] = { { -23, 73 }, { -20, 76 }, { -20, 78 }, { -20, 80 }, { -20, 83 }, { -20, 85 }, { -23, 73 }, { -23, 73 } };
    // The page opens on item 1, and a combo box sends no change when its present item is selected
    // again. Moving to item 2 first makes the loop's select (1) a real change.
    select (2);
    for (int id = 1; id <= 8; ++id)
    {
        // Neither -5 nor 99 occurs in the table, so the expected numbers can come from nothing but
        // the selection that follows.
        p.signalLevelBox.setValue (-5.0);
        p.targetLevelBox.setValue (99.0);
        select (id);
        EXPECT_EQ (p.signalLevelBox.getValue(), values[id - 1][0]) << id;
        EXPECT_EQ (p.targetLevelBox.getValue(), values[id - 1][1]) << id;
        EXPECT_EQ (p.confirmButton.isEnabled(), id == 8) << id;
    }
    select (1);
    EXPECT_FALSE (p.confirmButton.isEnabled());

    // Start does nothing while "Remove Calibration" is chosen.
    select (8);
    // triggerClick posts the click as a message, so the handler runs in the pump below and not
    // here.
    p.startButton.triggerClick();
    uitest::pump (20);
    EXPECT_TRUE (rig.prompts.shown.empty());
}

TEST_F (RefCalPage, StartRunsItsChecksInOrder)
{
    struct Row
    {
        const char* name;
        bool plugged;
        double background;
        // Replies for the scripted prompts, one for each question the row expects. The plain boxes
        // need none.
        std::deque<bool> answers;
        const char* title;
        const char* text;
        Kind kind;
    };
    // The rows follow the order of the checks, and each lets the checks before its own pass. A
    // background of 10 is too quiet, 40 passes without a box and 80 raises the noise question.
    const Row rows[] = {
        { "no microphone", false, 40, {}, "Microphone not connected",
          "The calibration microphone is not connected, please check the connection and re-try.", Kind::asyncBox },
        { "too quiet", true, 10, {}, "Microphone level problem",
          "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.", Kind::asyncBox },
        { "noisy, declined", true, 80, { false }, "High background noise level",
          "The background noise measured by the microphone is high. Continue anyway?", Kind::question },
        { "start declined", true, 40, { false }, "Standard Loudness SPL Calibration",
          "The system will automatically calibrate the standard loudness SPL (73dBSPL @-23LUFS. ) Place the microphone in the "
          "listening position at ear height, and make sure the room is quiet when measuring.",
          Kind::question },
    };
    int launches = 0;
    // Stands in for the progress window, so that Start can go through all its checks without a
    // measurement.
    RefCalComponent::setRunLauncher ([&launches] (MainController&, RefCalComponent&, int, int) { ++launches; });
    auto& p = openPage();
    // A calibrated level of -9 marks the group. It must survive each refused start, because the
    // page clears the level to -120 once a start is accepted.
    group().setLoudness (-20, 80, -9.0f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Set before backgroundAt, whose query then reports the plug state and the level together.
        controller().monitor.micPlugged = row.plugged;
        backgroundAt (row.background);
        rig.prompts.shown.clear();
        rig.prompts.answers = row.answers;
        p.startButton.triggerClick();
        uitest::pump (20);
        // One box exactly: a check that fails or is declined must end the start, without the later
        // checks adding boxes of their own.
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].kind, row.kind);
        EXPECT_EQ (rig.prompts.shown[0].title, row.title);
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
        if (row.kind == Kind::question)
        {
            // The comparison and the || bind tighter than the ?:, so the start question expects
            // "Start" and the noise question "Yes".
            EXPECT_EQ (rig.prompts.shown[0].firstButton, row.answers.empty() || std::string (row.title) != "Standard Loudness SPL Calibration" ? "Yes" : "Start");
        }
        EXPECT_EQ (calibratedLevel(), -9.0f) << "nothing changed";
    }
    EXPECT_EQ (launches, 0);

    // Noisy but accepted, then started: the group is uncalibrated and the run opens.
    backgroundAt (80);
    rig.prompts.shown.clear();
    // The first answer goes to the noise question and the second to the start question, which is
    // why two boxes are expected below.
    rig.prompts.answers = { true, true };
    p.signalLevelBox.setValue (-20.0);
    p.targetLevelBox.setValue (85.0);
    p.startButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (launches, 1);
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_TRUE (rig.prompts.shown[1].text.contains ("(85dBSPL @-20LUFS. ) "));
    int signal = 0, target = 0;
    float calibrated = 0;
    loudness (signal, target, calibrated);
    EXPECT_EQ (signal, -20);
    EXPECT_EQ (target, 85);
    // The launcher here just counts, so the -120 was written by the page itself before any
    // measuring window existed.
    EXPECT_EQ (calibrated, -120.0f);
    // The lambda refers to the local counter, so the launcher must not keep it after the test.
    RefCalComponent::setRunLauncher ({});
}

TEST_F (RefCalPage, RemoveAsksThenWritesTheUncalibratedGroupAndLeaves)
{
    // Supplies a page named "panel" for the monitor control panel, by which the tests recognise
    // where the page has led.
    uitest::ScopedTestMaker panel (uicommon::PageKind::monitorControlPanel, "panel");
    group().setLoudness (-23, 73, -16.0f);
    group().setPresetLevel (1, -16.0f);
    group().setReferenceLevelActive (true);
    auto& p = openPage();
    select (8);

    // The first round answers No: the level stays at -16 and the page stays open, so the same page
    // can be used for the second round.
    rig.prompts.answers = { false };
    p.confirmButton.triggerClick();
    uitest::pump (20);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Remove Standard Loudness SPL Calibration");
    EXPECT_EQ (rig.prompts.shown[0].text, "The standard loudness SPL calibration will be removed, are you sure?");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Yes");
    EXPECT_EQ (rig.prompts.shown[0].secondButton, "No");
    EXPECT_EQ (calibratedLevel(), -16.0f);
    EXPECT_EQ (rig.host.page->getComponentID(), "RefCal");

    rig.prompts.answers = { true };
    p.confirmButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (rig.host.page->getName(), "panel");
    EXPECT_EQ (calibratedLevel(), -120.0f);
    // Read from the file and not from the group, which proves that the setup was written and not
    // merely changed in memory.
    EXPECT_EQ (savedValue ("Loudness_Calibrated_Level"), "-120");
    EXPECT_EQ (savedValue ("VolumePreset1"), "-16") << "the preset stays";
    EXPECT_TRUE (group().isReferenceLevelActive());
}

TEST_F (RefCalPage, CancelLeavesForTheMonitorControlPanelWritingNothing)
{
    uitest::ScopedTestMaker panel (uicommon::PageKind::monitorControlPanel, "panel");
    const juce::String saved = setupFile.loadFileAsString();
    openPage().cancelButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (rig.host.page->getName(), "panel");
    EXPECT_EQ (setupFile.loadFileAsString(), saved);
}

TEST_F (RefCalPage, AMonitorTileClickSolosIt)
{
    auto& p = openPage();
    // Ring 1, place 1 is where SetUp puts the right monitor; the left one is at place 0 and serves
    // as the counter-check.
    auto* cell = p.grid().cellAt (1, 1);
    ASSERT_NE (cell, nullptr);
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at ((float) cell->getWidth() / 2.0f, (float) cell->getHeight() / 2.0f);
    // The press is built by hand and given to the tile directly, at its centre, so no real mouse
    // is needed.
    cell->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
                                       1.0f, 0.0f, 0.0f, 0.0f, 0.0f, cell, cell, now, at, now, 1, false));
    EXPECT_EQ (rig.controllerRig.node (kRight)->state(), "soloed");
    EXPECT_NE (rig.controllerRig.node (kLeft)->state(), "soloed");
}

// The run as the user starts it: Start, the question answered, the window steps the volume in
// the simulated room until the microphone reads the target twice.
class ReferenceLevelWindow : public RefCalPage
{
protected:
    // Returns before the click has been handled; the caller has to pump. One answer is enough
    // because this room's background raises no noise question, leaving the start question alone.
    void startRun (std::deque<bool> answers = { true })
    {
        openPage();
        rig.prompts.answers = std::move (answers);
        page().startButton.triggerClick();
    }

    bool boxShown (const char* text)
    {
        // Pumps for up to a minute, since the run measures on its own thread and shows its outcome
        // on the message thread. The whole list is searched, as the start question stands in it
        // before the outcome.
        return uitest::pumpUntil ([&] {
            for (const auto& box : rig.prompts.shown)
                if (box.title == "Reference Level Calibration" && box.text == text)
                    return true;
            return false;
        }, 60000);
    }
};

TEST_F (ReferenceLevelWindow, ASuccessSetsThePresetAndLetsConfirmWriteIt)
{
    uitest::ScopedTestMaker panel (uicommon::PageKind::monitorControlPanel, "panel");
    startRun();
    ASSERT_TRUE (boxShown ("Reference level calibration was successfully completed."));

    EXPECT_EQ (calibratedLevel(), -16.0f);
    // The result goes to two places, the calibrated level and volume preset 1, and both must hold
    // the same -16.
    EXPECT_EQ (group().getPresetLevel (1), -16.0f);
    EXPECT_TRUE (group().isReferenceLevelActive());
    EXPECT_TRUE (page().isConfirmAllowed());
    EXPECT_TRUE (page().confirmButton.isEnabled());
    EXPECT_EQ (rig.controllerRig.node (kLeft)->state(), "normal") << "every node back to normal";
    EXPECT_FALSE (juce::File (setupFile).loadFileAsString().contains ("Loudness_Calibrated_Level:-16")) << "nothing written yet";

    page().confirmButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (rig.host.page->getName(), "panel");
    EXPECT_EQ (savedValue ("Loudness_Calibrated_Level"), "-16");
    EXPECT_EQ (savedValue ("VolumePreset1"), "-16");
}

TEST_F (ReferenceLevelWindow, ATargetOutOfReachFails)
{
    // Lowers the left monitor, on which the run measures, from -18.4 to -60 dB. It is then heard
    // 41.6 dB more quietly, too far down for the run to raise it to 73.
    room->setEntry (kLeft, sim::SimRoomEntry { 4.0, -60.0, {}, sim::SimRoomEntry::kDefaultLatencySamples });
    startRun();
    ASSERT_TRUE (boxShown ("Failed to calibrate!"));
    // The start had already cleared the level, so a failed run leaves the group uncalibrated and
    // does not bring back an earlier value.
    EXPECT_EQ (calibratedLevel(), -120.0f);
    EXPECT_FALSE (page().confirmButton.isEnabled());
    EXPECT_EQ (rig.controllerRig.node (kLeft)->state(), "normal");
}

// The run's first one-second settle wait holds until `released` (or the worker is asked to stop);
// `held` tells that it has been reached.
void holdTheFirstSettleWait (std::atomic<bool>& held, std::atomic<bool>& released)
{
    platform::setPauseObserver ([&held, &released] (int ms) {
        // Pauses of other lengths pass without touching `held`. exchange returns the former value,
        // so the first 1000 ms pause gets false and stays, while later ones get true and go on.
        if (ms != 1000 || held.exchange (true))
            return;
        // This loop runs on the worker, so the message thread stays free to pump. Asking for the
        // thread's exit flag lets Cancel end the hold although `released` is still false.
        while (! released.load() && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
    });
}

TEST_F (ReferenceLevelWindow, CancelLeavesTheMonitorSoloedAndTheGroupUncalibrated)
{
    std::atomic<bool> held { false }, released { false };
    holdTheFirstSettleWait (held, released);
    startRun();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return held.load(); }));
    // The modal component may be the run window itself or the alert window it shows, so both casts
    // are tried; the ASSERT catches the case where neither fits.
    auto* window = dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Component::getCurrentlyModalComponent());
    juce::AlertWindow* dialog = window != nullptr ? window->getAlertWindow() : dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Measuring");
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "refcal-measuring"));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    dialog->triggerButtonClick ("Cancel");
    ASSERT_TRUE (boxShown ("Operation Canceled!"));
    platform::setPauseObserver ({});
    // Set after the box was seen, so the box proves that the request to stop, and not the release,
    // ended the wait.
    released = true;
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);

    EXPECT_EQ (calibratedLevel(), -120.0f);
    // Unlike success and failure, which put the node back to "normal", a cancelled run leaves it
    // soloed.
    EXPECT_EQ (rig.controllerRig.node (kLeft)->state(), "soloed");
    EXPECT_FALSE (page().confirmButton.isEnabled());
}

TEST_F (ReferenceLevelWindow, AGroupPickedOnTheControllerDuringTheRunKeepsItsOwnValues)
{
    // A second group with a calibration of its own; the run starts on the first.
    GroupRecord* first = nullptr;
    GroupRecord* second = nullptr;
    {
        const Lock lock (rig.controller().nodeListMutex);
        first = rig.controller().getActiveGroup();
        rig.setup().addGroupCopy();
        // Read after addGroupCopy, which makes the new copy the active group. The values given to
        // it differ from what a run on the first group stores.
        second = rig.controller().getActiveGroup();
        second->setLoudness (-20, 85, -12.5f);
        second->setPresetLevel (1, -12.5f);
    }
    rig.controller().activateGroup (1);
    ASSERT_EQ (rig.controller().getActiveGroup(), first);

    // The user picks the second group on the controller while the first settle wait runs; the
    // controller's poll meanwhile activates it.
    std::atomic<bool> held { false }, released { false };
    holdTheFirstSettleWait (held, released);
    startRun();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return held.load(); }));
    // The worker is held in its first wait, so the change of group is certain to fall inside the
    // run and before its result is stored.
    controller().pickGroup (2);
    rig.controllerRig.passes (5);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.controller().groupSwitchPending(); }));
    ASSERT_EQ (rig.controller().getActiveGroup(), second) << "the key was taken";
    released = true;
    // The start question, then the outcome.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return rig.prompts.shown.size() == 2; }, 60000));
    platform::setPauseObserver ({});
    // Box 0 is the start question and box 1 the outcome.
    const juce::String outcome = rig.prompts.shown[1].text;

    int signal = 0, target = 0;
    float calibrated = 0.0f;
    {
        const Lock lock (rig.controller().nodeListMutex);
        second->getLoudness (signal, target, calibrated);
    }
    EXPECT_EQ (signal, -20);
    EXPECT_EQ (target, 85);
    EXPECT_EQ (calibrated, -12.5f);
    EXPECT_EQ (second->getPresetLevel (1), -12.5f);
    EXPECT_FALSE (second->isReferenceLevelActive());

    // The first group holds what the run found for it.
    {
        const Lock lock (rig.controller().nodeListMutex);
        first->getLoudness (signal, target, calibrated);
    }
    EXPECT_EQ (signal, -23);
    EXPECT_EQ (target, 73);
    // Either outcome is accepted, but the group must agree with it: success gives equal level and
    // preset, failure leaves the -120 set at the start.
    if (outcome == "Reference level calibration was successfully completed.")
    {
        EXPECT_GT (calibrated, -120.0f);
        EXPECT_EQ (first->getPresetLevel (1), calibrated);
        EXPECT_TRUE (first->isReferenceLevelActive());
    }
    else
    {
        EXPECT_EQ (outcome, "Failed to calibrate!");
        EXPECT_EQ (calibrated, -120.0f);
    }
}

// What one run of the window found, kept beyond its self-deletion.
struct RunRecord
{
    // The window fills the passes and the volume when its thread ends; the calibrated level is
    // read from the group afterwards.
    int passes = 0;
    float volumeDb = 0;
    float calibrated = 0;
};

class RecordedWindow : public ReferenceLevelProgressWindow
{
public:
    RecordedWindow (MainController& c, RefCalComponent& p, int signal, int target, RunRecord& r)
        : ReferenceLevelProgressWindow (c, p, signal, target), record (r)
    {
    }
    void threadComplete (bool cancelled) override
    {
        // The stepping values are copied before the base method runs, because that method shows
        // the outcome and the window then deletes itself. The record belongs to the caller and
        // must outlive the window.
        record.passes = stepping().passes();
        record.volumeDb = stepping().volumeDb();
        ReferenceLevelProgressWindow::threadComplete (cancelled);
    }

private:
    RunRecord& record;
};

// The whole calibration in the simulated room, as the page starts it.
class StudioCalibration : public RefCalPage
{
public:
    // Test is abstract without a body. The empty one allows this fixture to be made as an ordinary
    // object inside a plain TEST.
    void TestBody() override {}
    // SetUp is protected in the fixture, and gtest does not call it for an object made by hand.
    void prepare() { SetUp(); }

    RunRecord runOnce()
    {
        RunRecord record;
        RefCalComponent::setRunLauncher ([&record] (MainController& c, RefCalComponent& p, int signal, int target) {
            (new RecordedWindow (c, p, signal, target, record))->launchThread();
        });
        openPage();
        // Emptied so that the count of two below, start question and outcome, also holds for the
        // second run on the same rig.
        rig.prompts.shown.clear();
        rig.prompts.answers = { true };
        page().startButton.triggerClick();
        EXPECT_TRUE (uitest::pumpUntil ([this] { return rig.prompts.shown.size() == 2; }, 60000));
        // The lambda refers to the local record, so it is removed before the function returns.
        RefCalComponent::setRunLauncher ({});
        record.calibrated = calibratedLevel();
        return record;
    }

    // What the microphone hears of the monitor at its level 0 dB, the background added.
    double reachedDb (float volumeDb) const { return room->listeningLevelDb ({ { kLeft, 0.0 } }, volumeDb); }
};

TEST (ReferenceLevelEndToEnd, SimulatedRoom)
{
    // Declared outside the block so that the results outlive the rig, whose log capture must end
    // before anything is printed.
    RunRecord first, second;
    double reached = 0.0;
    {
        StudioCalibration studio;
        studio.prepare();
        // A failed ASSERT in prepare returns from SetUp alone, so the failure has to be asked for
        // here before the rig is used.
        if (::testing::Test::HasFatalFailure())
            return;
        first = studio.runOnce();
        reached = studio.reachedDb (first.volumeDb);
        second = studio.runOnce();
    }

    // The captured log has given the standard output back now.
    const double error = reached - 73.0;
    std::printf ("reference level: target 73 dB SPL, reached %.1f dB SPL, error %.1f dB, passes %d, calibrated level %g dB\n",
                 reached, error, first.passes, (double) first.calibrated);
    std::fflush (stdout);
    // The run must end at or just above the target: 73.6 dB gives an error of 0.6 and passes,
    // while 72.9 gives -0.1 and fails.
    EXPECT_GE (error, 0.0);
    EXPECT_LT (error, 1.0);
    EXPECT_EQ (first.passes, 5);
    EXPECT_EQ (first.volumeDb, -8.0f);
    EXPECT_EQ (first.calibrated, -16.0f);
    // The second run starts from a group that is already calibrated and must still find the same
    // level.
    EXPECT_EQ (second.calibrated, first.calibrated);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
