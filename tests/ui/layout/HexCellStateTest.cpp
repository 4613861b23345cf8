/*
 * Checks what a HexDeviceComponent cell shows for a device: its state row, level meter, tooltip,
 * picture colour and caption. A test changes the simulated device, calls poll() so that a full
 * pass carries the change into the node record, and then asks the cell. appearance() gives the
 * look as data, a snapshot makes the cell paint and so pass on its icon and tooltip, and refresh()
 * updates caption and picture colour according to the page that hosts the cell. The last test does
 * the same for a cell that shows the adapter itself.
 */
#include "GridTestSupport.h"

#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "hnet/HNetCommand.h"
#include "node/NodeRecord.h"
#include "sim/SimTwowayGen2.h"
#include "support/RecordingUpdaters.h"

#include <functional>
#include <optional>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::HostPage;
using hexlayout::StateRow;
using Mark = StateRow::Mark;
using Kind = HexGridHost::Kind;

constexpr uint32_t kMonitor = 0x390001, kNoSwitch = 0x390002, kUnitA = 0x390003, kUnitB = 0x390004, kUnitC = 0x390005,
                   kSubA = 0x390006, kSubB = 0x390007, kSubC = 0x390008, kUpperBox = 0x390009, kLowerBox = 0x39000A;

const char* const kFirmwareTip = "Firmware update available. Right click the icon in the main page, select Show Info in "
                                 "the menu and press the Update button to update the firmware.";

// The rows expected from the state table, as mark, colour, icon number and tooltip. Colours are
// ARGB: 0x66 is 40 percent opaque black over the offline cell. The muted ring has the colour of
// the clip fill at 85 percent (0xD9), so mark and alpha tell the two apart.
const StateRow kOfflineRow { Mark::fill, juce::Colour (0x66000000), 3, "Monitor is offline!" };
const StateRow kClipRow { Mark::fill, juce::Colour (0xFF6E1E00), 4, "Monitor has clip ON!" };
const StateRow kProtectionRow { Mark::fill, juce::Colour (0xFFFFA500), 5, "Monitor has protection ON!" };
const StateRow kMutedRow { Mark::ring, juce::Colour (0xD96E1E00), 2, "Monitor is muted" };
const StateRow kSoloedRow { Mark::ring, juce::Colour (0xD9007A53), 1, "Monitor is soloed" };
const StateRow kFirmwareRow { Mark::none, {}, 7, kFirmwareTip };
const StateRow kOnlineRow { Mark::none, {}, 0, "Online" };

// Puts a row into text so that a failed comparison prints its four values. A missing row reads "no
// row", which can't equal the text of a real one.
std::string describe (const std::optional<StateRow>& row)
{
    if (! row.has_value())
        return "no row";
    return "mark " + std::to_string ((int) row->mark) + " colour " + row->colour.toString().toStdString() + " icon "
           + std::to_string (row->icon) + " \"" + row->tooltip.toStdString() + "\"";
}

