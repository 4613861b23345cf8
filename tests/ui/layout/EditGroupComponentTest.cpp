/*
 * Checks the group page on a simulated network: what its controls show when it opens, and what a
 * change in them passes to the active group and on to the member devices. A test starts the rig
 * with its devices, arranges group or model state, and then builds the page, which works out its
 * ranges and selections during construction. Recording models keep a list of the calls they
 * receive, so a test clears that list after its preparations and compares what follows. Some
 * notifications arrive through the message loop, so a test settles or pumps before it checks them.
 */
#include "support/ui/PageRig.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/layout/EditGroupComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Shown = uitest::ScriptedPrompts::Shown;

constexpr uint32_t kFirst = 0x400101, kSecond = 0x400102;

// The group page on the page rig's network (a generation-5 adapter at address 1).
class GroupPage : public ::testing::Test
{
protected:
    // Classes named in `recorded` stand in as RecordingModels, so their calls can be read.
    void startWith (const std::vector<uitest::RigNode>& nodes, std::initializer_list<const char*> recorded = {})
    {
        // The classes are named before the rig starts, so that the models created for the nodes
        // are already the recording kind.
        for (const char* className : recorded)
            rig.controllerRig.recordedClasses.alsoRecord (className);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, nodes));
    }

    // The new page is built before the old one is destroyed, so two pages exist for a moment.
    // References from an earlier call dangle afterwards.
    EditGroupComponent& openPage()
    {
        page = std::make_unique<EditGroupComponent> (rig.controller());
        return *page;
    }

    // Looks the group up on every call, so the result follows whichever group is active at that
    // moment.
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }
    DeviceModel& model (uint32_t id) { return *rig.controllerRig.node (id)->model(); }
    // Use this just for devices whose model class was passed to startWith as recorded.
    RecordingModel& recorded (uint32_t id) { return *rig.controllerRig.recordedModel (id); }

    // Drops the calls logged so far, such as those sent while the page opened, so that the next
    // comparison sees the step under test alone.
    void clearCalls (std::initializer_list<uint32_t> ids)
    {
        for (auto id : ids)
            recorded (id).calls.clear();
    }

    // getCrossover hands back the value and the mode together through references. This helper and
    // the next pick out one each for use inside an expectation.
    int crossover()
    {
        int value = 0;
        bool globalMode = false;
        group().getCrossover (value, globalMode);
        return value;
    }

    bool crossoverGlobalMode()
    {
        int value = 0;
        bool globalMode = false;
        group().getCrossover (value, globalMode);
        return globalMode;
    }

    // Lets the mode combo's notification after construction arrive.
    static void settle() { uitest::pump (50); }

    // Members are destroyed in reverse order, so the page goes first, while the rig's controller
    // it refers to is still alive. Keep the rig declared above the page.
    uitest::PageRig rig;
    std::unique_ptr<EditGroupComponent> page;
};

