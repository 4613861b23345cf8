#pragma once

#include "NotchFit.h"

#include <juce_core/juce_core.h>

#include <string>

// The files the optimiser stand-ins leave in their working folder, and their switches.
namespace optimiser
{
// A number as printf's "%g" writes it in the "C" locale.
std::string formatNumber (double value);

// "error.txt": one line naming the fault.
void writeError (const juce::File& folder, const juce::String& message);

// "<serial>.txt": the filter text a loudspeaker's model imports.
bool writeFilterText (const juce::File& folder, const juce::String& serial, const juce::String& model,
                      int arrivalSamples, double levelDb, const std::vector<Notch>& notches);

// A response curve: line 1 "<serial>.ttd", then per tone frequency, measurement over the
// reference, the notches' sum and the corrected level, TAB-separated.
bool writeCurve (const juce::File& file, const juce::String& serial, const ToneLevels& response, double reference,
                 const std::vector<Notch>& notches);

// "standin.cfg" of the working folder, one "key=value" a line.
struct Switches
{
    bool fail = false;
    juce::String failText;   // fail=<text>: error.txt with this line, no results
    bool exit = false;
    int exitCode = 0;        // exit=<n>: exit with n, writing nothing
    bool step = false;       // step=1: wait for "standin.next" after each loudspeaker's progress
    int64_t flood = 0;       // flood=<bytes>: that many bytes to standard output first
    int crashAfter = 0;      // crashAfter=<n>: killed by its own signal once n loudspeakers' results are out
};

Switches readSwitches (const juce::File& folder);

// Writes the flood, if any, to standard output.
void flood (int64_t bytes);

// In step mode: waits until "standin.next" exists, then deletes it.
void waitForNextStep (const juce::File& folder);

// The exit code of a run that failed, with its reason in "error.txt".
constexpr int kExitFailed = 1;
int failed (const juce::File& folder, const juce::String& message);

// The switches that end a run before it starts (flood first, then exit, then fail); -1 when
// the run goes on.
int applyStartSwitches (const juce::File& folder, const Switches& switches);
} // namespace optimiser