// A network with a monitor that has a stored switch and one without, three woofer units, three
// subwoofers and the two boxes of a two-box loudspeaker, all in the active group.
class CellStates : public ::testing::Test
{
protected:
    // The two boxes of the loudspeaker have the same pair of numbers, 1 and 2, while the other
    // nodes have a pair of their own.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, {
                                                                          { kMonitor, "V830A", 1, 0, true },
                                                                          { kNoSwitch, "X610A", 1, 1, true },
                                                                          { kUnitA, "N920A", 2, 0, true },
                                                                          { kUnitB, "N920A", 2, 1, true },
                                                                          { kUnitC, "N920A", 2, 2, true },
                                                                          { kSubA, "T630A", 2, 3, true },
                                                                          { kSubB, "T630A", 2, 4, true },
                                                                          { kSubC, "T630A", 2, 5, true },
                                                                          { kUpperBox, "RIDU870Z", 1, 2, true },
                                                                          { kLowerBox, "DUZI870D", 1, 2, true },
                                                                      }));
    }

    std::shared_ptr<NodeRecord> node (uint32_t id) { return rig.controllerRig.node (id); }
    // The device's side of the state. A change here reaches the node record with the next poll().
    sim::SimNodeStatus& status (uint32_t id) { return rig.controllerRig.device (id).state.nodeStatus; }
    void poll() { rig.controllerRig.untilFullPass(); }

    // A 68 x 60 cell showing the node.
    std::unique_ptr<HexDeviceComponent> cellFor (uint32_t id)
    {
        // The cell has no parent yet. Tests of captions and picture colours add it to a HostPage
        // before they call refresh().
        auto cell = std::make_unique<HexDeviceComponent> (rig.controller(), 1, 0, false);
        cell->setSize (68, 60);
        cell->setDevice (node (id));
        return cell;
    }

    // The units of the kind in node-list order, which is the order they are counted in.
    std::vector<std::shared_ptr<NodeRecord>> inListOrder (std::initializer_list<uint32_t> ids)
    {
        // Walks the node list and not the ids, so index + 1 is the number a caption shows,
        // whatever order the ids are given in. TE channels with the same id are left out, or a
        // unit could appear twice.
        std::vector<std::shared_ptr<NodeRecord>> units;
        for (const auto& each : rig.controllerRig.nodes())
            for (auto id : ids)
                if (each->uniqueId() == (int64_t) id && ! each->isTeChannel())
                    units.push_back (each);
        return units;
    }

    // Sets the serial in the record and in the simulated device, so the two agree whichever is
    // read. "TOP1001" pairs with "BTM1001"; "BTM2002" leaves the upper box without a partner.
    void nameTwoBoxSerials (const juce::String& upper, const juce::String& lower)
    {
        node (kUpperBox)->setSerialNumber (upper);
        rig.controllerRig.device (kUpperBox).state.serialNumber = upper.toStdString();
        node (kLowerBox)->setSerialNumber (lower);
        rig.controllerRig.device (kLowerBox).state.serialNumber = lower.toStdString();
    }

    RecordingFactory firmware;   // outlives the nodes whose updaters log into it
    uitest::PageRig rig;
};

TEST_F (CellStates, FirstMatchingRowOfTheStateTable)
{
    // Read by the loop after a case has run, so a case selects the firmware text by assigning this
    // variable.
    juce::String firmwareText = "Up-to-date.";
    node (kMonitor)->setFirmwareUpdaterFactory (&firmware);
    const auto cell = cellFor (kMonitor);

    // A case changes one or two things from the plain state. Those with two fix the precedence:
    // clip wins over muted, protection over soloed, and muted over a firmware update.
    struct Case
    {
        const char* name;
        std::function<void()> set;
        StateRow expected;
    };
    auto& wire = status (kMonitor);
    auto& monitor = *node (kMonitor);
    // The offline case comes last: a device that stopped answering is not asked again here.
    const Case cases[] {
        { "plain", [] {}, kOnlineRow },
        { "clip", [&] { wire.clip = true; }, kClipRow },
        { "protection", [&] { wire.protection = true; }, kProtectionRow },
        { "muted", [&] { monitor.storeState ("muted"); }, kMutedRow },
        { "soloed", [&] { monitor.storeState ("soloed"); }, kSoloedRow },
        { "clip while muted", [&] { wire.clip = true; monitor.storeState ("muted"); }, kClipRow },
        { "protection while soloed", [&] { wire.protection = true; monitor.storeState ("soloed"); }, kProtectionRow },
        { "firmware update", [&] { firmwareText = "Update available."; }, kFirmwareRow },
        { "muted with a firmware update", [&] { firmwareText = "Update available."; monitor.storeState ("muted"); }, kMutedRow },
        { "operating mode 2", [&] { wire.stateCode = 2; }, kOfflineRow },
        { "not answering", [&] { rig.controllerRig.device (kMonitor).setFault ((uint8_t) HNetCommand::Ping, sim::SimFault::silence()); },
          kOfflineRow },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Undoes the previous case on the wire and in the record. State code and protection are
        // set by name, so the start doesn't depend on the defaults of the struct; code 2 would
        // read as offline.
        wire = {};
        wire.stateCode = 1;
        wire.protection = false;
        firmwareText = "Up-to-date.";
        // Muted and soloed are kept in the node record, so resetting the wire doesn't clear them.
        monitor.storeState ("normal");
        c.set();
        // Has to come after the case's change and before appearance(), which would otherwise judge
        // the previous state.
        poll();
        // The updater comes with the first question about the firmware: the plain case's.
        if (firmware.gen2 != nullptr)
            firmware.gen2->stateText = firmwareText;
        const auto state = cell->appearance().state;
        EXPECT_EQ (describe (state), describe (c.expected));
    }
}

