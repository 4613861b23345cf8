/*
 * Opens the settings dialog on a recording model and compares the call strings that the dialog
 * leaves there. The path is the same throughout: startWith puts the node, group and input mask in
 * a known state and empties the record, open builds the dialog from that state, and the test then
 * drives a control or reads one. State set after open would not be what the dialog read on
 * opening, so set-up comes first. Changes to nodes and the group are made under the node lock,
 * held in a short scope that ends before the dialog is built.
 */
#include "SettingsDialogRig.h"
#include "ui/device/MonGen1SettingsComponent.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Calls = std::vector<std::string>;
constexpr uint32_t kMonitor = 0x320101;
// Values for setGroupAudio. They are numbered apart from the input mask, where 4 is the analog
// bit, 1 is channel A and 2 is channel B.
constexpr int kDigital = 1;
constexpr int kAutomatic = 4;

class MonGen1Settings : public devicetest::SettingsDialogTest
{
protected:
    // A first-generation two-way monitor as a recording model with the input mask, in the group
    // or not, in a group of the input type.
    void startWith (bool inGroup, int groupAudio, int mask)
    {
        start ({ { kMonitor, "U730A", 1, 0, inGroup } }, true);
        auto lock = lockNodes();
        group().setGroupAudio (groupAudio);
        // This call lands in the record too, which is why the record is emptied last; otherwise
        // the exact comparisons of calls would begin with a set-up entry.
        model().setInputMode (mask, false, true, false, false);
        model().calls.clear();
    }

    RecordingModel& model() { return recorded (kMonitor); }

    // Builds a fresh dialog on each call, so a test can change the stored state and open again to
    // see the new reading. The dialog gets the address of the fixture's tile, which outlives it.
    std::unique_ptr<MonGen1SettingsComponent> open()
    {
        return std::make_unique<MonGen1SettingsComponent> (rig.controller(), node (kMonitor), &tile);
    }
};

// ---- opening ----

struct InputCase
{
    const char* name;
    bool inGroup;
    int groupAudio;
    // Expected side of the dialog: true enables the A and B toggles and disables the analog one,
    // false does the reverse.
    bool digital;
};

class MonGen1Inputs : public MonGen1Settings, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P (MonGen1Inputs, OpenTickedByTheMaskAndEnabledByTheGroupType)
{
    const InputCase& c = GetParam();
    // Mask 5 is 4 + 1, so analog and A are ticked and B is not. Both cases use the same mask,
    // which shows that ticks come from the mask alone while enabling follows the group.
    startWith (c.inGroup, c.groupAudio, 5);
    const auto dialog = open();
    auto& rows = dialog->controls();
    EXPECT_TRUE (rows.analogToggle.getToggleState());
    EXPECT_TRUE (rows.channelAToggle.getToggleState());
    EXPECT_FALSE (rows.channelBToggle.getToggleState());
    EXPECT_EQ (rows.channelAToggle.isEnabled(), c.digital);
    EXPECT_EQ (rows.channelBToggle.isEnabled(), c.digital);
    EXPECT_EQ (rows.digitalCaption.isEnabled(), c.digital);
    EXPECT_EQ (rows.analogToggle.isEnabled(), ! c.digital);
    EXPECT_EQ (rows.analogCaption.isEnabled(), ! c.digital);
    EXPECT_EQ (rows.groupStatusCombo.getText(), c.inGroup ? "On" : "Off");
    // Lets queued messages run first, so that a store made late by the opening would also be
    // caught.
    uitest::pump();
    EXPECT_TRUE (model().calls.empty());
}

