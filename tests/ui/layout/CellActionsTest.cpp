/*
 * Presses cells of the hexagon grid on pages of every kind the tests need and checks what the cell
 * does to nodes, group, prompts, pop-ups and tool windows. TestPage implements all host interfaces
 * at once, so the reported kind is what makes the difference. In the fixture, start() builds the
 * network, show() puts a page with a filled grid into the host, cellOf() looks a cell up on that
 * page, and click() hands it a made-up mouse event directly. This order matters, since cells exist
 * only on the page shown last. ScopedTestMaker objects take the place of the real pop-ups and
 * record the arguments they were asked with.
 */
#include "GridTestSupport.h"

#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "support/RecordingModel.h"
#include "ui/common/GroupCrossoverView.h"
#include "ui/common/SystemStateView.h"

#include <functional>
#include <map>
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
using Kind = HexGridHost::Kind;
using Lock = std::lock_guard<NodeListLock>;
using Shown = uitest::ScriptedPrompts::Shown;
using Content = uicommon::ContentKind;

const juce::ModifierKeys kLeft (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys kCtrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const char* const kInvalidTitle = "Invalid loudspeaker type selected for the calibration";
const char* const kInvalidPair = "Please select a valid monitor/N920 pair to calibrate the woofer system.";
const char* const kNoSubwoofers = "Please select a monitor to calibrate the standard reference level, subwoofers not allowed.";

// A page of any kind holding a grid. It answers as the panel (SystemStateView) and the group
// page (GroupCrossoverView) whatever its kind, so the cell has to go by the kind.
struct TestPage : juce::Component, HexGridHost, SystemStateView, GroupCrossoverView
{
    TestPage (Kind pageKind, MainController& controller) : kind (pageKind), grid (controller, 3, false)
    {
        // The size comes before the grid's bounds, which are taken from it.
        setSize (600, 600);
        if (kind == Kind::groupPage)
            setComponentID ("editgroup");   // the cell compares ignoring case
        addAndMakeVisible (grid);
        grid.setBounds (getLocalBounds());
    }
    Kind hexGridHostKind() const override { return kind; }
    // The hook runs inside the call, so a test can note what the nodes look like at the very
    // moment the panel is told.
    void updateFromSystemState() override
    {
        ++systemStateUpdates;
        if (onSystemStateUpdate)
            onSystemStateUpdate();
    }
    void updateCrossoverCombo() override { ++crossoverUpdates; }

    Kind kind;
    HexLayoutComponent grid;
    int systemStateUpdates = 0;
    int crossoverUpdates = 0;
    std::function<void()> onSystemStateUpdate;
};

// Builds a single press, without a drag, in the centre of the component. The component is both
// receiver and origin of the event, and the modifiers come from the argument, independent of the
// framework's global state.
juce::MouseEvent pressOn (juce::Component& on, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto at = on.getLocalBounds().getCentre().toFloat();
    return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, at, now, 1, false);
}

// Ctrl held in the framework's modifier state while it lives.
struct CtrlHeld
{
    CtrlHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier); }
    // Resets the global state to no modifiers, not to what it was before, so two of these must not
    // be nested. Copying is forbidden because the copy's end would release Ctrl too early.
    ~CtrlHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    CtrlHeld (const CtrlHeld&) = delete;
    CtrlHeld& operator= (const CtrlHeld&) = delete;
};

class CellActions : public ::testing::Test
{
protected:
    ~CellActions() override
    {
        // Open boxes go first, while the cells they were opened from still exist. The page goes
        // next; a JUCE parent does not delete its children, so the standalone cells survive it and
        // are freed last by their own vector.
        closeCallOutBoxes();
        rig.host.page.reset();
        standalone.clear();
    }

    void start (const std::vector<uitest::RigNode>& nodes, uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter,
                std::initializer_list<const char*> recorded = {})
    {
        // Class names have to be registered before rig.start(), which builds the nodes whose
        // models are to be recorded.
        for (const char* className : recorded)
            rig.controllerRig.recordedClasses.alsoRecord (className);
        ASSERT_TRUE (rig.start (addressOne, nodes));
    }

    // A page of the kind, shown in the main component, its grid holding every placed node.
    TestPage& show (Kind kind)
    {
        // The page is handed over to the host, which keeps it in rig.host.page. A second show()
        // replaces it, so cell references from the first page must not be used any longer.
        auto* page = new TestPage (kind, rig.controller());
        page->grid.setDevices (rig.controllerRig.nodes(), false);
        rig.host.setContentComponent (page);
        return *page;
    }

    // Needs an earlier show(); the pointer is not checked.
    TestPage& shownPage() { return *dynamic_cast<TestPage*> (rig.host.page.get()); }

    HexDeviceComponent& cellOf (uint32_t id)
    {
        // The cell is addressed by the ring and index stored in the node, so this works for nodes
        // the grid has placed. Others go through standaloneCell().
        const auto n = node (id);
        return *shownPage().grid.cellAt (n->ring(), n->index());
    }