TEST_F (GroupPage, ControlsTextsAndLayout)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    auto& p = openPage();

    EXPECT_EQ (p.getComponentID(), "EditGroup");
    EXPECT_EQ (p.hexGridHostKind(), HexGridHost::Kind::groupPage);
    // This is the size the page gives itself; the bounds further down are checked after it has
    // been resized to 900 by 600.
    EXPECT_EQ (p.getWidth(), 600);
    EXPECT_EQ (p.getHeight(), 400);

    EXPECT_EQ (p.nameCaption.getText(), "Group Name");
    EXPECT_EQ (p.delayCaption.getText(), "System Delay (ms)");
    EXPECT_EQ (p.bassManagementCaption.getText(), "Bass Management");
    EXPECT_EQ (p.inputCaption.getText(), "Input Mode");
    EXPECT_EQ (p.sensitivityCaption.getText(), "Group Sensitivity");
    EXPECT_EQ (p.sensitivityCaption.getName(), "groupSensitivityLabel");
    EXPECT_EQ (p.phaseCaption.getText(), "Extended Phase Linearity");
    EXPECT_EQ (p.phaseCaption.getName(), "linearPhase");
    EXPECT_EQ (p.phaseCombo.getName(), "linearPhaseSelect");
    EXPECT_EQ (p.individualModeLabel.getText(), "Set individually ->");
    EXPECT_EQ (p.hintLabel.getText(), "Click the monitor or subwoofer icon to edit e.g. input settings.");
    EXPECT_EQ (p.nameEditor.getText(), group().name());

    EXPECT_EQ (p.nameEditor.getTooltip(), "Group preset name.");
    EXPECT_EQ (p.delaySlider.getTooltip(), "System delay to be applied to all monitors and subwoofers in the group.");
    EXPECT_EQ (p.sensitivitySlider.getTooltip(), "System sensitivity to be applied to all monitors and subwoofers in the group.");
    EXPECT_EQ (p.modeCombo.getTooltip(), "Bass Management crossover mode in the group.");
    EXPECT_EQ (p.crossoverCombo.getTooltip(), "Bass Management crossover frequency between subwoofers and monitors in the group.");
    EXPECT_EQ (p.inputCombo.getTooltip(), "Audio input mode selection in the group.");
    EXPECT_EQ (p.phaseCombo.getTooltip(),
               "ON setting keeps the delay constant down to 100 Hz and has slightly higher input-to-output latency.\n\n"
               "OFF setting keeps the delay constant down to 500 Hz and has short input-to-output latency.");

    const struct
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
    } buttons[] {
        { p.confirmButton, "Confirm Group", "Confirm the group preset definition and continue to the next phase." },
        { p.previousButton, "Previous", "Back to the previous page." },
        { p.cancelButton, "Cancel", "Cancel the group preset definition." },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button.getButtonText(), b.text);
        EXPECT_EQ (b.button.getTooltip(), b.tooltip);
    }

    // Joins the ids and texts of a combo into one string, so a single comparison covers the order,
    // the ids and the wording.
    const auto items = [] (const juce::ComboBox& combo) {
        juce::StringArray texts;
        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add (juce::String (combo.getItemId (i)) + " " + combo.getItemText (i));
        return texts.joinIntoString (",");
    };
    EXPECT_EQ (items (p.modeCombo), "1 Global,2 Individual");
    // From id 2 on, the frequency is 50 plus 5 for each further id: id 8 is 50 + 6 * 5 = 80 Hz,
    // and id 12 is 100 Hz.
    EXPECT_EQ (items (p.crossoverCombo),
               "1 Full band,2 50Hz,3 55Hz,4 60Hz,5 65Hz,6 70Hz,7 75Hz,8 80Hz,9 85Hz,10 90Hz,11 95Hz,12 100Hz");
    EXPECT_EQ (items (p.inputCombo), "1 Analog,2 Digital");
    EXPECT_EQ (items (p.phaseCombo), "1 ON,2 OFF");

    EXPECT_EQ (p.sensitivitySlider.getMinimum(), -60.0);
    EXPECT_EQ (p.sensitivitySlider.getMaximum(), 0.0);
    EXPECT_DOUBLE_EQ (p.sensitivitySlider.getInterval(), 0.1);
    EXPECT_EQ (p.delaySlider.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (p.delaySlider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_EQ (p.delaySlider.getTextBoxWidth(), 75);
    EXPECT_EQ (p.delaySlider.getTextBoxHeight(), 32);

    // Thirty characters at most.
    p.nameEditor.setText ({});
    // Inserting at the caret goes through the editor's length limit as typing does, whereas
    // setText would bypass it. Of the 31 characters, 30 remain.
    p.nameEditor.insertTextAtCaret (juce::String::repeatedString ("a", 31));
    EXPECT_EQ (p.nameEditor.getText().length(), 30);
    p.nameEditor.setText (group().name());

    // Without a setup path there is no Cancel.
    EXPECT_FALSE (p.cancelButton.isVisible());
    EXPECT_TRUE (p.stepList.isVisible());
    // The step list marks the current phase in bold.
    EXPECT_TRUE (p.stepList.stepLabel (2).getFont().isBold());

    p.setSize (900, 600);
    EXPECT_EQ (p.grid().getBounds(), juce::Rectangle<int> (180, 50, 550, 550));
    EXPECT_EQ (p.confirmButton.getBounds(), juce::Rectangle<int> (740, 560, 150, 32));
    EXPECT_EQ (p.cancelButton.getBounds(), juce::Rectangle<int> (10, 513, 150, 32));
    EXPECT_EQ (p.previousButton.getBounds(), juce::Rectangle<int> (10, 560, 150, 32));
    // The icons are laid out from the right edge: the power icon ends at 890, 10 pixels short of
    // the page width, and the cloud icon ends 10 pixels before the power icon starts.
    EXPECT_EQ (p.headerIcons.cloudIcon.getBounds(), juce::Rectangle<int> (820, 16, 30, 30));
    EXPECT_EQ (p.headerIcons.powerIcon.getBounds(), juce::Rectangle<int> (860, 16, 30, 30));
    EXPECT_EQ (p.stepList.getBounds(), juce::Rectangle<int> (225, 0, 450, 50));
    EXPECT_EQ (p.hintLabel.getBounds(), juce::Rectangle<int> (740, 264, 150, 130));
    EXPECT_EQ (p.crossoverCombo.getBounds(), juce::Rectangle<int> (10, 231, 150, 24));
    EXPECT_EQ (p.phaseCombo.getBounds(), juce::Rectangle<int> (10, 440, 150, 24));
    EXPECT_EQ (p.grid().cellAt (1, 0)->node(), rig.controllerRig.node (kFirst));
    EXPECT_TRUE (uitest::saveScreenshot (p, "group-page"));

    // A page too short for the left column gives each row what remains.
    p.setSize (900, 450);
    // The combo starts at y 440, so a page 450 high leaves it 10 of its usual 24 pixels, while the
    // caption above it still gets its full height.
    EXPECT_EQ (p.phaseCombo.getHeight(), 10);
    EXPECT_EQ (p.phaseCaption.getHeight(), 24);
}

TEST_F (GroupPage, CancelShowsOnceTheSetupHasAPath)
{
    startWith ({});
    // The path is set before the page opens; the test itself creates no file there.
    rig.controller().currentSetupPath = rig.controllerRig.folders.at ("setups/Room.rux").getFullPathName();
    EXPECT_TRUE (openPage().cancelButton.isVisible());
}

// The page edits the group active when it opened: when another one becomes active (picked on
// the reference controller, a remote key) it gives way to the main view, as Cancel does.
TEST_F (GroupPage, AnotherActiveGroupSendsThePageToTheMainView)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    {
        // The tests take the node list lock around direct changes to the setup or the models,
        // since the controller works on the same data.
        const Lock lock (rig.controller().nodeListMutex);
        rig.controllerRig.setup().addGroupCopy();
    }
    // Whichever group is active after the copy was added, the page has to open on the first one.
    rig.controller().activateGroup (1);
    openPage();
    // Sends the notice without a change of group, to show that the page compares the active group
    // with its own instead of leaving on any state change.
    rig.controller().controllerStateChanged.sendChangeMessage();
    uitest::pump (50);
    EXPECT_EQ (rig.host.mainViewShown, 0) << "the same group stays active";

    rig.controller().activateGroup (2);
    // The wait ends as soon as the main view has been shown; the limit matters just when that does
    // not happen.
    EXPECT_TRUE (uitest::pumpUntil ([this] { return rig.host.mainViewShown == 1; }, 30000));
    // Gives a repeated notice time to arrive, so that a count still at 1 proves a single switch.
    uitest::pump (50);
    EXPECT_EQ (rig.host.mainViewShown, 1) << "once";
}

