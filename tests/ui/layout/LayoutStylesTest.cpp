/*
 * Checks the table of layout styles and the cell names a hex grid gets from the style stored in
 * the setup. Each grid test stores a style, builds a grid with a given ring count and reads cells
 * by ring and index. Channel labels sit in the rings inside the border, while the border ring
 * carries position names whatever the style.
 */
#include "GridTestSupport.h"

#include "core/SetupModel.h"
#include "ui/layout/LayoutStyles.h"

#include <map>
#include <utility>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::GridFixture;

// The names of the cells of one ring, in index order.
juce::StringArray ringNames (const HexLayoutComponent& grid, int ring)
{
    juce::StringArray names;
    for (const auto& cell : grid.getRings()[(size_t) ring])
        names.add (cell->getName());
    return names;
}

// The labelled cells of the usable rings, by ring.
std::map<int, int> labelsPerRing (const HexLayoutComponent& grid)
{
    // The loop stops before the border ring: a three-ring grid is counted over rings 0 to 2, while
    // its border is ring 3. A ring without labels gets no entry, so an empty map means no labels
    // at all.
    std::map<int, int> counts;
    for (int ring = 0; ring < grid.getRingCount(); ++ring)
        for (const auto& cell : grid.getRings()[(size_t) ring])
            if (cell->getName().isNotEmpty())
                ++counts[ring];
    return counts;
}

class ChannelTemplate : public GridFixture
{
protected:
    // makeGrid is not told the style, so the setup must hold it before the grid is built.
    std::unique_ptr<HexLayoutComponent> gridForStyle (const juce::String& style, int ringCount, bool applyChannelNames = true)
    {
        rig.setup().setLayoutStyle (style);
        return makeGrid (ringCount, applyChannelNames);
    }
};
} // namespace

TEST (LayoutStyles, EighteenStylesInSelectorOrderWithTheirRingCounts)
{
    const std::pair<const char*, int> expected[] {
        { "Stereo", 3 }, { "Stereo with sub", 3 }, { "5.1", 4 },     { "5.1.2", 4 },      { "5.1.4", 4 },      { "7.1", 4 },
        { "7.1.2", 4 },  { "7.1.4", 4 },           { "9.1.2", 4 },   { "9.1.4", 4 },      { "9.1.6", 4 },      { "Auro 3D", 5 },
        { "Sony 360RA", 5 }, { "NHK 22.2", 5 },    { "Small", 3 },   { "Medium", 4 },     { "Large", 5 },      { "Huge", 6 },
    };
    const auto& styles = hexlayout::layoutStyles();
    // Stops the test on a size mismatch, because the loop indexes expected by the size of styles.
    ASSERT_EQ (styles.size(), std::size (expected));
    for (size_t i = 0; i < styles.size(); ++i)
    {
        EXPECT_EQ (styles[i].itemId, (int) i + 1);
        EXPECT_STREQ (styles[i].name, expected[i].first);
        EXPECT_EQ (styles[i].ringCount, expected[i].second) << expected[i].first;
        // The first 14 entries, up to NHK 22.2, are channel formats; the last four are plain sizes
        // without labels.
        EXPECT_EQ (styles[i].labelled, i < 14) << expected[i].first;
    }
}

TEST_F (ChannelTemplate, StereoLabelsItsPairAndNamesTheBorderPieces)
{
    const auto grid = gridForStyle ("Stereo", 3);
    EXPECT_EQ (grid->cellAt (1, 1)->getName(), "Right");
    EXPECT_EQ (grid->cellAt (1, 5)->getName(), "Left");
    EXPECT_EQ ((labelsPerRing (*grid)), (std::map<int, int> { { 1, 2 } }));
    // Ring 3 has 6 x 3 = 18 cells: a corner name at every third index, each followed by two cells
    // named after their side.
    EXPECT_EQ (ringNames (*grid, 3),
               juce::StringArray ({ "top", "1/6", "1/6", "topright", "2/6", "2/6", "bottomright", "3/6", "3/6", "bottom",
                                    "4/6", "4/6", "bottomleft", "5/6", "5/6", "topleft", "6/6", "6/6" }));
}

