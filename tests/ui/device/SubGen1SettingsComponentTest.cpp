/*
 * Works the settings dialog of a first-generation subwoofer through its controls and checks what
 * they show, what the node, group and model then store, and which frames go out on the simulated
 * network. A test first builds the group with startWith, then writes stored values under the
 * node-list lock, and opens the dialog last, because the dialog fills its controls from that
 * state. The tests on shown values, stored values and frames start with the real models; the
 * group-status tests start with recording models, so that the calls a member received can be read
 * back.
 */
#include "SettingsDialogRig.h"
#include "core/SetupModel.h"
#include "ui/common/GroupCrossoverView.h"
#include "ui/device/SubGen1SettingsComponent.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Calls = std::vector<std::string>;
constexpr uint32_t kSub = 1001;       // T620A, SubwooferGen1
constexpr uint32_t kLeft = 2002;      // V820A, TwowayGen2
constexpr uint32_t kRight = 2003;     // U730A, TwowayGen1
constexpr uint32_t kOutside = 2004;   // V820A, out of the group
constexpr uint32_t kOtherSub = 1005;  // T620A, out of the group
constexpr uint32_t kZ110A = 3001;     // AesEbuDev, out of the group (a digital member makes a group digital)
constexpr int kDigital = 1;
constexpr int kAnalog = 4;

// Stands in for the group page: counts how often it is asked to show the crossover again.
struct RecordingGroupPage : juce::Component, GroupCrossoverView
{
    // The tests use the id "EditGroup" where one update is expected and "MonitorController" where
    // none is.
    explicit RecordingGroupPage (const juce::String& id) { setComponentID (id); }
    void updateCrossoverCombo() override { ++updates; }
    int updates = 0;
};

// Looks at direct children alone, so a caption inside a nested component would not be found.
// Children that are neither a label nor a button, such as combos and sliders, add nothing.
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

// The tests that read recorded calls pass recordAll as true; the others work on the real models
// and read the stored values back through `model`.
class SubGen1Settings : public devicetest::SettingsDialogTest
{
protected:
    // The subwoofer with two named monitors of the group, a monitor, a second subwoofer and an
    // interface, on the simulated network with the real models unless `recordAll`.
    void startWith (bool recordAll, bool subInGroup = true)
    {
        // The last field of a row puts the node in or out of the group, so with the defaults the
        // group holds the subwoofer, Left and Right.
        start ({ { kSub, "T620A", 1, 0, subInGroup },
                 { kLeft, "V820A", 1, 1, true },
                 { kRight, "U730A", 1, 2, true },
                 { kOutside, "V820A", 1, 3, false },
                 { kOtherSub, "T620A", 1, 4, false },
                 { kZ110A, "Z110A", 1, 5, false } },
               recordAll);
        // Names go in before a dialog is opened, because the name editor and the phase-align list
        // are compared with them. Outside has a name as well, yet must not turn up in that list.
        auto lock = lockNodes();
        node (kSub)->setName ("Sub");
        node (kLeft)->setName ("Left");
        node (kRight)->setName ("Right");
        node (kOutside)->setName ("Outside");
    }

    // Asks the node anew on each call, so it follows a model swapped in with setModel. The node
    // must have a model, as the pointer is dereferenced.
    DeviceModel& model (uint32_t id) { return *node (id)->model(); }

    // Takes the lock itself; the tests call it while they hold none, and before they open the
    // dialog that is to show the new audio type.
    void setGroupAudio (int type)
    {
        auto lock = lockNodes();
        rig.setup().setGroupAudio (type);
    }

    // Changes the membership on the node through setInGroup. Where the model has to agree, as in
    // expectNoCrossoverChange, setGroupOn is called on the model as well.
    void setMember (uint32_t id, bool on)
    {
        auto lock = lockNodes();
        node (id)->setInGroup (on);
    }