TEST_F (CellStates, PaintHandsTheIconToThePictureAndTranslatesTheTooltip)
{
    status (kMonitor).clip = true;
    poll();
    const auto cell = cellFor (kMonitor);
    (void) cell->createComponentSnapshot (cell->getLocalBounds());
    // Both checks read what the paint left behind, so the snapshot has to come first. Icon 4 of
    // the clip row arrives as "clipped_svg".
    EXPECT_EQ (cell->picture()->stateIconResource(), "clipped_svg");
    EXPECT_EQ (cell->getTooltip(), "Monitor has clip ON!");
}

TEST_F (CellStates, TwoBoxLoudspeakerIsJudgedWithItsLowerBox)
{
    // Named before the cell is built, so the boxes are a pair from the first look.
    nameTwoBoxSerials ("TOP1001", "BTM1001");
    const auto cell = cellFor (kUpperBox);

    // Each box's model names the other's serial text.
    EXPECT_EQ (describe (cell->appearance().state), describe (kOnlineRow));
    // Fetched again from the nodes and checked for null before use, as the next lines follow the
    // pointers.
    auto* upperModel = node (kUpperBox)->model();
    auto* lowerModel = node (kLowerBox)->model();
    ASSERT_NE (upperModel, nullptr);
    ASSERT_NE (lowerModel, nullptr);
    EXPECT_EQ (upperModel->getWooferSystemSerial(), lowerModel->getSerialText());
    EXPECT_EQ (lowerModel->getWooferSystemSerial(), upperModel->getSerialText());

    // Clip of the lower box counts for the pair.
    status (kLowerBox).clip = true;
    poll();
    EXPECT_EQ (describe (cell->appearance().state), describe (kClipRow));

    // The upper box answers, the lower one does not.
    status (kLowerBox).clip = false;
    // A device that doesn't answer the ping counts as offline after the next pass.
    rig.controllerRig.device (kLowerBox).setFault ((uint8_t) HNetCommand::Ping, sim::SimFault::silence());
    poll();
    // Proves that the offline row comes from the lower box, since the upper one is still online
    // itself.
    ASSERT_TRUE (node (kUpperBox)->online());
    EXPECT_EQ (describe (cell->appearance().state), describe (kOfflineRow));
}

TEST_F (CellStates, TwoBoxUpperBoxWithoutItsLowerBoxIsNeverOffline)
{
    nameTwoBoxSerials ("TOP1001", "BTM2002");
    const auto cell = cellFor (kUpperBox);
    // The same code 2 gives the offline row for a one-box monitor; here the cell has to stay
    // "Online".
    status (kUpperBox).stateCode = 2;
    poll();
    EXPECT_EQ (describe (cell->appearance().state), describe (kOnlineRow));

    rig.controllerRig.device (kUpperBox).setFault ((uint8_t) HNetCommand::Ping, sim::SimFault::silence());
    poll();
    // Makes sure that the record really went offline, or the last check would pass for the wrong
    // reason.
    ASSERT_FALSE (node (kUpperBox)->online());
    EXPECT_EQ (describe (cell->appearance().state), describe (kOnlineRow));
}

