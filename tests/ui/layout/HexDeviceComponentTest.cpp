/*
 * Builds single hexagon cells, either free-standing or taken from a grid, and checks their
 * geometry, colours, page-dependent flags and painting against fixed pixel values. The
 * free-standing cells come from a helper that names and sizes them, because a cell's shape depends
 * on its size and, for border cells, on its name. Grid cells get their flags from the host page
 * the grid is added to, so those tests move one grid from page to page and depend on the order of
 * the moves.
 */
#include "GridTestSupport.h"

#include "adapter/Adapter.h"
#include "node/NodeRecord.h"

#include <array>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::GridFixture;
using layouttest::HostPage;
using P = juce::Point<int>;

// The name goes in before the size because setSize calls resized() at once, and a border cell's
// shape depends on its name. Border cells are put on ring 3, others on ring 1, both at index 0.
std::unique_ptr<HexDeviceComponent> makeCell (MainController& controller, int width, int height, bool isBorder = false,
                                              const juce::String& name = {})
{
    auto cell = std::make_unique<HexDeviceComponent> (controller, isBorder ? 3 : 1, 0, isBorder);
    cell->setName (name);
    cell->setSize (width, height);
    return cell;
}

// True if the component or its children can receive clicks, so a false result means that both
// flags are off and clicks fall through to whatever lies behind.
bool takesClicks (const juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return self || children;
}