TEST_F (ChannelTemplate, LabelCountsOfTheLargerFormats)
{
    const auto ninePointOneSix = gridForStyle ("9.1.6", 4);
    // 8 + 8 = 16 labels, one for each channel of 9 + 1 + 6.
    EXPECT_EQ ((labelsPerRing (*ninePointOneSix)), (std::map<int, int> { { 2, 8 }, { 3, 8 } }));
    EXPECT_EQ (ninePointOneSix->cellAt (3, 3)->getName(), "Right W");

    const auto nhk = gridForStyle ("NHK 22.2", 5);
    // 2 + 1 + 10 + 11 = 24 labels, matching 22 + 2 channels.
    EXPECT_EQ ((labelsPerRing (*nhk)), (std::map<int, int> { { 1, 2 }, { 2, 1 }, { 3, 10 }, { 4, 11 } }));
    EXPECT_EQ (nhk->cellAt (4, 23)->getName(), "LFE1");

    // A format that repeats another's ring: 7.1.4's surround ring is 7.1's.
    const auto sevenPointOneFour = gridForStyle ("7.1.4", 4);
    EXPECT_EQ (sevenPointOneFour->cellAt (3, 7)->getName(), "SRR");
    EXPECT_EQ (sevenPointOneFour->cellAt (2, 2)->getName(), "TFR");
}

TEST_F (ChannelTemplate, AuroSetsTheLayersOfItsLabelledCells)
{
    const auto grid = gridForStyle ("Auro 3D", 5);
    struct Expected
    {
        int ring, index;
        const char* name;
        int layer;
        juce::uint32 colour;
    };
    // One cell from each of the three layers, with the opaque ARGB colour that goes with it.
    const Expected cells[] { { 1, 3, "VOG", 3, 0xFFFF0000 }, { 2, 0, "HC", 2, 0xFFFFA500 }, { 3, 8, "RR", 1, 0xFF0000CD } };
    for (const auto& expected : cells)
    {
        const auto* cell = grid->cellAt (expected.ring, expected.index);
        EXPECT_EQ (cell->getName(), expected.name);
        EXPECT_EQ (cell->layer(), expected.layer) << expected.name;
        EXPECT_EQ (cell->layerColour(), juce::Colour (expected.colour)) << expected.name;
    }
    // Other styles leave the layers alone.
    const auto stereo = gridForStyle ("Stereo", 3);
    EXPECT_EQ (stereo->cellAt (1, 1)->layer(), 0);
    EXPECT_EQ (stereo->cellAt (1, 1)->layerColour(), juce::Colour (0xFF696969));
}

TEST_F (ChannelTemplate, StoredStyleIsReadAsTheSelectorNamesIt)
{
    // "2.1" is not among the names in the style table, yet as a stored style it still labels the
    // subwoofer cell.
    EXPECT_EQ (gridForStyle ("2.1", 3)->cellAt (2, 11)->getName(), "Sub");
    // Exact names only, with case.
    EXPECT_TRUE (labelsPerRing (*gridForStyle ("stereo", 3)).empty());
    EXPECT_TRUE (labelsPerRing (*gridForStyle ("Stereo ", 3)).empty());
}

TEST_F (ChannelTemplate, PlainSizesAndOtherPagesGetBorderNamesOnly)
{
    const auto huge = gridForStyle ("Huge", 6);
    EXPECT_TRUE (labelsPerRing (*huge).empty());
    const auto border = ringNames (*huge, 6);
    EXPECT_EQ (border.size(), 36);
    EXPECT_FALSE (border.contains (""));
    // Ring 6 has 36 cells with a corner at every sixth index, so the sixth corner is at 5 x 6 =
    // 30.
    EXPECT_EQ (border[30], "topleft");

    // The style has labels, but applyChannelNames is false: the inner rings stay unnamed and the
    // border keeps its names.
    const auto unlabelled = gridForStyle ("NHK 22.2", 5, false);
    EXPECT_TRUE (labelsPerRing (*unlabelled).empty());
    EXPECT_EQ (unlabelled->cellAt (5, 0)->getName(), "top");
}

TEST_F (ChannelTemplate, NhkGridScreenshot)
{
    // Declared before the grid, so the grid is destroyed first and leaves a parent that still
    // exists.
    layouttest::HostPage page (HexGridHost::Kind::layoutPage);
    const auto grid = gridForStyle ("NHK 22.2", 5);
    page.addAndMakeVisible (*grid);
    grid->setBounds (page.getLocalBounds());
    EXPECT_TRUE (uitest::saveScreenshot (page, "grid-nhk"));
}
} // namespace
} // namespace TAV_FILE_ID
