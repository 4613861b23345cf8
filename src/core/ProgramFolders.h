#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace programfolders
{
// The file a path text names; nothing for an empty or relative path (the program's paths are
// always absolute, and a relative one would depend on the working folder).
std::optional<juce::File> fileAt (const juce::String& path);

// Copies one file over another; the destination is replaced whole or stays as it was. True,
// with nothing copied, when both are the same path (compared case-sensitively: on Linux
// /a/X.rux and /a/x.rux are two files). False for a source that is not a file.
[[nodiscard]] bool copyFile (const juce::String& source, const juce::String& destination);

// Copies every file directly inside the source folder that matches the pattern ("*.wav") into
// the destination folder; false when any copy failed (the others are still tried).
[[nodiscard]] bool copyFileWithExtension (const juce::String& sourceFolder, const juce::String& destinationFolder,
                                          const juce::String& pattern);

// The first line of a text file without its line end (decoded as outside text); "" for a path
// that is not an existing file or a file that cannot be opened. Defined with the calibration
// working files.
juce::String readTextFile (const juce::File& file);

// The two engine programs among them, started in the working folder.
constexpr const char* kLocalEngineName = "duet.exe";
constexpr const char* kWooferEngineName = "wext_cal.exe";
bool isEngineProgram (const juce::String& fileName);

// The files of the external engines, copied from their install folder into the working folder.
extern const char* const kEngineFiles[11];
} // namespace programfolders
