#pragma once

#include "HexCellShape.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace hexlayout
{
// The state icons of a device picture, by the number the cell gives it.
enum StateIcon : int
{
    stateNormal = 0,
    stateSoloed = 1,
    stateMuted = 2,
    stateOffline = 3,
    stateClipped = 4,
    stateProtected = 5,
    stateUpdateAvailable = 7,
};

// What a device's state adds to its cell: a fill over the hexagon or a ring inside it, the
// picture's state icon and the tooltip (untranslated).
struct StateRow
{
    enum class Mark
    {
        none,
        fill,
        ring,
    };

    Mark mark = Mark::none;
    juce::Colour colour;
    int icon = stateNormal;
    juce::String tooltip;

    bool operator== (const StateRow& other) const
    {
        return mark == other.mark && colour == other.colour && icon == other.icon && tooltip == other.tooltip;
    }
};

// Everything a cell's paint draws beyond its outline, decided in one place from values read
// once: the level meter polygon (empty: no meter), the state (none: nothing drawn, icon and
// tooltip left as they are), and for a cell without a node its name and the tooltip it keeps.
struct CellAppearance
{
    std::vector<juce::Point<float>> meter;
    std::optional<StateRow> state;
    bool drawsName = false;
    bool clearsTooltip = false;
};

// The theme's mute and solo colours, which the state marks take.
struct StateColours
{
    juce::Colour mute;
    juce::Colour solo;
};

// A node's status as its cell judges it. For the upper box of a two-box loudspeaker the
// offline flag, clip and protection already speak for both boxes.
struct NodeStatusReading
{
    bool offline = false;
    bool clip = false;
    bool protection = false;
    juce::String state;
    // The muted, soloed, firmware and online rows may apply (a two-box pair needs its picture).
    bool quieterRowsApply = true;
};

inline constexpr const char* kFirmwareTooltip
    = "Firmware update available. Right click the icon in the main page, select Show Info in the menu and press "
      "the Update button to update the firmware.";

// The first row of the node state table that matches. The firmware state is asked only when
// the rows before it do not match. None when no row applies.
std::optional<StateRow> nodeStateRow (const NodeStatusReading& reading, const StateColours& colours,
                                      const std::function<int()>& firmwareState);

// The reference controller's row: link down, input clip, output clip, firmware update, online.
StateRow referenceControllerRow (bool linkUp, bool inputClip, bool outputClip, const std::function<int()>& firmwareState);

// The part of the hexagon below the output level: the level line's ends clipped to the outline,
// then the lower corners (the side corners only above -40 dBFS). Levels above -1 dBFS count as
// -1; nothing when the line misses the outline, as at or below -80 dBFS.
std::vector<juce::Point<float>> levelMeterPolygon (const HexCellShape& shape, int width, int height, int outputLevel);
// The meter's fill: the cell's colour, translucent.
juce::Colour meterColour (juce::Colour cellColour);

// "[1,3]" for the counts 1 and 3; a single blank without any.
juce::String pairCaptionText (const std::vector<int>& counts);

// The colour by id of the component's look and feel (the first set on it or a parent, else the
// framework's default); black when that look and feel has none.
juce::Colour themeColour (const juce::Component& component, int colourId);
} // namespace hexlayout
