// The tonal balance profiler on the page rig (two V830A in the group, a V820A outside it, the
// setup saved to a file): its controls, the preset choices and what they send, the rows' hand
// edits, and how Confirm, Cancel, the close button and a group change end it.
#include "support/ui/MidiGroupKeys.h"
#include "support/ui/PageRig.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/ToolWindows.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/panel/ProfilerComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using ProfilerTestLock = std::lock_guard<NodeListLock>;
using AddressOne = uitest::PageRig::AddressOne;

// The centre starts outside the group, so the tests can show that nothing the profiler does
// reaches it.
constexpr uint32_t kProfiledLeft = 0x400501, kProfiledRight = 0x400502, kProfiledCentre = 0x400503;

struct ShelfValues
{
    double lowFrequency, lowGain, lowQ, highFrequency, highGain, highQ;
};

class Profiler : public ::testing::Test
{
protected:
    ~Profiler() override
    {
        // The pointer is null if the test closed the window. Otherwise the window has to go here,
        // while the controller its content works on still exists.
        if (window != nullptr)
            delete window.getComponent();
        // filterChanges is declared after rig and so destroyed before it; it must not stay
        // registered with the controller.
        rig.controller().filterSettingsChanged.removeChangeListener (&filterChanges);
    }

    void SetUp() override
    {
        ASSERT_TRUE (rig.start (AddressOne::adapter, { { kProfiledLeft, "V830A", 1, 0, true },
                                                       { kProfiledRight, "V830A", 1, 1, true },
                                                       { kProfiledCentre, "V820A", 1, 2, false } }));
        setupFile = rig.controllerRig.folders.at ("Setups/Studio.rux");
        ASSERT_TRUE (setupFile.getParentDirectory().createDirectory());
        // Gives the setup a file of its own: the Cancel test compares its bytes and the Confirm
        // test reads the saved profile from it.
        ASSERT_TRUE (rig.controller().WriteSetup (setupFile.getFullPathName(), false));
        rig.controller().filterSettingsChanged.addChangeListener (&filterChanges);
    }

    // The profiler in a tool window of its own, as the menu opens it; the network's log cleared.
    void open()
    {
        profiler = new ProfilerComponent (rig.controller());
        window = new WindowWrapper ("Tonal Balance Profiler", profiler);
        window->setContentComponentSize (800, 600);
        window->setVisible (true);
        rig.controllerRig.network().clearLog();
    }

    NodeListLock& mutex() { return rig.controller().nodeListMutex; }
    // Looked up at each call, so after a group change it is another record. Tests that need the
    // earlier one keep its address. A group must be active.
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }

    // Change messages are queued, and several changes may arrive as one. Delivering them here
    // makes the count current, and the tests ask whether it grew, not by how much.
    int filterChangesSeen()
    {
        rig.controller().filterSettingsChanged.dispatchPendingMessages();
        return filterChanges.count;
    }

    // The group's own values; modelShelves() reads the same two shelves from one device's model.
    ShelfValues groupShelves()
    {
        const ProfilerTestLock lock (mutex());
        FilterBand low, high;
        group().shelves (low, high);
        return { low.frequency, low.gain, low.q, high.frequency, high.gain, high.q };
    }

    // Low Shelf 1 and High Shelf 1 of a device's model in the active group: f, gain, f, gain.
    std::vector<float> modelShelves (uint32_t id)
    {
        // Index 0 is shelf 1. A node that is missing or has no model gives four zeros instead of a
        // crash.
        const ProfilerTestLock lock (mutex());
        auto node = rig.controllerRig.node (id);
        std::vector<float> values (4, 0.0f);
        if (node == nullptr || node->model() == nullptr)
            return values;
        node->model()->getLowShelf (0, &values[0], &values[1]);
        node->model()->getHighShelf (0, &values[2], &values[3]);
        return values;
    }

    int roomProfile()
    {
        const ProfilerTestLock lock (mutex());
        return group().getRoomProfile();
    }

    std::string addressOf (uint32_t id)
    {
        const ProfilerTestLock lock (mutex());
        // Two upper-case digits, as at the start of a logged frame: address 10 becomes "0A". The
        // address is asked from the node and not assumed from the order of the devices.
        return juce::String::toHexString (rig.controllerRig.node (id)->address()).paddedLeft ('0', 2).toUpperCase().toStdString();
    }

    // The request frames sent to one device since the log was cleared.
    std::vector<std::string> framesTo (uint32_t id)
    {
        const std::string prefix = addressOf (id) + " ";
        std::vector<std::string> found;
        // rfind() from position 0 matches only at the start of the frame, so the same two digits
        // further on do not count.
        for (const auto& frame : rig.controllerRig.frames())
            if (frame.rfind (prefix, 0) == 0)
                found.push_back (frame);
        return found;
    }

    void choose (int position)
    {
        // Cleared first, and the notification is synchronous, so on return the log holds just what
        // this choice sent. Positions count from 0 in the order of the list.
        rig.controllerRig.network().clearLog();
        profiler->presetList.setSelectedItemIndex (position, juce::sendNotificationSync);
    }

    void closeBy (juce::Button& button)
    {
        button.triggerClick();
        // The click is posted, so the loop has to run; the SafePointer turns null when the window
        // is deleted, which marks the end of closing.
        ASSERT_TRUE (uitest::pumpUntil ([this] { return window == nullptr; }, 30000));
    }

    uitest::PageRig rig;
    juce::File setupFile;
    controllertest::CountingListener filterChanges;
    // Not reset when the window closes: it must not be used between closeBy() and the next open().
    ProfilerComponent* profiler = nullptr;
    juce::Component::SafePointer<WindowWrapper> window;
};

