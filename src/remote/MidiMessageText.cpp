/*
 * Turns raw MIDI bytes into the channel number, the description and the time stamp that make up
 * readable log text. describe builds on the small helpers above it and tries the specific kinds
 * first, leaving control changes and then a plain hex dump as the fallbacks. The functions keep no
 * state.
 */
#include "MidiMessageText.h"

#include <cmath>
#include <cstdint>

namespace midimessagetext
{
namespace
{
int byteAt (const juce::MidiMessage& message, int index)
{
    // A byte beyond the message's end reads as 0, so two-byte messages such as program changes can
    // be handled like three-byte ones.
    return index < message.getRawDataSize() ? message.getRawData()[index] : 0;
}

// Sharp note name and octave: note 60 reads C3.
juce::String noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // 60 / 12 - 2 is 3, hence C3; note 0 reads C-2 and note 127 reads G8.
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

juce::String hexBytes (const juce::MidiMessage& message)
{
    juce::StringArray bytes;
    for (int i = 0; i < message.getRawDataSize(); ++i)
        bytes.add (juce::String::toHexString (message.getRawData()[i]).paddedLeft ('0', 2));
    return bytes.joinIntoString (" ");
}
} // namespace

int channelOf (const juce::MidiMessage& message)
{
    const int status = byteAt (message, 0);
    return status >= 0xF0 ? 0 : (status & 0x0F) + 1;
}

juce::String describe (const juce::MidiMessage& message)
{
    const int status = byteAt (message, 0);
    const int kind = status & 0xF0;
    const int b1 = byteAt (message, 1);
    const int b2 = byteAt (message, 2);
    const juce::String channel (channelOf (message));

    if (status < 0xF0)
    {
        // By MIDI convention a note-on with velocity 0 is a note-off, so it falls through to the
        // next test.
        if (kind == 0x90 && b2 > 0)
            return "Note on " + noteName (b1);
        if (kind == 0x80 || kind == 0x90)
            return "Note off " + noteName (b1);
        if (kind == 0xC0)
            return "Program change " + juce::String (b1);
        // Two seven-bit halves, low one first: bytes 0 and 64 give 8192, the wheel's centre.
        if (kind == 0xE0)
            return "Pitch wheel " + juce::String (b2 * 128 + b1);
        if (kind == 0xA0)
            return "After touch " + noteName (b1) + ": " + juce::String (b2);
        if (kind == 0xD0)
            return "Channel pressure " + juce::String (b1);
        // These two controllers must be tested before the general CC text below.
        if (kind == 0xB0 && b1 == 123)
            return "All notes off";
        if (kind == 0xB0 && b1 == 120)
            return "All sound off";
    }
    if (status == 0xFF)
        return "Meta event";
    if (kind == 0xB0)
        return "Channel: " + channel + ", CC: " + juce::String (b1) + ", Value: " + juce::String (b2);
    return "Channel: " + channel + " " + hexBytes (message);
}

juce::String elapsedTime (double seconds)
{
    // Beyond about 30,000 years the milliseconds no longer fit; such a stamp is no time since start.
    constexpr double kLongest = 1.0e12;
    // Checked before the integer conversions, which need a finite value in range. 3661.5 seconds
    // reads 01:01:01.500.
    if (! std::isfinite (seconds) || seconds < 0.0 || seconds > kLongest)
        seconds = 0.0;
    const auto millis = (int64_t) (seconds * 1000.0);
    const auto whole = (int64_t) seconds;
    return juce::String::formatted ("%02d:%02d:%02d.%03d", (int) ((whole / 3600) % 24), (int) ((whole / 60) % 60),
                                    (int) (whole % 60), (int) (millis % 1000));
}
} // namespace midimessagetext
