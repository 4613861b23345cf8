#pragma once

#include "HexDeviceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainController;
class NodeRecord;

// The room map seen from above: a hexagonal grid of cells with the listening position in the
// centre cell (ring 0) and the front of the room at the top. Ring r holds 6r cells, index 0
// straight above the centre and the indices running clockwise. Of n rings, ring n is the
// border: its cells are disabled and only draw the map's frame.
//
// The grid owns its cells, lays them out, puts the devices into them from their layout
// positions and forwards the page's display settings to every cell. Mouse and drops are the
// cells' own.
class HexLayoutComponent : public juce::Component
{
public:
    using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

    // Ring counts come from setups ("GridSize") and are held within these: no ring would give
    // no cell size, and every style fits in the largest.
    static constexpr int kMinRingCount = 1;
    static constexpr int kMaxRingCount = 7;

    // With applyChannelNames the cells get the channel labels of the setup's layout style; the
    // border pieces are named either way.
    HexLayoutComponent (MainController& controller, int ringCount, bool applyChannelNames);
    ~HexLayoutComponent() override;

    int getRingCount() const { return ringCount; }
    // Height of one cell, flat side to flat side: 100 until the grid is first laid out.
    int getCellHeight() const { return cellHeight; }
    // The cell at (ring, index); null when the grid has none there.
    HexDeviceComponent* cellAt (int ring, int index) const;
    const std::vector<std::vector<std::unique_ptr<HexDeviceComponent>>>& getRings() const { return rings; }

    // Puts every node of the list into the cell of its position and the reference controller
    // into its own. With onlyActive a node outside the active group leaves its cell empty.
    void setDevices (NodeList list, bool onlyActive);
    // The first node of the last list, in list order, at (ring, index) that is not the lower
    // box of a two-box loudspeaker (its upper box stands for the pair); null when none.
    std::shared_ptr<NodeRecord> findDeviceAt (int ring, int index) const;

    void refreshCells();
    void setCellMode (const juce::String& mode);
    void setShowLevelMeters (bool show);

    // Names one cell: its border piece, and with applyChannelNames the layout style's label.
    void applyChannelTemplate (HexDeviceComponent& cell, int ring, int index, bool applyChannelNames);

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    template <typename Action>
    void forEachCell (Action&& action);

    MainController& controller;
    const int ringCount;
    int cellHeight = 100;
    std::vector<std::vector<std::unique_ptr<HexDeviceComponent>>> rings;
    NodeList nodes;
};
