#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uicommon
{
// A modal box, question or chooser runs the message loop until it is answered, and what that
// loop delivers can close the window, dialog or page that asked (a group change or the USB link
// coming back closes the tool windows, another group made active replaces the group page). The
// asker goes on after the box only when a watch made before it opened says it is still there;
// once it has gone, the answer does nothing, and the log says so.
class AskerWatch
{
public:
    explicit AskerWatch (juce::Component& watched) : asker (&watched) {}

    // True while the asker is still there; otherwise false, with a log line naming what was asked.
    [[nodiscard]] bool stillThere (const juce::String& asked) const;

private:
    juce::Component::SafePointer<juce::Component> asker;
};

// The answer to a question whose asker may have gone while it was open.
enum class Answer
{
    first,
    second,
    askerGone,   // the answer does nothing (logged)
};

// Prompts::askQuestion, with its asker watched as above.
[[nodiscard]] Answer askQuestionFor (juce::Component& asker, juce::MessageBoxIconType icon, const juce::String& title,
                                     const juce::String& text, const juce::String& firstButtonText,
                                     const juce::String& secondButtonText, juce::Component* associatedComponent = nullptr);
} // namespace uicommon
