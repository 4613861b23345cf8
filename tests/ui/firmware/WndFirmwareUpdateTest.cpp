/*
 * Checks the firmware update page from its device list to the box at the end of a sequence. The
 * fixture builds a simulated network, and its recording starter keeps the node and the completion
 * of every requested update, so a test decides when an update ends and how. The page moves forward
 * through delayed calls that the rig collects instead of running: runStep() takes the one pending
 * call, and completions are called between steps. The network must be started before the page is
 * opened, because openPage() builds the list from the nodes as they are then. The end-to-end
 * fixture removes the recording starter and lets real windows update the simulated devices.
 */
#include "firmware/FirmwareUpdateList.h"
#include "firmware/UpdaterFactory.h"
#include "node/NodeRecord.h"
#include "support/ScopedPauseScale.h"
#include "support/ui/DrawnText.h"
#include "support/firmware/SimImageSource.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/PageRig.h"
#include "ui/firmware/DeviceUpdateStarter.h"
#include "ui/firmware/WndFirmwareUpdate.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
const char* const kV810AAtBuild5000 = "T-2;M-V810A;S-1.12.2.5000;H-0.2.0;D-0004";

struct FirmwareRigDevice
{
    uint32_t id;
    std::string model;
    std::string versionReply;   // empty: the simulator's own
    bool inGroup = true;
    bool online = true;
};

// The page on a simulated network of the given devices, with the real updaters and the
// simulator's images; device updates go to a recording starter unless a test removes it.
class FirmwareUpdatePage : public ::testing::Test
{
protected:
    FirmwareUpdatePage()
    {
        FirmwareUpdaterFactory::install (&factory);
        // Nothing is updated here. The completion is stored and waits for a test to call it with
        // true or false.
        firmware::installDeviceUpdateStarter ([this] (std::shared_ptr<NodeRecord> node, firmware::DeviceUpdateCompletion done) {
            started.push_back (node);
            completions.push_back (std::move (done));
        });
    }
    ~FirmwareUpdatePage() override
    {
        // The page goes first, while the starter and the factory are still installed. The starter
        // captures this fixture, so it is replaced before the vectors it fills are destroyed.
        page.reset();
        firmware::installDeviceUpdateStarter ({});
        FirmwareUpdaterFactory::install (nullptr);
    }

    void startNetwork (const std::vector<FirmwareRigDevice>& devices)
    {
        for (const auto& device : devices)
        {
            // The version reply is set before rig.start(), so that the controller meets the device
            // with the version the test wants.
            rig.controllerRig.addDevice (device.id, device.model);
            if (! device.versionReply.empty())
                rig.controllerRig.device (device.id).state.versionText = device.versionReply;
        }
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter));
        // Group and online flags are changed on node records that the running controller shares,
        // hence the lock for the whole loop.
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        int place = 0;
        for (const auto& device : devices)
        {
            auto node = rig.controllerRig.node (device.id);
            ASSERT_NE (node, nullptr) << device.id;
            // The devices take the places 0, 1, 2 and so on in the order of the given list.
            node->placeInLayout (1, place++, 1, false);
            node->setInGroup (device.inGroup);
            node->setOnline (device.online);
        }
    }

    void openPage()
    {
        // May be called again in the same test: the new page is built first and the assignment
        // then destroys the old one, so row references from before are no longer valid.
        page = std::make_unique<WndFirmwareUpdate> (rig.controller());
        page->setSize (800, 650);
    }

    // There is no range check, so a test should know the number of rows before it asks for one.
    ComponentFirmware& row (int index) { return *page->list().rows()[(size_t) index]; }
    juce::StringArray statuses()
    {
        juce::StringArray texts;
        for (const auto& each : page->list().rows())
            texts.add (each->statusText());
        return texts;
    }
    // The synchronous notification runs the page's handler before this returns, so the new status
    // can be read on the next line. It always sets the tick and never takes one away.
    void tick (int index) { row (index).updateToggle().setToggleState (true, juce::sendNotificationSync); }
    // Runs one step of the sequence and insists that exactly one call is pending with the page's
    // own delay. A sequence that has ended, or that queued two calls, fails here.
    void runStep()
    {
        ASSERT_EQ (rig.delayedCalls.calls.size(), 1u);
        EXPECT_EQ (rig.delayedCalls.calls.front().milliseconds, WndFirmwareUpdate::kStepDelayMs);
        // The call is moved out and the list emptied before it runs, because the step may queue
        // its successor; clearing afterwards would throw that one away.
        auto call = std::move (rig.delayedCalls.calls.front().call);
        rig.delayedCalls.calls.clear();
        call();
    }
    // Returns the flag itself, so a test can write busy() = true to play an adapter that is still
    // at work.
    std::atomic<bool>& busy() { return rig.controller().getAdapter()->busy; }

    uitest::PageRig rig;
    firmware::UpdaterFactory factory;
    firmwaretest::ScopedSimImages images;
    std::unique_ptr<WndFirmwareUpdate> page;
    std::vector<std::shared_ptr<NodeRecord>> started;
    std::vector<firmware::DeviceUpdateCompletion> completions;
};

