#pragma once

#include "PageRig.h"
#include "remote/MidiHandler.h"
#include "sim/SimMidiPorts.h"

#include <memory>
#include <utility>

namespace uitest
{
// A MIDI controller on the simulated ports, set up as a user has it: input "Keys A" ("20:0"),
// MIDI on, channel 1, the program's MIDI handler listening. Its group-change control (CC 30)
// picks a group preset; the handler acts on the message thread. Made after the rig, so that it
// goes first. A test executable that uses it links `remote`.
class MidiGroupKeys
{
public:
    explicit MidiGroupKeys (uitest::PageRig& rig)
    {
        ports.addInput ("Keys A", "20:0");
        const std::pair<const char*, const char*> settings[] = { { "midiEnabled", "1" },
                                                                 { "midiInputDevice", "20:0" },
                                                                 { "midiChannel", "1" } };
        for (const auto& [key, value] : settings)
            rig.properties.setValue (key, value);
        rig.properties.changes().dispatchPendingMessages();
        handler = std::make_unique<MidiHandler> (
            rig.controller(), ports, [] (const juce::String&, const juce::String&) {}, [] { return kStamp; });
    }

    // Sends the group command for group n; false when no input took it.
    bool pickGroup (int n) { return ports.send ("20:0", { 0xB0, 30, (uint8_t) n }, kStamp); }

private:
    static constexpr double kStamp = 100.0;
    sim::SimMidiPorts ports;
    std::unique_ptr<MidiHandler> handler;   // before the ports go
};
} // namespace uitest