    // The group's crossover as an individual setting of `hz`.
    void setIndividualCrossover (int hz)
    {
        // Both calls carry the same value and the second clears the global flag, so the group ends
        // at `hz` and not global, whatever it held before. With 70, getCrossover then gives 70 and
        // false.
        auto lock = lockNodes();
        group().setCrossover (hz, true);
        group().setCrossover (hz, false);
    }

    // A new dialog for each call, so opening again after a change of stored state reads that state
    // afresh. The dialog is handed the address of the fixture's tile, so it must be gone before
    // the fixture is; the tests keep it in a local.
    std::unique_ptr<SubGen1SettingsComponent> open()
    {
        return std::make_unique<SubGen1SettingsComponent> (rig.controller(), node (kSub), &tile);
    }

    // Shared body of the two tests that expect the crossover to stay. `otherSubMember` puts the
    // second subwoofer in the group beforehand, and `subJoins` is the membership expected of the
    // tested one after "On".
    void expectNoCrossoverChange (int groupAudio, bool otherSubMember, bool subJoins);

    // Starts from -1, which is none of the codes the tests store, so a model that wrote nothing
    // would be noticed. The null arguments are the settings not asked for.
    int storedLfeChannel()
    {
        auto lock = lockNodes();
        int stored = -1;
        model (kSub).getLfeSettings (&stored, nullptr, nullptr, nullptr, nullptr);
        return stored;
    }
};

// ---- building and reading ----

TEST_F (SubGen1Settings, ControlsTextsAndTooltips)
{
    startWith (false);
    // Proves that the device code led to the class this dialog is for; with another class the
    // checks below would mean nothing.
    ASSERT_EQ (node (kSub)->className(), "SubwooferGen1");
    const auto dialog = open();
    auto& rows = dialog->controls();
    EXPECT_EQ (dialog->getWidth(), 300);
    EXPECT_EQ (dialog->getHeight(), 360);
    EXPECT_EQ (rows.nameEditor.getText(), "Sub");

    const auto captions = captionsOf (*dialog);
    // `contains` compares whole strings, so the space at the end of "AES/EBU Digital Channels " is
    // part of what is checked.
    for (const char* caption : { "Group Status", "Subwoofer Group ID", "AES/EBU Digital Channels ", "1A", "1B", "2A",
                                 "2B", "3A", "3B", "4A", "4B", "LFE Channel", "LFE Gain", "+10dB", "Bass Management",
                                 "Crossover", "<- Global Setting", "Phase Align", "Pass Through Mode" })
        EXPECT_TRUE (captions.contains (caption)) << caption;

    const char* lfeItems[] { "No LFE", "LFE in 4A", "LFE in 4B" };
    ASSERT_EQ (rows.lfeChannelCombo.getNumItems(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rows.lfeChannelCombo.getItemText (i), lfeItems[i]);
        // A ComboBox reserves id 0 for "nothing selected", so ids run one ahead of indexes: "LFE
        // in 4B" is index 2 and id 3.
        EXPECT_EQ (rows.lfeChannelCombo.getItemId (i), i + 1);
    }
    // The list starts with "Full Band" and then climbs in steps that fit 45 + 5 * index: index 5
    // is 70Hz, index 8 is 85Hz and index 11 is 100Hz.
    EXPECT_EQ (rows.crossoverCombo.getNumItems(), 12);
    EXPECT_EQ (rows.crossoverCombo.getItemText (0), "Full Band");
    EXPECT_EQ (rows.crossoverCombo.getItemText (11), "100Hz");

    // The tooltip base class is shared by editors, combos, toggles and sliders, which lets one
    // loop check them all.
    struct Tip
    {
        juce::SettableTooltipClient* control;
        const char* text;
    };
    for (const Tip& tip : {
             Tip { &rows.nameEditor, "Name of the subwoofer." },
             Tip { &rows.groupStatusCombo, "Select if the subwoofer should be active or inactive in the current group." },
             Tip { &rows.channelToggles[7], "Select channel to be reproduced." },
             Tip { &rows.lfeChannelCombo, "Select a channel where the LFE signal is carried. The channel must also be "
                                          "selected to be reproduced above." },
             Tip { &rows.plus10Toggle, "Check if the LFE needs to be reproduced +10dB compared to the main channels. "
                                       "Note: No effect if no LFE channel defined above." },
             Tip { &rows.passThroughToggle, "Check if audio needs to be passed through the outputs without HP "
                                            "filtering at bass management crossover frequency. " },
             // Disabled, it says why rather than what a choice would do.
             Tip { &rows.phaseAlignCombo, "Not available: a first-generation subwoofer takes no phase-align partner." },
             Tip { &rows.subwooferGroupSlider, "Set a subwoofer group ID number, all subwoofers sharing the same ID "
                                               "number are calibrated as a subwoofer group. Set to 0 to always "
                                               "calibrate individually." } })
        EXPECT_EQ (tip.control->getTooltip(), tip.text);

    auto& slider = rows.subwooferGroupSlider;
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 100.0);
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (slider.getTextBoxWidth(), 50);
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "subgen1-settings-dialog"));
}