    // A cell of its own on the shown page, showing the node (for nodes the grid does not place).
    HexDeviceComponent& standaloneCell (std::shared_ptr<NodeRecord> shown)
    {
        // The cell carries ring 1 and index 0 but is not part of the grid. The vector owns it and
        // the page merely displays it, so the returned reference stays valid until the fixture
        // ends.
        auto cell = std::make_unique<HexDeviceComponent> (rig.controller(), 1, 0, false);
        cell->setBounds (0, 0, 68, 60);
        shownPage().addAndMakeVisible (*cell);
        cell->setDevice (std::move (shown));
        standalone.push_back (std::move (cell));
        return *standalone.back();
    }

    // Calls the handler directly without the message loop, so changes to node states are there
    // when it returns.
    static void click (HexDeviceComponent& cell, juce::ModifierKeys mods = kLeft) { cell.mouseDown (pressOn (cell, mods)); }

    std::shared_ptr<NodeRecord> node (uint32_t id) { return rig.controllerRig.node (id); }
    juce::String stateOf (uint32_t id) { return node (id)->state(); }
    DeviceModel& model (uint32_t id) { return *node (id)->model(); }
    Adapter& adapter() { return rig.controllerRig.adapter(); }
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }

    // Collects the states in a map, so that one comparison covers several nodes and a failure
    // prints them together.
    std::map<uint32_t, juce::String> states (std::initializer_list<uint32_t> ids)
    {
        std::map<uint32_t, juce::String> result;
        for (auto id : ids)
            result[id] = stateOf (id);
        return result;
    }

    void withSetup (const std::function<void (SetupModel&)>& change)
    {
        // The lock is held for the whole change, since the setup works on nodes shared with the
        // running controller.
        const Lock lock (rig.controller().nodeListMutex);
        change (rig.setup());
    }

    // The system mute as the adapter's volume record holds it, without sending anything.
    void markSystemMuted (bool muted)
    {
        // The record is read, changed in one field and written back, so the other volume settings
        // are kept.
        auto record = adapter().volumeSettings();
        record.mute = muted;
        adapter().vol.set (record);
    }

    // Looks at the direct children of the main component, so a box opened anywhere else would not
    // be counted.
    std::vector<juce::CallOutBox*> callOutBoxes()
    {
        std::vector<juce::CallOutBox*> boxes;
        for (auto* child : rig.host.main.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                boxes.push_back (box);
        return boxes;
    }

    static void closeCallOutBoxes()
    {
        // JUCE finishes modal components through the message loop, so the boxes disappear during
        // the pumping and not in the cancel call.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        uitest::pump (50);
    }

    static juce::String windowName (NodeRecord& n) { return n.name() + " - " + n.serialNumber() + "/" + juce::String (n.uniqueId()); }

    uitest::PageRig rig;
    std::vector<std::unique_ptr<HexDeviceComponent>> standalone;
};

// ---- monitor control panel ----

constexpr uint32_t kLeftMonitor = 0x430001, kRightMonitor = 0x430002;
// Each entry gives id, model, ring, index and whether the node starts in the group. Both monitors
// lie on ring 1, which leaves ring 2 empty for the tests that need an empty cell.
const std::vector<uitest::RigNode> kTwoMonitors { { kLeftMonitor, "V830A", 1, 0, true }, { kRightMonitor, "V830A", 1, 1, true } };

TEST_F (CellActions, PanelSoloAndMuteByClickMode)
{
    start (kTwoMonitors);
    auto& page = show (Kind::monitorControlPanel);
    page.grid.setCellMode ("Solo");   // compared ignoring case
    auto& left = cellOf (kLeftMonitor);

    // With two monitors, soloing the left one mutes the right one, and a second click on the
    // soloed cell brings both back to normal.
    click (left);
    EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), (std::map<uint32_t, juce::String> { { kLeftMonitor, "soloed" }, { kRightMonitor, "muted" } }));
    click (left);
    EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), (std::map<uint32_t, juce::String> { { kLeftMonitor, "normal" }, { kRightMonitor, "normal" } }));
    // Solos the left monitor once more, so that the following Ctrl click meets a soloed node.
    click (left);
    {
        // The event itself carries no Ctrl; the key is seen through the framework's modifier
        // state, and the scope releases it before the next click.
        const CtrlHeld ctrl;
        click (left);
    }
    EXPECT_EQ (stateOf (kLeftMonitor), "muted") << "Ctrl on the soloed node mutes it";

    // The mute twin, and "solo-x" as "solo".
    withSetup ([] (SetupModel& setup) { setup.setAllNormal(); });
    page.grid.setCellMode ("mute");
    click (left);
    // The mirror image: muting one of the two leaves the other as the soloed one, and a second
    // click undoes both.
    EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), (std::map<uint32_t, juce::String> { { kLeftMonitor, "muted" }, { kRightMonitor, "soloed" } }));
    click (left);
    EXPECT_EQ (stateOf (kRightMonitor), "normal");
    page.grid.setCellMode ("solo-x");
    click (cellOf (kRightMonitor));
    EXPECT_EQ (stateOf (kRightMonitor), "soloed");

    // Neither "select" nor an unknown mode changes a state.
    for (const char* mode : { "select", "foo" })
    {
        page.grid.setCellMode (mode);
        // Taken after the mode was set, so the comparison is about the click alone.
        const auto before = states ({ kLeftMonitor, kRightMonitor });
        click (left);
        EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), before) << mode;
    }
    EXPECT_EQ (page.systemStateUpdates, 0) << "the system was not muted";
}

