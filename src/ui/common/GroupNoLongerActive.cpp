/*
 * Stops an action whose group is no longer active, giving the same sentence to the log and a
 * warning box.
 */
#include "GroupNoLongerActive.h"

#include "Prompts.h"
#include "core/OpenedGroup.h"

namespace uicommon
{
void tellGroupNoLongerActive (const OpenedGroup& group, const juce::String& title, const juce::String& notDone,
                              juce::Component* over)
{
    // `notDone` ends the sentence: group "Left" with "nothing was saved." gives "The group Left is
    // no longer active: nothing was saved."
    const juce::String text = "The group " + group.name() + " is no longer active: " + notDone;
    juce::Logger::writeToLog (text);
    prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text, over);
}

bool groupStillActive (const OpenedGroup& group, const juce::String& title, const juce::String& notDone, juce::Component* over)
{
    if (group.isActive())
        return true;
    tellGroupNoLongerActive (group, title, notDone, over);
    return false;
}
} // namespace uicommon