// Looks at direct children only and wants the whole text to match; null means there is no such
// label.
juce::Label* profilerLabelWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;
    return nullptr;
}
} // namespace

TEST_F (Profiler, ControlsTextsAndGeometry)
{
    open();
    ProfilerComponent& p = *profiler;
    EXPECT_EQ (p.getWidth(), 800);
    EXPECT_EQ (p.getHeight(), 600);

    // The position in this list is also the number stored as the group's room profile, so the
    // order must not change.
    const juce::StringArray items { "None", "HF Tilt: 6kHz, -2dB", "HF Tilt: 6kHz, -4dB", "Video Screen: 6kHz, +3.0dB",
                                    "Modified X-Curve", "Manual" };
    ASSERT_EQ (p.presetList.getNumItems(), items.size());
    for (int i = 0; i < items.size(); ++i)
    {
        // Ids start at 1 because a ComboBox uses 0 for "nothing selected".
        EXPECT_EQ (p.presetList.getItemId (i), i + 1);
        EXPECT_EQ (p.presetList.getItemText (i), items[i]);
    }
    EXPECT_EQ (p.presetList.getText(), "None");
    EXPECT_EQ (p.presetList.getTextWhenNothingSelected(), "Select Preset");
    EXPECT_EQ (p.presetList.getTextWhenNoChoicesAvailable(), "(no choices)");
    EXPECT_EQ (p.presetList.getTooltip(), "Sets the preset equalizer to the profiler filters.");
    EXPECT_FALSE (p.presetList.isTextEditable());
    EXPECT_TRUE (p.presetList.isAlwaysOnTop());
    // The last child is drawn in front of the others.
    EXPECT_EQ (p.getChildren().getLast(), &p.presetList);
    EXPECT_EQ (p.confirmButton.getButtonText(), "Confirm");
    EXPECT_EQ (p.confirmButton.getTooltip(), "Confirm changes and exit.");
    EXPECT_EQ (p.cancelButton.getButtonText(), "Cancel");
    EXPECT_EQ (p.cancelButton.getTooltip(), "Cancel changes and exit.");

    auto* caption = profilerLabelWithText (p, "Profiler Preset");
    auto* description = profilerLabelWithText (p, "The Tonal Balance Profiler can be used to set the frequency response profile for "
                                          "all active monitors in the group. Call the profile preset from the Profiler Preset "
                                          "list or manually adjust the filters.");
    auto* note = profilerLabelWithText (p, "Profiler shares Low Shelf 1 and High Shelf 1 HF filters. Previous settings of those "
                                   "filters will be overwritten.");
    // The labels are found by their full text, so a changed wording fails here before the pointers
    // are used.
    ASSERT_NE (caption, nullptr);
    ASSERT_NE (description, nullptr);
    ASSERT_NE (note, nullptr);
    for (auto* label : { caption, description, note })
    {
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);
        EXPECT_FALSE (label->isEditable());
    }
    EXPECT_EQ (caption->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (description->getJustificationType(), juce::Justification (juce::Justification::topLeft));
    EXPECT_EQ (note->getJustificationType(), juce::Justification (juce::Justification::topLeft));

    using R = juce::Rectangle<int>;
    // The graph takes the upper half of the 600. The viewport keeps 8 free on both sides, as 8 +
    // 784 = 792; the right-hand controls end at 790 and the buttons at 592.
    EXPECT_EQ (p.graph.getBounds(), R (0, 0, 800, 300));
    EXPECT_EQ (p.filterViewport.getBounds(), R (8, 308, 784, 220));
    EXPECT_EQ (caption->getBounds(), R (640, 350, 150, 24));
    EXPECT_EQ (p.presetList.getBounds(), R (640, 371, 150, 24));
    EXPECT_EQ (description->getBounds(), R (10, 446, 616, 48));
    EXPECT_EQ (note->getBounds(), R (10, 505, 616, 40));
    EXPECT_EQ (p.cancelButton.getBounds(), R (10, 560, 150, 32));
    EXPECT_EQ (p.confirmButton.getBounds(), R (640, 560, 150, 32));

    // The viewport passes clicks on to the rows of the group's two shelves.
    bool selfClicks = true, childClicks = false;
    // Both variables start as the opposite of what is expected, so a call that set nothing would
    // fail the test.
    p.filterViewport.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_TRUE (childClicks);
    ASSERT_NE (p.filterList, nullptr);
    EXPECT_EQ (p.filterViewport.getViewedComponent(), p.filterList.get());
    EXPECT_EQ (p.filterList->getWidth(), 700);
    ASSERT_EQ (p.filterList->rows().size(), 2u);
    EXPECT_EQ (p.filterList->rows()[0]->caption().getText(), "Low Shelf 1+");
    EXPECT_EQ (p.filterList->rows()[1]->caption().getText(), "High Shelf 1+");

    // The graph shows the shelves' sum, and opening sent nothing.
    ASSERT_FALSE (p.graph.shownCurves().empty());
    EXPECT_EQ (p.graph.shownCurves().back()->name(), "Filter Sum");
    EXPECT_TRUE (rig.controllerRig.frames().empty());
    EXPECT_TRUE (uitest::saveScreenshot (p, "profiler"));
}

