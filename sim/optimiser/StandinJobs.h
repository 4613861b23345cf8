#pragma once

#include <juce_core/juce_core.h>

// The two optimiser stand-ins, run on their working folder; each returns the process's exit code.
namespace optimiser
{
// "duet.txt" (line pairs: a loudspeaker and its symmetric partner) and the takes in, a filter
// text and two curve files per loudspeaker out; "fitora.txt" shows the one worked on.
int runDuet (const juce::File& folder, int loudspeakers, int positions);

// "tofitora.json" and the takes in, "totav.json" out.
int runFitOra2 (const juce::File& folder);
} // namespace optimiser
