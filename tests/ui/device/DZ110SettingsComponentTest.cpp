/*
 * Tests the settings dialog of the digital interfaces Z110A, Z110B and Z130A, from its widgets
 * down to the frames on a simulated network. The fixture puts the group on digital audio, and
 * opening a dialog ends by emptying the network log. A test then works the controls with a
 * synchronous notification and compares the widgets, the frames that went out and the values the
 * device models hold. Models are read and written under the node lock, and reading the frames
 * empties the log, so each action has to be followed by one read.
 */
#include "SettingsDialogRig.h"
#include "core/SetupModel.h"
#include "platform/DefaultProgram.h"
#include "ui/device/DZ110SettingsComponent.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Frames = std::vector<std::string>;
constexpr uint32_t kZ110A = 0x50C001;
constexpr uint32_t kZ110B = 0x50C002;
constexpr uint32_t kZ130A = 0x50C003;
constexpr uint32_t kSub = 0x20C004;   // T640A, SubwooferGen2
constexpr int kDigital = 1;
constexpr int kAnalog = 4;

// The three interfaces out of the group and a second-generation subwoofer in it, with their
// real models on the simulated network.
class DZ110Settings : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        // The last flag of an entry puts the device in the group; the final argument, false, asks
        // for real models instead of recording ones.
        start ({ { kZ110A, "Z110A", 1, 0, false },
                 { kZ110B, "Z110B", 1, 1, false },
                 { kZ130A, "Z130A", 1, 2, false },
                 { kSub, "T640A", 1, 3, true } },
               false);
        // The channel controls work in a digital group; with another audio type the dialog
        // disables them.
        setGroupAudio (kDigital);
    }

    void setGroupAudio (int type)
    {
        auto lock = lockNodes();
        group().setGroupAudio (type);
    }

    // Dereferences the node and its model, so the id has to be one that was given to start().
    DeviceModel& model (uint32_t id) { return *node (id)->model(); }

    std::unique_ptr<DZ110SettingsComponent> open (uint32_t id)
    {
        auto dialog = std::make_unique<DZ110SettingsComponent> (rig.controller(), node (id), &tile);
        uitest::pump();
        // Comes after the pump, so that frames caused by opening the dialog are dropped and sent()
        // reports what the test itself set off.
        rig.controllerRig.network().clearLog();
        return dialog;
    }

    // Reading empties the log, so call it once per action and keep the result; a second call
    // returns just the frames that came later.
    Frames sent()
    {
        auto frames = rig.controllerRig.frames();
        rig.controllerRig.network().clearLog();
        return frames;
    }

    // Builds the text a logged frame is compared with. For address 10 and the rest "11 00 02" it
    // gives "0A 11 00 02".
    std::string frame (uint32_t id, const std::string& rest)
    {
        return juce::String::toHexString (node (id)->address()).paddedLeft ('0', 2).toUpperCase().toStdString() + " "
               + rest;
    }

    int multiChannelOfTheSubwoofer()
    {
        auto lock = lockNodes();
        // Starts at -1, so that a getter which writes nothing can't be mistaken for 0, the value
        // expected when no interface feeds the subwoofer.
        int type = -1;
        (void) model (kSub).getMultiChannelAesEbu (&type);
        return type;
    }
};

// ---- building and reading ----

