#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

class Adapter;
class MainController;
class NodeRecord;

// What moving a device from cell to cell on the layout page does to the devices and the setup:
// the identification signal a dragged loudspeaker plays, its stop, and the placement rules of a
// drop. Each device step holds the node-list lock for that step only; the waits hold none.
namespace cellplacement
{
// The master level a dragged device of the class plays its generator at; none for the classes
// that have no generator (the interfaces).
std::optional<float> identificationLevel (const juce::String& className);

// The system silenced, the device's own generator on, the node flashing, then its class level.
void startIdentification (MainController& controller, NodeRecord& node);
// After 200 ms every driver of the device muted, and its state sent again.
void stopIdentification (MainController& controller, NodeRecord& node);

// The cell a device is dropped on.
struct DropCell
{
    int ring = 0;
    int index = 0;
    juce::String name;                    // the channel label; empty for none
    std::shared_ptr<NodeRecord> occupant; // the node it showed, if any
};

enum class DropOutcome
{
    placed,     // the node (and its lower box) took a place
    refused,    // nothing moved
    replaced,   // the node took over the offline occupant's identity
};

// Places the dropped node by the rules of the wizard (editMode false) or of editing a layout,
// then (unless the node replaced the occupant) stops its identification signal and names it.
DropOutcome dropNode (MainController& controller, const std::shared_ptr<NodeRecord>& dropped, const DropCell& cell,
                      bool editMode);

// Stores the reference controller's place: refused on a grid cell holding a node; the Not Used
// cell stores nothing. False when refused.
bool dropReferenceController (MainController& controller, Adapter& adapter, int ring, int index);
} // namespace cellplacement
