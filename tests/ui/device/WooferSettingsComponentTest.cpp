/*
 * Checks the dialog that pairs a woofer unit with one monitor of its group, along with the rows it
 * shares with the monitor dialog. A pairing is stored on both sides, as each model holds the
 * other's serial; setPartner() prepares these values and partnerOf() reads them back, both under
 * the node lock. The parameterised test opens the dialog, lets its messages run, may choose an
 * item and then compares the stored serial of all seven devices. The other tests cover the offered
 * list, the input toggles and what leaving the group does to the monitor.
 */
#include "SettingsDialogRig.h"
#include "ui/device/WooferSettingsComponent.h"

#include <map>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Calls = std::vector<std::string>;
constexpr uint32_t kUnit = 0x360101;        // N920A
constexpr uint32_t kLeft = 0x360102;        // V825A "Left"
constexpr uint32_t kAB = 0x360103;          // V845B "A:B"
constexpr uint32_t kTop = 0x360104;         // RIDU870Z "Top"
constexpr uint32_t kOldModel = 0x360105;    // V845A, never offered
constexpr uint32_t kLowerBox = 0x360106;    // DUZI870D, never offered
constexpr uint32_t kOutside = 0x360107;     // V855A out of the group
constexpr int kDigital = 1;
constexpr int kAnalog = 4;

// Decimal text of the id, the form in which the combo lists a monitor and the models store their
// partner: 0x360102 gives "3539202".
juce::String serialOf (uint32_t id)
{
    return juce::String ((juce::int64) id);
}

// A woofer unit and the monitors around it, all in the group but the V855A, as recording models.
class WooferSettings : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        start ({ { kUnit, "N920A", 1, 0, true },
                 { kLeft, "V825A", 1, 1, true },
                 { kAB, "V845B", 1, 2, true },
                 { kTop, "RIDU870Z", 1, 3, true, "V870A0001" },
                 { kOldModel, "V845A", 1, 4, true },
                 { kLowerBox, "DUZI870D", 1, 5, true, "V870A0001" },
                 { kOutside, "V855A", 2, 0, false } },
               true);
        auto lock = lockNodes();
        node (kLeft)->setName ("Left");
        node (kAB)->setName ("A:B");
        node (kTop)->setName ("Top");
        // "0" stands for no partner here, so each test starts with nothing paired.
        for (const uint32_t id : kAll)
            recorded (id).setWooferSystemSerial ("0");
    }

    std::unique_ptr<WooferSettingsComponent> open()
    {
        return std::make_unique<WooferSettingsComponent> (rig.controller(), node (kUnit), &tile);
    }

    void setPartner (uint32_t id, const juce::String& serial)
    {
        auto lock = lockNodes();
        recorded (id).setWooferSystemSerial (serial);
    }

    juce::String partnerOf (uint32_t id)
    {
        auto lock = lockNodes();
        return recorded (id).getWooferSystemSerial();
    }

    juce::StringArray itemsOf (juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));
        return items;
    }

    static constexpr uint32_t kAll[] { kUnit, kLeft, kAB, kTop, kOldModel, kLowerBox, kOutside };
};

TEST_F (WooferSettings, ShowsTheMonitorRowsWithoutTheCrossoverAndOffersTheGroupsMainUnits)
{
    const auto dialog = open();
    EXPECT_EQ (dialog->getWidth(), 300);
    EXPECT_EQ (dialog->getHeight(), 240);
    auto& rows = dialog->controls();
    // The list type is spelled out because pointers to different control classes do not deduce to
    // one common type.
    for (juce::Component* hidden : std::initializer_list<juce::Component*> {
             &rows.crossoverCombo, &rows.bassManagementHeading, &rows.crossoverCaption, &rows.globalNote })
        EXPECT_FALSE (hidden->isVisible());
    for (juce::Component* shown : std::initializer_list<juce::Component*> {
             &rows.groupStatusCombo, &rows.calibrationSlider, &rows.analogToggle, &rows.channelAToggle, &rows.channelBToggle })
        EXPECT_TRUE (shown->isVisible());

    auto& row = dialog->wooferSystem();
    EXPECT_EQ (row.wooferSystemCaption.getText(), "Woofer System");
    EXPECT_EQ (row.alignCaption.getText(), "Align");
    EXPECT_LT (row.wooferSystemCaption.getY(), row.alignCaption.getY());
    EXPECT_LT (row.alignCaption.getY(), row.wooferSystemCombo.getY());
    EXPECT_EQ (row.wooferSystemCombo.getTooltip(), "Selected the monitor to calibrate with the Woofer System.");
    // The old model, the lower box and the monitor outside the group are missing from the list.
    // The upper box appears with its id as serial, although SetUp() gave it the text "V870A0001".
    EXPECT_EQ (itemsOf (row.wooferSystemCombo),
               (juce::StringArray { "None", "Left : " + serialOf (kLeft), "A:B : " + serialOf (kAB), "Top : " + serialOf (kTop) }));
    // Item ids are the index plus one, since JUCE keeps id 0 for no selection.
    EXPECT_EQ (row.wooferSystemCombo.getItemId (0), 1);
    EXPECT_EQ (row.wooferSystemCombo.getItemId (3), 4);
}

