/*
 * Checks which changes in the monitor dialog of a two-box upper half also reach its lower half,
 * and that no other device is affected. SetUp() gives the devices a known state with empty call
 * lists, open() builds the dialog for one node, and expectUntouchedBut() compares the remaining
 * devices with that state. Input, name and calibration id are carried over to the half with the
 * same serial, the crossover is not, and the group status is toggled in each half separately.
 * Changes that travel by posted messages need pumpUntil() before they can be checked.
 */
#include "SettingsDialogRig.h"
#include "ui/device/MonitorSettingsComponent.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Calls = std::vector<std::string>;
constexpr uint32_t kUpper1 = 0x340101;
constexpr uint32_t kLower1 = 0x340102;
constexpr uint32_t kUpper2 = 0x340103;
constexpr uint32_t kLower2 = 0x340104;
constexpr uint32_t kLoneUpper = 0x340105;
constexpr int kDigital = 1;

// Two pairs of two-box halves and a lone upper half, all in the group, as recording models.
class TwoBoxMonitorSettings : public devicetest::SettingsDialogTest
{
protected:
    // The two halves of a pair share a serial. The lower halves are listed in the opposite order
    // to the upper ones, so matching by position would join the wrong boxes. V870A0003 occurs
    // once, which leaves that upper half without a partner.
    void SetUp() override
    {
        start ({ { kUpper1, "RIDU870Z", 1, 0, true, "V870A0001" },
                 { kLower2, "DUZI870D", 1, 1, true, "V870A0002" },
                 { kLower1, "DUZI870D", 1, 2, true, "V870A0001" },
                 { kUpper2, "RIDU870Z", 1, 3, true, "V870A0002" },
                 { kLoneUpper, "RIDU870Z", 1, 4, true, "V870A0003" } },
               true);
        auto lock = lockNodes();
        for (const uint32_t id : kAll)
        {
            recorded (id).setInputMode (0, false, true, false, false);
            recorded (id).setCalibrationGroupId (0);
            // setInputMode() is itself recorded, so the list is cleared after it; otherwise the
            // tests would find this preparation among the dialog's calls.
            recorded (id).calls.clear();
            // The id goes in as a decimal number: 0x340101 gives "Node 3408129".
            node (id)->setName ("Node " + juce::String (id));
        }
    }

    std::unique_ptr<MonitorSettingsComponent> open (uint32_t id)
    {
        return std::make_unique<MonitorSettingsComponent> (rig.controller(), node (id), &tile);
    }

    // The devices other than the given ones: nothing reached them.
    void expectUntouchedBut (std::initializer_list<uint32_t> changed)
    {
        for (const uint32_t id : kAll)
        {
            if (std::find (changed.begin(), changed.end(), id) != changed.end())
                continue;
            SCOPED_TRACE (id);
            // These are the values SetUp() left behind. A test that prepares a device differently
            // has to name it in the exception list.
            EXPECT_TRUE (recorded (id).calls.empty());
            EXPECT_EQ (recorded (id).getCalibrationGroupId(), 0);
            EXPECT_EQ (node (id)->name(), "Node " + juce::String (id));
            EXPECT_TRUE (node (id)->inGroup());
        }
    }

    static constexpr uint32_t kAll[] { kUpper1, kLower1, kUpper2, kLower2, kLoneUpper };
};

TEST_F (TwoBoxMonitorSettings, NameInputsAndIdReachTheLowerHalfOfTheSameSerialOnly)
{
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
    }
    const auto dialog = open (kUpper1);
    auto& rows = dialog->controls();
    rows.channelBToggle.triggerClick();
    // The click is posted, so the test waits until the lower half has recorded both calls a
    // channel change makes.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return recorded (kLower1).calls.size() == 2; }));
    rows.calibrationSlider.setValue (7.0, juce::sendNotificationSync);
    // The true asks for a change notification, which the editor posts as a message; the name
    // therefore needs the wait below, unlike the slider's synchronous change.
    rows.nameEditor.setText ("Front", true);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return node (kLower1)->name() == "Front"; }));

    // Channel B alone makes the input value 2. The 0,1,0,0 after it matches the flags SetUp()
    // stored, so the change leaves them as they were.
    const Calls inputs { "setInputMode(2,0,1,0,0)", "setAesEbuChannels(2,0,0,0,0,0)" };
    for (const uint32_t id : { kUpper1, kLower1 })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (recorded (id).calls, inputs);
        EXPECT_EQ (recorded (id).getCalibrationGroupId(), 7);
        EXPECT_EQ (node (id)->name(), "Front");
    }
    expectUntouchedBut ({ kUpper1, kLower1 });
}

