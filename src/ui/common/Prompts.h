#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uicommon
{
// The message boxes and file choosers the pages show. By default the framework's; tests
// install scripted answers.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // Returns at once; the box closes itself.
    virtual void showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                      juce::Component* associatedComponent = nullptr);
    // Returns when the user closed the box; its one button reads `buttonText` (the framework's
    // own when empty).
    virtual void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                 juce::Component* associatedComponent = nullptr, const juce::String& buttonText = {});
    // A modal question with two buttons: true only for the first.
    [[nodiscard]] virtual bool askQuestion (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                            const juce::String& firstButtonText, const juce::String& secondButtonText,
                                            juce::Component* associatedComponent = nullptr);
    // The chosen file, or none (juce::File()) when the user cancelled.
    [[nodiscard]] virtual juce::File chooseFileToOpen (const juce::String& title, const juce::File& folder,
                                                       const juce::String& pattern);
    // As chooseFileToOpen; with `warnAboutOverwriting` an existing file is confirmed first.
    [[nodiscard]] virtual juce::File chooseFileToSave (const juce::String& title, const juce::File& folder,
                                                       const juce::String& pattern, bool warnAboutOverwriting = true);

    // The installed one, else the framework's.
    static Prompts& current();
    // The installer keeps it alive until it installs another or null.
    static void install (Prompts* prompts);
};

inline Prompts& prompts()
{
    return Prompts::current();
}
} // namespace uicommon
