/*
 * Works the settings dialog of a second-generation subwoofer and compares the calls that its
 * controls cause on the recording models, with their arguments and order. startWith builds the
 * group and empties the call lists; a test then writes stored state under the node-list lock,
 * opens the dialog, changes a control with a synchronous notification and reads the lists. Those
 * lists are shared by everything that touches a model, so a test whose preparation itself records
 * calls has to empty them again before it acts. A last fixture swaps the recorders for the real
 * model and checks the frames on the simulated network.
 */
#include "SettingsDialogRig.h"
#include "core/SetupModel.h"
#include "ui/common/GroupCrossoverView.h"
#include "ui/device/SubGen2SettingsComponent.h"

#include <set>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Calls = std::vector<std::string>;
constexpr uint32_t kSub = 1001;
constexpr uint32_t kLeft = 2002;      // TwowayGen2
constexpr uint32_t kAB = 2003;        // ThreewayGen2
constexpr uint32_t kRight = 2004;     // ThreewayGen2
constexpr uint32_t kOutside = 2005;   // TwowayGen2, out of the group
constexpr uint32_t kZ110A = 3001;     // AesEbuDev, out of the group
constexpr uint32_t kZ130A = 3002;     // AesEbuDevGen2, out of the group
constexpr int kDigital = 1;
constexpr int kAnalog = 4;

// Stands in for the group page: counts how often it is asked to show the crossover again.
struct RecordingGroupPage : juce::Component, GroupCrossoverView
{
    // "EditGroup" is the id used where an update is expected, and "MonitorController" the one used
    // where none is.
    explicit RecordingGroupPage (const juce::String& id) { setComponentID (id); }
    void updateCrossoverCombo() override { ++updates; }
    int updates = 0;
};

// Unlike the tests of the first-generation dialog, these run on recording models throughout; the
// real model has a fixture of its own at the end.
class SubGen2Settings : public devicetest::SettingsDialogTest
{
protected:
    // The subwoofer, three named monitors of the group, a monitor and both interface kinds out
    // of it, all recording.
    void startWith (bool subInGroup = true)
    {
        start ({ { kSub, "T640A", 1, 0, subInGroup },
                 { kLeft, "V820A", 1, 1, true },
                 { kAB, "V825A", 1, 2, true },
                 { kRight, "V825A", 1, 3, true },
                 { kOutside, "V820A", 1, 4, false },
                 { kZ110A, "Z110A", 1, 5, false },
                 { kZ130A, "Z130A", 1, 6, false } },
               true);
        auto lock = lockNodes();
        node (kLeft)->setName ("Left");
        node (kAB)->setName ("A:B");
        node (kRight)->setName ("Right");
        // An individual 85 Hz is the starting point of all tests that use startWith: the crossover
        // can be chosen in the dialog, and the note about the global setting is hidden.
        group().setCrossover (85, false);
        // Has to come last, so that nothing recorded while the group was built or set up is left
        // in the lists.
        clearCalls();
    }

    // Does not lock; startWith calls it with the lock already held.
    void clearCalls()
    {
        for (uint32_t id : { kSub, kLeft, kAB, kRight, kOutside, kZ110A, kZ130A })
            recorded (id).calls.clear();
    }

    // Goes through the model's setGroupOn. Dialogs opened afterwards go by it when they enable the
    // interface options and list the monitors.
    void setMember (uint32_t id, bool on)
    {
        auto lock = lockNodes();
        recorded (id).setGroupOn (on);
    }

    RecordingModel& sub() { return recorded (kSub); }

    // Builds a new dialog from the state stored at that moment, so state is prepared before the
    // call. The dialog gets the address of the fixture's tile and must not outlive it.
    std::unique_ptr<SubGen2SettingsComponent> open()
    {
        return std::make_unique<SubGen2SettingsComponent> (rig.controller(), node (kSub), &tile);
    }
};

// Reads direct children alone and skips those that are neither label nor button, so the texts of
// combos and sliders are checked separately.
juce::StringArray captionsOf (juce::Component& dialog)
{
    juce::StringArray texts;
    for (auto* child : dialog.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText());
        else if (auto* button = dynamic_cast<juce::Button*> (child))
            texts.add (button->getButtonText());
    }
    return texts;
}

// ---- building and reading ----