TEST (FirmwareShownImageName, TakesFromSwAndCutsBeforeBin)
{
    // The name is taken from "sw" on and ends before "_bin". "Not available" has no "sw" and gives
    // an empty text; "xsw1_2" has no "_bin" and runs to its end.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "_V845B_sw1_20_2_5009_hw0_0_0_bin", "sw1_20_2_5009_hw0_0_0" },
        { "Not available", "" },
        { "", "" },
        { "xsw1_2", "sw1_2" },
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ (firmware::shownImageName (name), juce::String (shown)) << name;
}

TEST_F (FirmwareUpdatePage, ListsOnlineGroupDevicesWithAnUpdateOrTheSameBuild)
{
    // The first device has build 5000 with 5047 on offer and is listed; the second already has the
    // build of its image, 5009, and is listed too. The third has 5100, above 5047, the fourth is
    // offline and the fifth is out of the group, so these are left out, as is the U740A with the
    // simulator's own reply.
    startNetwork ({
        { 0x100001, "V810A", kV810AAtBuild5000 },
        { 0x100002, "V845B", "T-2;M-V845B;S-1.20.2.5009;H-0.0.0;D-0004" },
        { 0x100003, "V810A", "T-2;M-V810A;S-1.12.2.5100;H-0.2.0;D-0004" },
        { 0x100004, "V810A", kV810AAtBuild5000, true, false },
        { 0x100005, "V810A", kV810AAtBuild5000, false },
        { 0x100006, "U740A", "" },
    });
    openPage();

    ASSERT_EQ (page->list().rows().size(), 2u);
    EXPECT_EQ (row (0).node(), rig.controllerRig.node (0x100001));
    EXPECT_EQ (row (1).node(), rig.controllerRig.node (0x100002));
    EXPECT_EQ (firmware::shownImageName (firmware::availableImageName (*row (0).node())), "sw1_12_2_5047_hw0_2_0");
    EXPECT_EQ (statuses(), juce::StringArray ({ "-", "-" }));
    EXPECT_EQ (row (0).updateToggle().getTooltip(), "Check to update.");

    // Taking the tick away has to bring back the plain dash, not leave the announcement standing.
    tick (0);
    EXPECT_EQ (row (0).statusText(), "Will be updated");
    row (0).updateToggle().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (row (0).statusText(), "-");
}

