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
juce::String chooseNewSetupPath (const juce::String& setupFilesFolder)
{
    const juce::File chosen = prompts().chooseFileToSave (TRANS ("TAV - Save As..."), juce::File (setupFilesFolder), "*.rux", true);
    const juce::String path = chosen.getFullPathName();
    if (path.isEmpty())
        return {};

    if (! isValidFileName (setupNameOfPath (path)))
    {
        prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
            TRANS ("Setup name contains invalid charaters, please type in a name without special characters.") + "\n"
                + forbiddenNameCharacters());
        return {};
    }
    return path;
}
} // namespace uicommon