TEST_F (SubGen2Settings, ControlsTextsAndRanges)
{
    startWith();
    const auto dialog = open();
    auto& rows = dialog->controls();
    EXPECT_EQ (dialog->getWidth(), 300);
    EXPECT_EQ (dialog->getHeight(), 430);

    EXPECT_EQ (rows.nameEditor.getTooltip(), "Name of the subwoofer.");
    EXPECT_EQ (rows.groupStatusCombo.getTooltip(),
               "Select if the subwoofer should be active or inactive in the current group.");
    EXPECT_EQ (rows.lfeLevelSlider.getTooltip(),
               "Used to trim a subwoofer LFE channel level if multiple subwoofers are reproducing the same LFE "
               "channel but different main channels.");

    EXPECT_EQ (rows.lfeChannelCombo.getNumItems(), 3);
    const char* lfeItems[] { "No LFE", "LFE in A", "LFE in B" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rows.lfeChannelCombo.getItemText (i), lfeItems[i]);
        // Ids start at 1 because a ComboBox uses 0 for "nothing selected". "LFE in B" is therefore
        // index 2 and id 3, the id a later test selects.
        EXPECT_EQ (rows.lfeChannelCombo.getItemId (i), i + 1);
    }

    const auto captions = captionsOf (*dialog);
    for (const char* caption : { "Group Status", "Subwoofer Group ID", "Analog Input", "Digital Input", "LFE Gain",
                                 "+10dB", "LFE Level (dB)", "LFE Channel", "Digital Input Used With", "Z110A",
                                 "Z110B/Z130A", "Bass Management", "Crossover", "<- Set Globally", "Phase Align",
                                 "High pass analog outputs 85Hz" })
        EXPECT_TRUE (captions.contains (caption)) << caption;

    // Covers the four combos in one pass; they take a choice from the list and no typed text.
    for (auto* combo : { &rows.groupStatusCombo, &rows.lfeChannelCombo, &rows.crossoverCombo, &rows.phaseAlignCombo })
    {
        EXPECT_FALSE (combo->isTextEditable());
        EXPECT_EQ (combo->getTextWhenNothingSelected(), "");
        EXPECT_EQ (combo->getTextWhenNoChoicesAvailable(), "(no choices)");
    }

    // The two sliders share step, style and text box and differ in their range, which is all that
    // a row holds.
    struct SliderCase
    {
        juce::Slider* slider;
        double minimum;
        double maximum;
    };
    for (const SliderCase& c : { SliderCase { &rows.lfeLevelSlider, -16.0, 0.0 },
                                 SliderCase { &rows.subwooferGroupSlider, 0.0, 100.0 } })
    {
        EXPECT_EQ (c.slider->getMinimum(), c.minimum);
        EXPECT_EQ (c.slider->getMaximum(), c.maximum);
        EXPECT_EQ (c.slider->getInterval(), 1.0);
        EXPECT_EQ (c.slider->getSliderStyle(), juce::Slider::IncDecButtons);
        EXPECT_EQ (c.slider->getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_EQ (c.slider->getTextBoxWidth(), 50);
        EXPECT_EQ (c.slider->getTextBoxHeight(), 20);
    }
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "subgen2-settings"));
}

TEST_F (SubGen2Settings, AnalogAndDigitalGroupsEnableTheirInputs)
{
    startWith();
    for (const int groupAudio : { kAnalog, kDigital })
    {
        SCOPED_TRACE (groupAudio);
        {
            auto lock = lockNodes();
            // Set before the dialog is opened, because the enabled and visible states are checked
            // without any refresh.
            group().setGroupAudio (groupAudio);
        }
        const auto dialog = open();
        auto& rows = dialog->controls();
        const bool digital = groupAudio == kDigital;
        // In an analog group the LFE channel combo is hidden, whereas its caption stays and is
        // merely disabled.
        EXPECT_EQ (rows.lfeChannelCombo.isVisible(), digital);
        EXPECT_EQ (rows.channelAToggle.isEnabled(), digital);
        EXPECT_EQ (rows.channelBToggle.isEnabled(), digital);
        EXPECT_EQ (rows.lfeChannelCaption.isEnabled(), digital);
        EXPECT_EQ (rows.analogToggle.isEnabled(), ! digital);
        EXPECT_EQ (rows.analogCaption.isEnabled(), ! digital);
        EXPECT_TRUE (rows.analogToggle.getToggleState());   // the recording default mask 4
    }
}