TEST_F (CellStates, LevelMeterFollowsTheNodesOutputLevelWhenShown)
{
    const auto cell = cellFor (kMonitor);
    auto& wire = status (kMonitor);
    // Three different levels with the highest in the middle, so taking the first or last one would
    // give another meter height.
    wire.outputLevel43 = -60;
    wire.outputLevel44 = 0;
    wire.outputLevel45 = -30;
    poll();
    EXPECT_TRUE (cell->appearance().meter.empty()) << "the meter flag is off";

    // No new pass is needed: the levels are in the record already and the flag just lets
    // appearance() use them.
    cell->setShowLevelMeter (true);
    const auto meter = cell->appearance().meter;
    ASSERT_EQ (meter.size(), 6u);
    // Level 0 is the highest of -60, 0 and -30, and it puts the first point at 60 / 80 = 0.75.
    EXPECT_FLOAT_EQ (meter[0].y, 60.0f / 80.0f);   // the highest of the three levels
}

TEST_F (CellStates, EmptyCellsShowTheirNameAndNoTooltip)
{
    HostPage layoutPage (Kind::layoutPage);
    HexDeviceComponent labelled (rig.controller(), 1, 0, false);
    labelled.setName ("Left");
    labelled.setSize (68, 60);
    // An old tooltip, as a cell might keep from an earlier device. It has to be gone after the
    // paint.
    labelled.setTooltip ("old");
    layoutPage.addAndMakeVisible (labelled);
    const auto layoutLook = labelled.appearance();
    EXPECT_TRUE (layoutLook.drawsName);
    EXPECT_TRUE (layoutLook.clearsTooltip);
    // Without a device there is no state row, which is different from the "Online" row.
    EXPECT_FALSE (layoutLook.state.has_value());
    (void) labelled.createComponentSnapshot (labelled.getLocalBounds());
    EXPECT_EQ (labelled.getTooltip(), "");

    HostPage panel (Kind::monitorControlPanel);
    HexDeviceComponent unnamed (rig.controller(), 1, 1, false);
    panel.addAndMakeVisible (unnamed);
    // An empty cell on the control panel has no name to show and still has its tooltip cleared.
    EXPECT_EQ (unnamed.getName(), "");
    EXPECT_TRUE (unnamed.appearance().clearsTooltip);
}

TEST_F (CellStates, RefreshTurnsThePictureRedWhileAGroupMemberClips)
{
    HostPage panel (Kind::monitorControlPanel);
    const auto cell = cellFor (kMonitor);
    panel.addAndMakeVisible (*cell);

    status (kMonitor).clip = true;
    poll();
    cell->refresh();
    // The colour is set by refresh(), so each change takes a poll() for the record and then a
    // refresh() for the picture.
    EXPECT_EQ (cell->picture()->getBackgroundColour(), juce::Colour (0xFFFF0000));
    EXPECT_FALSE (cell->caption().isVisible());

    status (kMonitor).clip = false;
    poll();
    cell->refresh();
    EXPECT_EQ (cell->picture()->getBackgroundColour(), juce::Colour (0xFF3C3C3C));

    // Outside the active group protection does not colour the picture.
    status (kMonitor).protection = true;
    // Leaves the group before the pass, so the protection arrives for a node that is already
    // outside.
    node (kMonitor)->setInGroup (false);
    poll();
    cell->refresh();
    EXPECT_EQ (cell->picture()->getBackgroundColour(), juce::Colour (0xFF3C3C3C));
}

TEST_F (CellStates, StoreSettingsCaptionTellsTheStoredSwitch)
{
    HostPage store (Kind::storeSettingsDialog);
    const auto withSwitch = cellFor (kMonitor);
    const auto withoutSwitch = cellFor (kNoSwitch);
    store.addAndMakeVisible (*withSwitch);
    store.addAndMakeVisible (*withoutSwitch);
    // The reference cast throws if the simulated device is of another type, so a wrong model ends
    // the test here.
    auto& device = dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (kMonitor));

    // No poll() follows: refresh() by itself has to pick up the stored byte. 0x01 reads "On" and
    // 0x00 reads "Off".
    device.settings.statusBytes[3] = 0x01;
    withSwitch->refresh();
    EXPECT_TRUE (withSwitch->caption().isVisible());
    EXPECT_EQ (withSwitch->caption().getText(), "On");

    device.settings.statusBytes[3] = 0x00;
    withSwitch->refresh();
    EXPECT_EQ (withSwitch->caption().getText(), "Off");

    // A device without the switch still gets a visible caption, so "N/A" can't be taken for "Off".
    withoutSwitch->refresh();
    EXPECT_TRUE (withoutSwitch->caption().isVisible());
    EXPECT_EQ (withoutSwitch->caption().getText(), "N/A");
}