// One walk through the table from a group at "None" whose low shelf was lifted by hand.
TEST_F (Profiler, ChoicesSetTheShelvesAndSendThemToTheGroupOnly)
{
    {
        // Reads both shelves, lifts the low gain and writes both back, so that the first choice
        // has something to level out.
        const ProfilerTestLock lock (mutex());
        FilterBand low, high;
        group().shelves (low, high);
        low.gain = 2.0;
        group().applyShelves (low, high);
    }
    open();
    const ShelfValues opening = groupShelves();
    ASSERT_EQ (opening.lowFrequency, 100.0);
    const std::vector<float> centreBefore = modelShelves (kProfiledCentre);

    struct Choice
    {
        int position;
        double highFrequency;
        double highGain;
    };
    // The order matters. Position 4 sets 8000 Hz and -14; None after it takes the gain to 0 and
    // leaves 8000. Position 2 sets 6000 and -4, and Manual keeps both.
    const Choice choices[] = { { 4, 8000.0, -14.0 }, { 0, 8000.0, 0.0 }, { 2, 6000.0, -4.0 }, { 5, 6000.0, -4.0 } };
    int changes = filterChangesSeen();
    for (const auto& choice : choices)
    {
        SCOPED_TRACE ("position " + std::to_string (choice.position));
        choose (choice.position);
        EXPECT_EQ (profiler->getCurrentPreset(), choice.position);
        EXPECT_EQ (roomProfile(), choice.position);
        const ShelfValues now = groupShelves();
        EXPECT_EQ (now.lowFrequency, opening.lowFrequency);
        // The 2.0 set by hand above is gone from the first choice on, while the low shelf's
        // frequency and Q stay as they were at opening.
        EXPECT_EQ (now.lowGain, 0.0);
        EXPECT_EQ (now.lowQ, opening.lowQ);
        EXPECT_EQ (now.highFrequency, choice.highFrequency);
        EXPECT_EQ (now.highGain, choice.highGain);
        EXPECT_EQ (now.highQ, opening.highQ);
        for (const uint32_t id : { kProfiledLeft, kProfiledRight })
        {
            // The models hold floats and the group doubles, hence the casts.
            EXPECT_EQ (modelShelves (id), (std::vector<float> { 100.0f, 0.0f, (float) choice.highFrequency, (float) choice.highGain }));
            const auto frames = framesTo (id);
            ASSERT_EQ (frames.size(), 2u);
            // The first three characters are the address and a space; the next eight are three
            // bytes. The low shelf's frame comes first, then the high shelf's, and they differ in
            // the last of these bytes. Manual sends both as well.
            EXPECT_EQ (frames[0].substr (3, 8), "10 0E 00") << frames[0];
            EXPECT_EQ (frames[1].substr (3, 8), "10 0E 02") << frames[1];
        }
        EXPECT_TRUE (framesTo (kProfiledCentre).empty());
        EXPECT_GT (filterChangesSeen(), changes);
        // The next choice must raise the count again, so the comparison starts from here.
        changes = filterChangesSeen();
    }
    EXPECT_EQ (profiler->presetList.getText(), "Manual");
    EXPECT_EQ (modelShelves (kProfiledCentre), centreBefore);
}

