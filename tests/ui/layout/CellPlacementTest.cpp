/*
 * Checks what happens when a device is dragged on the layout page and dropped on a cell: the
 * signal it plays, the commands that reach the simulated network, and the place, name and state it
 * ends with. One fixture sends real mouse events through the page's window, so drag start, hover
 * and release are exercised. The other hands a drop straight to a cell's handler, which isolates
 * the placement rules. Both start a rig of nodes first, open the page next, and create the wire
 * recorder just before the action under test, because it should hold only that action's traffic.
 * The last test needs neither rig nor page.
 */
#include "LayoutPageTestSupport.h"
#include "devices/DeviceModel.h"
#include "ui/layout/CellPlacement.h"
#include "ui/layout/HexDeviceComponent.h"

#include <algorithm>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::LayoutPageFixture;
using Events = std::vector<std::string>;

constexpr uint32_t kFirst = 0x410101, kSecond = 0x410102, kThird = 0x410103;
constexpr uint32_t kUpperBox = 0x410104, kLowerBox = 0x410105;
// Comparisons against recorded events go by content, since the events are std::string, so this
// pointer can be passed straight to std::find.
constexpr const char* kSilent = "FF 1F 00 00 08";   // the off level of a generation-5 adapter

// Gives two upper-case digits so that an address can be joined into an expected event text: 5
// becomes "05" and 171 becomes "AB". Only 0 to 255 fits this form.
std::string hexByte (int value)
{
    return juce::String::toHexString (value).toUpperCase().paddedLeft ('0', 2).toStdString();
}

// The master-level broadcasts among the events.
Events levelBroadcasts (const Events& events)
{
    Events levels;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // copy keeps the order of the events, which the callers compare exactly.
    std::copy_if (events.begin(), events.end(), std::back_inserter (levels),
                  [] (const std::string& event) { return event.rfind ("FF 1F ", 0) == 0; });
    return levels;
}

// Drag and drop driven through the page's window by mouse events, as a user's would arrive.
class DragAndDrop : public LayoutPageFixture
{
protected:
    // The page must be on the desktop to have a window peer, and mouse() delivers its events
    // through that peer. Tests of this fixture therefore open the page here instead of calling
    // openPage alone.
    CreateLayoutComponent& openOnScreen (bool editMode)
    {
        auto& p = openPage (editMode);
        p.addToDesktop (0);
        p.setVisible (true);
        return p;
    }

    HexDeviceComponent& cell (int ring, int index) { return *page->grid()->cellAt (ring, index); }

    // The result is in the page's coordinates. The page is itself the desktop window's component,
    // so these are also the coordinates its peer expects.
    juce::Point<float> centreOf (juce::Component& component)
    {
        return page->getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
    }