// The lambda turns the case name into the test's suffix, so names must be unique and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (GroupTypes, MonGen1Inputs,
                          ::testing::Values (InputCase { "digital", true, kDigital, true },
                                             InputCase { "automatic_outOfGroup", false, kAutomatic, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (MonGen1Settings, CrossoverOpensAsItemOrAsText)
{
    startWith (true, kAutomatic, 4);
    struct Case
    {
        int stored;
        const char* text;
        int index;
    };
    // The value 1 stands for full band at index 0. 85 is the eighth 5 Hz step counted from 50, so
    // index 8. 120 has no item: the combo shows it as text and reports index -1.
    for (const Case& c : { Case { 1, "Full Band", 0 }, Case { 85, "85Hz", 8 }, Case { 120, "120Hz", -1 } })
    {
        SCOPED_TRACE (c.stored);
        // Written straight to the field, so the record stays empty and the check after the loop
        // sees only what opening did.
        model().crossover = c.stored;
        const auto dialog = open();
        EXPECT_EQ (dialog->controls().crossoverCombo.getText(), c.text);
        EXPECT_EQ (dialog->controls().crossoverCombo.getSelectedItemIndex(), c.index);
    }
    EXPECT_TRUE (model().callsStartingWith ("setCrossover").empty());
    EXPECT_EQ (model().crossover, 120);
}

TEST_F (MonGen1Settings, GlobalBassManagementDisablesTheCrossoverAndShowsTheNote)
{
    startWith (true, kAutomatic, 4);
    for (const bool global : { true, false })
    {
        SCOPED_TRACE (global);
        {
            auto lock = lockNodes();
            group().setCrossover (85, global);
        }
        const auto dialog = open();
        EXPECT_EQ (dialog->controls().crossoverCombo.isEnabled(), ! global);
        EXPECT_EQ (dialog->controls().globalNote.isVisible(), global);
    }
}

TEST_F (MonGen1Settings, CalibrationIdOutOfRangeShowsZeroAndStaysAndTheNameIsKept)
{
    startWith (true, kAutomatic, 4);
    {
        auto lock = lockNodes();
        // The dialog shows 0 for an id outside its range, but showing must not store: the model
        // has to keep 150 until a user moves the slider.
        model().setCalibrationGroupId (150);
        node (kMonitor)->setName ("Left");
    }
    const auto dialog = open();
    uitest::pump (50);
    EXPECT_EQ (dialog->controls().calibrationSlider.getValue(), 0.0);
    EXPECT_EQ (model().getCalibrationGroupId(), 150);
    EXPECT_EQ (dialog->controls().nameEditor.getText(), "Left");
    EXPECT_EQ (node (kMonitor)->name(), "Left");
}

TEST_F (MonGen1Settings, CalibrationIdFollowsTheSlider)
{
    startWith (true, kAutomatic, 4);
    const auto dialog = open();
    // Synchronous notification runs the listeners inside this call, so the model can be read on
    // the next line without pumping.
    dialog->controls().calibrationSlider.setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (model().getCalibrationGroupId(), 12);
}

// ---- changes ----

TEST_F (MonGen1Settings, ChannelAOutOfTheGroupIsStoredAsInputModeOnly)
{
    startWith (false, kAutomatic, 0);
    const auto dialog = open();
    ASSERT_FALSE (dialog->controls().channelAToggle.isEnabled());
    // Disabling a button stops the user's clicks, not setToggleState, so the handler still runs.
    // Outside the group it stores the mask 0 + 1 = 1 and makes no channel selection.
    dialog->controls().channelAToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (model().calls, (Calls { "setInputMode(1,0,1,0,0)" }));
}

TEST_F (MonGen1Settings, ChannelAInAnAutomaticGroupMakesItDigitalAndIsStoredAsChannelSelection)
{
    startWith (true, kAutomatic, 0);
    const auto dialog = open();
    // Here the monitor is a group member, and with A alone ticked the mask has no analog bit. The
    // same mask 1 is therefore stored a second time, as a channel selection, after the input mode.
    dialog->controls().channelAToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (model().calls, (Calls { "setInputMode(1,0,1,0,0)", "setAesEbuChannels(1,0,0,0,0,0)" }));
}

TEST_F (MonGen1Settings, DisabledAnalogToggleStillCountsInADigitalGroup)
{
    startWith (true, kDigital, 4);
    const auto dialog = open();
    ASSERT_FALSE (dialog->controls().analogToggle.isEnabled());
    // triggerClick posts the click instead of running it, hence the waits. Waiting for two calls
    // before the second click keeps the order of the record fixed.
    dialog->controls().channelAToggle.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return model().calls.size() == 2; }));
    dialog->controls().channelBToggle.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return model().calls.size() == 4; }));
    // The disabled analog toggle stays ticked and keeps adding its 4: A gives 4 + 1 = 5, then B
    // gives 5 + 2 = 7.
    EXPECT_EQ (model().calls, (Calls { "setInputMode(5,0,1,0,0)", "setAesEbuChannels(5,0,0,0,0,0)",
                                       "setInputMode(7,0,1,0,0)", "setAesEbuChannels(7,0,0,0,0,0)" }));
}

TEST_F (MonGen1Settings, AnEmptyNameIsIgnoredAndOneCharacterRenames)
{
    startWith (true, kAutomatic, 4);
    {
        auto lock = lockNodes();
        node (kMonitor)->setName ("Centre");
    }
    const auto dialog = open();
    auto& editor = dialog->controls().nameEditor;
    // The editor reports a text change by a posted message, so the name may be checked only after
    // pumping; an immediate check would pass without testing the handler.
    editor.setText ({}, true);
    uitest::pump (50);
    EXPECT_EQ (node (kMonitor)->name(), "Centre");
    editor.setText ("L", true);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return node (kMonitor)->name() == "L"; }));
}

TEST_F (MonGen1Settings, GroupStatusTogglesMembershipAndRepaintsTheTile)
{
    startWith (true, kAutomatic, 4);
    const auto dialog = open();
    expectGroupStatusRoundTrip (*dialog, *node (kMonitor));
}

TEST_F (MonGen1Settings, CrossoverItemsStoreTheirValue)
{
    startWith (true, kAutomatic, 4);
    {
        auto lock = lockNodes();
        group().setCrossover (85, false);
    }
    model().crossover = 120;   // shown without an item, so that every pick is a change
    model().calls.clear();
    const auto dialog = open();
    auto& combo = dialog->controls().crossoverCombo;
    // Items from index 1 on stand for 45 + 5 * index Hz, so 8 gives 85 and 3 gives 60, while index
    // 0 stores 1. The second argument 0 in the record marks an individual, not a global, setting.
    combo.setSelectedItemIndex (8, juce::sendNotificationSync);
    combo.setSelectedItemIndex (0, juce::sendNotificationSync);
    combo.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (model().calls, (Calls { "setCrossoverFrequency(85,0)", "setCrossoverFrequency(1,0)",
                                       "setCrossoverFrequency(60,0)" }));
}

TEST_F (MonGen1Settings, ScreenshotOfTheDialog)
{
    // Mask 5 in a digital group puts a ticked but disabled analog toggle beside enabled digital
    // ones in the picture. The test checks that the image is saved, not how it looks.
    startWith (true, kDigital, 5);
    const auto dialog = open();
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "mon-gen1-settings"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