TEST_F (CellActions, PanelMuteUnmutesTheSystemFirst)
{
    start (kTwoMonitors);
    auto& page = show (Kind::monitorControlPanel);
    page.grid.setCellMode ("mute");
    // Set in the record without sending anything, so that the mute frames found later come from
    // the click.
    markSystemMuted (true);
    juce::String stateWhenShown;
    page.onSystemStateUpdate = [&] { stateWhenShown = stateOf (kLeftMonitor); };
    rig.controllerRig.network().clearLog();

    click (cellOf (kLeftMonitor));
    const auto adapterMutes = rig.controllerRig.frames (0x2B);
    // Only the first 0x2B frame is compared, so the test says nothing about any that may follow
    // it.
    ASSERT_FALSE (adapterMutes.empty());
    EXPECT_EQ (adapterMutes.front(), "01 2B 00");
    EXPECT_FALSE (adapter().volumeSettings().mute);
    // One click does two things in a fixed order: it lifts the system mute and tells the panel,
    // then mutes the node. The hook caught the node in between, still normal.
    EXPECT_EQ (page.systemStateUpdates, 1);
    EXPECT_EQ (stateWhenShown, "normal") << "the panel is shown the system before the node changes";
    EXPECT_EQ (stateOf (kLeftMonitor), "muted");
}

TEST_F (CellActions, EmptyCellClearsSolosOnlyInTheMainComponentWithTheSystemAudible)
{
    start (kTwoMonitors);
    auto& page = show (Kind::monitorControlPanel);
    auto& empty = *page.grid.cellAt (2, 0);
    ASSERT_EQ (empty.node(), nullptr);
    // The solo is set through the setup instead of a click, so it does not depend on the click
    // mode of the grid.
    const auto soloLeft = [this] { withSetup ([this] (SetupModel& setup) { setup.setDeviceSoloed (*node (kLeftMonitor), true, true); }); };

    soloLeft();
    // With the system muted, a click on an empty cell leaves the solo alone. The same click clears
    // it as soon as the mute is gone.
    markSystemMuted (true);
    click (empty);
    EXPECT_EQ (stateOf (kLeftMonitor), "soloed") << "system muted";

    markSystemMuted (false);
    click (empty);
    EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), (std::map<uint32_t, juce::String> { { kLeftMonitor, "normal" }, { kRightMonitor, "normal" } }));

    // A grid outside the main component.
    soloLeft();
    // This page is a local object and is never given to the host, so its grid has no main
    // component above it. The click that cleared the solo before has no effect here.
    TestPage elsewhere (Kind::monitorControlPanel, rig.controller());
    click (*elsewhere.grid.cellAt (2, 0));
    EXPECT_EQ (stateOf (kLeftMonitor), "soloed");
}

TEST_F (CellActions, InfoModeOpensTheCompactOrTheFullPopup)
{
    constexpr uint32_t kR715B = 0x430101, kTeSubwoofer = 0x430102, kV845B = 0x430103, kT625A = 0x430104, kN920A = 0x430105,
                       kZ110A = 0x430106;
    start ({ { kR715B, "R715B", 1, 0, true },
             { kTeSubwoofer, "TE615A", 1, 1, true },
             { kV845B, "V845B", 1, 2, true },
             { kT625A, "T625A", 1, 3, true },
             { kN920A, "N920A", 1, 4, true },
             { kZ110A, "Z110A", 1, 5, true } });
    show (Kind::monitorControlPanel);
    std::shared_ptr<NodeRecord> teChannel;
    // The TE channel is a node of its own that has no id in the list above, so it is searched for
    // among the controller's nodes.
    for (const auto& each : rig.controllerRig.nodes())
        if (each->isTeChannel())
            teChannel = each;
    ASSERT_NE (teChannel, nullptr);

    // The R715B and the TE channel get the compact popup and the other four the full one.
    const struct
    {
        std::shared_ptr<NodeRecord> shown;
        bool compact;
    } cases[] { { node (kR715B), true },   { teChannel, true },         { node (kV845B), false },
                { node (kT625A), false }, { node (kN920A), false }, { node (kZ110A), false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown->modelCode());
        // Both makers are in place for every case, so that opening the wrong popup, or both, shows
        // up in the counts.
        uitest::ScopedTestMaker compact (Content::compactInformationPopup, "compact");
        uitest::ScopedTestMaker full (Content::nodeInformationPopup, "full");
        // Every case uses a cell of its own, because the TE channel is not among the nodes placed
        // above.
        auto& cell = standaloneCell (c.shown);
        // Written in capitals although the other modes are given in small letters: the case of the
        // mode does not matter.
        cell.setClickMode ("INFO");
        click (cell);
        EXPECT_EQ (compact.made, c.compact ? 1 : 0);
        EXPECT_EQ (full.made, c.compact ? 0 : 1);
        const auto& passed = c.compact ? compact.argumentsPassed : full.argumentsPassed;
        EXPECT_EQ (passed.node, c.shown.get());
        EXPECT_EQ (passed.tile, &cell);
        EXPECT_EQ (callOutBoxes().size(), 1u);
        // Closed in each round, so that the next one can again expect exactly one box.
        closeCallOutBoxes();
    }
}