TEST_F (GroupPage, DelayRangeFollowsTheSmallestHeadroom)
{
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "Z110A", 1, 1, true } });
    {
        const Lock lock (rig.controller().nodeListMutex);
        ASSERT_TRUE (model (kFirst).setTimeOfFlightCompensation (20.0, false));
    }
    // The maximum is the smallest headroom less 1, as the recorded headroom of 30 and the maximum
    // of 29 in a later test show, so 179 stands for a headroom of 180. The Z110A sets no limit, or
    // the range would be smaller.
    EXPECT_EQ (openPage().delaySlider.getMaximum(), 179.0);
    EXPECT_EQ (page->delaySlider.getMinimum(), 0.0);
}

TEST_F (GroupPage, DelayRangeIsTenWithoutALimitingMember)
{
    // A Z110A alone gives no headroom to take a minimum from, so the page falls back to a fixed
    // range of 10.
    startWith ({ { kFirst, "Z110A", 1, 0, true } });
    EXPECT_EQ (openPage().delaySlider.getMaximum(), 10.0);
}

TEST_F (GroupPage, DelayGoesToTheGroupAndEveryMember)
{
    // The V830A is modelled by TwowayGen2, so naming that class turns both members into recording
    // models.
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, false } }, { "TwowayGen2" });
    // The smaller headroom decides, and 1 - 1 = 0 would leave no range at all, so the page falls
    // back to 10 here as well.
    recorded (kFirst).delayHeadroom = 1;
    recorded (kSecond).delayHeadroom = 50;
    EXPECT_EQ (openPage().delaySlider.getMaximum(), 10.0) << "a headroom of 1 ms";

    recorded (kFirst).delayHeadroom = 30;
    // The range is worked out while the page is built, so the new headroom shows after reopening:
    // the smaller of 30 and 50, less 1, is 29.
    auto& p = openPage();
    EXPECT_EQ (p.delaySlider.getMaximum(), 29.0);
    clearCalls ({ kFirst, kSecond });

    // The slider notifies synchronously, so the group and the members already hold the new delay
    // when the call returns.
    p.delaySlider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (group().getVideoDelay(), 12);
    // The whole list is compared, so a second call to the same member would fail the test as well
    // as a missing one.
    for (auto id : { kFirst, kSecond })
        EXPECT_EQ (recorded (id).callsStartingWith ("setVideoDelay"), std::vector<std::string> { "setVideoDelay(12,0)" });
}