TEST_F (SubGen1Settings, StoredLfeAndCrossoverAsShown)
{
    startWith (false);
    // One row pairs the stored values with what must be shown. LFE codes 7 and 8 stand for 4A and
    // 4B, and crossover 1 is "Full Band". 83 has no item of its own, so the combo shows it as text
    // while its selected index is -1.
    struct Case
    {
        int lfe;
        const char* lfeShown;
        int crossover;
        const char* crossoverShown;
        int selectedIndex;
    };
    for (const Case& c : { Case { 0, "No LFE", 0, "85Hz", 7 }, Case { 7, "LFE in 4A", 1, "Full Band", 0 },
                           Case { 8, "LFE in 4B", 85, "85Hz", 8 }, Case { 8, "LFE in 4B", 83, "83Hz", -1 } })
    {
        SCOPED_TRACE (c.crossoverShown + std::string (" ") + std::to_string (c.crossover));
        {
            auto lock = lockNodes();
            // The group comes first and the subwoofer after it, so that the subwoofer's own
            // crossover is what the dialog finds. With the group at a global 70 and the subwoofer
            // at 85, the combo must read "85Hz".
            group().setCrossover (70, true);
            model (kSub).setLfeSettings (c.lfe, 120, 0, 0, 0, false);
            (void) model (kSub).setCrossoverFrequency (c.crossover, false);
        }
        const auto dialog = open();
        auto& rows = dialog->controls();
        EXPECT_EQ (rows.lfeChannelCombo.getText(), c.lfeShown);
        EXPECT_EQ (rows.crossoverCombo.getText(), c.crossoverShown);
        if (c.crossover == 0)
        {
            // A crossover not chosen yet leaves the combo usable, whatever the group's mode.
            EXPECT_TRUE (rows.crossoverCombo.isEnabled());
            EXPECT_TRUE (rows.globalNote.isVisible());
        }
        else
        {
            EXPECT_EQ (rows.crossoverCombo.getSelectedItemIndex(), c.selectedIndex);
            EXPECT_FALSE (rows.crossoverCombo.isEnabled());
            EXPECT_TRUE (rows.globalNote.isVisible());
        }
        // Delivers messages that opening may have queued, so that a late write to the model would
        // be caught by the next check.
        uitest::pump();
        EXPECT_EQ (storedLfeChannel(), c.lfe) << "opening changes nothing";
    }


    // An individual crossover is the user's to choose.
    setIndividualCrossover (70);
    {
        // 60 is a chosen crossover, so the combo can be enabled here because of the group's
        // individual mode alone, not because of the stored 0 handled in the loop above.
        auto lock = lockNodes();
        (void) model (kSub).setCrossoverFrequency (60, false);
    }
    const auto dialog = open();
    EXPECT_TRUE (dialog->controls().crossoverCombo.isEnabled());
    EXPECT_FALSE (dialog->controls().globalNote.isVisible());
}

