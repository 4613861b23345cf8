#pragma once

#include <juce_core/juce_core.h>

namespace cloud
{
// Puts a backup archive's setup beside the other setups of `setupFilesFolder`. Every entry is
// first extracted, in archive order, into a fresh staging folder there (folders made, links and
// names leading out of it refused, the first failing entry failing the whole); only then are the
// setup file `setupName` + ".rux" and its data folder "_" + `setupName` deleted and the staged
// files moved in, replacing files of the same names. A failure before that leaves the setups
// as they were; the staging folder never stays. `setupName` must be a plain file name.
[[nodiscard]] bool installSetupArchive (const juce::File& archive, const juce::File& setupFilesFolder,
                                        const juce::String& setupName);
} // namespace cloud