TEST_F (TwoBoxMonitorSettings, CrossoverStaysWithTheUpperHalf)
{
    {
        auto lock = lockNodes();
        // The group's 85 and the model's 120 both differ from the 70 chosen below, so the recorded
        // call can only stem from the choice.
        group().setCrossover (85, false);
        recorded (kUpper1).crossover = 120;
    }
    const auto dialog = open (kUpper1);
    dialog->controls().crossoverCombo.setSelectedItemIndex (5, juce::sendNotificationSync);
    EXPECT_EQ (recorded (kUpper1).calls, (Calls { "setCrossoverFrequency(70,0)" }));
    expectUntouchedBut ({ kUpper1 });
}

TEST_F (TwoBoxMonitorSettings, OpeningCopiesTheUpperHalfsCalibrationId)
{
    {
        auto lock = lockNodes();
        recorded (kUpper1).setCalibrationGroupId (3);
    }
    const auto dialog = open (kUpper1);
    // No control is touched: opening the dialog is enough to bring the lower half from 0 to 3.
    EXPECT_TRUE (uitest::pumpUntil ([this] { return recorded (kLower1).getCalibrationGroupId() == 3; }));
    expectUntouchedBut ({ kUpper1, kLower1 });
}

TEST_F (TwoBoxMonitorSettings, GroupStatusTogglesEachHalfSoASplitPairStaysSplit)
{
    {
        auto lock = lockNodes();
        // The second pair starts split, with its upper half in the group and its lower half out.
        node (kLower2)->setInGroup (false);
    }
    const auto both = open (kUpper1);
    both->controls().groupStatusCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (node (kUpper1)->inGroup());
    EXPECT_FALSE (node (kLower1)->inGroup());

    const auto split = open (kUpper2);
    // Id 2 takes the shown half out. The lower half flips its own state and does not copy the
    // upper one's: it was out, so it comes in, and the pair is split the other way round.
    split->controls().groupStatusCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (node (kUpper2)->inGroup());
    EXPECT_TRUE (node (kLower2)->inGroup());
    EXPECT_TRUE (node (kLoneUpper)->inGroup());
}

TEST_F (TwoBoxMonitorSettings, AnUpperHalfWithoutItsLowerHalfChangesAlone)
{
    // No lower half carries this serial, so each change has to work with one device and must not
    // spill over to the complete pairs.
    const auto dialog = open (kLoneUpper);
    auto& rows = dialog->controls();
    rows.nameEditor.setText ("Alone", true);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return node (kLoneUpper)->name() == "Alone"; }));
    rows.calibrationSlider.setValue (4.0, juce::sendNotificationSync);
    rows.groupStatusCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (recorded (kLoneUpper).getCalibrationGroupId(), 4);
    EXPECT_FALSE (node (kLoneUpper)->inGroup());
    expectUntouchedBut ({ kLoneUpper });
}

TEST_F (TwoBoxMonitorSettings, ALowerHalfWithoutAModelIsLeftAlone)
{
    {
        auto lock = lockNodes();
        // The lower half keeps its place and its serial but has no model to write to. The dialog
        // must still carry out each change on the upper half.
        node (kLower1)->setModel (nullptr);
    }
    const auto dialog = open (kUpper1);
    auto& rows = dialog->controls();
    rows.analogToggle.setToggleState (true, juce::sendNotificationSync);
    rows.calibrationSlider.setValue (5.0, juce::sendNotificationSync);
    rows.groupStatusCombo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (recorded (kUpper1).getInputMode(), 4);
    EXPECT_EQ (recorded (kUpper1).getCalibrationGroupId(), 5);
    EXPECT_FALSE (node (kUpper1)->inGroup());
    EXPECT_EQ (node (kLower1)->model(), nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
