#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace midimessagetext
{
// 0 for status bytes 0xF0 and above, else the status byte's low four bits plus 1.
int channelOf (const juce::MidiMessage& message);
// The log's text for a message ("Note on C3", "Channel: 1, CC: 7, Value: 100", ...).
juce::String describe (const juce::MidiMessage& message);
// "hh:mm:ss.mmm" of a time in seconds (hours counted modulo 24); a negative or non-finite time
// reads as 0.
juce::String elapsedTime (double seconds);
} // namespace midimessagetext