TEST_F (CellActions, AcousticEditorOpensForTheWooferUnitInTheGroup)
{
    constexpr uint32_t kMain = 0x430201, kUnit = 0x430202, kInterface = 0x430203;
    start ({ { kMain, "V845B", 1, 0, true }, { kUnit, "N920A", 1, 1, true }, { kInterface, "Z110A", 1, 2, true } });
    auto& page = show (Kind::monitorControlPanel);
    page.grid.setCellMode ("edit");
    {
        const Lock lock (rig.controller().nodeListMutex);
        // The main unit refers to its woofer unit by serial text. This link is what leads the
        // editor from the clicked cell to the other node.
        model (kMain).setWooferSystemSerial (model (kUnit).getSerialText());
    }
    uitest::ScopedTestMaker editor (Content::acousticEditor, "editor");

    click (cellOf (kMain));
    ASSERT_EQ (rig.host.toolWindows.size(), 1u);
    // The click was on the main unit, yet the editor and the window title belong to the woofer
    // unit.
    EXPECT_EQ (editor.argumentsPassed.node, node (kUnit).get());
    EXPECT_EQ (rig.host.toolWindows[0].title, "Acoustic editor - " + windowName (*node (kUnit)));
    EXPECT_EQ (rig.host.toolWindows[0].width, 900);
    EXPECT_EQ (rig.host.toolWindows[0].height, 600);

    // A woofer unit out of the group leaves the editor to the clicked node.
    {
        const Lock lock (rig.controller().nodeListMutex);
        // The serial link stays as it is. Leaving the group is enough for the editor to fall back
        // to the clicked node.
        node (kUnit)->setInGroup (false);
    }
    click (cellOf (kMain));
    ASSERT_EQ (rig.host.toolWindows.size(), 2u);
    EXPECT_EQ (editor.argumentsPassed.node, node (kMain).get());
    EXPECT_EQ (rig.host.toolWindows[1].title, "Acoustic editor - " + windowName (*node (kMain)));

    // An AES/EBU interface has no editor.
    click (cellOf (kInterface));
    // Still two after three clicks: the one on the interface asked for no editor.
    EXPECT_EQ (editor.made, 2);

    // The test controls from the menu.
    uitest::ScopedTestMaker controls (Content::testControls, "controls");
    // The result is applied directly, so no menu has to be opened and answered.
    cellOf (kMain).applyPopupMenuResult (HexDeviceComponent::menuTestControls);
    ASSERT_EQ (rig.host.toolWindows.size(), 3u);
    EXPECT_EQ (controls.argumentsPassed.node, node (kMain).get());
    EXPECT_EQ (rig.host.toolWindows[2].title, "Test Controls - " + windowName (*node (kMain)));
    EXPECT_EQ (rig.host.toolWindows[2].width, 400);
    EXPECT_EQ (rig.host.toolWindows[2].height, 300);
}