    // Buttons describe the state after the event, so press, drag and release are all made from
    // this one call: a button that newly appears is a press, one that stays is a drag, one that
    // disappears is a release.
    void mouse (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        page->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Presses on the component and drags a little: the drag starts.
    void pressAndDrag (juce::Component& from)
    {
        const auto start = centreOf (from);
        // The move without buttons brings the pointer over the component before the press, as a
        // real mouse would arrive.
        mouse (start, {});
        mouse (start, juce::ModifierKeys::leftButtonModifier);
        // Two steps of 8 pixels take the pointer from x = 100, for example, to 108 and then 116
        // with the button held, so that the movement counts as a drag and not as a click.
        mouse (start + juce::Point<float> (8.0f, 0.0f), juce::ModifierKeys::leftButtonModifier);
        mouse (start + juce::Point<float> (16.0f, 0.0f), juce::ModifierKeys::leftButtonModifier);
    }

    // Moves to the point and lets go; waits until the drag has ended.
    void releaseAt (juce::Point<float> position)
    {
        // The pointer first travels to the point with the button still down, so the drag sees its
        // new target before the release. Releasing in one jump would leave out that step.
        mouse (position, juce::ModifierKeys::leftButtonModifier);
        mouse (position, {});
        // JUCE can finish a drag after the mouse event has returned, so messages are pumped until
        // the page reports no drag. A drag that never ends fails the test here.
        EXPECT_TRUE (uitest::pumpUntil ([this] { return ! page->isDragAndDropActive(); }));
    }
};

TEST_F (DragAndDrop, StartingADragPlaysTheDeviceAtItsClassLevel)
{
    // The rows cover classes with different entries in the IdentificationLevels test below.
    // AesEbuDev has no level there, so its drag may send the silent broadcast and nothing after
    // it.
    const struct
    {
        uint32_t id;
        const char* modelCode;
        std::vector<std::string> levels;
    } rows[] {
        { 0x410201, "V830A", { kSilent, "FF 1F 10 1D 3F" } },   // TwowayGen2
        { 0x410202, "T630A", { kSilent, "FF 1F 28 7A 26" } },   // SubwooferGen2
        { 0x410203, "T610A", { kSilent, "FF 1F 0C CC CC" } },   // SubwooferGen1
        { 0x410204, "U730A", { kSilent, "FF 1F 00 67 9F" } },   // TwowayGen1
        { 0x410205, "Z110A", { kSilent } },                     // AesEbuDev
    };
    std::vector<uitest::RigNode> nodes;
    int index = 0;
    // The nodes take neighbouring cells of ring 1, index 0 to 4 in table order, so that each can
    // be dragged from a cell of its own.
    for (const auto& row : rows)
        nodes.push_back ({ row.id, row.modelCode, 1, index++, true });
    startWith (nodes);
    openOnScreen (false);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.modelCode);
        const auto dragged = node (row.id);
        // A recorder per row keeps the broadcasts of one device out of the next comparison, which
        // demands the exact list and order.
        testsupport::WireAndPauses wire (rig.controllerRig.network());
        pressAndDrag (cell (dragged->ring(), dragged->index()));
        EXPECT_TRUE (page->isDragAndDropActive());
        EXPECT_EQ (levelBroadcasts (wire.all()), row.levels);
        EXPECT_EQ (dragged->state(), "layout_flashing");
        // The drag must end before the next row starts its own. The point lies outside every cell,
        // so no node moves and the remaining rows keep their cells.
        releaseAt ({ 5.0f, 590.0f });
    }
}

// Order is what matters here: the adapter is silenced, then the monitor receives its generator
// commands, and only then is the level raised.
TEST_F (DragAndDrop, AMonitorGetsItsGeneratorBetweenSilenceAndItsLevel)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    openOnScreen (false);
    const auto dragged = node (kFirst);
    const auto a = hexByte (dragged->address());
    testsupport::WireAndPauses wire (rig.controllerRig.network());

    pressAndDrag (cell (1, 0));

    const auto events = wire.all();
    const auto silent = std::find (events.begin(), events.end(), kSilent);
    const auto level = std::find (events.begin(), events.end(), "FF 1F 10 1D 3F");
    ASSERT_NE (silent, events.end());
    ASSERT_NE (level, events.end());
    // The range excludes both broadcasts. A generator command sent before the silence or after the
    // level is therefore not found, even though it is on the wire.
    const Events between (silent + 1, level);
    EXPECT_NE (std::find (between.begin(), between.end(), a + " 10 01 09 00 00 00"), between.end());
    EXPECT_NE (std::find (between.begin(), between.end(), a + " 05 04 80 00 00 00 00 16 00 01 90 00 02 DA"), between.end());
    releaseAt ({ 5.0f, 590.0f });
}

TEST_F (DragAndDrop, ReleasedOutsideEveryCellTheSignalStops)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    openOnScreen (false);
    const auto a = hexByte (node (kFirst)->address());
    pressAndDrag (cell (1, 0));
    // Recording starts only once the drag is running, so the commands that started the signal are
    // not in the list and the first entry belongs to the release.
    testsupport::WireAndPauses wire (rig.controllerRig.network());

    releaseAt ({ 5.0f, 590.0f });

    const auto events = wire.withCommand (0x05);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.front(), "pause 200");
    // Guards the access to events[1]: an ASSERT leaves the test, whereas an EXPECT would go on and
    // read past the end.
    ASSERT_GE (events.size(), 2u);
    EXPECT_EQ (events[1], a + " 05 04 1C 00 00 FF FF EA 00 01 90 00 02 DA");
    EXPECT_EQ (node (kFirst)->ring(), 1) << "nothing moved";
}