TEST_F (GroupPage, SensitivityReachesEveryMemberAndTheDevice)
{
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, true } });
    const int address = rig.controllerRig.node (kFirst)->address();
    {
        const Lock lock (rig.controller().nodeListMutex);
        // Gives the first device a level of its own, so that the frame below shows the group value
        // being added to it and not replacing it.
        model (kFirst).setLevelSensitivity (-10.0, false);
    }
    // The second device leaves the network: its member still takes the value.
    rig.controllerRig.device (kSecond).state.present = false;
    // A full round of the poll lets the controller notice that the second device is gone before
    // the page opens.
    rig.controllerRig.untilFullPass();
    auto& p = openPage();
    // Clears the traffic from start-up, so that the frames read below come from after the page was
    // opened.
    rig.controllerRig.network().clearLog();

    p.sensitivitySlider.setValue (-1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (group().getGroupSensitivity(), -1.5f);
    for (const auto& member : group().getMembers())
        EXPECT_FLOAT_EQ (member->getGroupSensitivity(), -1.5f);
    // The last three bytes, 0x220EA9 or 2231977, are about 0.266 of 2^23, which is a gain of -11.5
    // dB: the device's own -10 plus the group's -1.5. The frame starts with the device address as
    // two hex digits.
    const auto frames = rig.controllerRig.frames (0x10);
    const std::string expected = juce::String::toHexString (address).paddedLeft ('0', 2).toUpperCase().toStdString()
                                 + " 10 01 00 22 0E A9";
    // Searches for the one frame instead of comparing the whole log, as other frames with the same
    // command may be present.
    EXPECT_NE (std::find (frames.begin(), frames.end(), expected), frames.end()) << ::testing::PrintToString (frames);
}