// Right click on the reference controller, or any click: its popup by the adapter's model, in a
// call-out box whose target lies far right of the main component.
class ReferenceControllerClick : public CellActions
{
protected:
    void clickThrough (bool referenceController)
    {
        // The network has no nodes, just the device at address one, and the flag decides which of
        // the two that is.
        start ({}, referenceController ? uitest::PageRig::AddressOne::referenceController : uitest::PageRig::AddressOne::adapter);
        auto& page = show (Kind::monitorControlPanel);
        auto& cell = *page.grid.cellAt (1, 3);
        // The test assigns the adapter to this cell itself, which turns it into a controller cell
        // without a node.
        cell.setReferenceController (&adapter());

        uitest::ScopedTestMaker popup (Content::referenceControllerPopup, "popup");
        uitest::ScopedTestMaker adapterPopup (Content::adapterPopup, "adapterPopup");
        click (cell, kRight);
        // One popup is expected and the other must stay at zero, so a mix-up of the two models
        // fails twice.
        EXPECT_EQ (popup.made, referenceController ? 1 : 0);
        EXPECT_EQ (adapterPopup.made, referenceController ? 0 : 1);
        const auto& passed = referenceController ? popup.argumentsPassed : adapterPopup.argumentsPassed;
        EXPECT_EQ (passed.adapter, &adapter());
        EXPECT_EQ (passed.tile, &cell);

        const auto boxes = callOutBoxes();
        ASSERT_EQ (boxes.size(), 1u);
        // So the box rests against the main component's right edge.
        EXPECT_EQ (boxes[0]->getRight(), rig.host.main.getWidth());
        closeCallOutBoxes();

        click (cell);   // a left click too
        // The sum counts both clicks, the right one and the left one, without caring which of the
        // two makers was used.
        EXPECT_EQ (popup.made + adapterPopup.made, 2);
        closeCallOutBoxes();

        // An empty cell opens nothing.
        click (*page.grid.cellAt (2, 0), kRight);
        // The sum stays at two, since a right click on an empty cell adds nothing.
        EXPECT_EQ (popup.made + adapterPopup.made, 2);
        EXPECT_TRUE (callOutBoxes().empty());
    }
};

TEST_F (ReferenceControllerClick, ReferenceControllerOpensItsPopup)
{
    clickThrough (true);
}

TEST_F (ReferenceControllerClick, UsbAdapterOpensTheAdapterPopup)
{
    clickThrough (false);
}

TEST_F (CellActions, CellMenuItemsAndResults)
{
    start (kTwoMonitors);
    auto& page = show (Kind::monitorControlPanel);
    auto& left = cellOf (kLeftMonitor);
    withSetup ([] (SetupModel& setup) { setup.setAllNormal(); });   // placing left them flashing

    // Builds the menu anew on every call, so the result shows the node's state at that moment.
    // Separators go into the order as 0, and a ticked item gets " [x]" after its text, which lets
    // one comparison cover both text and tick.
    const auto items = [&left] {
        std::map<int, std::pair<juce::String, bool>> found;   // id: text, enabled
        std::vector<int> order;
        const auto menu = left.buildPopupMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
            {
                order.push_back (0);
                continue;
            }
            order.push_back (item.itemID);
            found[item.itemID] = { item.text + (item.isTicked ? " [x]" : ""), item.isEnabled };
        }
        return std::pair { order, found };
    };

    {
        const auto [order, found] = items();
        // The numbers are item ids, not positions: Show Level Meters has id 5 but stands last,
        // behind the second separator.
        EXPECT_EQ (order, (std::vector<int> { 1, 2, 3, 0, 4, 6, 7, 0, 5 }));
        EXPECT_EQ (found.at (1).first, "Solo");
        EXPECT_EQ (found.at (2).first, "Mute");
        EXPECT_EQ (found.at (3).first, "Play All");
        EXPECT_EQ (found.at (4).first, "Show Info");
        EXPECT_EQ (found.at (6).first, "Acoustic Editor");
        EXPECT_EQ (found.at (7).first, "Test Controls");
        EXPECT_EQ (found.at (5).first, "Show Level Meters");
        EXPECT_TRUE (found.at (1).second);
        EXPECT_TRUE (found.at (2).second);
    }

    left.applyPopupMenuResult (HexDeviceComponent::menuSolo);
    EXPECT_EQ (stateOf (kLeftMonitor), "soloed");
    EXPECT_EQ (stateOf (kRightMonitor), "muted");
    EXPECT_FALSE (items().second.at (1).second) << "Solo disabled on a soloed node";
    // Applying a result does not look at whether the item was enabled. Solo is disabled on a
    // soloed node, and its result is still handled, as a mute.
    left.applyPopupMenuResult (HexDeviceComponent::menuSolo);
    EXPECT_EQ (stateOf (kLeftMonitor), "muted") << "Solo on a soloed node mutes it";
    EXPECT_FALSE (items().second.at (2).second) << "Mute disabled on a muted node";
    EXPECT_TRUE (items().second.at (1).second);

    left.applyPopupMenuResult (HexDeviceComponent::menuPlayAll);
    EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), (std::map<uint32_t, juce::String> { { kLeftMonitor, "normal" }, { kRightMonitor, "normal" } }));

    // Switches the meters on and then off, so the setting ends as it began.
    for (const bool expected : { true, false })
    {
        left.applyPopupMenuResult (HexDeviceComponent::menuShowLevelMeters);
        // The fallback is the opposite of the expected value, so a property that was never written
        // fails the check.
        EXPECT_EQ (rig.properties.getBoolValue ("ShowLevelMeter", ! expected), expected);
        // The menu belonged to the left cell; reading the right one proves that the whole grid was
        // changed.
        EXPECT_EQ (cellOf (kRightMonitor).showLevelMeter(), expected) << "every cell of the grid";
        EXPECT_EQ (items().second.at (5).first, expected ? "Show Level Meters [x]" : "Show Level Meters");
    }

    const auto before = states ({ kLeftMonitor, kRightMonitor });
    // JUCE reports 0 for a menu closed without a choice, so this has to leave states, boxes and
    // windows alone.
    left.applyPopupMenuResult (0);
    EXPECT_EQ (states ({ kLeftMonitor, kRightMonitor }), before);
    EXPECT_TRUE (callOutBoxes().empty());
    EXPECT_TRUE (rig.host.toolWindows.empty());
    EXPECT_EQ (page.systemStateUpdates, 0);
}