// The node starts at (1, 0) and must end at (1, 5), where it also takes the name "Left". The last
// check asks the cell itself, so the grid has to show the move as well as the node storing it.
TEST_F (DragAndDrop, DroppedOnAnEmptyCellTheNodeMovesThere)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    openOnScreen (false);
    pressAndDrag (cell (1, 0));
    releaseAt (centreOf (cell (1, 5)));

    EXPECT_EQ (node (kFirst)->ring(), 1);
    EXPECT_EQ (node (kFirst)->index(), 5);
    EXPECT_EQ (node (kFirst)->name(), "Left");
    EXPECT_EQ (cell (1, 5).node(), node (kFirst));
}

// A reference controller's barcode is never read and a loudspeaker's serial number may be
// empty: the drag itself tells which device the user holds.
TEST_F (DragAndDrop, TheReferenceControllerMovesWhateverItsBarcodeAndNoLoudspeakerPassesForIt)
{
    // Loudspeaker and controller both start unplaced and share one cell on the page. The
    // controller is offered first, so the first drag must move it, and only after that does the
    // same cell offer the loudspeaker.
    startWith ({ { kFirst, "V830A", -1, -1, true } }, uitest::PageRig::AddressOne::referenceController);
    auto& adapter = rig.controllerRig.adapter();
    adapter.barcode.set ({});
    adapter.setPosition (-1, -1, 1);
    node (kFirst)->setSerialNumber ({});   // as the program's loudspeakers: no serial number read

    openOnScreen (false);
    ASSERT_EQ (page->unplacedReferenceController(), &adapter) << "UnPlaced offers the controller first";
    pressAndDrag (page->unplacedCell);
    releaseAt (centreOf (cell (1, 3)));
    EXPECT_EQ (adapter.xPos, 1);
    EXPECT_EQ (adapter.yPos, 3);
    EXPECT_EQ (cell (1, 3).referenceController(), &adapter);

    ASSERT_EQ (page->unplacedCell.node(), node (kFirst)) << "the loudspeaker behind it comes within reach";
    pressAndDrag (page->unplacedCell);
    releaseAt (centreOf (cell (1, 4)));
    EXPECT_EQ (node (kFirst)->ring(), 1);
    EXPECT_EQ (node (kFirst)->index(), 4);
    // Rechecking the controller after the second drag shows that it stayed at (1, 3) while the
    // loudspeaker went to (1, 4).
    EXPECT_EQ (adapter.xPos, 1) << "the loudspeaker's empty serial did not move the controller";
    EXPECT_EQ (adapter.yPos, 3);

    openOnScreen (true);   // Setup > Edit Layout moves the placed controller
    pressAndDrag (cell (1, 3));
    releaseAt (centreOf (cell (1, 2)));
    EXPECT_EQ (adapter.xPos, 1);
    EXPECT_EQ (adapter.yPos, 2);
    EXPECT_EQ (node (kFirst)->index(), 4);
}

// Hovering is enough here, no button is pressed. In edit mode leaving the cell gives the pause and
// then the stop command, while in the wizard it must send nothing.
TEST_F (DragAndDrop, LeavingACellWhileEditingStopsTheSignal)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    const auto a = hexByte (node (kFirst)->address());
    for (const bool editMode : { true, false })
    {
        SCOPED_TRACE (editMode);
        openOnScreen (editMode);
        // The pointer has to be inside the cell first, otherwise the next move would not leave it.
        // This happens before the recorder exists, so whatever entering causes is not counted.
        mouse (centreOf (cell (1, 0)), {});
        testsupport::WireAndPauses wire (rig.controllerRig.network());

        mouse ({ 5.0f, 590.0f }, {});

        const Events expected = editMode ? Events { "pause 200", a + " 05 04 1C 00 00 FF FF EA 00 01 90 00 02 DA" } : Events {};
        EXPECT_EQ (wire.withCommand (0x05), expected);
    }
}

// ---- the drop rules, through the cells' drop handler ----

class Drops : public LayoutPageFixture
{
protected:
    // The UnPlaced and Not Used cells are members of the page and not part of the grid, so their
    // ring values, used below as -1 and -10, are caught before the grid is asked. The index plays
    // no part for them.
    HexDeviceComponent& cell (int ring, int index)
    {
        if (ring == CreateLayoutComponent::kUnplacedRing)
            return page->unplacedCell;
        if (ring == CreateLayoutComponent::kNotUsedRing)
            return page->notUsedCell;
        return *page->grid()->cellAt (ring, index);
    }

