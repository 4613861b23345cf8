/*
 * Checks the text, layout and editing of the GroupPresetInfo dialog against a group held by a test
 * rig. start() brings up the nodes, writes a setup file, reads it back and puts the group into a
 * known state; open() then builds a dialog, which the tests read through its child components. The
 * expected texts are joined from fixed pieces that mirror baseline(), so the two have to change
 * together. The tests alter the group under the controller's node list lock, in scopes that end
 * before the dialog is opened or clicked.
 */
#include "support/CommaLocale.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/PageRig.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "ui/common/DialogUtilities.h"
#include "ui/layout/GroupPresetInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using AddressOne = uitest::PageRig::AddressOne;

constexpr uint32_t kFirst = 0x400201, kSecond = 0x400202, kThird = 0x400203;

// Searches the direct children and returns the first match in child order, or nullptr when none
// has the text.
template <typename Type>
Type* childWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
        {
            // Decided at compile time, because a button offers getButtonText() while a label or
            // editor offers getText(). An ordinary if would have to compile both calls for the
            // same type.
            if constexpr (std::is_base_of_v<juce::Button, Type>)
            {
                if (typed->getButtonText() == text)
                    return typed;
            }
            else if (typed->getText() == text)
                return typed;
        }
    return nullptr;
}

// Keeps child order, which summary() and descriptionEditor() rely on: index 0 is the read-only
// summary, index 1 the description. ControlsAndArrangement pins that order.
std::vector<juce::TextEditor*> editors (juce::Component& parent)
{
    std::vector<juce::TextEditor*> found;
    for (auto* child : parent.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            found.push_back (editor);
    return found;
}

class GroupSummary : public ::testing::Test
{
protected:
    // The dialog was built with the rig's controller, so it has to go before the rig does.
    // Declaring it after rig gives the same order.
    ~GroupSummary() override { dialog.reset(); }

    // A failed assertion in here returns from start() alone; the calling test still runs on.
    void start (std::vector<uitest::RigNode> nodes)
    {
        ASSERT_TRUE (rig.start (AddressOne::adapter, nodes));
        const juce::File file = rig.controllerRig.folders.at ("Setups/Studio.rux");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // Written and read back so that the tests run on a setup that exists on disk: the summary
        // names Studio.rux, and the save tests look into this file and its folder.
        ASSERT_TRUE (rig.controller().WriteSetup (file.getFullPathName(), false));
        ASSERT_TRUE (rig.controller().ReadSetup (file.getFullPathName()));
        const Lock lock (rig.controller().nodeListMutex);
        group().setName ("Mix");
        baseline();
    }

    // Looks the group up on each call, so it follows a change of the active group. A test that
    // switches groups has to name them by number afterwards.
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }

    // Feeds the flags through the setup record reader, one line per member in member order: { 1,
    // 3, 1 } hands the first member "CalibrationStatusFlag:1". Surplus flags are dropped, so
    // baseline() can pass three to a group of one.
    void setFlags (std::vector<int> flags)
    {
        for (size_t i = 0; i < flags.size() && i < group().getMembers().size(); ++i)
        {
            const juce::String text ("CalibrationStatusFlag:" + juce::String (flags[i]) + "\n");
            // The last argument keeps the stream from copying the bytes, so text has to outlive
            // the read.
            juce::MemoryInputStream record (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
            (void) group().getMembers().at (i)->readSetupRecord (record);
        }
    }

    // Resets each value that a row of TextByGroup changes, so rows don't build on one another. A
    // new row that touches another value needs its reset here. The caller holds the node list
    // lock.
    void baseline()
    {
        SetupModel& setup = rig.setup();
        setup.roomLength = 4.0;
        setup.roomWidth = 3.0;
        setup.roomHeight = 2.5;
        group().setCalibrationTexts ("", "Calibrated");
        for (const auto& member : group().getMembers())
            member->setGroupOn (true);
        setFlags ({ 3, 3, 3 });
        group().setGroupAudio (1);
        group().setCrossover (85, true);
        group().setRoomResponse (0);
        group().setVideoDelay (0);
        group().setGroupSensitivity (0.0f);
        group().setDelayCompensation (1);
        group().setDescription ("");
    }

    // Builds a new dialog each time, so the text comes from the group as it is now. The previous
    // dialog is deleted, which leaves references from an earlier open() dangling.
    GroupPresetInfo& open()
    {
        dialog = std::make_unique<GroupPresetInfo> (rig.controller());
        // The bounds checked in ControlsAndArrangement hold for this size.
        dialog->setSize (600, 700);
        return *dialog;
    }

    juce::String summary() { return editors (*dialog).at (0)->getText(); }
    juce::TextEditor& descriptionEditor() { return *editors (*dialog).at (1); }
    juce::Label& heading()
    {
        for (auto* child : dialog->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("no heading");
    }
    // Fails the test if no button has the text, so a click also proves that the button is there.
    // triggerClick() only posts the click; pumping the message loop delivers it before the caller
    // checks the result.
    void click (const juce::String& text)
    {
        auto* button = childWithText<juce::TextButton> (*dialog, text);
        ASSERT_NE (button, nullptr) << text;
        button->triggerClick();
        uitest::pump (20);
    }

    uitest::PageRig rig;
    std::unique_ptr<GroupPresetInfo> dialog;
};

const juce::String kHead ("Setup Name: Studio.rux\nGroup Name: Mix\n\n"
                          "Room Dimensions (L x W x H): 4.00 m x 3.00 m x 2.50 m  (13.1 ft x 9.8 ft x 8.2 ft)\n"
                          "Room Volume: 30.0 m3 (1059.4 ft3)\n\n");
// The text for flags 3, 3, 3, group audio 1, a shared crossover at 85 and room response 0.
const juce::String kMiddle ("Calibrated: Yes (FitOra 2)\nSignal: Digital\n\nBass Management: Global, 85Hz\n"
                            "Tonal Balance Profiler: None\n\nSystem Delay: 0ms\nGroup Sensitivity: 0.0dB\n\n");
// Kept apart from kMiddle so that a line can be put between them. kMiddle ends with two line
// breaks and this starts with two: four in a row make three blank lines.
const juce::String kTail ("\n\nDescription: \n");

TEST_F (GroupSummary, TextByGroup)
{
    start ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, true }, { kThird, "V830A", 1, 2, true } });
    // The comma operator opens the dialog before summary() reads it, and the extra parentheses
    // stop the macro from taking the comma as an argument separator.
    EXPECT_EQ ((open(), summary()), kHead + kMiddle + kTail) << "three blank lines before the description";

    // Each row changes the baseline and lists what differs in the text. Flags 3, 3, 3 read "FitOra
    // 2", flags 1, 3, 1 read "FitOra 1", and 3, 4, 2 add "Modified". A crossover of 1 reads "Full
    // Band" instead of a frequency.
    const struct
    {
        const char* what;
        std::function<void()> change;
        // An empty list expects the baseline text unchanged: room response 7 still reads "None",
        // and "not calibrated!" with a small n still reads "Yes" while the flags stay at 3.
        std::vector<std::pair<juce::String, juce::String>> replaced;
    } rows[] = {
        { "full band", [&] { group().setCrossover (1, true); }, { { "Global, 85Hz", "Global, Full Band" } } },
        { "individual", [&] { group().setCrossover (85, false); }, { { "Global, 85Hz", "Individual" } } },
        { "flags 1, 3, 1", [&] { setFlags ({ 1, 3, 1 }); }, { { "(FitOra 2)", "(FitOra 1)" } } },
        { "4 before 2", [&] { setFlags ({ 3, 4, 2 }); }, { { "(FitOra 2)", "(FitOra 2 - Modified)" } } },
        { "not calibrated", [&] { group().setCalibrationTexts ("", "Not calibrated!"); setFlags ({ 4, 4, 4 }); },
          { { "Calibrated: Yes (FitOra 2)", "Calibrated: No" } } },
        { "not calibrated in other case", [&] { group().setCalibrationTexts ("", "not calibrated!"); }, {} },
        { "profile 7", [&] { group().setRoomResponse (7); }, {} },
        { "analog", [&] { group().setGroupAudio (4); }, { { "Signal: Digital", "Signal: Analog" } } },
        { "delay and sensitivity", [&] { group().setVideoDelay (12); group().setGroupSensitivity (-3.0f); },
          { { "0ms", "12ms" }, { "0.0dB", "-3.0dB" } } },
        { "description", [&] { group().setDescription ("Mic at the desk."); },
          { { "Description: \n", "Description: \nMic at the desk." } } },
    };
    for (const auto& row : rows)
    {
        {
            // Held for the change alone and released before the dialog is opened.
            const Lock lock (rig.controller().nodeListMutex);
            baseline();
            row.change();
        }
        // replace() swaps each occurrence, so a search text has to be unique in the whole summary.
        // "0ms", for example, stands just in the system delay line.
        juce::String text = kHead + kMiddle + kTail;
        for (const auto& [from, to] : row.replaced)
            text = text.replace (from, to);
        EXPECT_EQ ((open(), summary()), text) << row.what;
    }

    // From here to the end of the test a locale with a decimal comma is in force. The lengths and
    // volumes must still be written with a point, as in "4.00 m".
    testsupport::CommaLocale comma;
    {
        const Lock lock (rig.controller().nodeListMutex);
        baseline();
    }
    EXPECT_TRUE ((open(), summary()).startsWith (kHead)) << comma.name;
}