// A model that holds any LFE code, as a setup file read elsewhere could leave it.
struct AnyLfeCodeModel : RecordingModel
{
    AnyLfeCodeModel() : RecordingModel ("SubwooferGen1") {}
    // Fills in the channel and the +10dB flag, and those just where the caller passed a pointer.
    // The other three outputs are left as the caller set them.
    void getLfeSettings (int* channel, int*, int* plus10, int*, int*) override
    {
        if (channel != nullptr)
            *channel = code;
        if (plus10 != nullptr)
            *plus10 = 0;
    }
    // None of the codes that have an item, which are 0, 7 and 8.
    int code = 3;
};

TEST_F (SubGen1Settings, AnLfeCodeWithoutItemShowsNoLfeAndIsReplacedOnlyByAChange)
{
    startWith (false);
    AnyLfeCodeModel stored;
    // Kept so that the end of the test can put it back. `stored` is a local, and without that step
    // the node would be left pointing at a destroyed model.
    DeviceModel* own = node (kSub)->model();
    {
        auto lock = lockNodes();
        node (kSub)->setModel (&stored);
    }
    {
        // The block closes the dialog before the node gets its own model back.
        const auto dialog = open();
        EXPECT_EQ (dialog->controls().lfeChannelCombo.getText(), "No LFE");
        uitest::pump();
        EXPECT_TRUE (stored.callsStartingWith ("setLfeSettings").empty());
        dialog->controls().plus10Toggle.setToggleState (true, juce::sendNotificationSync);
        // The combo stands at "No LFE", so a change of the +10dB toggle writes channel 0 along
        // with it, and the stored 3 is gone from then on.
        EXPECT_EQ (stored.callsStartingWith ("setLfeSettings"), (Calls { "setLfeSettings(0,120,1,0,0,0)" }));
    }
    auto lock = lockNodes();
    node (kSub)->setModel (own);
}

TEST_F (SubGen1Settings, ChannelsOnlyInADigitalGroupButAlwaysShown)
{
    startWith (false);
    {
        auto lock = lockNodes();
        // One number per channel pair, where 1 is A, 2 is B and 3 is both. So 1, 2, 3, 0 means 1A,
        // 2B, 3A with 3B, and nothing in pair 4, which is the pattern in `expectedOn`.
        model (kSub).setAesEbuChannels (1, 2, 3, 0, false, false);
    }
    for (const int groupAudio : { kAnalog, kDigital })
    {
        SCOPED_TRACE (groupAudio);
        setGroupAudio (groupAudio);
        // Opened inside the loop because the audio type has just changed. The toggle states must
        // be the same in both rounds; what differs is whether they can be used.
        const auto dialog = open();
        auto& rows = dialog->controls();
        const bool expectedOn[] { true, false, false, true, true, true, false, false };
        for (size_t i = 0; i < rows.channelToggles.size(); ++i)
        {
            EXPECT_EQ (rows.channelToggles[i].getToggleState(), expectedOn[i]) << i;
            EXPECT_EQ (rows.channelToggles[i].isEnabled(), groupAudio == kDigital) << i;
        }
        EXPECT_EQ (rows.channelsCaption.isEnabled(), groupAudio == kDigital);
        EXPECT_TRUE (rows.lfeChannelCombo.isEnabled());
        EXPECT_TRUE (rows.plus10Toggle.isEnabled());
        EXPECT_TRUE (rows.passThroughToggle.isEnabled());
    }
}