    // Calls the handler without any mouse event, so no drag has started and no signal was begun by
    // one. The source stays null for devices, which are then known by the description alone; the
    // layer chip passes its own component.
    void drop (HexDeviceComponent& target, const juce::String& description, juce::Component* source = nullptr)
    {
        target.itemDropped (juce::DragAndDropTarget::SourceDetails (description, source, {}));
    }

    void dropNode (uint32_t id, int ring, int index) { drop (cell (ring, index), node (id)->serialNumber()); }

    struct Place
    {
        int ring, index, layer;
        // The comparisons that use this are written with double parentheses, because the
        // preprocessor would otherwise split the macro argument at the commas inside Place { 1, 5,
        // 0 }.
        bool operator== (const Place& other) const
        {
            return ring == other.ring && index == other.index && layer == other.layer;
        }
    };
    Place placeOf (uint32_t id)
    {
        const auto n = node (id);
        return { n->ring(), n->index(), n->layer() };
    }
};

TEST_F (Drops, WizardDropOnAnEmptyLabelledCell)
{
    startWith ({ { kFirst, "V830A", -1, -1, true } });
    openPage (false);
    const auto a = hexByte (node (kFirst)->address());
    testsupport::WireAndPauses wire (rig.controllerRig.network());

    dropNode (kFirst, 1, 5);

    EXPECT_TRUE ((placeOf (kFirst) == Place { 1, 5, 0 }));
    EXPECT_EQ (node (kFirst)->state(), "layout");
    EXPECT_EQ (node (kFirst)->name(), "Left");
    const auto events = wire.withCommand (0x05);
    // The pause is searched for instead of expected at the front, so other entries may come before
    // it, but the stop command must follow it directly.
    const auto pause = std::find (events.begin(), events.end(), "pause 200");
    ASSERT_NE (pause, events.end());
    ASSERT_NE (pause + 1, events.end());
    EXPECT_EQ (*(pause + 1), a + " 05 04 1C 00 00 FF FF EA 00 01 90 00 02 DA");
    EXPECT_EQ (page->placed().size(), 1u) << "the page's lists follow";
    EXPECT_TRUE (page->unplaced().empty());
}

TEST_F (Drops, TheFirstMonitorOfAWizardPlaysFullRangeAt85HzUnlessASubwooferIsThere)
{
    for (const bool withSubwoofer : { false, true })
    {
        SCOPED_TRACE (withSubwoofer);
        // Each pass gets its own rig, so that the crossover set by the first drop cannot leak into
        // the second. The page is declared after the rig and is therefore destroyed before the
        // controller it refers to.
        uitest::PageRig fresh;
        std::vector<uitest::RigNode> nodes { { kFirst, "V830A", -1, -1, true } };
        if (withSubwoofer)
            nodes.push_back ({ kSecond, "T630A", 2, 0, true });
        ASSERT_TRUE (fresh.start (uitest::PageRig::AddressOne::adapter, nodes));
        // Starts from a setting that differs from the expected one, so a result of 85 and true can
        // only come from the drop.
        fresh.controller().getActiveGroup()->setCrossover (1, false);
        const auto crossoverNow = [&fresh] {
            std::pair<int, bool> crossover { 0, false };
            fresh.controller().getActiveGroup()->getCrossover (crossover.first, crossover.second);
            return crossover;
        };
        // Read back from the group instead of assumed to be (1, false), so the subwoofer case
        // tests only that the drop changes nothing.
        const auto before = crossoverNow();
        CreateLayoutComponent p (fresh.controller(), false);
        p.setSize (900, 600);

        p.grid()->cellAt (1, 1)->itemDropped ({ fresh.controllerRig.node (kFirst)->serialNumber(), nullptr, {} });

        EXPECT_EQ (crossoverNow(), withSubwoofer ? before : std::pair (85, true));
    }
}

