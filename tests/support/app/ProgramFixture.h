#pragma once

#include "support/KeptQuitSignals.h"
#include "support/ScopedPauseScale.h"
#include "support/TemporaryRoot.h"
#include "support/ui/GuiFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

class NodeRecord;
class TAVv4Application;

namespace platform
{
class HidBackend;
}

namespace sim
{
class SimHidBackend;
class SimMidiPorts;
class SimNetwork;
struct SimNetworkDescription;
}

namespace apptest
{
// The program as a user starts it, in this process: the application object on a fresh root of
// its folders (no settings file, no setup), with the command line the user types. The settings
// and the secret store are the program's own; its pauses (the studio's settle times, a
// measurement's countdown) run at a hundredth of their length and its welcome picture shows
// for a moment only: a road waits for the states it needs, not out the program's clocks.
class ProgramFixture : public ::testing::Test
{
public:
    static constexpr bool kCableIn = false;

    // Starts the program; false (and a test failure) when it did not come up with its window.
    [[nodiscard]] bool startProgram (const juce::String& commandLine);
    // Starts the program without --simulate on the default studio, which it finds on its USB port:
    // `studio` is set to the studio's network and `usb` to the port's HID stack (owned by the
    // program's transport), whose cable the test pulls and plugs in again. The programs started
    // later find the same studio, with the cable out at their start while `cableOutAtStart` is
    // true then.
    [[nodiscard]] bool startOnTheStudioAtTheUsbPort (sim::SimNetworkDescription& studio, sim::SimHidBackend*& usb,
                                                     const bool& cableOutAtStart = kCableIn);
    // Shuts the program down as a quit does; nothing when it is not running.
    void stopProgram();

    TAVv4Application* program() const { return application.get(); }
    // The main window's content, whose child is the current page.
    juce::Component* mainContent() const;
    // The page the main window shows now; null when none.
    juce::Component* currentPage() const;
    // The folder the program offers to save setups in.
    juce::File setupFilesFolder() const;
    // The program's node of the unique id in the open setup; null when it has none.
    static std::shared_ptr<NodeRecord> nodeOf (uint32_t uniqueId);
    // The group active in the open setup; 0 when none is open.
    static int activeGroupOfTheSetup();
    // The group the studio's reference controller (its first device) shows as active; 0, and a
    // test failure, when the studio has no reference controller there.
    static int activeGroupOnTheReferenceController (sim::SimNetwork& studio);

    // The MIDI devices of the outside world for the programs started from here on (null: the
    // program's own). The fixture's caller keeps them alive while a program runs.
    void useMidiPorts (sim::SimMidiPorts* ports) { midiPorts = ports; }
    // What the program finds on the USB port when started without --simulate, for the programs
    // started from here on (empty: hidapi).
    void useHardware (std::function<std::unique_ptr<platform::HidBackend>()> makeBackend) { hardware = std::move (makeBackend); }
    // The loopback port where the programs started from here on look for the companion
    // application (0: the program's own), so that a test's listener does not meet another's.
    void useCompanionPort (int port) { companionPort = port; }

protected:
    ProgramFixture();
    ~ProgramFixture() override;

private:
    testsupport::KeptQuitSignals quitSignals;   // put back after each program's shut-down
    // Short, not off: the program's polling loops still sleep between their looks.
    testsupport::ScopedPauseScale shortPauses { 0.01 };
    uitest::StandaloneProcess standalone;
    juce::ScopedJuceInitialiser_GUI gui;

protected:
    testsupport::TemporaryRoot root;

private:
    sim::SimMidiPorts* midiPorts = nullptr;
    int companionPort = 0;
    std::function<std::unique_ptr<platform::HidBackend>()> hardware;
    std::unique_ptr<TAVv4Application> application;
};
} // namespace apptest