TEST_F (SubGen2Settings, InterfaceOptionsNeedTheirInterfaceInTheGroup)
{
    startWith();
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
        // Written straight into the recorder. 1 selects the Z110A option, 2 the Z110B/Z130A option
        // and 0 neither.
        sub().multiChannelAesEbu = 1;
    }
    struct Case
    {
        const char* name;
        bool z110aMember;
        bool z130aMember;
    };
    // The stored option stays the same in all three cases, so what changes from case to case comes
    // from the membership of the interfaces.
    for (const Case& c : { Case { "none in the group", false, false }, Case { "Z130A only", false, true },
                           Case { "both", true, true } })
    {
        SCOPED_TRACE (c.name);
        setMember (kZ110A, c.z110aMember);
        setMember (kZ130A, c.z130aMember);
        const auto dialog = open();
        auto& rows = dialog->controls();
        EXPECT_TRUE (rows.z110aToggle.getToggleState());   // shown on even while it cannot be changed
        EXPECT_FALSE (rows.z110bToggle.getToggleState());
        EXPECT_EQ (rows.z110aToggle.isEnabled(), c.z110aMember);
        EXPECT_EQ (rows.z110bToggle.isEnabled(), c.z130aMember);
        // The LFE channel is locked as long as an interface option is stored, even if that
        // interface is not in the group. With 0 stored, at the end of the test, it can be chosen
        // again.
        EXPECT_FALSE (rows.lfeChannelCombo.isEnabled());
    }

    {
        auto lock = lockNodes();
        sub().multiChannelAesEbu = 2;
    }
    // Both interfaces are still members from the last case of the loop.
    auto dialog = open();
    EXPECT_FALSE (dialog->controls().z110aToggle.getToggleState());
    EXPECT_TRUE (dialog->controls().z110bToggle.getToggleState());
    EXPECT_FALSE (dialog->controls().lfeChannelCombo.isEnabled());

    {
        auto lock = lockNodes();
        sub().multiChannelAesEbu = 0;
    }
    // The assignment builds the new dialog before it destroys the previous one, so for a moment
    // two dialogs of the same node exist.
    dialog = open();
    EXPECT_TRUE (dialog->controls().lfeChannelCombo.isEnabled());
}

TEST_F (SubGen2Settings, AnOutOfRangeSubwooferGroupIdIsShownAsZeroAndKept)
{
    startWith();
    {
        auto lock = lockNodes();
        sub().setSubwooferGroupId (150);
    }
    const auto dialog = open();
    EXPECT_EQ (dialog->controls().subwooferGroupSlider.getValue(), 0.0);
    // Gives a queued write the chance to run, so the check below would see it if opening replaced
    // 150 with the 0 shown.
    uitest::pump();
    EXPECT_EQ (sub().getSubwooferGroupId(), 150);
}

// ---- the high-pass option by model code ----

struct HighPassCase
{
    // The code decides which device the rig builds, and `offered` tells whether the high-pass
    // toggle must be visible for it.
    const char* code;
    bool offered;
};

// Derives from the common fixture directly and not from SubGen2Settings, as its group needs no
// node but the subwoofer, whose code varies with the parameter.
class SubGen2HighPass : public devicetest::SettingsDialogTest, public ::testing::WithParamInterface<HighPassCase>
{
};

TEST_P (SubGen2HighPass, AStoredZeroDisablesTheCrossoverAt85Hz)
{
    start ({ { kSub, GetParam().code, 1, 0, true } }, true);
    {
        auto lock = lockNodes();
        // A stored 0 is how "high pass on" is kept: the toggle shows on, and the combo is disabled
        // at 85Hz.
        recorded (kSub).crossover = 0;
    }
    const auto dialog = std::make_unique<SubGen2SettingsComponent> (rig.controller(), node (kSub), &tile);
    auto& rows = dialog->controls();
    EXPECT_EQ (rows.highPassToggle.isVisible(), GetParam().offered);
    // Holds for the codes without the option too, where the toggle is set but not visible.
    EXPECT_TRUE (rows.highPassToggle.getToggleState());
    EXPECT_FALSE (rows.crossoverCombo.isEnabled());
    EXPECT_EQ (rows.crossoverCombo.getText(), "85Hz");
}

