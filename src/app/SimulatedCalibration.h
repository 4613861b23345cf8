#pragma once

#include <juce_core/juce_core.h>

class MainController;

// On the simulated network a calibration runs without the maker's engine: the build's stand-in
// engine is the installed one.
namespace simulatedcalibration
{
// The build folder holding the stand-in "duet.exe".
juce::File engineFolder();

// Makes engineFolder() the controller's engine install folder; before initialise.
void useStandInEngine (MainController& controller);
} // namespace simulatedcalibration