TEST_F (SubGen1Settings, AnOutOfRangeSubwooferGroupIdShowsZeroAndStays)
{
    startWith (false);
    // One value above and one below the slider's range of 0 to 100. Both must show as 0 without
    // that 0 being written back.
    for (const int stored : { 150, -3 })
    {
        {
            auto lock = lockNodes();
            model (kSub).setSubwooferGroupId (stored);
        }
        const auto dialog = open();
        EXPECT_EQ (dialog->controls().subwooferGroupSlider.getValue(), 0.0);
        uitest::pump();
        EXPECT_EQ (model (kSub).getSubwooferGroupId(), stored);
    }
    const auto dialog = open();
    // The slider stands at 0, so 12 is a real change and sends its notification; setting the value
    // it already has would send none.
    dialog->controls().subwooferGroupSlider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (model (kSub).getSubwooferGroupId(), 12);
}

TEST_F (SubGen1Settings, PhaseAlignListsTheGroupsMonitorsWithoutBlanksAndChoosesNothing)
{
    startWith (false);
    const auto dialog = open();
    auto& combo = dialog->controls().phaseAlignCombo;
    ASSERT_EQ (combo.getNumItems(), 2);
    // The text is name, colon and serial without spaces. Outside is missing from the list because
    // it is not in the group.
    EXPECT_EQ (combo.getItemText (0), "Left:" + node (kLeft)->serialText());
    EXPECT_EQ (combo.getItemText (1), "Right:" + node (kRight)->serialText());
    EXPECT_FALSE (combo.getItemText (0).contains (" "));
    EXPECT_EQ (combo.getSelectedId(), 0);
    // Nothing takes a choice, so the list offers none.
    EXPECT_FALSE (combo.isEnabled());
    EXPECT_FALSE (dialog->controls().phaseAlignCaption.isEnabled());
    dialog->refreshControls();
    EXPECT_FALSE (combo.isEnabled()) << "after a refresh too";
    EXPECT_EQ (combo.getNumItems(), 2);

    rig.controllerRig.network().clearLog();
    // Selecting in code works on a disabled combo as well, so this shows that even a choice that
    // gets through sends no frame.
    combo.setSelectedId (2, juce::sendNotificationSync);
    uitest::pump();
    EXPECT_TRUE (rig.controllerRig.frames().empty());

    // With both monitors switched off in their models the group has none left to list, which a
    // newly opened dialog must show as 0 items.
    for (uint32_t id : { kLeft, kRight })
    {
        auto lock = lockNodes();
        model (id).setGroupOn (false);
    }
    const auto empty = open();
    EXPECT_EQ (empty->controls().phaseAlignCombo.getNumItems(), 0);
}

TEST_F (SubGen1Settings, AnEmptyNameIsIgnoredAndOpeningRenamesNothing)
{
    startWith (false);
    const auto dialog = open();
    auto& editor = dialog->controls().nameEditor;
    uitest::pump();
    EXPECT_EQ (node (kSub)->name(), "Sub");
    // The text change is delivered as a posted message, so the name can be judged only after a
    // pump.
    editor.setText ("", true);
    uitest::pump();
    EXPECT_EQ (node (kSub)->name(), "Sub");
    // A valid name must still go through, which shows that the empty one was refused and not that
    // the editor had no effect.
    editor.setText ("B", true);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return node (kSub)->name() == "B"; }));
}

// ---- group status ----

