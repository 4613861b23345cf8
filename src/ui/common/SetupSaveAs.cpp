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
    return prompts().chooseFileToSave (TRANS ("TAV - Save As..."), juce::File (setupFilesFolder), "*.rux", true);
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