// A row's status is read in a column of 80 pixels: every status it can show is drawn whole.
TEST_F (FirmwareUpdatePage, ShowsEveryStatusWhole)
{
    startNetwork ({ { 0x100001, "V810A", kV810AAtBuild5000 } });
    openPage();
    juce::Label* status = nullptr;
    // The status label is recognised by its left edge, 614, the same number that
    // PlacesItsPartsAsDesigned expects. If the column moves, both places have to change.
    for (auto* child : row (0).getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getX() == 614)
            status = label;
    ASSERT_NE (status, nullptr);

    // The two dashes differ: "-" is the idle status, and " - " is what an unticked row shows
    // during a sequence until its turn has passed.
    for (const char* text : { "-", " - ", "Will be updated", "Waiting...", "Updating...", "Updated", "Update failed" })
    {
        row (0).setStatusText (text);
        EXPECT_TRUE (uitest::drawsWholeText (*status)) << text;
    }
}

TEST_F (FirmwareUpdatePage, PlacesItsPartsAsDesigned)
{
    // Three devices, because the list height of 75 expected below is that of three rows.
    startNetwork ({ { 0x100001, "V810A", kV810AAtBuild5000 },
                    { 0x100002, "V810A", kV810AAtBuild5000 },
                    { 0x100003, "V810A", kV810AAtBuild5000 } });
    openPage();

    EXPECT_EQ (page->updateButton().getBounds(), juce::Rectangle<int> (640, 518, 150, 32));
    EXPECT_EQ (page->closeButton().getBounds(), juce::Rectangle<int> (640, 606, 150, 32));
    EXPECT_EQ (page->list().getHeight(), 75);
    EXPECT_EQ (page->list().getWidth(), 750);
    EXPECT_EQ (row (0).getHeight(), ComponentFirmware::kRowHeight);

    // Labels are keyed by the first 20 characters of their text, which is why the long explanation
    // is found as "The latest firmware " with its trailing space. A label that is not there yields
    // an empty rectangle, so the comparison fails without a crash.
    std::map<juce::String, juce::Rectangle<int>> labels;
    juce::Component* cancel = nullptr;
    juce::Component* viewport = nullptr;
    for (auto* child : page->getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            labels[label->getText().substring (0, 20)] = label->getBounds();
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Cancel")
            cancel = button;
        if (dynamic_cast<juce::Viewport*> (child) != nullptr)
            viewport = child;
    }
    ASSERT_NE (cancel, nullptr);
    // The button exists on the page but is hidden when no update runs.
    EXPECT_FALSE (cancel->isVisible());
    EXPECT_EQ (cancel->getPosition(), juce::Point<int> (10, 606));
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (24, 120, 700, 374));
    EXPECT_EQ (labels["The latest firmware "], juce::Rectangle<int> (16, 8, 696, 72));
    EXPECT_EQ (labels["Device Name"], juce::Rectangle<int> (32, 88, 112, 20));
    EXPECT_EQ (labels["Current Version"], juce::Rectangle<int> (200, 88, 112, 20));
    EXPECT_EQ (labels["Version Available"], juce::Rectangle<int> (408, 88, 144, 20));
    EXPECT_EQ (labels["Update"], juce::Rectangle<int> (584, 88, 64, 20));
    EXPECT_EQ (labels["Status"], juce::Rectangle<int> (656, 88, 64, 20));

    // The bounds are compared in child order, so adding, removing or reordering a part of the row
    // fails as well as moving one.
    std::vector<juce::Rectangle<int>> rowParts;
    for (auto* child : row (0).getChildren())
        rowParts.push_back (child->getBounds());
    EXPECT_EQ (rowParts, (std::vector<juce::Rectangle<int>> { { 8, 0, 150, 30 }, { 168, 0, 192, 30 }, { 368, 0, 182, 30 },
                                                             { 560, 6, 23, 18 }, { 614, 0, 80, 30 }, { 0, 0, 700, 2 } }));

    EXPECT_TRUE (uitest::saveScreenshot (*page, "firmware-update-window"));
}