TEST_F (SubGen1Settings, FirstSubwooferOfADigitalGroupSetsGlobal85HzBeforeItJoins)
{
    startWith (true, false);
    setGroupAudio (kDigital);
    setMember (kSub, false);
    setMember (kOtherSub, false);
    {
        // The group starts at an individual 70 Hz and Right has no crossover chosen. The call
        // lists are emptied after that, so they hold just what switching the subwoofer on causes.
        auto lock = lockNodes();
        group().setCrossover (70, false);
        recorded (kRight).crossover = 0;
        recorded (kLeft).calls.clear();
        recorded (kRight).calls.clear();
        // Runs while the subwoofer's model records a call, so the group is read at that moment and
        // not after the switch has finished. This is what pins the order: crossover first,
        // subwoofer second.
        recorded (kSub).onRecord = [this] (const std::string&) {
            // Whatever the subwoofer is told, the group is global at 85 Hz by then.
            int crossover = 0;
            bool global = false;
            group().getCrossover (crossover, global);
            EXPECT_EQ (crossover, 85);
            EXPECT_TRUE (global);
        };
    }
    auto* page = new RecordingGroupPage ("EditGroup");
    rig.host.setContentComponent (page);
    const auto dialog = open();
    auto& rows = dialog->controls();
    // Must hold before the switch: selecting the item that is already selected would send no
    // notification.
    ASSERT_EQ (rows.groupStatusCombo.getText(), "Off");

    rows.groupStatusCombo.setSelectedId (1, juce::sendNotificationSync);
    recorded (kSub).onRecord = nullptr;
    const auto leftCrossover = recorded (kLeft).callsStartingWith ("setCrossoverFrequency");
    ASSERT_FALSE (leftCrossover.empty());
    // Each call is compared, so a member that was first told the old 70 and then 85 would fail as
    // well.
    for (const auto& call : leftCrossover)
        EXPECT_EQ (call, "setCrossoverFrequency(85,0)");
    EXPECT_TRUE (recorded (kRight).callsStartingWith ("setCrossoverFrequency").empty()) << "a member at 0 keeps it";
    EXPECT_TRUE (node (kSub)->inGroup());
    EXPECT_EQ (page->updates, 1);
    EXPECT_EQ (tile.cache->invalidations, 1);
    EXPECT_EQ (rows.groupStatusCombo.getText(), "On");
    EXPECT_FALSE (rows.crossoverCombo.isEnabled()) << "the refresh shows the global crossover";
    EXPECT_TRUE (rows.globalNote.isVisible());
}

// Switching the subwoofer on leaves the group's crossover and the members alone.
void SubGen1Settings::expectNoCrossoverChange (int groupAudio, bool otherSubMember, bool subJoins)
{
    startWith (true, false);
    setGroupAudio (groupAudio);
    setMember (kSub, false);
    {
        // Takes the lock itself and is therefore called before this block takes it.
        setIndividualCrossover (70);
        auto lock = lockNodes();
        node (kOtherSub)->setInGroup (otherSubMember);
        recorded (kOtherSub).setGroupOn (otherSubMember);
        recorded (kLeft).calls.clear();
    }
    auto* page = new RecordingGroupPage ("MonitorController");
    rig.host.setContentComponent (page);
    const auto dialog = open();
    dialog->controls().groupStatusCombo.setSelectedId (1, juce::sendNotificationSync);
    int crossover = 0;
    // Starts as the opposite of what is expected, so a value that was never filled in would fail
    // the check.
    bool global = true;
    {
        auto lock = lockNodes();
        group().getCrossover (crossover, global);
    }
    EXPECT_EQ (crossover, 70);
    EXPECT_FALSE (global);
    // Other crossover calls are allowed, such as one that repeats the 70 of the group; just the 85
    // of the first-subwoofer case is ruled out.
    for (const auto& call : recorded (kLeft).callsStartingWith ("setCrossoverFrequency"))
        EXPECT_NE (call, "setCrossoverFrequency(85,0)");
    EXPECT_EQ (node (kSub)->inGroup(), subJoins);
    EXPECT_EQ (page->updates, 0);
    // The tile is repainted once whether or not the subwoofer joined.
    EXPECT_EQ (tile.cache->invalidations, 1);
}

TEST_F (SubGen1Settings, AnAnalogGroupOnlyLosesTheSubwooferAndKeepsItsCrossover)
{
    // No other subwoofer is a member here, so it is the analog audio type that keeps the group at
    // 70 Hz and the subwoofer out.
    expectNoCrossoverChange (kAnalog, false, false);
}

TEST_F (SubGen1Settings, ABassManagedSubwooferInTheGroupKeepsItsCrossover)
{
    // Digital like the 85 Hz test, but the second subwoofer is already a member. The tested one
    // joins, and the group keeps its 70 Hz.
    expectNoCrossoverChange (kDigital, true, true);
}