TEST_F (GroupPage, CrossoverChoicesAndModes)
{
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, true } }, { "TwowayGen2" });
    // A member whose crossover is 0 takes no part in the group crossover, so the choices below
    // must not reach it.
    recorded (kSecond).crossover = 0;
    auto& p = openPage();
    // The combo's notification after construction is queued, so the first send is seen after
    // settling.
    settle();
    // Opening in Global mode sends the group crossover (85 by default) once.
    EXPECT_EQ (recorded (kFirst).callsStartingWith ("setCrossoverFrequency"),
               std::vector<std::string> { "setCrossoverFrequency(85,0)" });

    // "Full band" is sent as 1; the other items are sent as their frequency in Hz.
    const struct
    {
        const char* item;
        int sent;
    } choices[] { { "Full band", 1 }, { "50Hz", 50 }, { "100Hz", 100 } };
    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.item);
        clearCalls ({ kFirst, kSecond });
        p.crossoverCombo.setText (choice.item, juce::sendNotificationSync);
        EXPECT_EQ (crossover(), choice.sent);
        EXPECT_EQ (recorded (kFirst).callsStartingWith ("setCrossoverFrequency"),
                   std::vector<std::string> { "setCrossoverFrequency(" + std::to_string (choice.sent) + ",0)" });
        EXPECT_TRUE (recorded (kSecond).callsStartingWith ("setCrossoverFrequency").empty()) << "a member at 0 keeps it";
    }

    clearCalls ({ kFirst, kSecond });
    // Switching to Individual changes the group's mode and swaps the combo for the label, but
    // sends the members nothing.
    p.modeCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (crossoverGlobalMode());
    EXPECT_TRUE (recorded (kFirst).calls.empty());
    EXPECT_TRUE (p.individualModeLabel.isVisible());
    EXPECT_FALSE (p.crossoverCombo.isVisible());

    // Going back to Global sends the crossover again. The value is 100, the last choice made in
    // the loop, so it was kept while the mode was Individual.
    p.modeCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (crossoverGlobalMode());
    EXPECT_FALSE (p.individualModeLabel.isVisible());
    EXPECT_TRUE (p.crossoverCombo.isVisible());
    EXPECT_EQ (recorded (kFirst).callsStartingWith ("setCrossoverFrequency"),
               std::vector<std::string> { "setCrossoverFrequency(100,0)" });
}

TEST_F (GroupPage, IndividualModeOpensWithTheLabelAndSendsNothing)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } }, { "TwowayGen2" });
    // The group is prepared before the page opens, and the log is cleared after it, so calls made
    // by the preparation do not count.
    group().setCrossover (60, false);
    clearCalls ({ kFirst });
    auto& p = openPage();
    // Settling first matters for the check that nothing was sent: a queued notification would
    // otherwise arrive after the check and go unnoticed.
    settle();
    EXPECT_EQ (p.modeCombo.getSelectedId(), 2);
    EXPECT_TRUE (p.individualModeLabel.isVisible());
    EXPECT_FALSE (p.crossoverCombo.isVisible());
    EXPECT_TRUE (recorded (kFirst).callsStartingWith ("setCrossoverFrequency").empty());
    EXPECT_FALSE (crossoverGlobalMode());
}

TEST_F (GroupPage, ACrossoverOutsideTheListIsShownAndSentAsItStands)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } }, { "TwowayGen2" });
    // The list ends at 100 Hz, so 120 matches no item.
    group().setCrossover (120, true);
    clearCalls ({ kFirst });
    auto& p = openPage();
    // The text shows the value although no item is selected, which is why the selected index is
    // -1.
    EXPECT_EQ (p.crossoverCombo.getText(), "120Hz");
    EXPECT_EQ (p.crossoverCombo.getSelectedItemIndex(), -1);
    settle();
    EXPECT_EQ (recorded (kFirst).callsStartingWith ("setCrossoverFrequency"),
               std::vector<std::string> { "setCrossoverFrequency(120,0)" });
    // Opening the page leaves the group's value alone and does not pull it to the nearest item in
    // the list.
    EXPECT_EQ (crossover(), 120);
}