// Update with nothing to update: the warning once, no question, nothing queued.
void expectOnlyTheNothingSelectedWarning (WndFirmwareUpdate& page, uitest::PageRig& rig)
{
    // Emptied first, so that the count below covers this one press.
    rig.prompts.shown.clear();
    page.buttonClicked (&page.updateButton());

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[0].title, "Firmware Update");
    EXPECT_EQ (rig.prompts.shown[0].text, "No device(s) selected to be updated.");
    EXPECT_TRUE (rig.delayedCalls.calls.empty());
}

TEST_F (FirmwareUpdatePage, UpdateWithoutRowsOnlyWarns)
{
    // The single device is offline, which gives a running network and an empty list.
    startNetwork ({ { 0x100001, "V810A", kV810AAtBuild5000, true, false } });
    openPage();
    ASSERT_TRUE (page->list().rows().empty());
    expectOnlyTheNothingSelectedWarning (*page, rig);
}

TEST_F (FirmwareUpdatePage, UpdateWithoutATickedRowOnlyWarns)
{
    startNetwork ({ { 0x100001, "V810A", kV810AAtBuild5000 } });
    openPage();
    ASSERT_EQ (page->list().rows().size(), 1u);
    expectOnlyTheNothingSelectedWarning (*page, rig);
}

TEST_F (FirmwareUpdatePage, AnsweringNoChangesNothing)
{
    startNetwork ({ { 0x100001, "V810A", kV810AAtBuild5000 } });
    openPage();
    tick (0);
    // The answer has to be in place before the press, since the question is put and answered
    // inside buttonClicked().
    rig.prompts.answers = { false };

    page->buttonClicked (&page->updateButton());

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Firmware update");
    EXPECT_EQ (rig.prompts.shown[0].text, "Firmware will be updated, are you sure? ");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Yes");
    EXPECT_EQ (rig.prompts.shown[0].secondButton, "No");
    // After a No the tick and its announcement stay, so the user can press Update again.
    EXPECT_EQ (statuses(), juce::StringArray ({ "Will be updated" }));
    EXPECT_TRUE (rig.delayedCalls.calls.empty());
}

class FirmwareSequence : public FirmwareUpdatePage
{
protected:
    void SetUp() override
    {
        startNetwork ({ { 0x100001, "V810A", kV810AAtBuild5000 },
                        { 0x100002, "V810A", kV810AAtBuild5000 },
                        { 0x100003, "V810A", kV810AAtBuild5000 } });
        openPage();
        // Names are given through the rows, so that DevA, DevB and DevC stand for row 0, 1 and 2
        // whatever order the list has. 'A' + 2 gives the C of the last one.
        for (int index = 0; index < 3; ++index)
            row (index).node()->setName ("Dev" + juce::String::charToString ((juce::juce_wchar) ('A' + index)));
    }

    // Ticks the rows, answers Yes and leaves the first step queued but not run. The question is
    // dropped from the record, so a later count of one box means the end box alone.
    void startWith (std::initializer_list<int> ticked)
    {
        for (int index : ticked)
            tick (index);
        rig.prompts.answers = { true };
        page->buttonClicked (&page->updateButton());
        rig.prompts.shown.clear();
    }
};