TEST_F (CellStates, WooferSystemCaptionsCountTheUnitsOfTheGroup)
{
    // Taken in list order, because the captions number the units that way.
    const auto units = inListOrder ({ kUnitA, kUnitB, kUnitC });
    ASSERT_EQ (units.size(), 3u);
    const auto monitorSerial = node (kMonitor)->serialText();
    // Units 1 and 3 name the monitor as their partner and unit 2 names another serial, so the
    // monitor's caption has a gap: "[1,3]".
    units[0]->model()->setWooferSystemSerial (monitorSerial);
    units[1]->model()->setWooferSystemSerial ("4242");
    units[2]->model()->setWooferSystemSerial (monitorSerial);

    HostPage calibration (Kind::calibration);
    const auto monitor = cellFor (kMonitor);
    const auto plain = cellFor (kNoSwitch);
    auto third = std::make_unique<HexDeviceComponent> (rig.controller(), 2, 2, false);
    third->setDevice (units[2]);
    const auto upper = cellFor (kUpperBox);
    // The cells need their host before refresh(), since the page decides which caption they show.
    for (auto* cell : { monitor.get(), plain.get(), third.get(), upper.get() })
    {
        calibration.addAndMakeVisible (*cell);
        cell->refresh();
    }
    EXPECT_EQ (monitor->caption().getText(), "[1,3]");
    // A woofer cell shows its own number, while a monitor cell lists its partners' numbers.
    EXPECT_EQ (third->caption().getText(), "[3]");
    // A monitor without partners has a single space as its caption and keeps it visible.
    EXPECT_EQ (plain->caption().getText(), " ");
    EXPECT_TRUE (plain->caption().isVisible());
    EXPECT_FALSE (upper->caption().isVisible()) << "the two-box loudspeaker shows no partners";

    // A unit outside the group is not counted.
    units[0]->setInGroup (false);
    monitor->refresh();
    EXPECT_EQ (monitor->caption().getText(), "[2]");
}

TEST_F (CellStates, SyncoraCaptionsCountTheSubwoofersOfTheGroup)
{
    const auto subs = inListOrder ({ kSubA, kSubB, kSubC });
    ASSERT_EQ (subs.size(), 3u);
    const auto monitorSerial = node (kMonitor)->serialText();
    // The first and third subwoofer are tied to the monitor and the second is left alone, which
    // gives "[1,3]" again, this time through the phase calibration partner.
    subs[0]->model()->setPhaseCalibratedWith (monitorSerial);
    subs[2]->model()->setPhaseCalibratedWith (monitorSerial);

    HostPage syncora (Kind::syncora);
    const auto monitor = cellFor (kMonitor);
    auto second = std::make_unique<HexDeviceComponent> (rig.controller(), 2, 4, false);
    second->setDevice (subs[1]);
    for (auto* cell : { monitor.get(), second.get() })
    {
        syncora.addAndMakeVisible (*cell);
        cell->refresh();
    }
    EXPECT_EQ (monitor->caption().getText(), "[1,3]");
    // The second subwoofer has no partner and still shows its own number.
    EXPECT_EQ (second->caption().getText(), "[2]");
}

