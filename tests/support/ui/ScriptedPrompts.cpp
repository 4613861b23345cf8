/*
 * Replaces the program's prompts with recorded, scripted ones that return at once. Each prompt is
 * appended to shown before an answer is looked up, so a test can check it even when nothing was
 * queued. Questions take from the front of answers and choosers from the front of files, two
 * separate queues that the test fills beforehand. The destructor leaves no prompts installed.
 */
#include "ScriptedPrompts.h"

namespace uitest
{
ScriptedPrompts::ScriptedPrompts()
{
    uicommon::Prompts::install (this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    uicommon::Prompts::install (nullptr);
}

void ScriptedPrompts::showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                           juce::Component* associatedComponent)
{
    shown.push_back ({ Kind::asyncBox, icon, title, text, {}, {}, {}, false, associatedComponent });
}

void ScriptedPrompts::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                      juce::Component* associatedComponent, const juce::String& buttonText)
{
    shown.push_back ({ Kind::modalBox, icon, title, text, buttonText, {}, {}, false, associatedComponent });
}

bool ScriptedPrompts::askQuestion (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                   const juce::String& firstButtonText, const juce::String& secondButtonText,
                                   juce::Component* associatedComponent)
{
    shown.push_back ({ Kind::question, icon, title, text, firstButtonText, secondButtonText, {}, false, associatedComponent });
    // With true and false queued, three questions return true, false and false: the third finds
    // the queue empty.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

juce::File ScriptedPrompts::chooseFileToOpen (const juce::String& title, const juce::File& folder, const juce::String& pattern)
{
    // A chooser has no message, so its file pattern goes into the text field.
    shown.push_back ({ Kind::openChooser, juce::MessageBoxIconType::NoIcon, title, pattern, {}, {}, folder, false, nullptr });
    return nextFile();
}

juce::File ScriptedPrompts::chooseFileToSave (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                                              bool warnAboutOverwriting)
{
    shown.push_back ({ Kind::saveChooser, juce::MessageBoxIconType::NoIcon, title, pattern, {}, {}, folder, warnAboutOverwriting, nullptr });
    return nextFile();
}

juce::File ScriptedPrompts::nextFile()
{
    // Open and save choosers draw from this one queue, so files must be queued in the order the
    // choosers appear.
    if (files.empty())
        return {};
    const juce::File file = files.front();
    files.pop_front();
    return file;
}
} // namespace uitest