TEST_F (Profiler, HandEditsShowManualWithoutAChoice)
{
    open();
    const int changes = filterChangesSeen();
    // Unlike choosing Manual in the list, which stores 5 in the group and sends both shelves, this
    // only changes what the profiler shows and tells the filter listeners.
    profiler->selectManualPreset();
    EXPECT_EQ (profiler->presetList.getText(), "Manual");
    EXPECT_EQ (profiler->getCurrentPreset(), 5);
    EXPECT_EQ (roomProfile(), 0) << "the choice did not run";
    EXPECT_TRUE (rig.controllerRig.frames().empty());
    EXPECT_GT (filterChangesSeen(), changes);

    // A row of the real list: the high shelf's gain edited.
    choose (0);
    ASSERT_EQ (profiler->filterList->rows().size(), 2u);
    rig.controllerRig.network().clearLog();
    // The edit writes the gain to the group and its members at once, and the list follows to
    // Manual.
    profiler->filterList->rows()[1]->gainControl().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_EQ (profiler->presetList.getText(), "Manual");
    EXPECT_EQ (profiler->getCurrentPreset(), 5);
    // The profiler shows 5 while the group still stores 0, as only a choice from the list writes
    // the profile.
    EXPECT_EQ (roomProfile(), 0);
    EXPECT_EQ (groupShelves().highGain, -3.0);
    EXPECT_EQ (modelShelves (kProfiledLeft)[3], -3.0f);
    EXPECT_TRUE (framesTo (kProfiledCentre).empty());
}

// Cancel and the window's close button take everything back, and the file stays as it was.
TEST_F (Profiler, CancelAndCloseButtonRestoreTheOpeningState)
{
    // Both ways of closing run on the same rig, so the second round also starts from what the
    // first one restored.
    for (const bool byCloseButton : { false, true })
    {
        SCOPED_TRACE (byCloseButton ? "close button" : "Cancel");
        open();
        const ShelfValues opening = groupShelves();
        const std::vector<float> left = modelShelves (kProfiledLeft);
        const std::vector<float> centre = modelShelves (kProfiledCentre);
        juce::MemoryBlock fileBefore;
        ASSERT_TRUE (setupFile.loadFileAsData (fileBefore));

        choose (4);
        // A hand edit on top of the choice, so that closing has to undo both kinds of change.
        profiler->filterList->rows()[0]->gainControl().setValue (4.0, juce::sendNotificationSync);
        // Without a real change the comparisons after closing would prove nothing.
        ASSERT_NE (modelShelves (kProfiledLeft), left);
        // From here on the log holds only what closing sends.
        rig.controllerRig.network().clearLog();
        const int changes = filterChangesSeen();
        // closeButtonPressed() deletes the window before it returns, so nothing is pumped; Cancel
        // goes through a posted click.
        if (byCloseButton)
            window->closeButtonPressed();
        else
            closeBy (profiler->cancelButton);
        ASSERT_EQ (window, nullptr);

        EXPECT_EQ (roomProfile(), 0);
        const ShelfValues now = groupShelves();
        EXPECT_EQ (now.lowGain, opening.lowGain);
        EXPECT_EQ (now.highFrequency, opening.highFrequency);
        EXPECT_EQ (now.highGain, opening.highGain);
        EXPECT_EQ (modelShelves (kProfiledLeft), left);
        // Both V830A devices open with the same values, so the left one's serve for the right one
        // too.
        EXPECT_EQ (modelShelves (kProfiledRight), left);
        EXPECT_EQ (modelShelves (kProfiledCentre), centre);
        // Both shelves once more, then every setting of each member in the group.
        EXPECT_GT (framesTo (kProfiledLeft).size(), 2u);
        EXPECT_GT (framesTo (kProfiledRight).size(), 2u);
        EXPECT_TRUE (framesTo (kProfiledCentre).empty());
        EXPECT_GT (filterChangesSeen(), changes);
        juce::MemoryBlock fileAfter;
        ASSERT_TRUE (setupFile.loadFileAsData (fileAfter));
        EXPECT_EQ (fileAfter, fileBefore);
    }
}

