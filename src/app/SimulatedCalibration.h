#pragma once

#include <juce_core/juce_core.h>

class MainController;

// On the simulated network a calibration runs without the maker's engine or cloud: the build's
// stand-in engine is the installed one, and a microphone's correction file download gives a
// flat file of the simulator.
namespace simulatedcalibration
{
// The build folder holding the stand-in "duet.exe".
juce::File engineFolder();

// Makes engineFolder() the controller's engine install folder; before initialise.
void useStandInEngine (MainController& controller);

// The simulated cloud's answer to a microphone file download: for the kind "correction" and a
// serial that is a plain file name, writes the flat correction file "HovrinU720A" + serial +
// ".txt" into the working folder's "Microphones" folder; true when it is there afterwards.
// Any other kind or serial: nothing written, false.
bool downloadMicFile (const juce::File& workingFolder, const juce::String& serial, const juce::String& kind);
} // namespace simulatedcalibration
