#pragma once

#include "ui/common/Prompts.h"

#include <deque>
#include <vector>

namespace uitest
{
// Prompts answered from a script, installed while the object lives. Every box is recorded;
// questions take the next scripted answer (false when none is left), choosers the next file
// (none when none is left).
class ScriptedPrompts : public uicommon::Prompts
{
public:
    enum class Kind
    {
        asyncBox,
        modalBox,
        question,
        openChooser,
        saveChooser,
    };

    struct Shown
    {
        Kind kind;
        juce::MessageBoxIconType icon;
        juce::String title;
        juce::String text;   // the pattern for choosers
        juce::String firstButton, secondButton;   // a modal box's one button is the first
        juce::File folder;
        bool warnAboutOverwriting = false;
        juce::Component* over = nullptr;   // a box's associated component
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                              juce::Component* associatedComponent) override;
    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                         juce::Component* associatedComponent, const juce::String& buttonText) override;
    bool askQuestion (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                      const juce::String& firstButtonText, const juce::String& secondButtonText,
                      juce::Component* associatedComponent) override;
    juce::File chooseFileToOpen (const juce::String& title, const juce::File& folder, const juce::String& pattern) override;
    juce::File chooseFileToSave (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                                 bool warnAboutOverwriting) override;

    std::deque<bool> answers;
    std::deque<juce::File> files;
    std::vector<Shown> shown;

private:
    juce::File nextFile();
};
} // namespace uitest
