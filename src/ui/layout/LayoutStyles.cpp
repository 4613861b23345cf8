/*
 * Holds the tables behind the layout styles and the arithmetic that names the frame pieces. A
 * stored style name first goes through readStoredStyle; channelLabel then finds the row with that
 * name and, in the list of the wanted ring, the entry with the cell's index. The selector's list
 * and the label rows are tied together by the style name alone, so a name has to be spelt the same
 * in both.
 */
#include "LayoutStyles.h"


namespace hexlayout
{
namespace
{
// Marks an entry without a layer inside the table; channelLabel turns it into an empty optional,
// so callers do not see -1.
constexpr int kNoLayer = -1;

// One labelled cell: its index within the ring, counted clockwise from the top, and its text.
// Entries that leave out the layer get kNoLayer.
struct Entry
{
    int index;
    const char* text;
    int layer = kNoLayer;
};

using RingEntries = std::vector<Entry>;

// The labels of one channel format, ring 1 to ring 4. A ring that a format shares with another
// one (the surround rings, the height rings) is the same list in both rows.
struct StyleRow
{
    const char* style;
    RingEntries ring1, ring2, ring3, ring4;

    const RingEntries& ring (int r) const
    {
        // The result is a reference, so the empty list for other rings has to outlive the call.
        static const RingEntries none;
        switch (r)
        {
            case 1: return ring1;
            case 2: return ring2;
            case 3: return ring3;
            case 4: return ring4;
            default: return none;
        }
    }
};

const std::vector<StyleRow>& labelRows()
{
    // Left and right mirror each other: in ring r, index i lies opposite 6r - i. Here 1 pairs with
    // 5; in ring 2, 2 pairs with 10, and in ring 3, 5 pairs with 13.
    static const RingEntries stereoRing1 { { 1, "Right" }, { 5, "Left" } };
    static const RingEntries centreAndSub { { 0, "Center" }, { 11, "Sub" } };
    static const RingEntries heights512 { { 0, "Center" }, { 3, "TMR" }, { 9, "TML" }, { 11, "Sub" } };
    static const RingEntries heights514 { { 0, "Center" }, { 2, "TFR" }, { 4, "TRR" }, { 8, "TRL" }, { 10, "TFL" }, { 11, "Sub" } };
    static const RingEntries surround51 { { 2, "Right" }, { 5, "SR" }, { 13, "SL" }, { 16, "Left" } };
    static const RingEntries surround71 { { 2, "Right" }, { 5, "SR" }, { 7, "SRR" }, { 11, "SRL" }, { 13, "SL" }, { 16, "Left" } };
    static const RingEntries surround91 { { 2, "Right" }, { 3, "Right W" }, { 5, "SR" }, { 7, "SRR" },
                                          { 11, "SRL" },  { 13, "SL" },     { 15, "Left W" }, { 16, "Left" } };

    // Each row gives the style name and then rings 1 to 4, with {} for a ring without labels. A
    // label in ring r needs a grid of at least r + 1 rings, since the outermost ring is the border
    // and gets piece names instead.
    static const std::vector<StyleRow> rows {
        { "Stereo", stereoRing1, {}, {}, {} },
        { "Stereo with sub", stereoRing1, { { 11, "Sub" } }, {}, {} },
        { "5.1", {}, centreAndSub, surround51, {} },
        { "5.1.2", {}, heights512, surround51, {} },
        { "5.1.4", {}, heights514, surround51, {} },
        { "7.1", {}, centreAndSub, surround71, {} },
        { "7.1.2", {}, heights512, surround71, {} },
        { "7.1.4", {}, heights514, surround71, {} },
        { "9.1.2", {}, heights512, surround91, {} },
        { "9.1.4", {}, heights514, surround91, {} },
        { "9.1.6",
          {},
          { { 0, "Center" }, { 2, "TFR" }, { 3, "TMR" }, { 4, "TRR" }, { 8, "TRL" }, { 9, "TML" }, { 10, "TFL" }, { 11, "Sub" } },
          surround91,
          {} },
        { "Auro 3D",
          RingEntries { { 0, "Center", 1 }, { 3, "VOG", 3 } },
          RingEntries { { 0, "HC", 2 }, { 2, "Right", 1 }, { 4, "SR", 1 }, { 8, "SL", 1 }, { 10, "Left", 1 } },
          RingEntries { { 3, "HR", 2 }, { 6, "HSR", 2 }, { 8, "RR", 1 }, { 10, "RL", 1 }, { 12, "HSL", 2 }, { 15, "HL", 2 }, { 17, "Sub", 2 } },
          {} },
        { "Sony 360RA",
          RingEntries { { 0, "Lower C" } },
          RingEntries { { 0, "Front C" }, { 4, "Right R" }, { 8, "Left R" }, { 10, "Sub" } },
          RingEntries { { 0, "Upper C" }, { 2, "Front R" }, { 3, "Lower R" }, { 6, "Upper RR" }, { 12, "Upper LR" }, { 15, "Lower L" }, { 16, "Front L" } },
          RingEntries { { 3, "Upper R" }, { 21, "Upper L" } } },
        { "NHK 22.2",
          RingEntries { { 0, "BtFc" }, { 3, "TpC" } },
          RingEntries { { 0, "FC" } },
          RingEntries { { 0, "TpFc" }, { 2, "FRc" }, { 3, "BtFR" }, { 5, "TpSiR" }, { 7, "TpBR" }, { 9, "TpBC" }, { 11, "TpBL" },
                        { 13, "TpSiL" }, { 15, "BtFL" }, { 16, "FLc" } },
          RingEntries { { 1, "LFE2" }, { 3, "TpFR" }, { 4, "FR" }, { 7, "SiR" }, { 9, "BR" }, { 12, "BC" }, { 15, "BL" },
                        { 17, "SiL" }, { 20, "FL" }, { 21, "TpFL" }, { 23, "LFE1" } } },
    };
    return rows;
}
} // namespace

const std::vector<LayoutStyle>& layoutStyles()
{
    // The ring count includes the border, so "5.1" with 4 has rings 1 to 3 for its labels. The
    // four unlabelled sizes at the end have no row in labelRows, and channelLabel finds nothing
    // for them.
    static const std::vector<LayoutStyle> styles {
        { 1, "Stereo", 3, true },     { 2, "Stereo with sub", 3, true }, { 3, "5.1", 4, true },     { 4, "5.1.2", 4, true },
        { 5, "5.1.4", 4, true },      { 6, "7.1", 4, true },             { 7, "7.1.2", 4, true },   { 8, "7.1.4", 4, true },
        { 9, "9.1.2", 4, true },      { 10, "9.1.4", 4, true },          { 11, "9.1.6", 4, true },  { 12, "Auro 3D", 5, true },
        { 13, "Sony 360RA", 5, true }, { 14, "NHK 22.2", 5, true },      { 15, "Small", 3, false }, { 16, "Medium", 4, false },
        { 17, "Large", 5, false },    { 18, "Huge", 6, false },
    };
    return styles;
}

juce::String readStoredStyle (const juce::String& stored)
{
    // Any other text passes through unchanged, even an unknown one, which then simply gets no
    // labels.
    return stored == "2.1" ? juce::String ("Stereo with sub") : stored;
}

std::optional<ChannelLabel> channelLabel (const juce::String& style, int ring, int index)
{
    // Ring 0 is the listening position and carries no channel label.
    if (ring < 1 || ring > 4)
        return std::nullopt;
    for (const auto& row : labelRows())
    {
        if (style != row.style)
            continue;
        // For "Auro 3D", ring 1 and index 3 give "VOG" on layer 3; for "5.1", ring 2 and index 11
        // give "Sub" without a layer.
        for (const auto& entry : row.ring (ring))
            if (entry.index == index)
                return ChannelLabel { entry.text, entry.layer == kNoLayer ? std::nullopt : std::optional<int> (entry.layer) };
        return std::nullopt;
    }
    return std::nullopt;
}

juce::String borderPieceName (int ringCount, int index)
{
    const int n = ringCount;
    // Corners at 0, n, 2n, ... 5n; the sides between them.
    static const char* const corners[] { "top", "topright", "bottomright", "bottom", "bottomleft", "topleft" };
    static const char* const sides[] { "1/6", "2/6", "3/6", "4/6", "5/6", "6/6" };
    // Also keeps a ring count of zero away from the division below; within these bounds the side
    // is 0 to 5.
    if (n <= 0 || index < 0 || index >= 6 * n)
        return {};
    // With n = 4, index 8 is side 2 with no remainder, the corner "bottomright", and index 9 is
    // the side piece "3/6" after it. With n = 1 all six cells are corners.
    const int side = index / n;
    return index % n == 0 ? corners[side] : sides[side];
}
} // namespace hexlayout