// ---- group page ----

constexpr uint32_t kSub = 0x430301, kBassManagedSub = 0x430302, kMonitor2 = 0x430303, kUpper = 0x430304, kLower = 0x430305;

class GroupPageClicks : public CellActions
{
protected:
    void setGroupCrossover (int hz, bool globalMode)
    {
        const Lock lock (rig.controller().nodeListMutex);
        // Two calls are needed for a frequency without global mode. For (120, false) the first
        // stores 120 and the second switches the mode off and leaves the 120 standing, so
        // groupCrossover() then gives 120 and false.
        group().setCrossover (hz, true);   // only the global mode stores the frequency
        group().setCrossover (hz, globalMode);
    }

    // Reads both values under one lock, so the pair belongs together.
    std::pair<int, bool> groupCrossover()
    {
        const Lock lock (rig.controller().nodeListMutex);
        int hz = 0;
        bool globalMode = false;
        group().getCrossover (hz, globalMode);
        return { hz, globalMode };
    }
};

TEST_F (GroupPageClicks, CtrlClickOnAFirstSubwooferSetsTheCrossover)
{
    // The subwoofer starts outside the group, and no other one is in it, so the click makes it the
    // first.
    start ({ { kSub, "T630A", 1, 0, false }, { kMonitor2, "V830A", 1, 1, true } });
    auto& page = show (Kind::groupPage);
    setGroupCrossover (120, false);

    click (cellOf (kSub), kCtrlLeft);
    EXPECT_TRUE (node (kSub)->inGroup());
    // The click replaces 120 without global mode by 85 with it, and the page is told once to
    // refresh its selection.
    EXPECT_EQ (groupCrossover(), (std::pair { 85, true }));
    EXPECT_EQ (page.crossoverUpdates, 1);
}

TEST_F (GroupPageClicks, CtrlClickBesideABassManagedSubwooferKeepsTheCrossover)
{
    start ({ { kSub, "T630A", 1, 0, false }, { kBassManagedSub, "T630A", 1, 1, true } });
    {
        // This call is what makes the second subwoofer count as bass managed; the assertion after
        // the block confirms it before the click is tried.
        const Lock lock (rig.controller().nodeListMutex);
        (void) model (kBassManagedSub).setCrossoverFrequency (85, false);
    }
    ASSERT_TRUE (rig.setup().hasBassManagedSubwoofer());
    auto& page = show (Kind::groupPage);
    setGroupCrossover (120, false);

    {
        const CtrlHeld ctrl;   // the framework's modifier state counts as well as the event's
        click (cellOf (kSub));
    }
    EXPECT_TRUE (node (kSub)->inGroup());
    // Both values are as they were set, since a bass-managed subwoofer was there already. The page
    // is told to refresh all the same.
    EXPECT_EQ (groupCrossover(), (std::pair { 120, false }));
    EXPECT_EQ (page.crossoverUpdates, 1);
}

TEST_F (GroupPageClicks, CtrlClickTogglesByClass)
{
    // The upper and the lower box have the same ring and index and serials ending in the same
    // number: two nodes behind one cell.
    start ({ { kMonitor2, "V830A", 1, 0, true },
             { kUpper, "RIDU870Z", 1, 1, true, "V870A-TOP-0007" },
             { kLower, "DUZI870D", 1, 1, true, "V870A-BTM-0007" } });
    auto& page = show (Kind::groupPage);

    click (cellOf (kUpper), kCtrlLeft);
    // A single Ctrl click took both boxes out of the group, though the cell was looked up by the
    // upper one.
    EXPECT_FALSE (node (kUpper)->inGroup());
    EXPECT_FALSE (node (kLower)->inGroup()) << "the lower box follows";
    click (cellOf (kMonitor2), kCtrlLeft);
    EXPECT_FALSE (node (kMonitor2)->inGroup());

    // A device of no class the page knows stays as it is.
    RecordingModel unknown ("UnKnowDevice");
    const bool wasOn = unknown.getGroupOn();
    DeviceModel* own = nullptr;
    {
        const Lock lock (rig.controller().nodeListMutex);
        // The node's own model is kept and put back at the end of the test, because the
        // replacement is a local object and the node lives on in the rig.
        own = node (kMonitor2)->model();
        node (kMonitor2)->setModel (&unknown);
    }
    click (cellOf (kMonitor2), kCtrlLeft);
    // The flag is unchanged and no call was recorded, so the cell did not even try to toggle the
    // device.
    EXPECT_EQ (unknown.getGroupOn(), wasOn);
    EXPECT_TRUE (unknown.calls.empty());
    {
        const Lock lock (rig.controller().nodeListMutex);
        node (kMonitor2)->setModel (own);
    }
    // None of these clicks involved a subwoofer, so the crossover selection was never refreshed.
    EXPECT_EQ (page.crossoverUpdates, 0);
}