TEST_F (FirmwareSequence, UpdatesTheTickedRowsOneAfterAnotherAndNamesTheFailedOnes)
{
    startWith ({ 0, 2 });
    // From the press on, ticked rows wait and the unticked one gets the spaced dash.
    EXPECT_EQ (statuses(), juce::StringArray ({ "Waiting...", " - ", "Waiting..." }));
    EXPECT_FALSE (page->updateButton().isEnabled());

    runStep();
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updating...", " - ", "Waiting..." }));
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], row (0).node());

    // An update counts as finished when the busy flag is clear and its outcome has come. Until
    // then every step just queues another, which runStep() verifies by finding a call each time.
    busy() = true;
    runStep();
    runStep();
    busy() = false;
    runStep();   // the flag is clear, but the outcome has not come yet
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updating...", " - ", "Waiting..." }));
    EXPECT_EQ (started.size(), 1u);

    // One step takes over the outcome: row 0 becomes "Updated" and the unticked row 1 falls back
    // to "-". Starting row 2 takes a step of its own.
    completions[0](true);
    runStep();
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updated", "-", "Waiting..." }));
    runStep();
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updated", "-", "Updating..." }));
    ASSERT_EQ (started.size(), 2u);
    EXPECT_EQ (started[1], row (2).node());
    EXPECT_FALSE (page->updateButton().isEnabled());

    completions[1](false);
    runStep();
    // After the last row nothing more is queued, the button is released and all ticks are gone, so
    // another press would not repeat the updates.
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updated", "-", "Update failed" }));
    EXPECT_TRUE (rig.delayedCalls.calls.empty());
    EXPECT_TRUE (page->updateButton().isEnabled());
    for (int index = 0; index < 3; ++index)
        EXPECT_FALSE (row (index).isTicked());
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Firmware Update");
    // DevB was never ticked and is therefore not named, though it was not updated either.
    EXPECT_EQ (rig.prompts.shown[0].text, "Firmware update completed.\nNot updated: DevC");
}

TEST_F (FirmwareSequence, ALastUntickedRowKeepsItsDashAndAllUpdatedGivesTheInformationBox)
{
    startWith ({ 0 });
    // The first step starts the update, the second takes over its outcome, and two more pass the
    // unticked rows. Each runStep() needs a queued call, so the sequence cannot have ended before
    // the fourth.
    runStep();
    completions[0](true);
    runStep();
    runStep();
    runStep();

    EXPECT_EQ (statuses(), juce::StringArray ({ "Updated", "-", "-" }));
    EXPECT_TRUE (rig.delayedCalls.calls.empty());
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[0].text, "Firmware update completed.");
}

TEST_F (FirmwareSequence, AStepQueuedBeforeClosingStartsNothing)
{
    startWith ({ 0 });
    ASSERT_EQ (rig.delayedCalls.calls.size(), 1u);
    // The queued call is held by the rig and outlives the page. Run after the page is gone, it
    // must not start an update.
    page.reset();
    rig.delayedCalls.runAll();
    EXPECT_TRUE (started.empty());
}

TEST_F (FirmwareSequence, CloseShowsANewMonitorControlPanel)
{
    // While it lives, the maker supplies a page named "panel" for this kind and counts how often
    // it was asked.
    uitest::ScopedTestMaker panel (uicommon::PageKind::monitorControlPanel, "panel");
    page->buttonClicked (&page->closeButton());
    EXPECT_EQ (panel.made, 1);
    ASSERT_NE (rig.host.page, nullptr);
    EXPECT_EQ (rig.host.page->getName(), "panel");
    EXPECT_TRUE (rig.prompts.shown.empty()) << "no sequence ran: nothing to tell";
}