// The code becomes the name of the test instance. googletest accepts only letters, digits and
// underscores there, which a further code would have to respect.
INSTANTIATE_TEST_SUITE_P (Codes, SubGen2HighPass,
                          ::testing::Values (HighPassCase { "T640A", true }, HighPassCase { "T630A", false },
                                             HighPassCase { "T665A", false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.code); });

// ---- changes ----

TEST_F (SubGen2Settings, ChannelALevelAndLfeChannelGoOutInOrder)
{
    startWith();
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
        // Starts with no input selected, so that switching channel A on is a change. The call is
        // recorded itself, which is why the list is emptied right after it.
        sub().setInputMode (0, false, true, false, false);
        sub().calls.clear();
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    // These two controls change without a notification, so nothing is sent yet. The toggle that
    // follows must pick up their values and send them along.
    rows.lfeChannelCombo.setSelectedId (3, juce::dontSendNotification);
    rows.lfeLevelSlider.setValue (-6.0, juce::dontSendNotification);
    rows.channelAToggle.setToggleState (true, juce::sendNotificationSync);

    // The level arrives in the model but leaves no entry in the call list compared next.
    EXPECT_EQ (sub().getLfeLevel(), -6.0);
    // The whole list is compared, which fixes the order: LFE settings, input mode, channel
    // selection. Id 3, "LFE in B", goes out as channel 2, and channel A gives 1 as the input.
    EXPECT_EQ (sub().calls, (Calls { "setLfeSettings(2,120,0,0,0,0)", "setInputMode(1,0,1,1,0)",
                                     "setAesEbuChannels(1,0,0,0,1,0)" }));
}

TEST_F (SubGen2Settings, AnalogInputInAnAnalogGroupSetsNoChannelSelection)
{
    startWith();
    {
        auto lock = lockNodes();
        group().setGroupAudio (kAnalog);
        sub().setInputMode (0, false, true, false, false);
        sub().calls.clear();
    }
    const auto dialog = open();
    dialog->controls().analogToggle.setToggleState (true, juce::sendNotificationSync);
    // The same sequence as for channel A but without setAesEbuChannels at the end, and with 4 as
    // the input, the value of the analog one.
    EXPECT_EQ (sub().calls, (Calls { "setLfeSettings(0,120,0,0,0,0)", "setInputMode(4,0,1,1,0)" }));
}

TEST_F (SubGen2Settings, AStoredLfeChannelWithoutItemIsPassedOn)
{
    startWith();
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
        // 5 has no item, so the combo selects nothing, which reads as id 0.
        sub().lfeChannel = 5;
    }
    const auto dialog = open();
    EXPECT_EQ (dialog->controls().lfeChannelCombo.getSelectedId(), 0);
    dialog->controls().plus10Toggle.setToggleState (true, juce::sendNotificationSync);
    // The unknown 5 is sent back as it was when another control of the row changes. The
    // first-generation dialog differs here: it replaces such a code with 0.
    EXPECT_EQ (sub().callsStartingWith ("setLfeSettings"), (Calls { "setLfeSettings(5,120,1,0,0,0)" }));
}

TEST_F (SubGen2Settings, OneInterfaceOptionAtATime)
{
    startWith();
    // Both interfaces have to be members, since an option can be used only while its interface is
    // in the group.
    setMember (kZ110A, true);
    setMember (kZ130A, true);
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
        sub().multiChannelAesEbu = 1;
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    // Switching one option on also clears the other toggle. The model sees a single call with the
    // new value 2 and no 0 in between.
    rows.z110bToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (rows.z110aToggle.getToggleState());
    EXPECT_EQ (sub().calls, (Calls { "setMultiChannelAesEbu(2,0)" }));
    // With the Z110B option both channels show as on and the LFE sits in B, with the combo locked
    // until the option is switched off.
    EXPECT_TRUE (rows.channelAToggle.getToggleState());
    EXPECT_TRUE (rows.channelBToggle.getToggleState());
    EXPECT_EQ (rows.lfeChannelCombo.getText(), "LFE in B");
    EXPECT_FALSE (rows.lfeChannelCombo.isEnabled());

    sub().calls.clear();
    rows.z110bToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (sub().calls, (Calls { "setMultiChannelAesEbu(0,0)" }));
    EXPECT_TRUE (rows.lfeChannelCombo.isEnabled());
}

