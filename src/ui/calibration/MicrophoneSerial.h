#pragma once

#include <juce_core/juce_core.h>

// The measurement microphone's serial as the calibration page uses it.
namespace microphoneserial
{
// "0" and "1" stand for the default microphones "000000" and "000001"; any other text is kept.
juce::String workingForm (const juce::String& serial);
// The maker's prefix of the microphone's filter file: "HovrinV800A" from serial 200000 up,
// "HovrinU720A" below (a serial that does not start with digits counts 0).
juce::String filterFilePrefix (const juce::String& serial);
} // namespace microphoneserial
