#include "Prompts.h"

namespace uicommon
{
namespace
{
Prompts* installedPrompts = nullptr;   // message thread only
}

void Prompts::showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                   juce::Component* associatedComponent)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, associatedComponent);
}

void Prompts::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                              juce::Component* associatedComponent, const juce::String& buttonText)
{
    juce::AlertWindow::showMessageBox (icon, title, text, buttonText, associatedComponent);
}

bool Prompts::askQuestion (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                           const juce::String& firstButtonText, const juce::String& secondButtonText,
                           juce::Component* associatedComponent)
{
    return juce::AlertWindow::showOkCancelBox (icon, title, text, firstButtonText, secondButtonText, associatedComponent);
}

juce::File Prompts::chooseFileToOpen (const juce::String& title, const juce::File& folder, const juce::String& pattern)
{
    juce::FileChooser chooser (title, folder, pattern);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File Prompts::chooseFileToSave (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                                      bool warnAboutOverwriting)
{
    juce::FileChooser chooser (title, folder, pattern);
    return chooser.browseForFileToSave (warnAboutOverwriting) ? chooser.getResult() : juce::File();
}

Prompts& Prompts::current()
{
    static Prompts framework;
    return installedPrompts != nullptr ? *installedPrompts : framework;
}

void Prompts::install (Prompts* prompts)
{
    installedPrompts = prompts;
}
} // namespace uicommon