// The pairing as the models hold it once the messages after opening (and a choice) were dispatched.
struct PairingCase
{
    const char* name;
    std::map<uint32_t, juce::String> before;   // "WooferSystemWithSerial" values; the rest "0"
    int chosenItem;                            // -1: nothing chosen after opening
    const char* shown;                         // the item text up to " : "
    std::map<uint32_t, juce::String> after;    // the values that changed
};

// Adds parameters to the fixture without changing it, so that the plain tests can go on using
// WooferSettings.
class WooferPairing : public WooferSettings, public ::testing::WithParamInterface<PairingCase>
{
};

TEST_P (WooferPairing, LeavesExactlyTheShownMonitorPaired)
{
    const PairingCase& c = GetParam();
    for (const auto& [id, serial] : c.before)
        setPartner (id, serial);
    const auto dialog = open();
    auto& combo = dialog->wooferSystem().wooferSystemCombo;
    // Opening may correct the stored pairing through posted messages. They have to run before a
    // choice is made, or they would mix with its effects.
    uitest::pump (50);
    if (c.chosenItem >= 0)
        combo.setSelectedItemIndex (c.chosenItem, juce::sendNotificationSync);
    // Cutting at the colon with its spaces keeps a colon inside the name: "A:B : 3539203" gives
    // "A:B". "None" has no separator and comes back whole.
    EXPECT_EQ (combo.getText().upToFirstOccurrenceOf (" : ", false, false), c.shown);

    for (const uint32_t id : kAll)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) id));
        // The expected value is built in layers: "0" by default, then what the case set
        // beforehand, then what it says has changed. A device in neither map must therefore still
        // hold "0".
        juce::String expected = "0";
        if (c.before.count (id) != 0)
            expected = c.before.at (id);
        if (c.after.count (id) != 0)
            expected = c.after.at (id);
        EXPECT_EQ (partnerOf (id), expected);
    }
}

// The value a monitor holds when it is paired with the unit, "3539201".
const juce::String kUnitSerial = serialOf (kUnit);