TEST_F (GroupSummary, PhaseLinearityLineForTheMainUnit)
{
    start ({ { kFirst, "V845B", 1, 0, true }, { kSecond, "V830A", 1, 1, true } });
    // With a V845B in first place the extra line stands between middle and tail. It ends in one
    // line break and the tail adds two, so two blank lines are left before the description.
    EXPECT_EQ ((open(), summary()), kHead + kMiddle + "Extended Phase Linearity: OFF\n" + kTail);
}

TEST_F (GroupSummary, ControlsAndArrangement)
{
    start ({ { kFirst, "V830A", 1, 0, true } });
    auto& info = open();
    // Turns the children into one string, so a missing, extra or moved control shows up in a
    // single comparison.
    juce::StringArray order;
    for (auto* child : info.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            order.add (button->getButtonText());
        else if (auto* label = dynamic_cast<juce::Label*> (child))
            order.add (label->getText());
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            order.add (editor->isReadOnly() ? "summary" : "description");
    }
    EXPECT_EQ (order.joinIntoString ("|"), "summary|Close|Summary of the group preset:|description|Edit|Cancel");
    auto& box = *editors (info).at (0);
    EXPECT_FALSE (box.isCaretVisible());
    EXPECT_TRUE (box.isMultiLine());
    EXPECT_FALSE (descriptionEditor().isVisible());
    EXPECT_TRUE (box.getTooltip().startsWith ("Describe the purpose"));
    EXPECT_EQ (childWithText<juce::TextButton> (info, "Edit")->getTooltip(), "Edit the group preset description.");
    // In the 600 x 700 dialog the button row ends 10 above the bottom (658 + 32 = 690), and Close
    // and Edit end 10 from the right edge (440 + 150 = 590).
    EXPECT_EQ (heading().getBounds(), juce::Rectangle<int> (5, 58, 611, 26));
    EXPECT_EQ (childWithText<juce::TextButton> (info, "Edit")->getBounds(), juce::Rectangle<int> (440, 61, 150, 24));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (5, 90, 584, 440));
    EXPECT_EQ (descriptionEditor().getBounds(), juce::Rectangle<int> (10, 90, 578, 440));
    EXPECT_EQ (childWithText<juce::TextButton> (info, "Cancel")->getBounds(), juce::Rectangle<int> (10, 658, 150, 32));
    EXPECT_EQ (childWithText<juce::TextButton> (info, "Close")->getBounds(), juce::Rectangle<int> (440, 658, 150, 32));
}

