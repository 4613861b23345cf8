/*
 * Drives the second-generation dialog with a real model on the simulated network and looks at both
 * ends of a change: what the model stores and which frames go out. A crossover pick does both
 * while the monitor is online; inputs, calibration id and name are stored only. open drains the
 * messages of the opening and then clears the network log, so frames holds just what the test
 * itself caused.
 */
#include "SettingsDialogRig.h"
#include "hnet/hovHNetEngine.h"
#include "ui/device/MonitorSettingsComponent.h"

#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Frames = std::vector<std::string>;
constexpr uint32_t kMonitor = 0x330104;
constexpr int kDigital = 1;

// A second-generation two-way monitor on the simulated network, found after three others so
// that it holds address 5.
class MonitorSettingsOnTheWire : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        start ({ { 0x330101, "V820A", 1, 1, true },
                 { 0x330102, "V820A", 1, 2, true },
                 { 0x330103, "V820A", 1, 3, true },
                 { kMonitor, "V820A", 1, 0, true } },
               false);
        // The expected frames begin with 05 and the offline test clears the entry for 5, so both
        // depend on this address.
        ASSERT_EQ (node (kMonitor)->address(), 5);
        auto lock = lockNodes();
        group().setCrossover (85, false);
    }

    DeviceModel& model() { return *node (kMonitor)->model(); }

    std::unique_ptr<MonitorSettingsComponent> open()
    {
        auto dialog = std::make_unique<MonitorSettingsComponent> (rig.controller(), node (kMonitor), &tile);
        // The pump has to come before the clearing; messages still queued could otherwise put
        // frames of the opening into the test's log.
        uitest::pump();
        rig.controllerRig.network().clearLog();
        return dialog;
    }

    Frames frames() { return rig.controllerRig.frames(); }
};

TEST_F (MonitorSettingsOnTheWire, CrossoverItemsAreSentAtOnce)
{
    {
        auto lock = lockNodes();
        (void) model().setCrossoverFrequency (120, false);   // shown without an item: every pick is a change
    }
    const auto dialog = open();
    auto& combo = dialog->controls().crossoverCombo;
    struct Case
    {
        int index;
        const char* frame;
        int stored;
    };
    // The last byte is the stored value in hexadecimal: 85 is 55, 100 is 64, and full band is 01.
    // Index 11 is 45 + 5 * 11 = 100 Hz.
    for (const Case& c : { Case { 8, "05 3B 00 55", 85 }, Case { 0, "05 3B 00 01", 1 }, Case { 11, "05 3B 00 64", 100 } })
    {
        SCOPED_TRACE (c.frame);
        rig.controllerRig.network().clearLog();
        combo.setSelectedItemIndex (c.index, juce::sendNotificationSync);
        // Comparing the whole list also proves that a pick sends one frame and no more.
        EXPECT_EQ (frames(), (Frames { c.frame }));
        int stored = 0;
        (void) model().getCrossoverFrequency (&stored);
        EXPECT_EQ (stored, c.stored);
    }
}

TEST_F (MonitorSettingsOnTheWire, InputsCalibrationIdAndNameAreStoredAndNothingIsSent)
{
    {
        auto lock = lockNodes();
        group().setGroupAudio (kDigital);
        model().setInputMode (4, false, true, false, false);
    }
    const auto dialog = open();
    auto& rows = dialog->controls();
    rows.channelBToggle.setToggleState (true, juce::sendNotificationSync);
    rows.calibrationSlider.setValue (9.0, juce::sendNotificationSync);
    rows.nameEditor.setText ("Rear", true);
    // The rename arrives by a posted message. Waiting for it also lets anything else in the queue
    // run before the log is checked for being empty.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return node (kMonitor)->name() == "Rear"; }));

    // Ticking B adds 2 to the analog 4. In a digital group the same 6 is also stored as the
    // channel selection.
    EXPECT_EQ (model().getInputMode(), 6);
    EXPECT_EQ (model().getAesEbuChannel (1), 6);
    EXPECT_EQ (model().getCalibrationGroupId(), 9);
    EXPECT_TRUE (frames().empty());
}

TEST_F (MonitorSettingsOnTheWire, GroupStatusTakesTheMonitorOutAndBack)
{
    const auto dialog = open();
    expectGroupStatusRoundTrip (*dialog, *node (kMonitor));
}

TEST_F (MonitorSettingsOnTheWire, OfflineTheCrossoverIsStoredAndNothingIsSent)
{
    {
        auto lock = lockNodes();
        // A unique id of 0 at address 5 takes the monitor off the network, while its node and
        // model stay and can still be edited. The stored 1 then makes the pick of 85 a change.
        rig.controllerRig.engine().setUniqueId (5, 0);
        (void) model().setCrossoverFrequency (1, false);
    }
    const auto dialog = open();
    dialog->controls().crossoverCombo.setSelectedItemIndex (8, juce::sendNotificationSync);
    EXPECT_TRUE (frames().empty());
    int stored = 0;
    (void) model().getCrossoverFrequency (&stored);
    EXPECT_EQ (stored, 85);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
