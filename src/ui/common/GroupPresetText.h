#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class GroupRecord;
class NodeRecord;

// The text a group preset tells about itself: the preset button's tooltip and the middle of the
// group summary dialog.
namespace grouppreset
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
// "Not calibrated!" is matched ignoring case unless `exactNotCalibrated` (the summary dialog).
// The caller holds the node-list lock.
GroupPresetSummary summariseGroupPreset (const GroupRecord& group, bool mainUnitInGroup, bool exactNotCalibrated = false);

// True when a node of the snapshot whose current model is in its group is the main unit of a
// woofer system. The caller holds the node-list lock.
bool hasWooferSystemMainUnitInGroup (const std::vector<std::shared_ptr<NodeRecord>>& nodes);

// The value with `decimals` digits after a point, whatever the locale; "-" for a value that is
// not finite or too large to show.
juce::String fixedDecimal (double value, int decimals);

// The tooltip of a group preset's button: seven lines at most, each ending with a line break.
juce::String groupPresetTooltip (const GroupPresetSummary& summary);

} // namespace grouppreset