TEST_F (GroupPage, InputModeCombo)
{
    startWith ({});
    // The group's input types are not the combo's ids: type 1 is Digital, which is id 2, and type
    // 4 is Analog, which is id 1.
    group().setGroupAudio (1);
    auto& p = openPage();
    EXPECT_FALSE (p.inputCombo.isEnabled()) << "no digital input and no X610A";
    EXPECT_EQ (p.inputCombo.getText(), "Digital");

    // Disabling the combo stops the user but not code, so both directions of the mapping can be
    // tested without a device.
    p.inputCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (group().inputType(), 4);
    p.inputCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (group().inputType(), 1);
}

TEST_F (GroupPage, InputModeComboIsEnabledByAnX610A)
{
    startWith ({ { kFirst, "X610A", 1, 0, true } });
    auto& p = openPage();
    // One X610A in the group is enough to enable the choice, even with no other device present.
    EXPECT_TRUE (p.inputCombo.isEnabled());
    EXPECT_EQ (p.inputCombo.getText(), "Analog");
}

TEST_F (GroupPage, PhaseLinearityWithoutASupportingModelOnline)
{
    // The V845B supports the setting but is taken offline, and the V830A that stays online does
    // not support it.
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "V845B", 1, 1, true } });
    rig.controllerRig.device (kSecond).state.present = false;
    rig.controllerRig.untilFullPass();
    {
        const Lock lock (rig.controller().nodeListMutex);
        // Confirms the starting point; with the V845B still online the combo would be enabled and
        // the checks below would fail for the wrong reason.
        ASSERT_FALSE (model (kSecond).isOnline());
    }
    auto& p = openPage();
    EXPECT_FALSE (p.phaseCombo.isEnabled());
    EXPECT_FALSE (p.phaseCaption.isEnabled());
    // The disabled combo still shows a proper selection and not just placeholder text.
    EXPECT_EQ (p.phaseCombo.getSelectedId(), 1);
    EXPECT_EQ (p.phaseCombo.getText(), "ON");
}

TEST_F (GroupPage, PhaseLinearityAtOpeningFollowsTheGroup)
{
    // The group's values run opposite to the combo's ids: 2 is ON with id 1, and 1 is OFF with id
    // 2. A value outside these, such as 3, selects nothing and is not sent on.
    const struct
    {
        int compensation;
        const char* sent;   // to each member, "" for none
        int selectedId;
    } rows[] { { 2, "setGroupDelayCompensation(2,0)", 1 }, { 1, "setGroupDelayCompensation(1,0)", 2 }, { 3, "", 0 } };

    // The two devices belong to different model classes, so both must be named. The V830A does not
    // support the setting itself but is sent the value like the V845B.
    startWith ({ { kFirst, "V845B", 1, 0, true }, { kSecond, "V830A", 1, 1, false } }, { "ThreewayGen2", "TwowayGen2" });
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.compensation);
        group().setDelayCompensation (row.compensation);
        // Clearing after the group was set leaves just what opening the page sends.
        clearCalls ({ kFirst, kSecond });
        auto& p = openPage();
        EXPECT_TRUE (p.phaseCombo.isEnabled());
        EXPECT_TRUE (p.phaseCaption.isEnabled());
        EXPECT_EQ (p.phaseCombo.getSelectedId(), row.selectedId);
        // Without a selection the ON comes from the combo's placeholder text, so that text is read
        // instead of the item's.
        EXPECT_EQ (row.selectedId == 0 ? p.phaseCombo.getTextWhenNothingSelected() : p.phaseCombo.getText(),
                   row.selectedId == 2 ? "OFF" : "ON");
        // An empty text in the row means that no call is expected, so the expected list stays
        // empty.
        const std::vector<std::string> expected = *row.sent != 0 ? std::vector<std::string> { row.sent }
                                                                  : std::vector<std::string> {};
        for (auto id : { kFirst, kSecond })
            EXPECT_EQ (recorded (id).callsStartingWith ("setGroupDelayCompensation"), expected);
        EXPECT_TRUE (rig.prompts.shown.empty());
        // Closes the page before the next row changes the group, so that the old page cannot react
        // to it.
        page.reset();
    }
}

