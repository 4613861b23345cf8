#pragma once

#include <juce_core/juce_core.h>

#include <array>

class AppProperties;

// What a CC message's value means for a row. Stored as a plain integer: any value other than
// Toggle behaves as Momentary where a row tells the two apart.
enum class MidiMessageType : int
{
    Toggle = 0,      // the value sets the state; the row gets feedback
    Momentary = 1,   // a value above 0 toggles the state; no feedback
    NoChoice = 4,    // the value carries a level, a group or a device number
};

// The kind of message a row answers (stored as a plain integer; a row answers only its own kind).
enum class MidiMessageCommand : int
{
    ControlChange = 0,
    ProgramChange = 1,
};

// The remote-control functions, in the order of their rows.
enum class MidiFunction : int
{
    volume,
    volumeUp,
    volumeDown,
    mute,
    dim,
    activatePresetLevel1,
    activatePresetLevel2,
    bmBypass,
    power,
    groupChange,
    activateGroup1,
    activateGroup2,
    activateGroup3,
    activateGroup4,
    activateGroup5,
    activateGroup6,
    activateGroup7,
    activateGroup8,
    activateGroup9,
    activateGroup10,
    groupUp,
    groupDown,
    soloDev,
    muteDev,
};

constexpr int kMidiFunctionCount = 24;
constexpr int kMidiGroupRows = 10;

// Group row k (1..10).
constexpr MidiFunction groupRowFunction (int k)
{
    return static_cast<MidiFunction> (static_cast<int> (MidiFunction::activateGroup1) + k - 1);
}

// One function's configuration: the controller number of a CC row or the program number of a PC row.
struct MidiFunctionRow
{
    int number = 0;
    MidiMessageType type = MidiMessageType::Momentary;
    MidiMessageCommand command = MidiMessageCommand::ControlChange;
    bool enabled = true;

    bool isToggle() const { return type == MidiMessageType::Toggle; }
};

// A function's keys in the user settings (stem + "MessageId", "MessageType", "MessageCommand",
// and its enable key) and its defaults.
struct MidiFunctionKeys
{
    const char* stem;
    const char* enableKey;
    MidiFunctionRow defaults;
};

const MidiFunctionKeys& midiFunctionKeys (MidiFunction function);

// The MIDI keys of the user settings, as the handler holds them.
struct MidiSettings
{
    bool enabled = false;
    juce::String inputDevice;
    juce::String outputDevice;
    int channel = 1;
    double volumeStep = 0.5;
    std::array<MidiFunctionRow, kMidiFunctionCount> rows {};

    const MidiFunctionRow& row (MidiFunction function) const { return rows[(size_t) function]; }
};

// Every key but "midiChannel", with its default (all defaults without settings).
void readMidiSettings (const AppProperties* settings, MidiSettings& into);
int readMidiChannel (const AppProperties* settings);
bool readMidiEnabled (const AppProperties* settings);