// ---- what reaches the subwoofer ----

class SubGen1SettingsOnTheWire : public SubGen1Settings
{
protected:
    void SetUp() override
    {
        startWith (false);
        // Frames start with the address as two upper-case hex digits, so 10 becomes "0A". It can
        // be read only once startWith has built the node.
        address = juce::String::toHexString (node (kSub)->address()).paddedLeft ('0', 2).toUpperCase().toStdString();
    }

    // Reading also empties the log, so a call returns just the frames sent since the previous one.
    std::vector<std::string> sent()
    {
        auto frames = rig.controllerRig.frames();
        rig.controllerRig.network().clearLog();
        return frames;
    }

    std::string frame (const std::string& rest) const { return address + " " + rest; }

    std::string address;
};

TEST_F (SubGen1SettingsOnTheWire, LfeChannelGainAndPassThrough)
{
    {
        auto lock = lockNodes();
        // A known "off", so that switching the toggle on later is a change and sends its
        // notification.
        model (kSub).setPassThrough (false, false);
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    uitest::pump();
    rig.controllerRig.network().clearLog();

    // Id 3 is "LFE in 4B", whose code 8 ends the first frame. Switching on +10dB afterwards
    // changes the middle byte of that frame from 00 to 02, and the second frame is sent again
    // unchanged.
    rows.lfeChannelCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (sent(), (std::vector<std::string> { frame ("11 00 08"), frame ("10 03 04 00 00 78") }));
    rows.plus10Toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (sent(), (std::vector<std::string> { frame ("11 02 08"), frame ("10 03 04 00 00 78") }));
    rows.passThroughToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (sent(), (std::vector<std::string> { frame ("16 01") }));

    int channel = 0;
    int plus10 = 0;
    bool passThrough = false;
    {
        auto lock = lockNodes();
        model (kSub).getLfeSettings (&channel, nullptr, &plus10, nullptr, nullptr);
        (void) model (kSub).getPassThrough (&passThrough);
    }
    EXPECT_EQ (channel, 8);
    EXPECT_EQ (plus10, 1);
    EXPECT_TRUE (passThrough);
}

TEST_F (SubGen1SettingsOnTheWire, ChannelPairsAreStoredOnlyAndTheCrossoverSent)
{
    setGroupAudio (kDigital);
    {
        auto lock = lockNodes();
        model (kSub).setAesEbuChannels (0, 0, 0, 0, false, false);
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    uitest::pump();
    rig.controllerRig.network().clearLog();
    // 1A and 1B add up to 3 in the first pair, and 4A alone gives 1 in the fourth, hence 3, 0, 0,
    // 1 below. The pairs are numbered from 1.
    for (size_t toggle : { 0u, 1u, 6u })   // 1A, 1B, 4A
        rows.channelToggles[toggle].setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (sent().empty());
    std::vector<int> pairs;
    {
        auto lock = lockNodes();
        for (int n = 1; n <= 4; ++n)
            pairs.push_back (model (kSub).getAesEbuChannel (n));
    }
    EXPECT_EQ (pairs, (std::vector<int> { 3, 0, 0, 1 }));

    // Index 0 is "Full Band", which is stored as 1 and not as a frequency. Index 5 further down is
    // stored as its frequency, 70.
    rows.crossoverCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    int crossover = 0;
    {
        auto lock = lockNodes();
        (void) model (kSub).getCrossoverFrequency (&crossover);
    }
    EXPECT_EQ (crossover, 1);
    rows.crossoverCombo.setSelectedItemIndex (5, juce::sendNotificationSync);
    {
        auto lock = lockNodes();
        (void) model (kSub).getCrossoverFrequency (&crossover);
    }
    EXPECT_EQ (crossover, 70);
    // The log was last emptied before the first of the two crossover choices, so the frames of
    // both count here.
    EXPECT_FALSE (sent().empty());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