TEST_F (Profiler, ConfirmSavesTheSetupAndTellsAFailedWrite)
{
    open();
    choose (4);
    closeBy (profiler->confirmButton);
    // The file is split into lines so that the entry must match a whole line; a value such as 41
    // would not pass.
    EXPECT_TRUE (juce::StringArray::fromLines (setupFile.loadFileAsString()).contains ("Group_RoomProfile:4")) << setupFile.loadFileAsString();
    EXPECT_TRUE (rig.prompts.shown.empty());

    // The setup's folder became a file: the write fails, the profile stays applied.
    open();
    choose (2);
    const juce::File folder = setupFile.getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively());
    // A file now stands where the folder has to be, so the write fails whatever rights the test
    // runs with.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    closeBy (profiler->confirmButton);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error");
    EXPECT_EQ (rig.prompts.shown[0].text, "The setup could not be saved.");
    // The choice was applied when it was made, before the save, so the failed write does not take
    // it back.
    EXPECT_EQ (roomProfile(), 2);
    EXPECT_EQ (groupShelves().highGain, -4.0);
}

TEST_F (Profiler, AProfileOutsideTheListShowsSelectPresetAndIsKeptByCancel)
{
    {
        const ProfilerTestLock lock (mutex());
        // The list ends at position 5, so 7 is a value the group can hold but the list cannot
        // show.
        group().setRoomResponse (7);
    }
    open();
    EXPECT_EQ (profiler->presetList.getSelectedItemIndex(), -1);
    EXPECT_EQ (profiler->presetList.getText(), "");
    choose (1);
    closeBy (profiler->cancelButton);
    // Cancel has to return to the stored number and not to something derived from the list, which
    // had nothing selected.
    EXPECT_EQ (roomProfile(), 7);
}

// The panel closes its tool windows after another group became active: group 1's devices now
// play group 2, so nothing goes out, and group 1 gets its opening values back in data.
TEST_F (Profiler, AGroupChangeBeforeClosingSendsNothing)
{
    open();
    const ShelfValues opening = groupShelves();
    const std::vector<float> left = modelShelves (kProfiledLeft);
    // group() returns the second group after the change, so the first one's address is kept now.
    GroupRecord* first = &group();
    choose (4);
    {
        const ProfilerTestLock lock (mutex());
        rig.setup().addGroup();
        rig.setup().activateGroup (2);
        ASSERT_NE (&group(), first);
    }
    rig.controllerRig.network().clearLog();
    // No button is involved: deleting the window is enough to have the opening values put back.
    delete window.getComponent();

    EXPECT_TRUE (rig.controllerRig.frames().empty());
    const ProfilerTestLock lock (mutex());
    EXPECT_EQ (first->getRoomProfile(), 0);
    FilterBand low, high;
    // groupShelves() and modelShelves() would now read the second group, so the first is read
    // through its own record.
    first->shelves (low, high);
    EXPECT_EQ (high.frequency, opening.highFrequency);
    EXPECT_EQ (high.gain, opening.highGain);
    for (const auto& member : first->getMembers())
    {
        // The centre is outside the group and its shelf need not equal the left device's.
        if (! member->getGroupOn())
            continue;
        float frequency = 0.0f, gain = 0.0f;
        member->getHighShelf (0, &frequency, &gain);
        // left holds low frequency, low gain, high frequency and high gain, so 2 and 3 are the
        // high shelf.
        EXPECT_EQ (frequency, left[2]);
        EXPECT_EQ (gain, left[3]);
    }
}

