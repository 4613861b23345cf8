#pragma once

#include <juce_core/juce_core.h>

// The optimiser stand-ins, run on their working folder; each returns the process's exit code.
namespace optimiser
{
// "duet.txt" (line pairs: a loudspeaker and its symmetric partner) and the takes in, a filter
// text and two curve files per loudspeaker out; "fitora.txt" shows the one worked on.
int runDuet (const juce::File& folder, int loudspeakers, int positions);

// "tofitora.json" and the takes in, "totav.json" out.
int runFitOra2 (const juce::File& folder);

// The woofer-extension engine: "wext_cal_config.txt", "toZudovaVuz.json" and the takes in; per
// woofer extension "<extension uid>_WS.txt" (its room filters) and "<main uid>_Main.txt" out;
// "wext_cal_progress.txt" before each of its four steps.
int runWextCal (const juce::File& folder);
} // namespace optimiser
