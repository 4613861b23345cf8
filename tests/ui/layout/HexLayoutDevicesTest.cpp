#include "GridTestSupport.h"

#include "adapter/Adapter.h"
#include "node/NodeRecord.h"

#include <functional>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kFirst = 0x300201, kSecond = 0x300202, kOutsideGroup = 0x300203, kLowerBox = 0x300204,
                   kUpperBox = 0x300205, kBeyondGrid = 0x300206, kOnBorder = 0x300207, kUnderController = 0x300208;

// A network whose devices stand where the grid's rules meet: two on one cell, one outside the
// active group, the two boxes of a two-box loudspeaker on one cell, one beyond a 3-ring grid,
// one on its border and one on the reference controller's cell.
class GridDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, {
                                                                          { kFirst, "T630A", 1, 0, true },
                                                                          { kSecond, "T630A", 1, 0, true },
                                                                          { kOutsideGroup, "T630A", 1, 2, false },
                                                                          { kLowerBox, "DUZI870D", 1, 4, true },
                                                                          { kUpperBox, "RIDU870Z", 1, 4, true },
                                                                          { kBeyondGrid, "T630A", 4, 0, true },
                                                                          { kOnBorder, "T630A", 3, 1, true },
                                                                          { kUnderController, "T630A", 2, 0, true },
                                                                      }));
        rig.controllerRig.adapter().setPosition (2, 0, 1);
        grid = std::make_unique<HexLayoutComponent> (rig.controller(), 3, false);
    }

    HexLayoutComponent::NodeList nodes (std::initializer_list<uint32_t> ids)
    {
        HexLayoutComponent::NodeList list;
        for (auto id : ids)
            list.push_back (rig.controllerRig.node (id));
        return list;
    }

    // The cells that show a node or the reference controller.
    std::vector<const HexDeviceComponent*> filledCells() const
    {
        std::vector<const HexDeviceComponent*> filled;
        for (const auto& ring : grid->getRings())
            for (const auto& cell : ring)
                if (cell->node() != nullptr || cell->picture() != nullptr)
                    filled.push_back (cell.get());
        return filled;
    }

    uitest::PageRig rig;
    std::unique_ptr<HexLayoutComponent> grid;
};
} // namespace

TEST_F (GridDevices, EachCellShowsTheNodeItsPositionNames)
{
    const auto all = nodes ({ kFirst, kSecond, kOutsideGroup, kLowerBox, kUpperBox, kBeyondGrid, kOnBorder, kUnderController });
    grid->setDevices (all, false);

    // Two nodes on one cell: the first in list order.
    EXPECT_EQ (grid->cellAt (1, 0)->node(), rig.controllerRig.node (kFirst));
    EXPECT_EQ (grid->cellAt (1, 0)->caption().getText(), "T630A");
    EXPECT_NE (grid->cellAt (1, 0)->picture(), nullptr);
    // The lower box never shows; the upper box stands for the pair.
    EXPECT_EQ (grid->cellAt (1, 4)->node(), rig.controllerRig.node (kUpperBox));
    EXPECT_EQ (grid->findDeviceAt (1, 4), rig.controllerRig.node (kUpperBox));
    // A node on ring n shows in a border cell; one beyond the grid nowhere.
    EXPECT_EQ (grid->cellAt (3, 1)->node(), rig.controllerRig.node (kOnBorder));
    // The reference controller's cell shows it, not the node there.
    const auto* controllerCell = grid->cellAt (2, 0);
    EXPECT_EQ (controllerCell->node(), nullptr);
    EXPECT_EQ (controllerCell->referenceController(), &rig.controllerRig.adapter());
    ASSERT_NE (controllerCell->picture(), nullptr);
    EXPECT_EQ (controllerCell->picture()->getAdapter(), &rig.controllerRig.adapter());

    // The outside-group node shows too without onlyActive: 5 cells in all.
    EXPECT_EQ (filledCells().size(), 5u);

    // In the other order the second node wins its cell.
    grid->setDevices (nodes ({ kSecond, kFirst }), false);
    EXPECT_EQ (grid->cellAt (1, 0)->node(), rig.controllerRig.node (kSecond));
    EXPECT_EQ (grid->findDeviceAt (1, 4), nullptr);
    EXPECT_EQ (grid->findDeviceAt (4, 0), nullptr);
}

TEST_F (GridDevices, OnlyActiveEmptiesTheCellOfANodeOutsideTheGroup)
{
    const auto list = nodes ({ kFirst, kOutsideGroup });
    grid->setDevices (list, false);
    auto* cell = grid->cellAt (1, 2);
    ASSERT_EQ (cell->node(), rig.controllerRig.node (kOutsideGroup));
    ASSERT_EQ (cell->caption().getText(), "T630A");

    grid->setDevices (list, true);
    EXPECT_EQ (cell->node(), nullptr);
    EXPECT_EQ (cell->picture(), nullptr);
    EXPECT_EQ (cell->caption().getText(), "");
    EXPECT_TRUE (cell->isVisible());
    EXPECT_EQ (grid->cellAt (1, 0)->node(), rig.controllerRig.node (kFirst));

    // Emptying leaves the node where it is.
    const auto outside = rig.controllerRig.node (kOutsideGroup);
    EXPECT_EQ (outside->ring(), 1);
    EXPECT_EQ (outside->index(), 2);
}

TEST_F (GridDevices, AnEmptyListStillPlacesTheControllerAndAnUnplacedOneShowsNowhere)
{
    grid->setDevices (nodes ({ kFirst }), false);
    grid->setDevices ({}, false);
    EXPECT_EQ (grid->cellAt (1, 0)->node(), nullptr);
    EXPECT_EQ (grid->cellAt (1, 0)->caption().getText(), "");
    ASSERT_EQ (filledCells().size(), 1u);
    EXPECT_EQ (filledCells().front(), grid->cellAt (2, 0));

    auto other = std::make_unique<HexLayoutComponent> (rig.controller(), 3, false);
    rig.controllerRig.adapter().setPosition (-1, -1, 1);
    other->setDevices ({}, false);
    for (const auto& ring : other->getRings())
        for (const auto& cell : ring)
            EXPECT_EQ (cell->referenceController(), nullptr);
}

TEST_F (GridDevices, ForwardedSettingsReachEveryCellBorderIncluded)
{
    grid->setCellMode ("solo");
    grid->setShowLevelMeters (true);
    for (const auto& ring : grid->getRings())
        for (const auto& cell : ring)
        {
            EXPECT_EQ (cell->clickMode(), "solo");
            EXPECT_TRUE (cell->showLevelMeter());
        }
    grid->setShowLevelMeters (false);
    EXPECT_FALSE (grid->cellAt (3, 17)->showLevelMeter());
}
} // namespace
} // namespace TAV_FILE_ID