TEST_F (GroupSummary, EditSaveAndCancel)
{
    start ({ { kFirst, "V830A", 1, 0, true } });
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setDescription ("Old");
    }
    open();
    click ("Edit");
    EXPECT_TRUE (descriptionEditor().isVisible());
    EXPECT_EQ (descriptionEditor().getText(), "Old");
    EXPECT_EQ (heading().getText(), "Edit the group preset description");
    // Typed but not saved: after Cancel the summary still has to end with "Old".
    descriptionEditor().setText ("Dropped");
    click ("Cancel");
    EXPECT_FALSE (descriptionEditor().isVisible());
    EXPECT_EQ (heading().getText(), "Summary of the group preset:");
    EXPECT_NE (childWithText<juce::TextButton> (*dialog, "Edit"), nullptr);
    EXPECT_TRUE (summary().endsWith ("Description: \nOld"));

    click ("Edit");
    descriptionEditor().setText ("Mic at the desk");
    click ("Save");
    EXPECT_FALSE (descriptionEditor().isVisible());
    EXPECT_EQ (heading().getText(), "Summary of the group preset:");
    EXPECT_TRUE (summary().endsWith ("Description: \nMic at the desk"));
    // Save has to reach the setup file as well as the group, without a prompt.
    EXPECT_TRUE (juce::File (rig.controller().getCurrentSetupPath()).loadFileAsString().contains ("Calibration_Description:Mic at the desk"));
    EXPECT_TRUE (rig.prompts.shown.empty());
}

