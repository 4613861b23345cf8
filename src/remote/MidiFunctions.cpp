/*
 * Maps each remote-control function to its settings keys and defaults, and fills the MIDI settings
 * from them. One table, indexed by the function's enum value, serves both the single lookup and
 * the loop that reads all rows. Without settings every read falls back to its default.
 */
#include "MidiFunctions.h"

#include "core/AppProperties.h"

namespace
{
constexpr auto momentary = MidiMessageType::Momentary;
constexpr auto noChoice = MidiMessageType::NoChoice;
constexpr auto cc = MidiMessageCommand::ControlChange;

// The order must match MidiFunction, whose value is the index: dim is 4 and finds the fifth row,
// controller 24. The ten group rows must stay together, since groupRowFunction() counts on from
// the first: group 3 is 10 + 3 - 1 = 12, controller 33. The enable key is spelled out because it
// does not always start with the stem (activateGroup1, but Group1Enabled). Changing a key makes
// values stored under the old one unread.
const std::array<MidiFunctionKeys, kMidiFunctionCount> functionKeys { {
    { "volume", "volumeEnabled", { 20, noChoice, cc, true } },
    { "volumeUp", "volumeUpEnabled", { 21, momentary, cc, true } },
    { "volumeDown", "volumeDownEnabled", { 22, momentary, cc, true } },
    { "mute", "muteEnabled", { 23, momentary, cc, true } },
    { "dim", "dimEnabled", { 24, momentary, cc, true } },
    { "activatePresetLevel1", "PresetLevel1Enabled", { 25, momentary, cc, true } },
    { "activatePresetLevel2", "PresetLevel2Enabled", { 26, momentary, cc, true } },
    { "bmBypass", "bmBypassEnabled", { 27, momentary, cc, true } },
    { "power", "powerEnabled", { 28, momentary, cc, true } },
    { "groupChange", "groupChangeEnabled", { 30, momentary, cc, true } },
    { "activateGroup1", "Group1Enabled", { 31, momentary, cc, true } },
    { "activateGroup2", "Group2Enabled", { 32, momentary, cc, true } },
    { "activateGroup3", "Group3Enabled", { 33, momentary, cc, true } },
    { "activateGroup4", "Group4Enabled", { 34, momentary, cc, true } },
    { "activateGroup5", "Group5Enabled", { 35, momentary, cc, true } },
    { "activateGroup6", "Group6Enabled", { 36, momentary, cc, true } },
    { "activateGroup7", "Group7Enabled", { 37, momentary, cc, true } },
    { "activateGroup8", "Group8Enabled", { 38, momentary, cc, true } },
    { "activateGroup9", "Group9Enabled", { 39, momentary, cc, true } },
    { "activateGroup10", "Group10Enabled", { 40, momentary, cc, true } },
    { "groupUp", "groupUpEnabled", { 41, momentary, cc, true } },
    { "groupDown", "groupDownEnabled", { 42, momentary, cc, true } },
    { "soloDev", "soloDevEnabled", { 43, noChoice, cc, true } },
    { "muteDev", "muteDevEnabled", { 44, noChoice, cc, true } },
} };

int intKey (const AppProperties* settings, const juce::String& key, int defaultValue)
{
    return settings != nullptr ? settings->getIntValue (key, defaultValue) : defaultValue;
}

bool boolKey (const AppProperties* settings, const juce::String& key, bool defaultValue)
{
    return settings != nullptr ? settings->getBoolValue (key, defaultValue) : defaultValue;
}
} // namespace

// The index is not checked, so the value must be one of the enumerators. The reference points into
// the constant table and stays valid while the program runs.
const MidiFunctionKeys& midiFunctionKeys (MidiFunction function)
{
    return functionKeys[(size_t) function];
}

bool readMidiEnabled (const AppProperties* settings)
{
    return boolKey (settings, "midiEnabled", false);
}

int readMidiChannel (const AppProperties* settings)
{
    return intKey (settings, "midiChannel", 1);
}

// Leaves `into.channel` as it was; MidiHandler::loadSettings() fills it separately.
void readMidiSettings (const AppProperties* settings, MidiSettings& into)
{
    into.enabled = readMidiEnabled (settings);
    into.inputDevice = settings != nullptr ? settings->getValue ("midiInputDevice", {}) : juce::String();
    into.outputDevice = settings != nullptr ? settings->getValue ("midiOutputDevice", {}) : juce::String();
    into.volumeStep = settings != nullptr ? settings->getDoubleValue ("volumeStepsize", 0.5) : 0.5;
    for (int f = 0; f < kMidiFunctionCount; ++f)
    {
        const auto& keys = functionKeys[(size_t) f];
        // For mute the stem gives muteMessageId, muteMessageType and muteMessageCommand, with the
        // defaults 23, 1 and 0.
        const juce::String stem (keys.stem);
        MidiFunctionRow& row = into.rows[(size_t) f];
        row.number = intKey (settings, stem + "MessageId", keys.defaults.number);
        // The enum has int as its fixed underlying type, so a stored number without an enumerator
        // is kept as it is.
        row.type = static_cast<MidiMessageType> (intKey (settings, stem + "MessageType", (int) keys.defaults.type));
        row.command = static_cast<MidiMessageCommand> (intKey (settings, stem + "MessageCommand", (int) keys.defaults.command));
        row.enabled = boolKey (settings, keys.enableKey, keys.defaults.enabled);
    }
}