// The steps build on each other. After the swap kFirst is at (1, 1) and kSecond at (1, 0), which
// is why the drop onto (1, 0) in edit mode meets kSecond.
TEST_F (Drops, PlacesByTheCellAndTheMode)
{
    startWith ({ { kFirst, "V830A", 1, 0, true },
                 { kSecond, "V830A", 1, 1, true },
                 { kThird, "V830A", -1, -1, true } });

    rig.controllerRig.adapter().setPosition (2, 0, 0);   // the UnPlaced cell shows a node
    openPage (false);
    dropNode (kFirst, 1, 1);   // the wizard swaps two placed nodes
    EXPECT_TRUE ((placeOf (kFirst) == Place { 1, 1, 0 }));
    EXPECT_TRUE ((placeOf (kSecond) == Place { 1, 0, 0 }));

    // This is no swap: kThird does not receive the freed cell (1, 1). It is still at (-1, -1, 1)
    // further down, the same place that kFirst gets here.
    dropNode (kFirst, -1, -1);   // onto the UnPlaced cell's node: takes its place
    EXPECT_TRUE ((placeOf (kFirst) == Place { -1, -1, 1 }));
    EXPECT_EQ (node (kFirst)->state(), "notplaced");

    openPage (true);
    // A distinct name makes a wrong hand-over visible: had kThird taken the name of the node it
    // was dropped on, it would read "Kept" and not "V830A".
    node (kSecond)->setName ("Kept");
    dropNode (kThird, 1, 0);   // editing, onto an online node: nothing moves
    EXPECT_TRUE ((placeOf (kThird) == Place { -1, -1, 1 }));
    EXPECT_TRUE ((placeOf (kSecond) == Place { 1, 0, 0 }));
    EXPECT_EQ (node (kThird)->name(), "V830A") << "a node that took no place keeps its name";
    EXPECT_EQ (node (kThird)->state(), "notplaced");
}