TEST_F (GroupPage, PhaseLinearityChoiceGoesToEveryMember)
{
    startWith ({ { kFirst, "V845B", 1, 0, true }, { kSecond, "V845B", 1, 1, true } }, { "ThreewayGen2" });
    auto& p = openPage();
    clearCalls ({ kFirst, kSecond });
    p.phaseCombo.setSelectedId (2, juce::sendNotificationSync);
    int value = 0;
    group().getDelayCompensation (value);
    EXPECT_EQ (value, 1);
    p.phaseCombo.setSelectedId (1, juce::sendNotificationSync);
    group().getDelayCompensation (value);
    EXPECT_EQ (value, 2);
    // The log was not cleared between the two choices, so it must hold both calls in the order
    // they were made, OFF as 1 and then ON as 2.
    for (auto id : { kFirst, kSecond })
        EXPECT_EQ (recorded (id).callsStartingWith ("setGroupDelayCompensation"),
                   (std::vector<std::string> { "setGroupDelayCompensation(1,0)", "setGroupDelayCompensation(2,0)" }));
}

// One row of the warning table: the model codes become the group's members, and what names the
// case in the test output.
struct WarningCase
{
    const char* what;
    bool calibrated;
    std::vector<const char*> codes;
    bool warns;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of as raw
// bytes, so it must stay in the namespace of WarningCase.
void PrintTo (const WarningCase& c, std::ostream* out)
{
    *out << c.what;
}

// Combines the fixture with a parameter, so the parameterised test can use the same helpers as the
// others.
class PhaseWarning : public GroupPage, public ::testing::WithParamInterface<WarningCase>
{
};

TEST_P (PhaseWarning, CalibratedGroupsAreToldToCalibrateAgain)
{
    const auto& c = GetParam();
    std::vector<uitest::RigNode> nodes;
    // The ids count up from kFirst and the index on ring 1 follows from the difference, so three
    // codes land on indices 0, 1 and 2.
    uint32_t id = kFirst;
    for (const char* code : c.codes)
        nodes.push_back ({ id, code, 1, (int) (id - kFirst), true }), ++id;
    startWith (nodes);
    if (c.calibrated)
        group().setCalibrationTexts ("Calibrated", "Calibrated");
    auto& p = openPage();
    ASSERT_TRUE (p.phaseCombo.isEnabled());

    // The page opens with ON, so choosing OFF is a real change and triggers the handler.
    p.phaseCombo.setSelectedId (2, juce::sendNotificationSync);
    int value = 0;
    group().getDelayCompensation (value);
    EXPECT_EQ (value, 1) << "set either way";
    if (c.warns)
    {
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        const Shown& box = rig.prompts.shown[0];
        EXPECT_EQ (box.kind, uitest::ScriptedPrompts::Kind::asyncBox);
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::InfoIcon);
        EXPECT_EQ (box.title, "Phase linearity changed");
        EXPECT_EQ (box.text, "Phase linearity has been changed and calibrations must be run again.");
    }
    else
    {
        EXPECT_TRUE (rig.prompts.shown.empty());
    }
}

