#pragma once

#include "platform/ZipExtraction.h"

#include <juce_core/juce_core.h>

namespace cloud
{
enum class SetupInstall
{
    installed,     // the setup file and its data folder are in place
    noSetupFile,   // the archive holds no setup file of that name: nothing changed
    failed,        // no archive, or an entry of the setup could not be extracted: nothing changed
    stopped        // the stop check said so: nothing changed
};

// Puts the setup `setupName` of a backup archive beside the other setups of `setupFilesFolder`,
// as the local setup `localName` (the same name, or one of its own for a copy that must not
// replace the setup of that name). Only the archive's setup file `setupName` + ".rux" (any case
// of the extension) and the entries below its data folder "_" + `setupName` are taken; every
// other entry is skipped and logged, and so is one with a part that is empty or only dots.
// They are first extracted, in archive order, into a fresh staging folder there (folders made,
// links and names leading out of it refused, the first failing entry failing the whole, the
// stop check asked between blocks); only then are the local setup file `localName` + ".rux"
// and its data folder "_" + `localName` deleted and the staged ones moved in. The staging
// folder never stays. Both names must be plain file names.
[[nodiscard]] SetupInstall installSetupArchive (const juce::File& archive, const juce::File& setupFilesFolder,
                                                const juce::String& setupName, const juce::String& localName,
                                                const platform::ZipStopCheck& stopRequested = {});
} // namespace cloud