// Whether any pixel of the painted cell is not fully transparent.
bool paintsAnything (HexDeviceComponent& cell)
{
    // The snapshot of a non-opaque component starts fully transparent, so a pixel with alpha above
    // 0 was drawn by the cell. At scale 1 there is one pixel per unit of the cell's size.
    const auto image = cell.createComponentSnapshot (cell.getLocalBounds(), false, 1.0f);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace

TEST_F (GridFixture, NewCellIsAHundredSquareWithAHiddenCaption)
{
    HexDeviceComponent cell (rig.controller(), 2, 5, false);
    EXPECT_EQ (cell.getWidth(), 100);
    EXPECT_EQ (cell.getHeight(), 100);
    EXPECT_FALSE (cell.caption().isVisible());
    EXPECT_FALSE (cell.caption().isEditable());
    EXPECT_EQ (cell.caption().getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (cell.caption().getFont().getHeight(), 12.0f);
    EXPECT_EQ (cell.clickMode(), "select");
    EXPECT_EQ (cell.cellColour(), juce::Colour (0xFFD7D7D7));   // the dark theme's foreground
}

TEST_F (GridFixture, CellCornersAndContentAreaOnIntegers)
{
    const auto cell = makeCell (rig.controller(), 68, 60);
    const auto& shape = cell->shape();
    // The corners run clockwise from the top left. They are inset by a quarter of the width, 68 /
    // 4 = 17 and 68 - 17 = 51, and the side corners sit at half the height, 30.
    EXPECT_EQ (shape.vertices, (std::array<P, 6> { P (17, 0), P (51, 0), P (68, 30), P (51, 60), P (17, 60), P (0, 30) }));
    EXPECT_EQ (shape.contentArea, juce::Rectangle<int> (17, 0, 34, 60));
    EXPECT_TRUE (cell->hitTest (34, 30));
    // The point (1, 1) is inside the bounding rectangle but outside the hexagon: at y = 1 the left
    // edge is still at about x = 16.
    EXPECT_FALSE (cell->hitTest (1, 1));
    EXPECT_EQ (shape.innerOutline.getBounds().getY(), 3.0f);
    EXPECT_EQ (shape.innerOutline.getBounds().getBottom(), 57.0f);

    // A width that is no multiple of 4 moves the left corners one pixel further left.
    const auto odd = makeCell (rig.controller(), 70, 60);
    // 70 / 4 truncates to 17, which gives the right corner 70 - 17 = 53, while the left corners
    // land on 16 instead of 17.
    EXPECT_EQ (odd->shape().vertices[0].x, 16);
    EXPECT_EQ (odd->shape().vertices[4].x, 16);
    EXPECT_EQ (odd->shape().vertices[1].x, 53);
}

TEST_F (GridFixture, BorderPiecesFadeTowardsTheInside)
{
    struct Case
    {
        const char* name;
        P start, end;
        P lineStart;
    };
    // For the names top and topright the gradient runs from the middle of an edge halfway to the
    // cell's centre (34, 30): topright starts between (0, 30) and (17, 60) at (8, 45) and ends at
    // (21, 37), with halves cut off. The numbered names start at a corner and reach the centre.
    // Opposite pieces are point reflections of each other, to within a pixel of rounding.
    const Case cases[] {
        { "top", P (34, 60), P (34, 45), P (68, 30) },
        { "bottom", P (34, 0), P (34, 15), P (0, 30) },
        { "1/6", P (17, 60), P (34, 30), P (68, 30) },
        { "4/6", P (51, 0), P (34, 30), P (0, 30) },
        { "topright", P (8, 45), P (21, 37), P (51, 60) },
        { "bottomleft", P (59, 15), P (46, 22), P (17, 0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto cell = makeCell (rig.controller(), 68, 60, true, c.name);
        EXPECT_EQ (cell->shape().gradientStart, c.start);
        EXPECT_EQ (cell->shape().gradientEnd, c.end);
        // An open line from the first edge facing the inside.
        juce::Path::Iterator it (cell->shape().outline);
        // The first path element is the start of the subpath, so its x1 and y1 are the point where
        // the line begins. A closePath among the rest would add a side that the border must leave
        // open.
        ASSERT_TRUE (it.next());
        EXPECT_EQ (P ((int) it.x1, (int) it.y1), c.lineStart);
        while (it.next())
            EXPECT_NE (it.elementType, juce::Path::Iterator::closePath);
    }

    // A border cell with another name keeps its hexagon.
    const auto unnamed = makeCell (rig.controller(), 68, 60, true, "Left");
    EXPECT_EQ (unnamed->shape().outline.getBounds(), juce::Rectangle<float> (0, 0, 68, 60));
    EXPECT_EQ (unnamed->shape().gradientStart, P (0, 0));
}

TEST_F (GridFixture, LayerSetsItsTagColour)
{
    HexDeviceComponent cell (rig.controller(), 1, 0, false);
    // The order matters because one cell takes all the steps: 7 and -1 have no colour of their own
    // and must keep the one set just before, blue from 1 and orange from 2. The layer number is
    // stored all the same.
    const std::pair<int, juce::uint32> steps[] {
        { 3, 0xFFFF0000 }, { 1, 0xFF0000CD }, { 7, 0xFF0000CD }, { 2, 0xFFFFA500 }, { -1, 0xFFFFA500 }, { 0, 0xFFFF0000 },
    };
    for (const auto& [layer, colour] : steps)
    {
        cell.setLayer (layer);
        EXPECT_EQ (cell.layer(), layer);
        EXPECT_EQ (cell.layerColour(), juce::Colour (colour)) << "layer " << layer;
    }
}

TEST_F (GridFixture, PageDecidesLevelMeterAndCaptionFlags)
{
    rig.properties.setValue ("ShowLevelMeter", true);
    auto grid = makeGrid (3);
    auto* cell = grid->cellAt (1, 0);

    HostPage panel (HexGridHost::Kind::monitorControlPanel);
    panel.addAndMakeVisible (*grid);
    EXPECT_TRUE (cell->showLevelMeter());
    EXPECT_FALSE (cell->showCaption());

    // Adding the grid to another page takes it away from the previous one, and the cell must then
    // work out its flags again. The store page has to come before the group page, so that there is
    // a caption flag of true to keep.
    HostPage store (HexGridHost::Kind::storeSettingsDialog);
    store.addAndMakeVisible (*grid);
    EXPECT_FALSE (cell->showLevelMeter());
    EXPECT_TRUE (cell->showCaption());

    HostPage group (HexGridHost::Kind::groupPage);   // keeps the caption flag
    group.addAndMakeVisible (*grid);
    EXPECT_TRUE (cell->showCaption());

    HostPage layout (HexGridHost::Kind::layoutPage);
    layout.addAndMakeVisible (*grid);
    EXPECT_FALSE (cell->showLevelMeter());
    EXPECT_FALSE (cell->showCaption());

    // The property changes while the grid is on the layout page, so the move back to the panel
    // must read the new value and not reuse the earlier one.
    rig.properties.setValue ("ShowLevelMeter", false);
    panel.addAndMakeVisible (*grid);
    EXPECT_FALSE (cell->showLevelMeter());
}

TEST_F (GridFixture, CaptionTakesTheBottomOfTheContentAreaWhenShown)
{
    auto grid = makeGrid (3);
    HostPage calibration (HexGridHost::Kind::calibration);
    calibration.addAndMakeVisible (*grid);
    grid->setSize (500, 500);   // cells of 92 x 80

    auto* cell = grid->cellAt (1, 0);
    // The cell already has its size here, so the new picture must be laid out when it is created
    // and not at the next resize. The content area starts at 92 / 4 = 23 and is 46 wide, and its
    // 80 pixels of height split into 56 for the picture and 24 for the caption.
    cell->setReferenceController (&rig.controllerRig.adapter());
    ASSERT_NE (cell->picture(), nullptr);
    EXPECT_FALSE (takesClicks (*cell->picture()));
    EXPECT_EQ (cell->caption().getBounds(), juce::Rectangle<int> (23, 56, 46, 24));
    EXPECT_EQ (cell->picture()->getBounds(), juce::Rectangle<int> (23, 0, 46, 56));

    cell->setReferenceController (nullptr);
    EXPECT_EQ (cell->picture(), nullptr);
    EXPECT_EQ (cell->caption().getText(), "");
}

TEST_F (GridFixture, PaintingStopsWhileTheAdapterIsBusyAndEmptyCellsLoseTheirTooltip)
{
    const auto cell = makeCell (rig.controller(), 68, 60, false, "Left");
    cell->setTooltip ("old");
    EXPECT_TRUE (paintsAnything (*cell));
    // Read after the paint above, with no device set on the cell, so the old text must be gone by
    // then.
    EXPECT_EQ (cell->getTooltip(), "");

    // The same cell has just painted something, so an empty snapshot now can come only from the
    // busy flag. It is cleared again for the border cell below.
    rig.controllerRig.adapter().busy = true;
    EXPECT_FALSE (paintsAnything (*cell));
    rig.controllerRig.adapter().busy = false;

    const auto border = makeCell (rig.controller(), 68, 60, true, "top");
    EXPECT_TRUE (paintsAnything (*border));
}

TEST (ReferenceControllerCell, TakesTheProductNameAndShowsTheModelText)
{
    uitest::PageRig rig;
    ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController));
    auto& adapter = rig.controllerRig.adapter();
    HexDeviceComponent cell (rig.controller(), 0, 0, false);
    cell.setReferenceController (&adapter);
    // The adapter's display name and the cell's caption are separate texts: the first is the full
    // product name, the second the model with its variant letter.
    EXPECT_EQ (adapter.displayName(), "Hovrin Z120");
    EXPECT_EQ (cell.caption().getText(), "Z120A");
    ASSERT_NE (cell.picture(), nullptr);
    EXPECT_EQ (cell.picture()->getAdapter(), &adapter);
}

TEST_F (GridFixture, PictureIsSixHundredByFourHundredAndTakesNoClicks)
{
    const auto node = std::make_shared<NodeRecord>();
    HexDeviceImageComponent nodePicture (node);
    HexDeviceImageComponent controllerPicture (rig.controllerRig.adapter());
    // Both constructors, one for a node and one for an adapter, must give the same starting size
    // and let clicks through to the cell.
    for (auto* picture : { &nodePicture, &controllerPicture })
    {
        EXPECT_EQ (picture->getWidth(), 600);
        EXPECT_EQ (picture->getHeight(), 400);
        EXPECT_FALSE (takesClicks (*picture));
    }
    EXPECT_EQ (nodePicture.getNode(), node);
}
} // namespace
} // namespace TAV_FILE_ID