TEST_F (GroupPageClicks, CtrlClickOnAnInterfaceRunsTheSubwooferPairing)
{
    constexpr uint32_t kInterface = 0x430306;
    start ({ { kInterface, "Z110A", 1, 0, false }, { kSub, "T630A", 1, 1, true } }, uitest::PageRig::AddressOne::adapter,
           { "SubwooferGen2" });
    // Group audio is set beforehand; the 1 comes back as the first argument of the call expected
    // below.
    withSetup ([] (SetupModel& setup) { setup.setGroupAudio (1); });
    show (Kind::groupPage);
    auto& subwoofer = *rig.controllerRig.recordedModel (kSub);
    // Discards what the model was told while the network was built, so that the calls below stem
    // from the click.
    subwoofer.calls.clear();

    click (cellOf (kInterface), kCtrlLeft);
    EXPECT_TRUE (node (kInterface)->inGroup());
    // Comparing the whole list proves that the pairing was sent once and with these arguments.
    EXPECT_EQ (subwoofer.callsStartingWith ("setMultiChannelAesEbu"), (std::vector<std::string> { "setMultiChannelAesEbu(1,0)" }));
}

// Without Ctrl a node opens its settings dialog; the reference controller of generation 6 opens
// the group's block of its settings, the USB adapter nothing.
class GroupPagePlainClicks : public GroupPageClicks
{
protected:
    // Runs the same clicks for both kinds of device at address one. The monitor part gives the
    // same result each time, and the controller cell makes the difference.
    void clickThrough (bool generation6)
    {
        start ({ { kMonitor2, "V830A", 1, 0, true } },
               generation6 ? uitest::PageRig::AddressOne::referenceController : uitest::PageRig::AddressOne::adapter);
        auto& page = show (Kind::groupPage);
        uitest::ScopedTestMaker dialog (Content::nodeSettingsDialog, "dialog");
        uitest::ScopedTestMaker block (Content::groupReferenceControllerBlock, "block");

        auto& monitorCell = cellOf (kMonitor2);
        click (monitorCell);
        EXPECT_EQ (dialog.made, 1);
        EXPECT_EQ (dialog.argumentsPassed.node, node (kMonitor2).get());
        EXPECT_EQ (dialog.argumentsPassed.tile, &monitorCell);
        EXPECT_EQ (callOutBoxes().size(), 1u);
        EXPECT_TRUE (node (kMonitor2)->inGroup()) << "no toggle without Ctrl";
        // The dialog's box is closed before the controller cell is clicked, so it cannot get in
        // the way of that click.
        closeCallOutBoxes();

        auto& controllerCell = *page.grid.cellAt (1, 3);
        controllerCell.setReferenceController (&adapter());
        click (controllerCell);
        EXPECT_EQ (block.made, generation6 ? 1 : 0);
        // The block belongs to the group, so it is asked for without a node. With the USB adapter
        // the maker is never called and its recorded arguments stay empty.
        EXPECT_EQ (block.argumentsPassed.node, nullptr);
        EXPECT_EQ (block.argumentsPassed.tile, generation6 ? &controllerCell : nullptr);
        closeCallOutBoxes();
    }
};

TEST_F (GroupPagePlainClicks, ReferenceControllerOfGeneration6)
{
    clickThrough (true);
}

TEST_F (GroupPagePlainClicks, UsbAdapter)
{
    clickThrough (false);
}

// ---- calibration, Syncora, woofer-extension, reference-level, layout and store pages ----

constexpr uint32_t kMainUnit = 0x430401, kWooferUnit = 0x430402, kPlainMonitor = 0x430403, kSubwoofer = 0x430404;
// One node of each sort the pages tell apart: a main unit, its possible woofer unit, a monitor
// without one and a subwoofer, side by side on ring 1.
const std::vector<uitest::RigNode> kPairNetwork { { kMainUnit, "V845B", 1, 0, true },
                                                  { kWooferUnit, "N920A", 1, 1, true },
                                                  { kPlainMonitor, "V810A", 1, 2, true },
                                                  { kSubwoofer, "T630A", 1, 3, true } };

