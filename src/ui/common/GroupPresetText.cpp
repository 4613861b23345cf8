/*
 * Turns a group's settings into the text shown for its preset, in two steps. summariseGroupPreset
 * copies everything the text needs out of the group record into a plain GroupPresetSummary.
 * groupPresetTooltip then formats that copy alone, so it never goes back to the record. Whether
 * the phase linearity line appears is passed in by the caller, and hasWooferSystemMainUnitInGroup
 * can answer that from a list of nodes.
 */
#include "GroupPresetText.h"

#include "core/GroupRecord.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace grouppreset
{
namespace
{
using Calibration = GroupPresetSummary::Calibration;

constexpr int kAnalogInput = 4;
constexpr int kFullBandCrossover = 1;
// Only this exact compensation value counts as on; every other value reads as off.
constexpr int kPhaseLinearityOn = 2;

// Members in the group, in order: the first modified calibration decides, else the last one.
Calibration calibrationOf (const GroupRecord& group, bool exactNotCalibrated)
{
    // The group's own text outranks the member flags: when it says not calibrated, no member is
    // looked at.
    juce::String status, text;
    group.getCalibrationTexts (status, text);
    if (exactNotCalibrated ? text == GroupRecord::kNotCalibrated : text.equalsIgnoreCase (GroupRecord::kNotCalibrated))
        return Calibration::no;

    int lastFlag = 0;
    for (const auto& member : group.getMembers())
    {
        // Members outside the group are skipped before their flag is read, so they can neither end
        // the scan nor replace lastFlag.
        if (member == nullptr || ! member->getGroupOn())
            continue;
        // Flags 1 then 3 give fitOra2 because the last one stands, while 1, 2, 4 stop at the 2 and
        // give fitOra1Modified.
        lastFlag = member->getCalibrationStatusFlag();
        if (lastFlag == 2)
            return Calibration::fitOra1Modified;
        if (lastFlag == 4)
            return Calibration::fitOra2Modified;
    }
    if (lastFlag == 1)
        return Calibration::fitOra1;
    if (lastFlag == 3)
        return Calibration::fitOra2;
    // Reached when the last flag is none of 1 to 4, and also when no member is in the group, since
    // lastFlag then stays 0.
    return Calibration::yes;
}

juce::String calibrationLine (Calibration calibration)
{
    switch (calibration)
    {
        case Calibration::no: return TRANS ("Calibrated: No");
        case Calibration::yes: return TRANS ("Calibrated: Yes");
        case Calibration::fitOra1: return TRANS ("Calibrated: Yes (FitOra 1)");
        case Calibration::fitOra2: return TRANS ("Calibrated: Yes (FitOra 2)");
        case Calibration::fitOra1Modified: return TRANS ("Calibrated: Yes (FitOra 1 - Modified)");
        case Calibration::fitOra2Modified: return TRANS ("Calibrated: Yes (FitOra 2 - Modified)");
    }
    return TRANS ("Calibrated: Yes");
}

juce::String roomProfileName (int profile)
{
    switch (profile)
    {
        case 1: return TRANS ("HF Tilt: 6kHz, -2dB");
        case 2: return TRANS ("HF Tilt: 6kHz, -4dB");
        case 3: return TRANS ("Video Screen: 6kHz, +3.0dB");
        case 4: return TRANS ("Modified X-Curve");
        case 5: return TRANS ("Manual");
        // Profile 0 and any number without a case of its own show as None.
        default: return TRANS ("None");
    }
}

juce::String labelled (const char* label, const juce::String& value)
{
    // Only the label is translated here, without its colon, so the translation key is the bare
    // label; callers pass the value already translated.
    return TRANS (label) + ": " + value + "\n";
}
} // namespace

juce::String fixedDecimal (double value, int decimals)
{
    // Pass 0, 1 or 2 decimals: any other count gets a scale of 1 and so rounds to a whole number.
    const juce::int64 scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    // This test must precede llround, whose result is unspecified for values that do not fit; the
    // limit also stays within the whole numbers a double holds exactly.
    if (! std::isfinite (value) || std::abs (value) * (double) scale > 1.0e15)
        return "-";
    // The magnitude is rounded and the sign added afterwards, so halves go away from zero: -2.25
    // with one decimal becomes 23 and prints "-2.3". A value that rounds to nothing loses its
    // sign, so -0.04 prints "0.0".
    const juce::int64 scaled = std::llround (std::abs (value) * (double) scale);
    juce::String text = (value < 0.0 && scaled != 0 ? "-" : "") + juce::String (scaled / scale);
    // The padding keeps leading zeros of the fraction: 3.05 with two decimals is 305, whose
    // remainder 5 must print as "05".
    if (decimals > 0)
        text << "." << juce::String (scaled % scale).paddedLeft ('0', decimals);
    return text;
}

GroupPresetSummary summariseGroupPreset (const GroupRecord& group, bool mainUnitInGroup, bool exactNotCalibrated)
{
    GroupPresetSummary summary;
    summary.calibration = calibrationOf (group, exactNotCalibrated);
    summary.analogInput = group.inputType() == kAnalogInput;
    group.getCrossover (summary.crossover, summary.globalCrossover);
    summary.roomProfile = group.getRoomProfile();
    summary.videoDelay = group.getVideoDelay();
    summary.sensitivity = group.getGroupSensitivity();
    int compensation = 0;
    group.getDelayCompensation (compensation);
    summary.phaseLinearityShown = mainUnitInGroup;
    summary.phaseLinearityOn = compensation == kPhaseLinearityOn;
    return summary;
}

bool hasWooferSystemMainUnitInGroup (const std::vector<std::shared_ptr<NodeRecord>>& nodes)
{
    for (const auto& node : nodes)
    {
        const DeviceModel* model = node != nullptr ? node->model() : nullptr;
        if (model != nullptr && model->getGroupOn() && ModelCatalogue::isWooferSystemMainUnit (node->modelCode()))
            return true;
    }
    return false;
}

juce::String groupPresetTooltip (const GroupPresetSummary& summary)
{
    juce::String text = calibrationLine (summary.calibration) + "\n";
    text << (summary.analogInput ? TRANS ("Signal: Analog") : TRANS ("Signal: Digital")) << "\n\n";

    juce::String bassManagement = TRANS ("Individual");
    // The crossover is shown only for global bass management: 1 prints "Global, Full Band" and 85
    // prints "Global, 85Hz".
    if (summary.globalCrossover)
        bassManagement = TRANS ("Global") + ", "
                         + (summary.crossover == kFullBandCrossover ? TRANS ("Full Band")
                                                                     : juce::String (summary.crossover) + "Hz");
    text << labelled ("Bass Management", bassManagement);
    // labelled already ends its line, so the extra break leaves a blank line between blocks.
    text << labelled ("Tonal Balance Profiler", roomProfileName (summary.roomProfile)) << "\n";

    text << labelled ("System Delay", juce::String (summary.videoDelay) + "ms");
    text << labelled ("Group Sensitivity", fixedDecimal (summary.sensitivity, 1) + "dB") << "\n";

    if (summary.phaseLinearityShown)
        text << labelled ("Extended Phase Linearity", summary.phaseLinearityOn ? TRANS ("ON") : TRANS ("OFF"));
    return text;
}

} // namespace grouppreset