// Open past the monitor page, the profiler sees the user pick another group with a MIDI group
// command: its rows no longer change any group, and Cancel takes back only its own.
TEST_F (Profiler, AGroupPickedByMidiWhileOpenIsLeftAsItWas)
{
    GroupRecord* first = &group();
    GroupRecord* second = nullptr;
    {
        const ProfilerTestLock lock (mutex());
        rig.setup().addGroup();
        // Read straight after addGroup(), so this relies on the new group being the active one;
        // activateGroup (1) then goes back.
        second = &group();
    }
    rig.controller().activateGroup (1);
    ASSERT_EQ (&group(), first);
    // Four values of the group itself, then frequency and gain of the first high shelf for each
    // member, in the group or not. One comparison so covers both the group's data and its models.
    const auto shelvesOf = [this] (GroupRecord* each) {
        const ProfilerTestLock lock (mutex());
        FilterBand low, high;
        each->shelves (low, high);
        std::vector<double> values { low.frequency, low.gain, high.frequency, high.gain };
        for (const auto& member : each->getMembers())
        {
            float frequency = 0.0f, gain = 0.0f;
            member->getHighShelf (0, &frequency, &gain);
            values.push_back (frequency);
            values.push_back (gain);
        }
        return values;
    };
    // Taken before the profiler opens, as this is the state Cancel has to return to.
    const auto firstAtOpening = shelvesOf (first);
    const auto secondBefore = shelvesOf (second);

    open();
    uitest::MidiGroupKeys keys (rig);
    ASSERT_TRUE (keys.pickGroup (2));
    // The command comes in as MIDI and takes effect some time later, so the test pumps until the
    // group has changed.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return &group() == second; })) << "the command was taken";
    // Drops anything the group change itself sent; what follows must send nothing.
    rig.controllerRig.network().clearLog();

    // The rows were made for the first group, which is no longer active, so the edit must not land
    // in the second.
    profiler->filterList->rows()[1]->gainControl().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_EQ (shelvesOf (second), secondBefore) << "the row edits no group it was not opened for";
    closeBy (profiler->cancelButton);

    EXPECT_EQ (shelvesOf (second), secondBefore);
    EXPECT_EQ (shelvesOf (first), firstAtOpening);
    EXPECT_TRUE (rig.controllerRig.frames().empty()) << "nothing reaches the devices, which play the second group";
}

TEST_F (Profiler, TheMonitorPagesPresetTooltipFollowsAtClose)
{
    rig.host.setContentComponent (new MonitorControllerComponent (rig.controller()));
    auto& panel = dynamic_cast<MonitorControllerComponent&> (*rig.host.page);
    juce::TextButton* active = nullptr;
    // The on state alone is not enough: the text asked for in the tooltip is what marks a group's
    // button.
    for (const auto& button : panel.presetButtons)
        if (button->isVisible() && button->getToggleState() && button->getTooltip().contains ("Tonal Balance Profiler"))
            active = button.get();
    ASSERT_NE (active, nullptr);
    EXPECT_FALSE (active->getTooltip().contains ("Modified X-Curve"));

    open();
    choose (4);
    closeBy (profiler->confirmButton);
    // The test asks for no rebuild or refresh; closing the profiler has to update the tooltip of
    // the button found before.
    EXPECT_TRUE (active->getTooltip().contains ("Modified X-Curve")) << active->getTooltip();
}

TEST_F (Profiler, WithoutAnActiveGroupItShowsNoRowsAndSendsNothing)
{
    {
        const ProfilerTestLock lock (mutex());
        // Group 0 means none: getActiveGroup() then gives null, so the helpers that go through
        // group() cannot be used in this test.
        rig.setup().activateGroup (0);
        ASSERT_EQ (rig.controller().getActiveGroup(), nullptr);
    }
    open();
    EXPECT_TRUE (profiler->filterList->rows().empty());
    // A choice, a switch to Manual and Confirm each meet the missing group, and each must pass
    // without sending a frame.
    choose (4);
    profiler->selectManualPreset();
    EXPECT_TRUE (rig.controllerRig.frames().empty());
    closeBy (profiler->confirmButton);
    EXPECT_TRUE (rig.controllerRig.frames().empty());
    // Confirm closes the window without reporting an error, although there was no group to apply
    // anything to.
    EXPECT_TRUE (rig.prompts.shown.empty());
}
} // namespace
} // namespace TAV_FILE_ID
