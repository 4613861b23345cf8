/*
 * Tests the settings dialog of a TE channel, a node that is not listed in the set-up but comes
 * along with its subwoofer. SetUp finds that channel in the controller's node list and keeps it
 * for the tests, putChannel brings its membership and the group's input type to a known state, and
 * open builds the dialog on it. Results are read from the real model, the node and the tile's
 * count of cache invalidations, since no calls are recorded here.
 */
#include "SettingsDialogRig.h"
#include "core/SetupModel.h"
#include "ui/device/MonTESettingsComponent.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kTeSubwoofer = 0x370101;
constexpr int kDigital = 1;
constexpr int kAnalog = 4;

// A TE615A on the simulated network, which brings its eight TE channels along (real models).
class MonTESettings : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        start ({ { kTeSubwoofer, "TE615A", 1, 0, true } }, false);
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        // Keeps the first TE channel in the list; once the pointer is set, the later ones are
        // passed over.
        for (auto& each : rig.controller().copyNodeList (nodes))
            if (each->isTeChannel() && channel == nullptr)
                channel = each;
        // A fatal failure in SetUp keeps the test body from running, so the tests never work on a
        // null channel.
        ASSERT_NE (channel, nullptr);
        ASSERT_EQ (channel->className(), "TEMonitorGen1");
    }

    // Dereferences without a check, so it must not be called while the node's model is taken away.
    DeviceModel& model() { return *channel->model(); }

    // The channel placed on the grid, in or out of the active group, in a group of the input type.
    void putChannel (bool inGroup, int groupAudio)
    {
        auto lock = lockNodes();
        channel->placeInLayout (2, 0, 1, false);
        // The order matters: an analog group does not let a TE channel in, so the group is made
        // digital before the membership changes, and the wanted type is set last.
        group().setGroupAudio (kDigital);
        // The call flips the membership, so it is made only when the present state differs from
        // the wanted one. Otherwise asking for a member that is already in would take it out.
        if (channel->inGroup() != inGroup)
            rig.setup().toggleNodeInActiveGroup (*channel);
        // A failed ASSERT in a helper returns from the helper alone. The test goes on, but is
        // marked as failed.
        ASSERT_EQ (channel->inGroup(), inGroup);
        group().setGroupAudio (groupAudio);
    }

    std::unique_ptr<MonTESettingsComponent> open()
    {
        return std::make_unique<MonTESettingsComponent> (rig.controller(), channel, &tile);
    }

    std::shared_ptr<NodeRecord> channel;
};

TEST_F (MonTESettings, ShowsItsRowsAndNoInputsOrCrossover)
{
    const auto dialog = open();
    auto& rows = dialog->controls();
    EXPECT_EQ (dialog->getWidth(), 300);
    EXPECT_EQ (dialog->getHeight(), 260);
    EXPECT_EQ (rows.outputCaption.getText(), "This monitor reproduces the audio feed from TE subwoofer output: ");
    EXPECT_EQ (rows.channelCaption.getText(), "AES/EBU Digital channel selected with a switch from the monitor:");
    EXPECT_EQ (rows.outputNumber.getTooltip(), "TE subwoofer output from the audio cable coming to this monitor.");
    EXPECT_EQ (rows.channel.getTooltip(), "Channel to be selected for this speaker to be reproduced.");
    for (auto* caption : { &rows.outputCaption, &rows.channelCaption })
    {
        EXPECT_EQ (caption->getJustificationType(), juce::Justification::topLeft);
        // Three lines at a font height of 15 need at least 45 pixels.
        EXPECT_GE (caption->getHeight(), 3 * 15) << "room for three lines";
    }
    EXPECT_EQ (rows.outputNumber.getFont().getHeight(), 20.0f);
    EXPECT_EQ (rows.groupStatusCaption.getText(), "Group Status");
    EXPECT_EQ (rows.calibrationCaption.getText(), "Calibration Group ID");

    // getChildren gives direct children only, so a button nested inside another control would not
    // be seen. A failed cast gives null, which is the expected result for the button check.
    for (auto* child : dialog->getChildren())
    {
        EXPECT_EQ (dynamic_cast<juce::Button*> (child), nullptr) << "no input toggles, no OK or Cancel";
        EXPECT_TRUE (dynamic_cast<juce::ComboBox*> (child) == nullptr || child == &rows.groupStatusCombo)
            << "no crossover combo";
    }
}

TEST_F (MonTESettings, ShowsTheOutputAndTheChannelOfItsNumber)
{
    struct Case
    {
        int number;
        const char* output;
        const char* letter;
    };
    // Two numbers share one output: the output is (number + 1) / 2 in whole numbers, and odd
    // numbers are A, even ones B. So 7 gives 8 / 2 = 4 and A, 8 gives 9 / 2 = 4 and B. Number 0
    // gives 1 / 2 = 0 and, being even, B.
    for (const Case& c : { Case { 1, "1", "A" }, Case { 2, "1", "B" }, Case { 7, "4", "A" }, Case { 8, "4", "B" },
                           Case { 0, "0", "B" } })
    {
        SCOPED_TRACE (c.number);
        {
            auto lock = lockNodes();
            model().setOutputNumber (c.number);
        }
        const auto dialog = open();
        EXPECT_EQ (dialog->controls().outputNumber.getText(), c.output);
        EXPECT_EQ (dialog->controls().channel.getText(), c.letter);
    }
}