TEST_F (SubGen2Settings, HighPassOptionOnAndOffByGroupMode)
{
    startWith();
    const auto dialog = open();
    auto& rows = dialog->controls();
    // Gives an empty string while nothing is recorded, because `back` on an empty vector is
    // undefined; the comparison then fails in the normal way.
    auto lastCall = [this] { return sub().calls.empty() ? std::string() : sub().calls.back(); };

    rows.highPassToggle.setToggleState (true, juce::sendNotificationSync);
    // High pass on is written as crossover 0. The combo then shows 85Hz and is disabled, yet the
    // note stays hidden, because the group itself is not global.
    EXPECT_EQ (lastCall(), "setCrossoverFrequency(0,0)");
    EXPECT_EQ (rows.crossoverCombo.getText(), "85Hz");
    EXPECT_FALSE (rows.crossoverCombo.isEnabled());
    EXPECT_FALSE (rows.globalNote.isVisible());

    rows.highPassToggle.setToggleState (false, juce::sendNotificationSync);
    // Switching it off takes the crossover of the group, which startWith left at 85.
    EXPECT_EQ (lastCall(), "setCrossoverFrequency(85,0)");
    EXPECT_TRUE (rows.crossoverCombo.isEnabled());
    EXPECT_FALSE (rows.globalNote.isVisible());

    struct Case
    {
        int groupCrossover;
        const char* call;
        const char* text;
    };
    for (const Case& c : { Case { 1, "setCrossoverFrequency(1,0)", "Full Band" },
                           Case { 80, "setCrossoverFrequency(80,0)", "80Hz" } })
    {
        SCOPED_TRACE (c.text);
        {
            auto lock = lockNodes();
            // The dialog stays open while the group changes, so the toggle must read the group's
            // crossover when it is switched and not rely on what it was at opening.
            group().setCrossover (c.groupCrossover, true);
        }
        // The toggle is off at this point, so it goes on first; setting it to off directly would
        // be no change and would notify nobody.
        rows.highPassToggle.setToggleState (true, juce::sendNotificationSync);
        rows.highPassToggle.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (lastCall(), c.call);
        EXPECT_EQ (rows.crossoverCombo.getText(), c.text);
        // Disabled for another reason than before: the group is now global, which the visible note
        // tells the user.
        EXPECT_FALSE (rows.crossoverCombo.isEnabled());
        EXPECT_TRUE (rows.globalNote.isVisible());
    }
}

TEST_F (SubGen2Settings, CrossoverItemAndSubwooferGroupId)
{
    startWith();
    const auto dialog = open();
    auto& rows = dialog->controls();
    // Index 7 is 80Hz by the same 5 Hz steps, 45 + 5 * 7. The comparison of the whole list also
    // shows that the choice causes a single call.
    rows.crossoverCombo.setSelectedItemIndex (7, juce::sendNotificationSync);
    EXPECT_EQ (sub().calls, (Calls { "setCrossoverFrequency(80,0)" }));

    sub().calls.clear();
    rows.subwooferGroupSlider.setValue (7.0, juce::sendNotificationSync);
    // The id is stored without an entry in the call list, so it is read back from the model.
    EXPECT_EQ (sub().getSubwooferGroupId(), 7);
    EXPECT_TRUE (sub().calls.empty());
}

TEST_F (SubGen2Settings, AnEmptyNameIsIgnored)
{
    startWith();
    {
        auto lock = lockNodes();
        node (kSub)->setName ("Sub");
    }
    const auto dialog = open();
    auto& editor = dialog->controls().nameEditor;
    EXPECT_EQ (editor.getText(), "Sub");
    // The change reaches the dialog as a posted message, so a pump has to come before the name is
    // checked.
    editor.setText ("", true);
    uitest::pump();
    EXPECT_EQ (node (kSub)->name(), "Sub");
    editor.setText ("Sub 2", true);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return node (kSub)->name() == "Sub 2"; }));
}

