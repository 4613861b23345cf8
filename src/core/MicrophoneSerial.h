#pragma once

#include <juce_core/juce_core.h>

// The measurement microphone's serial and the names of its files in the "Microphones" folder.
namespace microphoneserial
{
// "0" and "1" stand for the default microphones "000000" and "000001"; any other text is kept.
juce::String workingForm (const juce::String& serial);
// The maker's prefix of the microphone's filter file: "HovrinV800A" from serial 200000 up,
// "HovrinU720A" below. The value is the text's leading integer (blanks and a sign allowed); a
// serial that does not start with digits counts 0.
juce::String filterFilePrefix (const juce::String& serial);
// The filter file's name: the prefix, the serial as given and "_filter.json".
juce::String filterFileName (const juce::String& serial);
// The correction file's name: "HovrinU720A", the serial and ".txt", whatever the serial's value.
juce::String correctionFileName (const juce::String& serial);
} // namespace microphoneserial
