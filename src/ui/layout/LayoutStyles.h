#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace hexlayout
{
// One room template of the layout page's style selector: its item id, the name stored in the
// setup ("LayoutStyle") and the ring count of its grid ("GridSize").
struct LayoutStyle
{
    int itemId;
    const char* name;
    int ringCount;
    bool labelled;   // a channel format whose cells carry channel labels
};

// The styles in the selector's order.
const std::vector<LayoutStyle>& layoutStyles();

// The style name a stored style stands for: older setups store "2.1" for "Stereo with sub".
juce::String readStoredStyle (const juce::String& stored);

// The channel label of one cell and, for the styles that sort their loudspeakers into layers,
// that cell's layer.
struct ChannelLabel
{
    juce::String text;
    std::optional<int> layer;
};

// The label that the style puts on (ring, index); none when the style has no row (compared
// exactly, with case) or the row has no entry for the cell.
std::optional<ChannelLabel> channelLabel (const juce::String& style, int ring, int index);

// The piece of the map's frame that cell `index` of the border ring of an n-ring grid draws:
// "top", "1/6", "topright", ... "6/6".
juce::String borderPieceName (int ringCount, int index);
} // namespace hexlayout
