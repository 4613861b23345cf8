/*
 * Asks a question and passes on its answer only if the asking component outlived it, judged by a
 * SafePointer that turns null on deletion.
 */
#include "AskerWatch.h"

#include "Prompts.h"

namespace uicommon
{
bool AskerWatch::stillThere (const juce::String& asked) const
{
    if (asker != nullptr)
        return true;
    juce::Logger::writeToLog ("\"" + asked + "\" was answered after the window that asked it had closed: nothing was done.");
    return false;
}

Answer askQuestionFor (juce::Component& asker, juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                       const juce::String& firstButtonText, const juce::String& secondButtonText,
                       juce::Component* associatedComponent)
{
    // Made before the box opens: afterwards `asker` may refer to a deleted component, so only the
    // watch can be asked.
    const AskerWatch watch (asker);
    const bool first = prompts().askQuestion (icon, title, text, firstButtonText, secondButtonText, associatedComponent);
    if (! watch.stillThere (title))
        return Answer::askerGone;
    return first ? Answer::first : Answer::second;
}
} // namespace uicommon