TEST_F (MonTESettings, CalibrationIdOutOfRangeShowsZeroAndStaysUntilTheSliderMoves)
{
    // One value above and one below the range. Both show 0, and neither may be replaced by that 0
    // merely because the dialog was opened.
    for (const int stored : { 150, -3 })
    {
        SCOPED_TRACE (stored);
        {
            auto lock = lockNodes();
            model().setCalibrationGroupId (stored);
        }
        const auto dialog = open();
        uitest::pump (50);
        EXPECT_EQ (dialog->controls().calibrationSlider.getValue(), 0.0);
        EXPECT_EQ (model().getCalibrationGroupId(), stored);
        // The slider stands at 0, so 9 is a real change and is notified. From here on the
        // out-of-range id is gone from the model.
        dialog->controls().calibrationSlider.setValue (9.0, juce::sendNotificationSync);
        EXPECT_EQ (model().getCalibrationGroupId(), 9);
    }
}

TEST_F (MonTESettings, OpeningRenamesNothingAnEmptyNameIsIgnoredAndOneLetterRenames)
{
    {
        auto lock = lockNodes();
        channel->setName ("Rear Left");
    }
    const auto dialog = open();
    auto& editor = dialog->controls().nameEditor;
    EXPECT_EQ (editor.getText(), "Rear Left");
    // Filling the editor on opening must not come back as a rename; the pump gives a posted text
    // change the time to arrive.
    uitest::pump (50);
    EXPECT_EQ (channel->name(), "Rear Left");
    editor.setText ({}, true);
    uitest::pump (50);
    EXPECT_EQ (channel->name(), "Rear Left");
    editor.setText ("R", true);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return channel->name() == "R"; }));
}

TEST_F (MonTESettings, OffTakesTheChannelOutAndRepaintsTheTileOnce)
{
    putChannel (true, kDigital);
    const auto dialog = open();
    auto& combo = dialog->controls().groupStatusCombo;
    ASSERT_EQ (combo.getText(), "On");
    // This takes an item id, not an index: 1 is On and 2 is Off.
    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (channel->inGroup());
    EXPECT_EQ (channel->state(), "groupoff");
    // The count includes the opening of the dialog, so this also shows that opening alone does not
    // repaint the tile.
    EXPECT_EQ (tile.cache->invalidations, 1);
    EXPECT_EQ (combo.getText(), "Off");
}

// An analog group takes a TE channel out whatever was picked: the combo shows what it did.
TEST_F (MonTESettings, OnInAnAnalogGroupLeavesTheChannelOutAndShowsOff)
{
    putChannel (false, kAnalog);
    {
        auto lock = lockNodes();
        // Analog inputs everywhere, so that the group reads as analog.
        for (const auto& member : group().getMembers())
            member->setInputMode (4, false, true, false, false);
        // Makes sure the set-up took effect; in a group that read as digital, the channel could be
        // let in and the test would lose its point.
        ASSERT_EQ (group().inputType(), kAnalog);
    }
    const auto dialog = open();
    auto& combo = dialog->controls().groupStatusCombo;
    ASSERT_EQ (combo.getText(), "Off");
    combo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (channel->inGroup());
    EXPECT_EQ (combo.getText(), "Off");
    // The tile is repainted even though the membership ends as it began.
    EXPECT_EQ (tile.cache->invalidations, 1);
}

TEST_F (MonTESettings, ANodeWithoutAModelChangesNothing)
{
    // Opened while the model is still there, so that it vanishes under a live dialog and the
    // handlers have to cope at the moment of a change.
    const auto dialog = open();
    // Kept so that the same model can be put back; without it the id could not be read for the
    // checks at the end.
    DeviceModel* own = channel->model();
    const bool wasInGroup = channel->inGroup();
    {
        auto lock = lockNodes();
        channel->setModel (nullptr);
    }
    dialog->controls().groupStatusCombo.setSelectedId (2, juce::sendNotificationSync);
    dialog->controls().calibrationSlider.setValue (5.0, juce::sendNotificationSync);
    {
        auto lock = lockNodes();
        channel->setModel (own);
    }
    // Any id but 5 will do, because the test does not fix the one the model started with.
    EXPECT_NE (model().getCalibrationGroupId(), 5);
    EXPECT_EQ (channel->inGroup(), wasInGroup);
}

TEST_F (MonTESettings, ScreenshotOfTheDialog)
{
    {
        auto lock = lockNodes();
        // Number 3 makes the picture show output 2 and channel A.
        model().setOutputNumber (3);
        channel->setName ("Surround Left");
    }
    const auto dialog = open();
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "mon-te-settings"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