TEST_F (SubGen2Settings, FirstSubwooferOfTheGroupSetsGlobal85HzAndTellsTheGroupPage)
{
    startWith (false);
    auto* page = new RecordingGroupPage ("EditGroup");
    rig.host.setContentComponent (page);
    const auto dialog = open();
    auto& combo = dialog->controls().groupStatusCombo;
    // "Off" is required first, because choosing an item that is already selected sends no
    // notification.
    ASSERT_EQ (combo.getText(), "Off");

    combo.setSelectedId (1, juce::sendNotificationSync);
    // startWith already put the group at 85 Hz, but individually, so here it is the flag turning
    // true that shows the new global setting.
    int crossover = 0;
    bool global = false;
    {
        auto lock = lockNodes();
        group().getCrossover (crossover, global);
    }
    EXPECT_EQ (crossover, 85);
    EXPECT_TRUE (global);
    const auto leftCrossover = recorded (kLeft).callsStartingWith ("setCrossoverFrequency");
    ASSERT_FALSE (leftCrossover.empty());
    EXPECT_EQ (leftCrossover.front(), "setCrossoverFrequency(85,0)");
    EXPECT_TRUE (node (kSub)->inGroup());
    EXPECT_EQ (combo.getText(), "On");
    EXPECT_EQ (page->updates, 1);
    EXPECT_EQ (tile.cache->invalidations, 1);

    // Takes the place of the first page in the host, and the first page is not read again after
    // this. The new one starts at 0 updates, while the tile keeps counting from 1.
    auto* otherPage = new RecordingGroupPage ("MonitorController");
    rig.host.setContentComponent (otherPage);
    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (node (kSub)->inGroup());
    EXPECT_EQ (otherPage->updates, 0);
    EXPECT_EQ (tile.cache->invalidations, 2);
}

TEST_F (SubGen2Settings, WithoutAModelEveryControlChangesNothing)
{
    startWith();
    setMember (kZ110A, true);
    // Opened while the model is still there, so the controls are filled in and live when the model
    // is taken away.
    const auto dialog = open();
    DeviceModel* own = node (kSub)->model();
    {
        auto lock = lockNodes();
        node (kSub)->setModel (nullptr);
    }
    auto& rows = dialog->controls();
    // Toggles are inverted instead of set to a fixed state, so each of them really changes and
    // sends its notification.
    for (auto* toggle : { &rows.analogToggle, &rows.channelAToggle, &rows.plus10Toggle, &rows.z110aToggle,
                          &rows.highPassToggle })
        toggle->setToggleState (! toggle->getToggleState(), juce::sendNotificationSync);
    rows.groupStatusCombo.setSelectedId (2, juce::sendNotificationSync);
    rows.crossoverCombo.setSelectedItemIndex (3, juce::sendNotificationSync);
    // Index 1 is "A:B", whose recorder is checked below together with that of the subwoofer.
    rows.phaseAlignCombo.setSelectedItemIndex (1, juce::sendNotificationSync);
    rows.lfeLevelSlider.setValue (-3.0, juce::sendNotificationSync);
    rows.subwooferGroupSlider.setValue (4.0, juce::sendNotificationSync);
    {
        // The model returns before the checks, which also leaves the node complete for the end of
        // the test.
        auto lock = lockNodes();
        node (kSub)->setModel (own);
    }
    EXPECT_TRUE (sub().calls.empty());
    EXPECT_TRUE (recorded (kAB).calls.empty());
    EXPECT_EQ (sub().getSubwooferGroupId(), 0);
    EXPECT_TRUE (node (kSub)->inGroup());
}

// ---- phase alignment ----

TEST_F (SubGen2Settings, PhaseAlignListsTheGroupsMonitorsAndShowsThePartnerWithoutAssigning)
{
    startWith();
    {
        auto lock = lockNodes();
        // Here the monitor alone names the subwoofer, by its serial. The next test has the
        // subwoofer name the monitor, and the dialog must find the partner from either side.
        recorded (kRight).phasePartner = "1001";
    }
    const auto dialog = open();
    auto& combo = dialog->controls().phaseAlignCombo;
    ASSERT_EQ (combo.getNumItems(), 3);
    // Name and serial are joined by " : ". The name "A:B" has a colon of its own, so this item
    // also covers a choice whose text cannot be split at the first colon.
    const char* items[] { "Left : 2002", "A:B : 2003", "Right : 2004" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (combo.getItemText (i), items[i]);
        EXPECT_EQ (combo.getItemId (i), i + 1);
    }
    EXPECT_EQ (combo.getText(), "Right : 2004");
    uitest::pump();
    for (uint32_t id : { kSub, kLeft, kAB, kRight })
        EXPECT_TRUE (recorded (id).calls.empty()) << id;

    // Moving from Right to "A:B" touches three devices: Right is released with 0, "A:B" gets the
    // subwoofer's serial 1001, and the subwoofer gets 2003. Each recorder holds its own list, so
    // the order between the devices is not checked.
    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (recorded (kRight).calls, (Calls { "setPhaseCalibratedWith(0)" }));
    EXPECT_EQ (recorded (kAB).calls, (Calls { "setPhaseCalibratedWith(1001)" }));
    EXPECT_EQ (sub().calls, (Calls { "setPhaseCalibratedWith(2003)" }));
    EXPECT_EQ (recorded (kRight).phasePartner, "0");
    EXPECT_EQ (recorded (kAB).phasePartner, "1001");
    EXPECT_EQ (sub().phasePartner, "2003");
}

