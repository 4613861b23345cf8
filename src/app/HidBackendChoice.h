#pragma once

#include "platform/HidBackend.h"
#include "sim/SimNetworkJson.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Which network the program talks to: the USB adapter through hidapi, or, on request, the
// simulated network.
namespace backendchoice
{
enum class Mode
{
    hardware,         // no option: hidapi
    simulated,        // --simulate: the default simulated network
    simulatedFile,    // --simulate=FILE: the network that FILE describes
    automatic         // --simulate=auto: hidapi when it lists the adapter, else the default simulated network
};

struct Choice
{
    Mode mode = Mode::hardware;
    juce::File file;
};

// The last --simulate option among the command line's arguments decides; a relative file
// name is taken from the current folder.
Choice parseCommandLine (const juce::String& commandLine);

// The file of the last --cloud=FILE option (the cloud stand-in's hosts, for the simulated
// network), taken as --simulate=FILE is; none without the option.
juce::File parseCloudSettings (const juce::String& commandLine);

// A small studio behind a reference controller (its measurement microphone plugged, at 40 dB),
// 1000 µs per report: left and right "V830A", centre "V820A" and a "T630A" subwoofer in a room
// where each has its own time of flight and sensitivity, and left and right share a room mode.
sim::SimNetworkDescription defaultSimulatedNetwork();

// Loads the network a simulated choice needs into `network`; false with the reason in
// `error` when its file cannot be read or describes no network.
bool loadNetwork (const Choice& choice, sim::SimNetworkDescription& network, juce::String& error);

// The backend of the choice. In automatic mode the hardware backend is kept when it lists the
// adapter's ids (either report size); when it lists none or cannot start, the line "No USB
// adapter found: using the simulated network." is logged and `network` is used. `simulated`, when
// given, tells which of the two it became. On the simulated network the log names it and lists
// its devices; the simulator keeps no records.
std::unique_ptr<platform::HidBackend> makeBackend (const Choice& choice, const sim::SimNetworkDescription& network,
                                                   const std::function<std::unique_ptr<platform::HidBackend>()>& makeHardware,
                                                   bool* simulated = nullptr);
} // namespace backendchoice