TEST_F (GroupSummary, AfterEditTypingGoesOnFromTheEndOfTheDescription)
{
    start ({ { kFirst, "V830A", 1, 0, true } });
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setDescription ("Mic at the desk");
    }
    // Made with plain new because the dialog window takes it over: closing the window deletes it.
    // The safe pointer turns null at that moment, which is how the test sees the close.
    auto* shown = new GroupPresetInfo (rig.controller());
    juce::Component::SafePointer<GroupPresetInfo> alive (shown);
    ASSERT_NE (uicommon::showDialogWindow (shown, "Group Preset Summary", 600, 700), nullptr);
    uitest::pump (50);
    auto* edit = childWithText<juce::TextButton> (*shown, "Edit");
    ASSERT_NE (edit, nullptr);
    edit->triggerClick();
    uitest::pump (20);
    auto& editor = *editors (*shown).at (1);
    ASSERT_TRUE (editor.isVisible());
    // The display tells a new window of its focus a moment after it shows, on a loaded machine
    // only after the user's first click: the editor keeps the focus then.
    ASSERT_NE (shown->getPeer(), nullptr);
    shown->getPeer()->handleFocusGain();

    // The keys go to the window's peer, not to the editor, so they arrive wherever the focus is. A
    // caret at the start would give ", leftMic at the desk".
    for (const juce::juce_wchar typed : juce::String (", left"))
        (void) shown->getPeer()->handleKeyPress (juce::KeyPress (typed, {}, typed));
    EXPECT_TRUE (editor.hasKeyboardFocus (true));
    EXPECT_EQ (editor.getText(), "Mic at the desk, left") << "typed without a click into the editor";

    // Close leaves the group's description as it was.
    auto* close = childWithText<juce::TextButton> (*shown, "Close");
    ASSERT_NE (close, nullptr);
    close->triggerClick();
    // The component is gone after this, so shown, editor and close must not be used any more.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return alive == nullptr; }));
    const Lock lock (rig.controller().nodeListMutex);
    EXPECT_EQ (group().getDescription(), "Mic at the desk");
}

TEST_F (GroupSummary, FailedWriteAndAnotherGroupAreTold)
{
    start ({ { kFirst, "V830A", 1, 0, true } });
    open();

    // The setup's folder became a file: the write fails, the description stays in the group.
    const juce::File folder = juce::File (rig.controller().getCurrentSetupPath()).getParentDirectory();
    // A file in place of the folder makes the write fail while the path stays the same.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    click ("Edit");
    descriptionEditor().setText ("Kept");
    click ("Save");
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error");
    EXPECT_EQ (rig.prompts.shown[0].text, "The setup could not be saved.");
    {
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (group().getDescription(), "Kept");
        // The open dialog was built for group 1; the new group 2 becomes active behind it.
        rig.setup().addGroup();
        rig.setup().activateGroup (2);
    }
    const juce::String secondBefore = rig.setup().groupRecord (2)->getDescription();

    // Needs a button that reads "Edit", so the failed write must have ended the editing.
    click ("Edit");
    descriptionEditor().setText ("For group one");
    click ("Save");
    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[1].title, "Info");
    EXPECT_EQ (rig.prompts.shown[1].text, "The group preset was changed meanwhile: the description was not saved.");
    // The refused text stays in the open editor, so the user doesn't lose it.
    EXPECT_TRUE (descriptionEditor().isVisible());
    EXPECT_EQ (descriptionEditor().getText(), "For group one");
    const Lock lock (rig.controller().nodeListMutex);
    // Neither group may take the text: group 1 keeps "Kept" from the failed write, group 2 what it
    // had before.
    EXPECT_EQ (rig.setup().groupRecord (1)->getDescription(), "Kept");
    EXPECT_EQ (rig.setup().groupRecord (2)->getDescription(), secondBefore);
}

TEST_F (GroupSummary, HeadingClickSelectsTheWholeSummary)
{
    start ({ { kFirst, "V830A", 1, 0, true } });
    auto& info = open();
    // Selecting by keyboard focus needs a component on the desktop, so the dialog goes into a real
    // window here. The content is set as non-owned, since the fixture deletes the dialog.
    juce::DocumentWindow window ("Summary", juce::Colours::black, 0);
    window.setContentNonOwned (&info, true);
    window.addToDesktop();
    window.setVisible (true);
    uitest::pump (30);
    auto& box = *editors (info).at (0);
    // Names the heading as the component clicked and is handed straight to the dialog's mouseUp().
    juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
                            0.0f, 0.0f, 0.0f, 0.0f, &heading(), &heading(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    info.mouseUp (event);
    EXPECT_TRUE (box.hasKeyboardFocus (true));
    EXPECT_EQ (box.getHighlightedRegion().getLength(), box.getTotalNumChars());
    // Takes the dialog out of the window before the window is destroyed at the end of the test.
    window.clearContentComponent();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