// Close between two updates ends the sequence; the box names every ticked device it leaves.
TEST_F (FirmwareSequence, CloseBetweenTwoUpdatesNamesTheDevicesNotUpdated)
{
    struct Case
    {
        const char* what;
        int steps;           // steps run before Close
        int firstOutcome;    // -1: none yet, else the first update's outcome
        const char* named;   // "" for no box
    };
    // Rows 0 and 2 are ticked, so DevB is never named. In the second case one step starts DevA and
    // its outcome arrives as true, but no step has marked the row yet; Close must still count it
    // as updated and name DevC alone. With a false outcome DevA is named as well.
    const Case cases[] = {
        { "before the first step", 0, -1, "DevA, DevC" },
        { "the first one updated, its step not yet taken", 1, 1, "DevC" },
        { "the first one failed, its step not yet taken", 1, 0, "DevA, DevC" },
        { "the first one updated and marked", 2, 1, "DevC" },
        { "the first one failed and marked", 2, 0, "DevA, DevC" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openPage();
        for (int index = 0; index < 3; ++index)
            row (index).node()->setName ("Dev" + juce::String::charToString ((juce::juce_wchar) ('A' + index)));
        // Leftovers of the case before would break this one: runStep() accepts a single pending
        // call, and completions[0] has to belong to this page.
        started.clear();
        completions.clear();
        rig.delayedCalls.calls.clear();
        startWith ({ 0, 2 });
        for (int step = 0; step < c.steps; ++step)
        {
            runStep();
            // The outcome can be given only after the first step, because that step starts the
            // update and so stores the completion. With -1 it is left open.
            if (step == 0 && c.firstOutcome >= 0)
                completions[0](c.firstOutcome == 1);
        }
        uitest::ScopedTestMaker panel (uicommon::PageKind::monitorControlPanel, "panel");
        page->buttonClicked (&page->closeButton());
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, "Firmware Update");
        EXPECT_EQ (rig.prompts.shown[0].text, juce::String ("Firmware update stopped.\nNot updated: ") + c.named);
        rig.prompts.shown.clear();
        page.reset();
    }
}
// The real progress windows, one after another, on two V810A of the simulator.
class FirmwareSequenceEndToEnd : public FirmwareUpdatePage
{
protected:
    static constexpr uint32_t kFirstId = 0x100001, kSecondId = 0x100002;

    void SetUp() override
    {
        // SetUp() runs after the base constructor, so this takes out the recording starter
        // installed there; started and completions stay empty in these tests.
        firmware::installDeviceUpdateStarter ({});
        startNetwork ({ { kFirstId, "V810A", kV810AAtBuild5000 }, { kSecondId, "V810A", kV810AAtBuild5000 } });
    }

    // Ticks both rows, says Yes and runs the steps until the sequence ends.
    void updateBoth()
    {
        openPage();
        ASSERT_EQ (page->list().rows().size(), 2u);
        row (0).node()->setName ("First");
        row (1).node()->setName ("Second");
        tick (0);
        tick (1);
        rig.prompts.answers = { true };
        page->buttonClicked (&page->updateButton());
        rig.prompts.shown.clear();
        // At most 400 rounds with 20 ms of message handling each, about 8 seconds, so a sequence
        // that never ends fails instead of hanging. The pumping lets the progress windows work
        // between two steps.
        for (int step = 0; step < 400 && ! rig.delayedCalls.calls.empty(); ++step)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            runStep();
        }
        EXPECT_TRUE (rig.delayedCalls.calls.empty()) << "the sequence did not end";
    }

    std::string versionOf (uint32_t id) { return rig.controllerRig.device (id).state.versionText; }

    testsupport::ScopedPauseScale noPauses;
};

TEST_F (FirmwareSequenceEndToEnd, BothDevicesUpdated)
{
    updateBoth();
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updated", "Updated" }));
    // The device answered with build 5000 before; 5047 is the build in the name of the available
    // image.
    EXPECT_NE (versionOf (kFirstId).find ("S-1.12.2.5047"), std::string::npos) << versionOf (kFirstId);
    EXPECT_NE (versionOf (kSecondId).find ("S-1.12.2.5047"), std::string::npos) << versionOf (kSecondId);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].text, "Firmware update completed.");
}

TEST_F (FirmwareSequenceEndToEnd, ARefusedDataFrameIsNamedInTheEndBox)
{
    // The refusal is set on the second device alone, so the first has to finish as usual and stay
    // out of the box.
    rig.controllerRig.device (kSecondId).firmware.refuse (sim::SimFirmwareReceiver::Step::Data, 2);
    updateBoth();
    EXPECT_EQ (statuses(), juce::StringArray ({ "Updated", "Update failed" }));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].text, "Firmware update completed.\nNot updated: Second");
}
} // namespace
} // namespace TAV_FILE_ID
