/*
 * Holds constants only: tooltip texts, a page id, frequencies in hertz, upper limits for group ids
 * and the numbers the filter rows are laid out with. There is no state and no required order of
 * use.
 */
#pragma once

// Texts and values the device settings dialogs and the filter rows share.
namespace devicedialog
{
// The second const gives each pointer internal linkage, so several source files can include this
// header without clashing definitions.
const char* const kCrossoverTooltip = "Selected the bass management crossover frequency. The control is disabled if "
                                      "the setting is global and enabled if it is individual.";
const char* const kGroupStatusTooltip = "Select if the subwoofer should be active or inactive in the current group.";
const char* const kNameTooltip = "Name of the subwoofer.";
const char* const kPhaseAlignTooltip = "Selected the monitor to phase match at the selected crossover frequency.";
const char* const kPlus10Tooltip = "Check if the LFE needs to be reproduced +10dB compared to the main channels. "
                                   "Note: No effect if no LFE channel defined above.";
const char* const kSubwooferGroupTooltip = "Set a subwoofer group ID number, all subwoofers sharing the same ID "
                                           "number are calibrated as a subwoofer group. Set to 0 to always "
                                           "calibrate individually.";
const char* const kInputTooltip = "Select channel to be reproduced.";
const char* const kGroupPageId = "EditGroup";
constexpr int kDefaultCrossoverHz = 85;
// Upper end of the range only; 0 is also meaningful and, as kSubwooferGroupTooltip tells the user,
// stands for individual calibration.
constexpr int kHighestSubwooferGroupId = 100;
constexpr int kHighestCalibrationGroupId = 100;
constexpr int kLfeCrossoverHz = 120;
const char* const kLfeChannelTooltip = "Select a channel where the LFE signal is carried. The channel must also be "
                                       "selected to be reproduced above.";
// The filter rows: the first notch's id and the height of one row.
constexpr int kFirstNotchId = 4;
constexpr int kRowHeight = 25;
} // namespace devicedialog
