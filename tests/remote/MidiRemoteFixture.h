#pragma once

#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "remote/MidiHandler.h"
#include "sim/SimMidiPorts.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace remotetest
{
using Lock = std::lock_guard<NodeListLock>;
using AddressOne = uitest::PageRig::AddressOne;
using Bytes = std::vector<juce::String>;

constexpr uint32_t kLeft = 0x500101, kRight = 0x500102, kSub = 0x500103;

inline juce::MidiMessage message (std::initializer_list<int> bytes, double stamp = 0.0)
{
    std::vector<uint8_t> raw;
    for (int b : bytes)
        raw.push_back ((uint8_t) b);
    return juce::MidiMessage (raw.data(), (int) raw.size(), stamp);
}

// The MIDI handler on the page rig: three group presets, the simulated ports with input
// "Keys A" ("20:0") and output "Lights" ("28:0"), MIDI on, channel 1. The handler is made by
// the test, after it has set its keys; its feedback queue is ticked by the test.
class MidiRemote : public ::testing::Test
{
protected:
    void SetUp() override { start (AddressOne::referenceController); }

    void start (AddressOne addressOne)
    {
        // Positions 3, 4 and 5 on the first ring.
        ASSERT_TRUE (rig.start (addressOne, { { kLeft, "V830A", 1, 1, true }, { kRight, "V830A", 1, 2, true },
                                              { kSub, "T630A", 1, 3, true } }));
        {
            const Lock lock (controller().nodeListMutex);
            while (setup().groupCount() < 3)
                setup().addGroup();
        }
        controller().activateGroup (1);
        ports.addInput ("Keys A", "20:0");
        ports.addOutput ("Lights", "28:0");
        set ("midiEnabled", "1");
        set ("midiInputDevice", "20:0");
        set ("midiOutputDevice", "28:0");
        set ("midiChannel", "1");
    }

    // Settings written before the handler exists are not news to it.
    void set (const juce::String& key, const juce::String& value)
    {
        rig.properties.setValue (key, value);
        rig.properties.changes().dispatchPendingMessages();
    }

    MidiHandler& make()
    {
        handler = std::make_unique<MidiHandler> (
            controller(), ports, [this] (const juce::String& title, const juce::String& text) { warnings.push_back ({ title, text }); },
            [this] { return now; });
        handler->feedbackQueue().useTimer (false);
        return *handler;
    }

    void cc (int number, int value, int channel = 1)
    {
        handler->handleMessage (message ({ 0xB0 + channel - 1, number, value }, now), "Keys A");
    }
    void pc (int number) { handler->handleMessage (message ({ 0xC0, number }, now), "Keys A"); }

    // Every feedback message, the queue ticked to its end.
    Bytes feedbackSent()
    {
        for (int i = 0; i < 100 && handler->feedbackQueue().isSending(); ++i)
            handler->feedbackQueue().tick();
        return ports.sentTo ("28:0");
    }

    MainController& controller() { return rig.controller(); }
    SetupModel& setup() { return rig.setup(); }
    int activeGroup()
    {
        const Lock lock (controller().nodeListMutex);
        return setup().getActiveGroupIndex();
    }
    juce::String stateOf (uint32_t id) { return rig.controllerRig.node (id)->state(); }
    void setPresetLevels (float first, float second)
    {
        const Lock lock (controller().nodeListMutex);
        setup().setPresetLevel (1, first);
        setup().setPresetLevel (2, second);
    }
    void rowsToggle (std::initializer_list<const char*> stems)
    {
        for (const char* stem : stems)
            set (juce::String (stem) + "MessageType", "0");
    }
    void groupRowsToggle()
    {
        for (int k = 1; k <= 10; ++k)
            set ("activateGroup" + juce::String (k) + "MessageType", "0");
    }

    uitest::PageRig rig;
    sim::SimMidiPorts ports;
    std::vector<std::pair<juce::String, juce::String>> warnings;
    double now = 100.0;
    std::unique_ptr<MidiHandler> handler;   // before the ports and the rig go
};
} // namespace remotetest
