/*
 * Builds the cells once, in the constructor, and afterwards moves, refills and configures those
 * same objects. A cell's place in rings is its address, rings[ring][index], so cellAt needs no
 * search, and resized can pair each cell with the centre of the same index. setDevices keeps the
 * node list and then asks findDeviceAt for every cell in turn; the reference controller goes in
 * last, over whatever its cell would have shown.
 */
#include "HexLayoutComponent.h"

#include "HexGridGeometry.h"
#include "LayoutStyles.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <mutex>

// ringCount is held within its limits before the body runs, as the loops, the border test and
// applyChannelTemplate rely on it.
HexLayoutComponent::HexLayoutComponent (MainController& mainController, int requestedRingCount, bool applyChannelNames)
    : controller (mainController), ringCount (juce::jlimit (kMinRingCount, kMaxRingCount, requestedRingCount))
{
    // Rings run from 0 to ringCount inclusive, hence the extra list. Three rings give 1 + 6 + 12 +
    // 18 = 37 cells, the last 18 of them border.
    rings.resize ((size_t) ringCount + 1);
    for (int ring = 0; ring <= ringCount; ++ring)
    {
        const int cellsInRing = ring == 0 ? 1 : 6 * ring;
        for (int index = 0; index < cellsInRing; ++index)
        {
            const bool isBorder = ring == ringCount;
            auto cell = std::make_unique<HexDeviceComponent> (controller, ring, index, isBorder);
            if (isBorder)
                cell->setEnabled (false);
            // The component is added by reference before its pointer moves into the list; the move
            // hands over ownership and leaves the cell at the same address.
            addAndMakeVisible (*cell);
            applyChannelTemplate (*cell, ring, index, applyChannelNames);
            rings[(size_t) ring].push_back (std::move (cell));
        }
    }
    // Comes after the cells are built, because the size change calls resized, which walks every
    // ring. With three rings a cell starts 64 high: 400 / 6 is 66, rounded down to a multiple of
    // 4.
    setSize (600, 400);
}

HexLayoutComponent::~HexLayoutComponent() = default;

HexDeviceComponent* HexLayoutComponent::cellAt (int ring, int index) const
{
    if (ring < 0 || ring > ringCount)
        return nullptr;
    const auto& cells = rings[(size_t) ring];
    if (index < 0 || index >= (int) cells.size())
        return nullptr;
    return cells[(size_t) index].get();
}

template <typename Action>
void HexLayoutComponent::forEachCell (Action&& action)
{
    for (auto& ring : rings)
        for (auto& cell : ring)
            action (*cell);
}

void HexLayoutComponent::resized()
{
    const auto geometry = hexlayout::gridGeometry (ringCount, getWidth(), getHeight());
    cellHeight = geometry.cellHeight;
    for (int ring = 0; ring <= ringCount; ++ring)
    {
        // ringCentres returns one point for ring 0 and 6 * ring for the others, as many as the
        // constructor made cells, so centres[index] stays in range.
        const auto centres = hexlayout::ringCentres (geometry, ring);
        auto& cells = rings[(size_t) ring];
        for (size_t index = 0; index < cells.size(); ++index)
            cells[index]->setBounds (geometry.cellBounds (centres[index]));
    }
}

std::shared_ptr<NodeRecord> HexLayoutComponent::findDeviceAt (int ring, int index) const
{
    for (const auto& node : nodes)
        if (node != nullptr && ! ModelCatalogue::isTwoBoxLowerHalf (node->modelCode()) && node->ring() == ring
            && node->index() == index)
            return node;
    return nullptr;
}

void HexLayoutComponent::setDevices (NodeList list, bool onlyActive)
{
    nodes = std::move (list);
    auto* adapter = controller.getAdapter();
    // Without an adapter the position is (-1, -1), which equals no cell's address and makes cellAt
    // return null below.
    const int controllerRing = adapter != nullptr ? adapter->xPos : -1;
    const int controllerIndex = adapter != nullptr ? adapter->yPos : -1;

    for (auto& ring : rings)
    {
        for (auto& cell : ring)
        {
            auto node = findDeviceAt (cell->ring(), cell->index());
            const bool controllerHere = cell->ring() == controllerRing && cell->index() == controllerIndex;
            // A cell with no node at its position reaches the last branch and is handed a null
            // node. At the controller's position a node from the list is not shown.
            if (node != nullptr && onlyActive && ! node->inGroup())
                cell->clearDevice();
            else if (controllerHere)
                cell->clearDevice();   // the reference controller goes in below
            else
                cell->setDevice (std::move (node));
            cell->setVisible (true);
        }
    }

    // A controller position outside this grid, such as ring 5 in a grid of four, finds no cell and
    // is left out.
    if (auto* cell = cellAt (controllerRing, controllerIndex); cell != nullptr && adapter != nullptr)
    {
        cell->setReferenceController (adapter);
        cell->setVisible (true);
    }
    repaint();
}

void HexLayoutComponent::refreshCells()
{
    forEachCell ([] (HexDeviceComponent& cell) { cell.refresh(); });
}

void HexLayoutComponent::setCellMode (const juce::String& mode)
{
    forEachCell ([&mode] (HexDeviceComponent& cell) { cell.setClickMode (mode); });
}

void HexLayoutComponent::setShowLevelMeters (bool show)
{
    forEachCell ([show] (HexDeviceComponent& cell) { cell.setShowLevelMeter (show); });
}

void HexLayoutComponent::applyChannelTemplate (HexDeviceComponent& cell, int ring, int index, bool applyChannelNames)
{
    // A border cell keeps its piece name: no style labels its border ring.
    if (ring == ringCount)
    {
        cell.setName (hexlayout::borderPieceName (ringCount, index));
        return;
    }
    if (! applyChannelNames)
        return;

    juce::String style;
    {
        // The style is copied out under the node-list lock, so the setup pointer is not used after
        // the lock is released.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const auto* setup = controller.getSetupModel(); setup != nullptr)
            style = setup->layoutStyle;
    }
    // Without a label the cell keeps its name and layer. Border cells have returned before this,
    // so the ring 3 labels of "5.1" show in a grid of four rings but not in one of three.
    if (const auto label = hexlayout::channelLabel (hexlayout::readStoredStyle (style), ring, index))
    {
        cell.setName (label->text);
        if (label->layer.has_value())
            cell.setLayer (*label->layer);
    }
}