TEST_F (SubGen2Settings, PhaseAlignShowsTheMonitorTheSubwooferNamesElseNone)
{
    startWith();
    struct Case
    {
        const char* partner;
        const char* shown;
    };
    // "0" is the value for no partner, the same one a released monitor receives, and leaves the
    // combo without text.
    for (const Case& c : { Case { "2002", "Left : 2002" }, Case { "2004", "Right : 2004" }, Case { "0", "" } })
    {
        SCOPED_TRACE (c.partner);
        {
            auto lock = lockNodes();
            sub().phasePartner = c.partner;
        }
        const auto dialog = open();
        EXPECT_EQ (dialog->controls().phaseAlignCombo.getText(), c.shown);
        uitest::pump();
        EXPECT_TRUE (sub().calls.empty());
        EXPECT_TRUE (recorded (kLeft).calls.empty());
    }
}

TEST_F (SubGen2Settings, PhaseAlignWithoutMonitorsInTheGroupIsEmpty)
{
    startWith();
    // Takes out all three monitors of the group; the subwoofer itself stays a member and must not
    // be listed as its own partner.
    for (uint32_t id : { kLeft, kAB, kRight })
        setMember (id, false);
    const auto dialog = open();
    EXPECT_EQ (dialog->controls().phaseAlignCombo.getNumItems(), 0);
    EXPECT_EQ (dialog->controls().phaseAlignCombo.getText(), "");
    uitest::pump();
    EXPECT_TRUE (sub().calls.empty());
}

// ---- the real subwoofer on the simulated network ----

class SubGen2SettingsOnTheWire : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        // Passing false selects the real models. The Z110A is a member from the start, because its
        // option is switched on in the test.
        start ({ { kSub, "T640A", 1, 0, true }, { kZ110A, "Z110A", 1, 1, true } }, false);
        ASSERT_EQ (node (kSub)->className(), "SubwooferGen2");
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
    }

    // Depends on `address`, which the test has to fill in first; with the initial 0 the prefix
    // would be "00 ".
    std::string framePrefix() const
    {
        return juce::String::toHexString (address).paddedLeft ('0', 2).toUpperCase().toStdString() + " ";
    }

    int address = 0;
};

TEST_F (SubGen2SettingsOnTheWire, HighPassAndZ110AReachTheSubwoofer)
{
    address = node (kSub)->address();
    const auto dialog = std::make_unique<SubGen2SettingsComponent> (rig.controller(), node (kSub), &tile);
    // Lets opening finish and then drops its frames, so that the log holds just what the toggles
    // send.
    uitest::pump();
    rig.controllerRig.network().clearLog();

    auto& rows = dialog->controls();
    rows.highPassToggle.setToggleState (true, juce::sendNotificationSync);
    const auto frames = rig.controllerRig.frames();
    // As a set, the frames can be checked for presence without regard to their order, to repeats
    // or to other frames between them.
    const std::set<std::string> sent (frames.begin(), frames.end());
    EXPECT_EQ (sent.count (framePrefix() + "3B 00 55"), 1u);
    EXPECT_EQ (sent.count (framePrefix() + "3C 00 01"), 1u);

    ASSERT_TRUE (rows.z110aToggle.isEnabled());
    rig.controllerRig.network().clearLog();
    rows.z110aToggle.setToggleState (true, juce::sendNotificationSync);
    const auto pairing = rig.controllerRig.frames();
    ASSERT_FALSE (pairing.empty());
    // Compares the last frame alone, so others may come before it. The fatal check above is needed
    // because `back` on an empty vector is undefined.
    EXPECT_EQ (pairing.back(), framePrefix() + "42 00 12");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