TEST_F (CellStates, ScreenshotOfOneCellPerState)
{
    const auto cell = cellFor (kMonitor);
    cell->setSize (136, 120);
    cell->setShowLevelMeter (true);
    auto& wire = status (kMonitor);
    auto& monitor = *node (kMonitor);
    // One picture per entry, from left to right. The loop sets the plain state before each one, so
    // the entries don't build on one another.
    const std::vector<std::function<void()>> states {
        [] {},
        [&] { wire.outputLevel43 = -20; },
        [&] { monitor.storeState ("muted"); },
        [&] { monitor.storeState ("soloed"); },
        [&] { wire.protection = true; },
        [&] { wire.clip = true; },
        [&] { wire.stateCode = 2; },
    };

    struct Strip : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // The strip image starts transparent, so the background has to be filled before it is
            // drawn.
            g.fillAll (juce::Colour (0xFF323E44));
            g.drawImageAt (image, 0, 0);
        }
        juce::Image image;
    } strip;
    // Seven states at 136 each make a strip 952 wide. The loop moves x on by the same 136, so cell
    // size, strip width and step have to change together.
    strip.setSize (136 * (int) states.size(), 120);
    strip.image = juce::Image (juce::Image::ARGB, strip.getWidth(), 120, true);
    // JUCE images share their pixels between copies, so what is drawn through this context shows
    // up when the strip paints strip.image.
    juce::Graphics g (strip.image);
    int x = 0;
    for (const auto& set : states)
    {
        wire = {};
        wire.stateCode = 1;
        wire.protection = false;
        monitor.storeState ("normal");
        set();
        poll();
        g.drawImageAt (cell->createComponentSnapshot (cell->getLocalBounds(), true), x, 0);
        x += 136;
    }
    // Passes if the file could be saved; the pixels themselves are not compared.
    EXPECT_TRUE (uitest::saveScreenshot (strip, "cells-states"));
}
} // namespace

namespace
{
// The steps build on one another without a reset, so each new row also proves that it beats the
// earlier ones: firmware update, then output clip, input clip and offline.
TEST (ReferenceControllerCell, StateRowsFromLinkMonitorValuesAndFirmware)
{
    RecordingFactory firmware;   // outlives the adapter whose updater logs into it
    uitest::PageRig rig;
    ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController));
    auto& adapter = rig.controllerRig.adapter();
    adapter.setFirmwareUpdaterFactory (&firmware);
    HexDeviceComponent cell (rig.controller(), 0, 0, false);
    cell.setName ("Center");
    cell.setSize (68, 60);
    cell.setReferenceController (&adapter);

    const auto monitorValues = [&adapter] (bool inClip, bool outClip)
    {
        // Starts from a copy of the current values and changes the two clip flags, so the other
        // values go back as they were.
        auto values = adapter.monitorValues();
        values.inClip = inClip;
        values.outClip = outClip;
        adapter.mon.set (values);
    };
    const auto rowNow = [&cell]
    {
        const auto look = cell.appearance();
        // Unlike an empty cell, which draws its name and clears the tooltip, this one draws its
        // name and keeps the tooltip.
        EXPECT_TRUE (look.drawsName);
        EXPECT_FALSE (look.clearsTooltip);
        return describe (look.state);
    };

    EXPECT_EQ (rowNow(), describe (StateRow { Mark::none, {}, 0, "Online" }));
    // The first rowNow() above brought the updater into being; before that call there is nothing
    // to set a text on.
    ASSERT_NE (firmware.gen2, nullptr);
    firmware.gen2->stateText = "Update available.";
    EXPECT_EQ (rowNow(), describe (StateRow { Mark::none, {}, 7, kFirmwareTip }));
    monitorValues (false, true);
    EXPECT_EQ (rowNow(), describe (StateRow { Mark::none, {}, 4, "Output clipped!" }));
    // With both flags on, the input is reported. The clip rows have no mark here, while a clipping
    // monitor gets a fill.
    monitorValues (true, true);
    EXPECT_EQ (rowNow(), describe (StateRow { Mark::none, {}, 4, "Input clipped!" }));
    // Both clip flags are still on, so this row shows that offline comes before clipping.
    adapter.online = false;
    EXPECT_EQ (rowNow(), describe (StateRow { Mark::fill, juce::Colour (0x66000000), 3, "Adapter is offline!" }));

    // Paint keeps the state tooltip beside the name and hands the icon over.
    (void) cell.createComponentSnapshot (cell.getLocalBounds());
    EXPECT_EQ (cell.getTooltip(), "Adapter is offline!");
    // Icon 3 of the offline row arrives at the picture under this name.
    EXPECT_EQ (cell.picture()->stateIconResource(), "offline_svg");
    EXPECT_EQ (cell.picture()->pictureResource(), "_z120_svg");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