TEST_F (Drops, EditingOntoAnOfflineNodeOfTheSameModelTheNewDeviceTakesItsPlace)
{
    startWith ({ { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", -1, -1, true } });
    openPage (true);
    // Both nodes are held by pointer because the drop exchanges their ids. Looking them up again
    // by kFirst or kSecond would no longer be a fixed reference to the same node.
    const auto missing = node (kFirst);
    const auto newcomer = node (kSecond);
    missing->setOnline (false);
    missing->setSeen (false);
    missing->setName ("Left");
    const juce::String newcomerSerial = newcomer->serialNumber();
    const auto newcomerState = newcomer->state();
    // Cleared beforehand so that the true found after the drop was set by the drop.
    rig.controller().networkChanged.store (false);
    // The missing device's take in the group folder of a saved setup.
    const juce::File setups = rig.controllerRig.folders.at ("Setups");
    ASSERT_TRUE (setups.createDirectory());
    rig.controller().currentSetupPath = setups.getChildFile ("Room.rux").getFullPathName();
    // The folder follows from the setup's path: "Room.rux" leads to "_Room" beside it, with one
    // folder per group inside, and the takes are named by serial text.
    const juce::File groupFolder = setups.getChildFile ("_Room").getChildFile (rig.controller().getActiveGroup()->name());
    ASSERT_TRUE (groupFolder.createDirectory());
    const juce::String oldSerial = missing->serialText(), newSerial = newcomer->serialText();
    ASSERT_TRUE (groupFolder.getChildFile (oldSerial + ".wav").replaceWithText ("take"));
    testsupport::WireAndPauses wire (rig.controllerRig.network());

    drop (cell (1, 0), newcomerSerial);

    // The take is copied and not moved: the new device's file has the content and the old device's
    // file must still be there.
    EXPECT_EQ (groupFolder.getChildFile (newSerial + ".wav").loadFileAsString(), "take");
    EXPECT_TRUE (groupFolder.getChildFile (oldSerial + ".wav").existsAsFile());
    // The node in the cell stays and takes over the new device's id, while the newcomer's node
    // gets the missing one's. Its name and state remain as they were, and no pause is recorded.
    EXPECT_EQ (missing->uniqueId(), (int64_t) kSecond);
    EXPECT_EQ (newcomer->uniqueId(), (int64_t) kFirst);
    EXPECT_TRUE (rig.controller().networkChanged.load());
    const auto events = wire.all();
    EXPECT_EQ (std::count (events.begin(), events.end(), "pause 200"), 0);
    EXPECT_EQ (newcomer->name(), "V830A");
    EXPECT_EQ (newcomer->state(), newcomerState);
}

TEST_F (Drops, ATopUnitTakesItsBottomUnitAlong)
{
    startWith ({ { kUpperBox, "RIDU870Z", -1, -1, true, "TOP-0042" }, { kLowerBox, "DUZI870D", -1, -1, true, "BTM-0042" } });
    openPage (false);

    // Only the upper box is dropped. The lower one must reach the same cell on the same layer and
    // get the same state and name, although nothing was dropped for it.
    dropNode (kUpperBox, 1, 5);

    for (const auto id : { kUpperBox, kLowerBox })
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE ((placeOf (id) == Place { 1, 5, 0 }));
        EXPECT_EQ (node (id)->state(), "layout");
        EXPECT_EQ (node (id)->name(), "Left");
    }
}

TEST_F (Drops, AnUpperBoxMovedOntoASpecialCellLeavesItsLowerBox)
{
    startWith ({ { kUpperBox, "RIDU870Z", 1, 0, true, "TOP-0042" },
                 { kLowerBox, "DUZI870D", 1, 0, true, "BTM-0042" },
                 { kFirst, "V830A", -10, -10, true } });
    openPage (false);

    dropNode (kUpperBox, -10, -10);

    EXPECT_EQ (node (kUpperBox)->ring(), -10);
    // The lower box stays in cell (1, 0) but ends on layer 1, unlike the layer 0 that both boxes
    // get when they are placed together.
    EXPECT_TRUE ((placeOf (kLowerBox) == Place { 1, 0, 1 }));
}

TEST_F (Drops, TheReferenceControllerAndTheLayerChips)
{
    startWith ({ { kFirst, "V830A", 1, 0, true } });
    openPage (false);
    auto& adapter = rig.controllerRig.adapter();
    adapter.barcode.set ("BAR-7");
    // Ring 2 is neither of the rings tried first, -10 and 1, so an xPos that is still 2 proves
    // that the drop was refused.
    adapter.setPosition (2, 0, 0);

    drop (cell (-10, -10), "BAR-7");
    EXPECT_EQ (adapter.xPos, 2) << "Not Used stores nothing";

    drop (cell (1, 0), "BAR-7");
    EXPECT_EQ (adapter.xPos, 2) << "a cell holding a node refuses the controller";

    // An empty cell accepts the controller and puts it on layer 0, whereas the UnPlaced cell after
    // it stores layer 1, as it does for nodes.
    drop (cell (1, 3), "BAR-7");
    EXPECT_EQ (adapter.xPos, 1);
    EXPECT_EQ (adapter.yPos, 3);
    EXPECT_EQ (adapter.zPos, 0);

    drop (cell (-1, -1), "BAR-7");
    EXPECT_EQ (adapter.xPos, -1);
    EXPECT_EQ (adapter.yPos, -1);
    EXPECT_EQ (adapter.zPos, 1);
    EXPECT_EQ (page->unplacedReferenceController(), &adapter);

    drop (cell (1, 2), "2", &page->layerChip2);
    EXPECT_EQ (cell (1, 2).layer(), 2);
    EXPECT_EQ (cell (1, 2).layerColour(), juce::Colour (0xFFFFA500));

    drop (cell (1, 2), "no such device");
    EXPECT_EQ (node (kFirst)->ring(), 1) << "an unknown description is ignored";
}

// Pins the level of each class by name. The TE prefix cannot simply be ignored: TESubwooferGen1
// shares -20 with SubwooferGen1, but TEMonitorGen1 has -30 where TwowayGen1 has -50.
TEST (IdentificationLevels, ByClass)
{
    const struct
    {
        const char* className;
        // An empty value means the class has no level at all. It compares unequal to any number,
        // so a result of 0 would not pass for it.
        std::optional<float> level;
    } rows[] {
        { "SubwooferGen1", -20.0f }, { "TESubwooferGen1", -20.0f }, { "SubwooferGen2", -10.0f },
        { "TwowayGen1", -50.0f },    { "ThreewayGen1", -50.0f },    { "ThreewayGen1_1", -50.0f },
        { "TEMonitorGen1", -30.0f }, { "TwowayGen2", -18.0f },      { "ThreewayGen2", -18.0f },
        { "WooferExtensionGen2", -18.0f }, { "AesEbuDev", std::nullopt }, { "AesEbuDevGen2", std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ (cellplacement::identificationLevel (row.className), row.level) << row.className;
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
