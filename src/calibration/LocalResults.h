#pragma once

#include <juce_core/juce_core.h>

class MainController;

namespace calibration
{
// What "error.txt" says after a local engine run that left no filter text for any member.
constexpr const char* kNoLocalResultsText = "The local calibration engine produced no results.";

// True when the working folder holds the engine's filter text ("<serial>.txt") of at least one
// calibration member of the active group. Takes the node-list lock per node.
[[nodiscard]] bool hasLocalResultForAnyMember (MainController& controller, const juce::File& workingFolder);

// After an engine run that ended by itself: when it left neither "error.txt" nor a member's
// filter text, writes "error.txt" with kNoLocalResultsText, so a crashed engine reads as failed.
void reportMissingLocalResults (MainController& controller, const juce::File& workingFolder);

// What "error.txt" says after a cloud job whose result held no filter text for any member.
constexpr const char* kNoCloudResultsText = "The cloud calibration produced no results.";

// After a first-generation cloud job that ended by itself: when it left no "error.txt", writes
// one with kNoCloudResultsText unless the extracted result holds a member's filter text.
void reportMissingCloudResults (MainController& controller, const juce::File& workingFolder, bool resultExtracted);

// What "error.txt" says after a woofer-extension run that left no extension result.
constexpr const char* kNoWooferResultsText = "The woofer-extension calibration produced no results.";

// True when the working folder holds "<serial>_WS.txt" of at least one woofer extension of the
// active group. Takes the node-list lock per node.
[[nodiscard]] bool hasWooferResultForAnyExtension (MainController& controller, const juce::File& workingFolder);

// After a woofer-extension run: when it left neither "error.txt" nor any extension's result,
// writes "error.txt" with kNoWooferResultsText, so that the run reads as failed.
void reportMissingWooferResults (MainController& controller, const juce::File& workingFolder);
} // namespace calibration
