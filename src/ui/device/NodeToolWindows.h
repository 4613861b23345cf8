#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
class NodeRecord;

// The tool windows a node's cell and its information popup open. Their contents come from the
// content makers, with the cell (or the popup's cell) as the tile.
namespace devicesettings
{
// What a node's tool windows are titled after: "name - serial number/unique id".
juce::String nodeWindowName (const NodeRecord& node);

// The acoustic editor kind's content for `target` in a tool window of 900 x 600 titled
// "Acoustic editor - " and its window name (an editor of that node already open comes to the
// front instead). Nothing opens without a maker.
void openAcousticEditor (MainController& controller, NodeRecord& target, juce::Component* tile);

// The test controls kind's content for `node` in a new tool window of 400 x 300 titled
// "Test Controls - " and its window name. Nothing opens without a maker.
void openTestControls (MainController& controller, NodeRecord& node, juce::Component* tile);
} // namespace devicesettings