// A calibrated group warns with three V845B, or with a V845B next to another model, but not with
// exactly two V845B; an uncalibrated group of three does not warn either.
INSTANTIATE_TEST_SUITE_P (GroupPage, PhaseWarning,
                          ::testing::Values (WarningCase { "uncalibrated", false, { "V845B", "V845B", "V845B" }, false },
                                             WarningCase { "two supporting", true, { "V845B", "V845B" }, false },
                                             WarningCase { "three supporting", true, { "V845B", "V845B", "V845B" }, true },
                                             WarningCase { "another model", true, { "V845B", "V830A" }, true }),
                          [] (const ::testing::TestParamInfo<WarningCase>& param) {
                              // GoogleTest does not accept spaces in test names, so "two
                              // supporting" becomes "two_supporting".
                              auto name = std::string (param.param.what);
                              std::replace (name.begin(), name.end(), ' ', '_');
                              return name;
                          });

TEST_F (GroupPage, GroupNameChecks)
{
    startWith ({});
    {
        const Lock lock (rig.controller().nodeListMutex);
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Music"));
        // Adding a group also makes it the active one, so the second rename applies to the new
        // group. The setup then holds "Music" and the active "Studio A".
        rig.setup().addGroup();
        ASSERT_TRUE (rig.setup().renameActiveGroup ("Studio A"));
    }
    auto& p = openPage();
    // The editor hands its Return key on through the message loop.
    const auto returnKey = [&p] {
        EXPECT_TRUE (p.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        settle();
    };

    // The unchanged name passes without a word.
    returnKey();
    EXPECT_TRUE (rig.prompts.shown.empty());

    const juce::String invalidText = "Group name contains invalid charaters, please type in a name without special characters.\n"
                                     "\\ / : * ? | < > \" # % & { } $ ! ' @ + = `";
    for (const char* blank : { "", "   " })
    {
        rig.prompts.shown.clear();
        // Validation trims the editor's text first, so three spaces are treated the same as no
        // text.
        p.nameEditor.setText (blank);
        EXPECT_FALSE (p.validateGroupName());
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::asyncBox);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, "Error");
        EXPECT_EQ (rig.prompts.shown[0].text, invalidText);
        EXPECT_EQ (p.nameEditor.getText(), "") << "the trimmed text";
    }

    rig.prompts.shown.clear();
    // An invalid name is trimmed but left in the editor to be corrected, unlike the duplicate
    // further down, which is replaced by the group's current name.
    p.nameEditor.setText (" a/b ");
    returnKey();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error");
    EXPECT_EQ (p.nameEditor.getText(), "a/b");

    rig.prompts.shown.clear();
    // Shows that validation alone passes the trimmed name and leaves the group untouched.
    p.nameEditor.setText ("  Studio B  ");
    EXPECT_TRUE (p.validateGroupName());
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_EQ (group().name(), "Studio A") << "the group takes the name on confirmation";

    // This name belongs to the other group. The group's own name was accepted above, so the check
    // for duplicates leaves out the active group.
    p.nameEditor.setText ("Music");
    returnKey();
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Info");
    EXPECT_EQ (rig.prompts.shown[0].text, "Group name exists, please enter a unique name.");
    EXPECT_EQ (p.nameEditor.getText(), "Studio A");
}

TEST_F (GroupPage, OnlineStateChangesReachTheCloudIcon)
{
    startWith ({});
    auto& p = openPage();
    EXPECT_EQ (p.headerIcons.cloudIcon.getTooltip(), "Non logged in and Offline");

    rig.controller().cloudOnline = true;
    // Setting the flag tells nobody, so the notice is sent as well. Dispatching it directly
    // delivers it at once, without running the message loop.
    rig.controller().onlineStateChanged.sendChangeMessage();
    rig.controller().onlineStateChanged.dispatchPendingMessages();
    EXPECT_EQ (p.headerIcons.cloudIcon.getTooltip(), "Non logged in and Online");

    // The page must take itself off the listener list when it is destroyed, or the next notice
    // would call into a deleted object.
    page.reset();
    rig.controller().onlineStateChanged.sendChangeMessage();
    rig.controller().onlineStateChanged.dispatchPendingMessages();   // nobody left to hear it
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
