#pragma once

#include <juce_core/juce_core.h>

namespace cloud
{
// The files a finished cloud job may bring into the working folder: those the group keeps.
[[nodiscard]] const juce::StringArray& resultExtensions();

// Extracts a result archive's entries in order into the folder, stopping at the first that
// fails; false when one failed. Only single plain names go into the folder itself, links are
// refused and other extensions skipped; each skipped entry leaves a log line after the prefix.
[[nodiscard]] bool extractResultArchive (const juce::File& archive, const juce::File& folder,
                                        const juce::String& logPrefix = "In CloudFitora.ExtractCalData(): ");
} // namespace cloud