TEST_F (CellActions, CalibrationPagesPickPartners)
{
    start (kPairNetwork);
    auto& controller = rig.controller();

    // Calibration page: only woofer-system tiles are picked; others change nothing, unasked.
    show (Kind::calibration);
    // The plain monitor comes first, to show that the calibration page passes over it without a
    // message.
    click (cellOf (kPlainMonitor));
    EXPECT_TRUE (rig.prompts.shown.empty());
    click (cellOf (kMainUnit));
    // Pairing takes two clicks: the first makes the main unit pending in the controller, the
    // second, on the woofer unit, writes that unit's serial into the main unit's model.
    EXPECT_EQ (controller.pairingMonitor, node (kMainUnit).get());
    click (cellOf (kWooferUnit));
    EXPECT_EQ (model (kMainUnit).getWooferSystemSerial(), model (kWooferUnit).getSerialText());
    EXPECT_TRUE (rig.prompts.shown.empty());

    // Woofer-extension page: any tile is offered; a refused one is told.
    show (Kind::wooferExtension);
    // The same monitor that was silently ignored on the calibration page now produces a message,
    // and no monitor is left pending.
    click (cellOf (kPlainMonitor));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    const Shown& box = rig.prompts.shown[0];
    EXPECT_EQ (box.kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (box.title, kInvalidTitle);
    EXPECT_EQ (box.text, kInvalidPair);
    EXPECT_EQ (controller.pairingMonitor, nullptr);

    // Syncora page: the subwoofer becomes the pending bass unit.
    controller.pairingBassUnit = nullptr;
    show (Kind::syncora);
    click (cellOf (kSubwoofer));
    // The pointer was cleared before the page was shown, so its value here comes from this click.
    EXPECT_EQ (controller.pairingBassUnit, node (kSubwoofer).get());
    EXPECT_EQ (stateOf (kSubwoofer), "layout_flashing_mute");
    // Still the one box from the woofer-extension page: picking the subwoofer asked nothing.
    EXPECT_EQ (rig.prompts.shown.size(), 1u);
}

TEST_F (CellActions, ReferenceLevelPageSolosOnlyMonitors)
{
    start (kPairNetwork);
    auto& page = show (Kind::referenceLevel);
    const auto all = { kMainUnit, kWooferUnit, kPlainMonitor, kSubwoofer };

    // Soloed beforehand, so that the loop below can show that even a refused click sets every node
    // back to normal.
    withSetup ([this] (SetupModel& setup) { setup.setDeviceSoloed (*node (kPlainMonitor), true, true); });
    click (cellOf (kSubwoofer));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, kInvalidTitle);
    EXPECT_EQ (rig.prompts.shown[0].text, kNoSubwoofers);
    for (auto id : all)
        EXPECT_EQ (stateOf (id), "normal") << id;
    click (cellOf (kWooferUnit));
    EXPECT_EQ (rig.prompts.shown.size(), 2u) << "a woofer unit neither";

    // A monitor is soloed; the grid's cells are refreshed (which hides a stale caption).
    auto& other = cellOf (kPlainMonitor);
    // The caption is made visible by hand on a cell that is not clicked. If it is hidden
    // afterwards, the refresh reached the other cells too.
    other.caption().setVisible (true);
    click (cellOf (kMainUnit));
    // With four nodes, the soloed main unit leaves the remaining three muted, the woofer unit and
    // the subwoofer included.
    EXPECT_EQ (stateOf (kMainUnit), "soloed");
    for (auto id : { kWooferUnit, kPlainMonitor, kSubwoofer })
        EXPECT_EQ (stateOf (id), "muted") << id;
    EXPECT_FALSE (other.caption().isVisible());
    EXPECT_EQ (page.systemStateUpdates, 0);
}

TEST_F (CellActions, LayoutPageAndStoreDialogDoNothingOnADevice)
{
    start (kPairNetwork);
    // These makers are here to catch a dialog or popup that should not open; both counts are
    // expected to stay at zero.
    uitest::ScopedTestMaker dialog (Content::nodeSettingsDialog, "dialog");
    uitest::ScopedTestMaker full (Content::nodeInformationPopup, "full");
    for (const auto kind : { Kind::layoutPage, Kind::storeSettingsDialog })
    {
        show (kind);
        const auto before = states ({ kMainUnit, kWooferUnit, kPlainMonitor, kSubwoofer });
        // A monitor and a subwoofer each get a left, a right and a Ctrl click, the three kinds
        // that have an effect on other pages.
        for (auto id : { kMainUnit, kSubwoofer })
        {
            click (cellOf (id));
            click (cellOf (id), kRight);
            click (cellOf (id), kCtrlLeft);
        }
        EXPECT_EQ (states ({ kMainUnit, kWooferUnit, kPlainMonitor, kSubwoofer }), before);
        // On the group page a Ctrl click changes the membership; on these two kinds the subwoofer
        // has to stay in the group.
        EXPECT_TRUE (node (kSubwoofer)->inGroup());
    }
    EXPECT_EQ (dialog.made + full.made, 0);
    EXPECT_TRUE (rig.prompts.shown.empty());
    EXPECT_EQ (rig.controller().pairingMonitor, nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
