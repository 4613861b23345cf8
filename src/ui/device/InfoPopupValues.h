#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

class MainController;
class NodeRecord;

// What the two information popups of a node show, read from the node and its model and turned
// into the rows' texts. Every reader takes the node-list lock for one node step and returns
// texts only, so the popups set their labels after the lock is released. A node without a
// model reads "N/A" in the model's rows, and nothing is sent to it.
namespace infopopup
{
// ---- value formats ----
juce::String inputModeText (int inputMode);            // the bit set 1 Dig.A, 2 Dig.B, 4 Analog
juce::String bassManagementText (int crossover);       // 1 full band, 0 the analog high-pass, else Hz
juce::String bassExtensionModeText (int mode);         // translated
juce::String bassExtensionCrossoverText (int crossover);
juce::String ratingText (float percent);               // %g in the "C" locale
juce::String statusValueText (int value);              // -999 (not reported) gives "N/A"
juce::String driverStatusText (int driverStatus);      // "DrvStatus: 8 0 2 1" for 11
juce::String channelValuesText (const std::array<int, 4>& channels);   // [0] is channel 1

// The woofer-system rows: the node's own data, or its partner's.
struct WooferSystemRows
{
    juce::String mode;
    juce::String crossover;
    juce::String flatness;
    juce::String correlated;
    bool fromPartner = false;
    juce::String partnerVersion;   // the partner's firmware version; empty on own data
};

// Everything the popups set once, at construction.
struct ConstructionValues
{
    juce::String name;
    juce::String modelCode;
    juce::String serialNumber;
    juce::String uniqueId;
    juce::String midiId;
    juce::String state;
    juce::String inputs;
    juce::String bassManagement;
    juce::String calibrated;
    juce::String versionText;
    int firmwareUpdateState = -1;
    std::optional<WooferSystemRows> wooferSystem;
};

// Reads the node (its stored crossover may be sent to the device once, so the bass row shows
// what the device uses) and finds its woofer-system partner in a snapshot of the node list.
ConstructionValues readConstructionValues (MainController& controller, NodeRecord& node);

// The rows every tick refreshes. The stored switch asks the device over HNet.
struct LiveValues
{
    juce::String outputLevel;
    juce::String inputLevel;
    juce::String temperature;
    juce::String status;
    juce::String storedSwitch;
};

// The two driver-status pairs of a two-box loudspeaker (its half and its partner half); a pair
// without a node to show is empty and keeps its labels' texts. Not a two-box node: both pairs
// are blank.
struct DriverStatusPair
{
    juce::String status;
    juce::String channels;
};

struct DriverStatusRows
{
    std::optional<DriverStatusPair> first;
    std::optional<DriverStatusPair> second;
};

// One tick's values, read in one hold of the node-list lock; the driver-status rows only when
// asked (the full popup).
struct TickValues
{
    LiveValues live;
    DriverStatusRows driverStatus;
};

TickValues readTickValues (MainController& controller, NodeRecord& node, bool withDriverStatus);
} // namespace infopopup
