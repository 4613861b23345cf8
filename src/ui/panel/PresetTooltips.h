#pragma once

#include "adapter/Z120Records.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class GroupRecord;
class NodeRecord;

namespace panel
{
// What a group preset's button tells about the preset, read in one go under the node-list lock
// and turned into text after it is released.
struct GroupPresetSummary
{
    enum class Calibration
    {
        no,
        yes,
        fitOra1,
        fitOra2,
        fitOra1Modified,
        fitOra2Modified
    };

    Calibration calibration = Calibration::no;
    bool analogInput = false;
    bool globalCrossover = true;
    int crossover = 85;              // 1 full band, else Hz
    int roomProfile = 0;
    int videoDelay = 0;              // ms
    float sensitivity = 0.0f;        // dB
    bool phaseLinearityShown = false;
    bool phaseLinearityOn = false;
};

// Reads the group's summary; `mainUnitInGroup` decides whether the phase linearity line shows.
// The caller holds the node-list lock.
GroupPresetSummary summariseGroupPreset (const GroupRecord& group, bool mainUnitInGroup);

// True when a node of the snapshot whose current model is in its group is the main unit of a
// woofer system. The caller holds the node-list lock.
bool hasWooferSystemMainUnitInGroup (const std::vector<std::shared_ptr<NodeRecord>>& nodes);

// The tooltip of a group preset's button: seven lines at most, each ending with a line break.
juce::String groupPresetTooltip (const GroupPresetSummary& summary);

// The reference controller's output buttons, position 0 HEADPHONE, 1 ANALOG, 2 DIGITAL: the
// tooltip and the caption by the connector record's adjustment flags.
juce::String outputTooltip (int position, const Z120ConnectorSettings& connectors);
juce::String outputCaption (int position, const Z120ConnectorSettings& connectors);
// The record's output text of the output button at the position.
juce::String outputName (int position);
// The output the record selects (ignoring case): 0 .. 2, or -1 for any other text.
int selectedOutput (const Z120ConnectorSettings& connectors);
// The selected output level is controlled on the reference controller: headphones, or an
// output whose adjustment flag is set.
bool outputMutesGroups (int position, const Z120ConnectorSettings& connectors);
} // namespace panel