// What the monitors hold decides the pairing. In the first case Left and A:B both name the unit:
// the later one stays, Left goes back to "0" and the unit gets "3539203". In the second the unit
// names Top, but no monitor names the unit, so "None" is shown and nothing is written. Choosing
// "None" clears the monitor while the unit keeps its old value. In the last case the monitor
// outside the group keeps its entry, whereas the old model, a member that is not offered, loses
// it.
INSTANTIATE_TEST_SUITE_P (
    Cases, WooferPairing,
    ::testing::Values (
        PairingCase { "twoNamingTheUnit_theLaterKept", { { kLeft, kUnitSerial }, { kAB, kUnitSerial } }, -1, "A:B",
                      { { kLeft, "0" }, { kUnit, serialOf (kAB) } } },
        PairingCase { "noneNamingIt_nothingWritten", { { kLeft, "12345" }, { kUnit, serialOf (kTop) } }, -1, "None", {} },
        PairingCase { "secondChosenWhileTheFirstIsPaired", { { kLeft, kUnitSerial }, { kUnit, serialOf (kLeft) } }, 3, "Top",
                      { { kLeft, "0" }, { kTop, kUnitSerial }, { kUnit, serialOf (kTop) } } },
        PairingCase { "noneChosenAfterTheFirst_theUnitKeepsIt", { { kLeft, kUnitSerial }, { kUnit, serialOf (kLeft) } }, 0, "None",
                      { { kLeft, "0" } } },
        PairingCase { "aNameWithAColonPairsByTheTextAfterTheLastOne", {}, 2, "A:B",
                      { { kAB, kUnitSerial }, { kUnit, serialOf (kAB) } } },
        PairingCase { "aNonMemberNamingTheUnitKeepsIt", { { kOutside, kUnitSerial }, { kOldModel, kUnitSerial } }, 1, "Left",
                      { { kOldModel, "0" }, { kLeft, kUnitSerial }, { kUnit, serialOf (kLeft) } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (WooferSettings, ChannelAInADigitalGroupStoresTheMaskAsInputAndChannelSelectionAndSendsNothing)
{
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
        recorded (kUnit).setInputMode (4, false, true, false, false);
        // Removes the preparation from the recorded calls, so only the dialog's own remain.
        recorded (kUnit).calls.clear();
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    EXPECT_TRUE (rows.analogToggle.getToggleState());
    // In a digital group the analog input stays on but cannot be switched, while the channels can.
    EXPECT_FALSE (rows.analogToggle.isEnabled());
    EXPECT_TRUE (rows.channelAToggle.isEnabled());
    uitest::pump (50);
    // Cleared after opening, so the empty log at the end speaks for the click alone.
    rig.controllerRig.network().clearLog();

    rows.channelAToggle.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return recorded (kUnit).calls.size() == 2; }));
    // The unit was at 4 for analog; channel A adds 1, and the resulting 5 goes into both calls.
    EXPECT_EQ (recorded (kUnit).calls, (Calls { "setInputMode(5,0,1,0,0)", "setAesEbuChannels(5,0,0,0,0,0)" }));
    EXPECT_TRUE (rig.controllerRig.network().log().empty());
}

TEST_F (WooferSettings, TheAnalogInputInAnAnalogGroupIsStoredAsInputOnly)
{
    {
        auto lock = lockNodes();
        group().setGroupAudio (kAnalog);
        // All devices are put on the analog input, and the assertion below confirms that the group
        // then counts as analog before the dialog is opened.
        for (const uint32_t id : kAll)
            recorded (id).setInputMode (4, false, true, false, false);
        recorded (kUnit).calls.clear();
        ASSERT_EQ (group().inputType(), kAnalog);
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    ASSERT_TRUE (rows.analogToggle.isEnabled());
    rows.analogToggle.setToggleState (false, juce::sendNotificationSync);
    // Switching analog off leaves 0. Unlike the channel click in the digital group, it makes no
    // setAesEbuChannels() call.
    EXPECT_EQ (recorded (kUnit).calls, (Calls { "setInputMode(0,0,1,0,0)" }));
}

// The setup model updates the paired monitor when the unit leaves or joins the group.
TEST_F (WooferSettings, GroupStatusOfThePairedUnitUpdatesItsMonitor)
{
    // Both sides are set, so opening finds a complete pairing with nothing to correct.
    setPartner (kUnit, serialOf (kAB));
    setPartner (kAB, kUnitSerial);
    {
        auto lock = lockNodes();
        (void) recorded (kUnit).setBassExtensionXO (70, false);
    }
    const auto dialog = open();
    uitest::pump (50);
    auto& combo = dialog->controls().groupStatusCombo;
    // Reads the crossover from the monitor's model, taking the lock anew on each call; the mode is
    // fetched only because the getter returns both.
    auto crossoverOfMonitor = [this] {
        auto lock = lockNodes();
        int mode = 0, crossover = 0;
        recorded (kAB).getBassExtension (&mode, &crossover);
        return crossover;
    };

    // Leaving the group releases the monitor: its crossover becomes 1 and its partner the empty
    // text, not the "0" used for unpaired devices elsewhere in these tests.
    combo.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (node (kUnit)->inGroup());
    EXPECT_EQ (crossoverOfMonitor(), 1);
    EXPECT_EQ (partnerOf (kAB), "");
    EXPECT_EQ (tile.cache->invalidations, 1);

    // Joining again restores the pairing: the monitor takes the unit's crossover of 70 and names
    // the unit once more.
    combo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (node (kUnit)->inGroup());
    EXPECT_EQ (crossoverOfMonitor(), 70);
    EXPECT_EQ (partnerOf (kAB), kUnitSerial);
}

TEST_F (WooferSettings, ScreenshotOfTheDialog)
{
    // Only the monitor's side is set, which is enough for the dialog to show it as the chosen one.
    setPartner (kAB, kUnitSerial);
    const auto dialog = open();
    uitest::pump (50);
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "woofer-settings-dialog"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
