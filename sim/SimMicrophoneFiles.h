#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace sim
{
// The frequencies of a simulated microphone's correction rows: the nominal third octaves from
// 20 Hz to 20 kHz, 1 kHz among them.
juce::Array<double> correctionFrequencies();

// Writes a measurement microphone's correction file as the cloud hands one out, for a flat
// microphone: 10 header lines naming the serial, then one row per correction frequency, five
// fields separated by single blanks (the frequency in Hz first, the correction in dB fifth),
// every correction 0 dB. False when the file cannot be written.
bool writeFlatMicrophoneCorrection (const juce::File& file, const juce::String& serial);
// The bytes writeFlatMicrophoneCorrection writes for the serial.
std::string flatMicrophoneCorrectionText (const juce::String& serial);
} // namespace sim
