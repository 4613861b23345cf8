#include "SetupSaveAs.h"

#include "DialogUtilities.h"
#include "Prompts.h"
#include "core/MainController.h"

juce::String setupNameOfPath (const juce::String& path)
{
    const int separator = path.lastIndexOf (pathSeparator);   // -1 without one
    const int nameStart = separator < 0 ? 0 : separator + pathSeparator.length();
    const int dot = path.lastIndexOfChar ('.');
    const int nameEnd = dot - separator >= 2 ? dot : path.length();
    return path.substring (nameStart, nameEnd);
}

namespace uicommon
{
namespace
{
constexpr const char* kSetupExtension = "rux";
}

juce::String chooseNewSetupPath (const juce::String& setupFilesFolder)
{
    const juce::String path = chooseSetupFileToSave (setupFilesFolder).getFullPathName();
    if (path.isEmpty())
        return {};

    if (! isValidFileName (setupNameOfPath (path)))
    {
        showRefusedSetupNameBox();
        return {};
    }
    return path;
}

juce::File chooseSetupFileToSave (const juce::String& setupFilesFolder)
{
    for (;;)
    {
        const juce::File chosen = prompts().chooseFileToSave (TRANS ("TAV - Save As..."), juce::File (setupFilesFolder),
                                                              "*.rux", true);
        // A folder picked as the name is left to the callers' name rules, which refuse it.
        if (chosen == juce::File() || chosen.hasFileExtension (kSetupExtension) || chosen.isDirectory())
            return chosen;
        // A name typed without the extension would never be listed by File > Open. The chooser
        // confirmed replacing the name as typed, not the file that is written, so that is asked here.
        const juce::File withExtension = chosen.getSiblingFile (chosen.getFileName() + "." + kSetupExtension);
        if (! withExtension.exists()
            || prompts().askQuestion (juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
                                      TRANS ("There's already a file called: FLNM").replace ("FLNM", withExtension.getFullPathName())
                                          + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                      TRANS ("Overwrite"), TRANS ("Cancel")))
            return withExtension;
    }
}

void showRefusedSetupNameBox (juce::Component* associatedComponent)
{
    prompts().showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
        TRANS ("Setup name contains invalid charaters, please type in a name without special characters.") + "\n"
            + forbiddenNameCharacters(),
        associatedComponent);
}
} // namespace uicommon