TEST_F (DZ110Settings, EachModelItsPairsLfeItemsHintAndSettingsButton)
{
    struct Case
    {
        uint32_t id;
        // Each pair gives two toggles and two LFE items: four pairs mean 8 visible toggles and,
        // with "No LFE", 9 items.
        int pairs;
        const char* lastLfeItem;
        const char* hint;
        bool settings;
    };
    const Case cases[] {
        { kZ110A, 4, "LFE in 4B",
          "Please select the 'Used with Z110A' from the subwoofer(s) settings to use Subwoofer Link output signal "
          "correctly in the Multichannel AES/EBU setup.",
          false },
        { kZ110B, 8, "LFE in 8B",
          "Please select the Used with Z110B option from the subwoofer(s) settings to use Subwoofer Link output "
          "signal correctly in the Multichannel AES/EBU setup.",
          false },
        { kZ130A, 8, "LFE in 8B",
          "Please select the Used with Z130A option from the subwoofer(s) settings to use Subwoofer Link output "
          "signal correctly in the Multichannel AES/EBU setup.",
          true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (node (c.id)->modelCode());
        {
            auto lock = lockNodes();
            // Stored before the dialog is opened, which has to show it without any further change.
            model (c.id).setLfeSettings (16, 120, 0, 0, 0, false);
        }
        const auto dialog = open (c.id);
        auto& rows = dialog->controls();
        EXPECT_EQ (dialog->getWidth(), 300);
        EXPECT_EQ (dialog->getHeight(), 360);
        for (size_t i = 0; i < rows.channelToggles.size(); ++i)
            EXPECT_EQ (rows.channelToggles[i].isVisible(), (int) i < c.pairs * 2) << i;
        // The toggles beyond the model's pairs are hidden, not left out, so index 15 carries its
        // text on a four-pair interface as well.
        EXPECT_EQ (rows.channelToggles[15].getButtonText(), "8B");
        ASSERT_EQ (rows.lfeChannelCombo.getNumItems(), c.pairs * 2 + 1);
        EXPECT_EQ (rows.lfeChannelCombo.getItemText (0), "No LFE");
        EXPECT_EQ (rows.lfeChannelCombo.getItemText (1), "LFE in 1A");
        EXPECT_EQ (rows.lfeChannelCombo.getItemText (c.pairs * 2), c.lastLfeItem);
        // Ids run one ahead of the index, and index n is channel n: "LFE in 4B" has index 8 and id
        // 9.
        EXPECT_EQ (rows.lfeChannelCombo.getItemId (c.pairs * 2), c.pairs * 2 + 1);
        // A stored 16 lies beyond a four-pair interface's channels.
        EXPECT_EQ (rows.lfeChannelCombo.getText(), c.pairs == 8 ? "LFE in 8B" : "No LFE");
        EXPECT_EQ (rows.hint.getText(), c.hint);
        EXPECT_EQ (rows.webPageButton.isVisible(), c.settings);
        EXPECT_EQ (rows.webPageButton.getBounds(), juce::Rectangle<int> (210, 56, 80, 20));
        EXPECT_EQ (rows.webPageButton.getTooltip(), "Open device URL.");
        EXPECT_EQ (rows.channelsCaption.getText(), "AES/EBU Digital Channels on Subwoofer Link");
        EXPECT_EQ (rows.groupStatusCaption.getFont().getExtraKerningFactor(), -0.105f);
        EXPECT_EQ (rows.nameEditor.getTooltip(), "Name of the AES/EBU Z110 device.");
        EXPECT_EQ (rows.groupStatusCombo.getTooltip(),
                   "Select if AES/EBU Z110 device should be active or inactive in the current group.");
        EXPECT_EQ (rows.channelToggles[0].getTooltip(), "Select channel to be summed to the Subwoofer Link output.");
        EXPECT_EQ (rows.groupStatusCombo.getText(), "Off");
        if (c.id == kZ130A)
        {
            EXPECT_TRUE (uitest::saveScreenshot (*dialog, "aesebu-settings-z130a"));
        }
    }
}

TEST_F (DZ110Settings, StoredChannelsAndLfeShown)
{
    {
        auto lock = lockNodes();
        // Each of the first four arguments is a pair: 1 is channel A, 2 is B, 3 both, 0 neither.
        // So 1, 2, 3, 0 lights 1A, 2B, 3A and 3B, which are toggles 0, 3, 4 and 5.
        model (kZ110A).setAesEbuChannels (1, 2, 3, 0, false, false);
        // Channel 12 is beyond the eight channels of this interface, so the combo falls back to
        // "No LFE".
        model (kZ110A).setLfeSettings (12, 120, 0, 0, 0, false);
        // Pair 5 holds 3 and pair 8 holds 2, hence toggles 8 and 9 (5A, 5B) and toggle 15 (8B).
        model (kZ110B).setAesEbuChannels8 (0, 0, 0, 0, 3, 0, 0, 2, false, false);
        // Channel 4 is the second one of pair 2, shown as "LFE in 2B".
        model (kZ110B).setLfeSettings (4, 120, 0, 0, 0, false);
    }
    const auto z110a = open (kZ110A);
    const bool z110aOn[] { true, false, false, true, true, true, false, false };
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (z110a->controls().channelToggles[i].getToggleState(), z110aOn[i]) << i;
    EXPECT_EQ (z110a->controls().lfeChannelCombo.getText(), "No LFE");

    const auto z110b = open (kZ110B);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (z110b->controls().channelToggles[i].getToggleState(), i == 8 || i == 9 || i == 15) << i;
    EXPECT_EQ (z110b->controls().lfeChannelCombo.getText(), "LFE in 2B");
}

TEST_F (DZ110Settings, OutsideADigitalGroupOnlyNameAndSettingsStayEnabled)
{
    setGroupAudio (kAnalog);
    const auto dialog = open (kZ130A);
    auto& rows = dialog->controls();
    for (auto& toggle : rows.channelToggles)
        EXPECT_FALSE (toggle.isEnabled());
    for (juce::Component* each : std::initializer_list<juce::Component*> { &rows.lfeChannelCombo, &rows.groupStatusCombo,
                                                                             &rows.channelsCaption, &rows.hint })
        EXPECT_FALSE (each->isEnabled());
    // JUCE calls a component enabled only while its parents are, so these checks also show that
    // the dialog as a whole was not disabled.
    EXPECT_TRUE (rows.nameEditor.isEnabled());
    EXPECT_TRUE (rows.webPageButton.isEnabled());
}

// ---- changes ----

TEST_F (DZ110Settings, FourPairRoutingFollowsTheLfeSettingsOnEveryChange)
{
    const auto dialog = open (kZ110A);
    auto& rows = dialog->controls();
    // Set silently, so that the frames below come from the combo change alone.
    for (size_t i = 0; i < 8; ++i)
        rows.channelToggles[i].setToggleState (i < 4, juce::dontSendNotification);
    rows.lfeChannelCombo.setSelectedItemIndex (2, juce::sendNotificationSync);   // "LFE in 1B"
    // Bit 0 of the mask is 1A. Channels 1A to 2B make 0F, and without the LFE channel 1B, bit 1,
    // 0D is left. The last frame carries that LFE bit on its own, 02.
    EXPECT_EQ (sent(), (Frames { frame (kZ110A, "11 00 02"), frame (kZ110A, "10 03 04 00 00 78"),
                                 frame (kZ110A, "40 00 02 00 0D"), frame (kZ110A, "40 01 02 00 02") }));

    // 3A is bit 4, so the mask goes from 0D to 1D. The LFE choice was not touched, yet its frames
    // go out again.
    rows.channelToggles[4].setToggleState (true, juce::sendNotificationSync);   // 3A
    const auto frames = sent();
    ASSERT_EQ (frames.size(), 4u);
    EXPECT_EQ (frames[0], frame (kZ110A, "11 00 02"));
    EXPECT_EQ (frames[2], frame (kZ110A, "40 00 02 00 1D"));
    std::vector<int> pairs;
    {
        auto lock = lockNodes();
        for (int n = 1; n <= 4; ++n)
            pairs.push_back (model (kZ110A).getAesEbuChannel (n));
    }
    // The model keeps the toggles as they were set, so pair 1 is still 3 although 1B is missing
    // from the frame's mask.
    EXPECT_EQ (pairs, (std::vector<int> { 3, 3, 1, 0 }));
}

TEST_F (DZ110Settings, EightPairRoutingCarriesSixteenChannels)
{
    const auto dialog = open (kZ110B);
    auto& rows = dialog->controls();
    for (auto& toggle : rows.channelToggles)
        toggle.setToggleState (true, juce::dontSendNotification);
    // A combo does not notify when its current item is selected again; going to "No LFE" silently
    // first makes the next line a real change.
    rows.lfeChannelCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    rows.lfeChannelCombo.setSelectedItemIndex (16, juce::sendNotificationSync);   // "LFE in 8B"
    const auto frames = sent();
    ASSERT_EQ (frames.size(), 4u);
    // Sixteen channels would be FF FF. Without 8B, bit 15, that is 7F FF, and the LFE frame has
    // this bit alone, 80 00.
    EXPECT_TRUE (juce::String (frames[2]).endsWith ("7F FF")) << frames[2];
    EXPECT_TRUE (juce::String (frames[3]).endsWith ("80 00")) << frames[3];
    int lfe = 0;
    {
        auto lock = lockNodes();
        model (kZ110B).getLfeSettings (&lfe, nullptr, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ (lfe, 16);
}

TEST_F (DZ110Settings, GroupStatusTellsTheSubwoofersWhichInterfaceFeedsThem)
{
    const auto dialog = open (kZ110B);
    auto& combo = dialog->controls().groupStatusCombo;
    combo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (node (kZ110B)->inGroup());
    // The subwoofer holds 2 while Z110B is in the group and returns to 0 once it leaves.
    EXPECT_EQ (multiChannelOfTheSubwoofer(), 2);
    EXPECT_EQ (tile.cache->invalidations, 1);

    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (node (kZ110B)->inGroup());
    EXPECT_EQ (multiChannelOfTheSubwoofer(), 0);
    EXPECT_EQ (tile.cache->invalidations, 2);
}

TEST_F (DZ110Settings, SettingsOpensTheInterfacesOwnPage)
{
    juce::StringArray launched;
    // Replaces the real launcher, so no browser starts. It refers to a local variable and must
    // therefore be removed before the test returns.
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched = arguments;
        return true;
    });
    const auto dialog = open (kZ130A);
    dialog->controls().webPageButton.triggerClick();
    // JUCE delivers a triggered click as a message, so the launch happens while messages are being
    // pumped.
    EXPECT_TRUE (uitest::pumpUntil ([&launched] { return ! launched.isEmpty(); }));
    // Stands before the assertion, because a failing ASSERT leaves the test and would skip it.
    platform::setProgramLauncher ({});
    ASSERT_EQ (launched.size(), 2);
    EXPECT_EQ (launched[1], "http://192.168.1.20/advanced");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
