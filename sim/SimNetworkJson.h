#pragma once

#include "SimHidBackend.h"
#include "SimNetwork.h"
#include "platform/UsbAdapterIds.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace sim
{
// A simulated network and the USB link it sits behind, as described in a small JSON file:
//
// {
//   "reportSize": 256,              65 or 256 (default 256)
//   "latencyMicros": 0,             per HID report read or written (default 0)
//   "adapter": { "generation": 6 },  4 or 5 legacy adapter, 6 reference controller; absent: none
//   "devices": [ { "model": "V810A", "id": "0x10A001" }, ... ]
// }
//
// The reference controller may have its measurement microphone plugged in:
//   "adapter": { "generation": 6, "microphone": { "levelDb": 40, "serial": "102030" } }
// The microphone hears levelDb (also the room's background level) and reports the serial
// (digits only).
// Devices and adapter may also give "identity", "version" and "serial" texts (defaults follow
// model and id) and the adapter an "id". Ids are numbers or "0x" hex texts, 1 .. 0xFFFFFF, unique.
// A device may say how it sounds at the measurement microphone (the network then has a room):
//   "room": { "timeOfFlightMs": 4.0, "sensitivityDb": -20, "latencySamples": 730,
//             "filters": [ { "hz": 62.5, "db": 8, "q": 4.3 } ] }     at most four filters
struct SimNetworkDescription
{
    int reportSize = 256;
    int latencyMicros = 0;
    std::shared_ptr<SimNetwork> network;
};

class SimReferenceController;

// Plugs the reference controller's measurement microphone in: it hears `levelDb`, the room's
// background level (the network gets a room when it has none), and reports `serial`.
void plugMeasurementMicrophone (SimNetwork& network, SimReferenceController& controller, double levelDb,
                                const std::string& serial);

// False, with the reason in `error`, when the text is no such description.
bool parseSimNetworkJson (const juce::String& json, SimNetworkDescription& description, juce::String& error);
bool loadSimNetworkFile (const juce::File& file, SimNetworkDescription& description, juce::String& error);

// The path under which the simulated adapter enumerates.
inline const char* const kSimAdapterPath = "sim:hnet-adapter";

// A simulated HID stack with the network plugged in as the adapter, under the product id of
// its report size and with its latency.
std::unique_ptr<SimHidBackend> makeSimHidBackend (const SimNetworkDescription& description,
                                                  platform::UsbAdapterIds ids = {});
} // namespace sim
