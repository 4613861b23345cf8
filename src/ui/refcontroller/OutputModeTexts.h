#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The master level control's wording, shared by the I/O page and the group editor's block.
namespace refcontroller
{
enum class OutputKind
{
    analog,
    digital
};

juce::String fixedModeTooltip (OutputKind output);
juce::String adjustableModeTooltip (OutputKind output);

// The non-modal information box that follows a mode change; the mode has been sent already.
void showOutputModeBox (OutputKind output, bool adjustable);

// A fixed/adjustable radio button of an output, made visible on `page` and reporting to `listener`.
std::unique_ptr<juce::ToggleButton> makeOutputModeButton (juce::Component& page, juce::Button::Listener& listener,
                                                          const juce::String& text, const juce::String& tooltip,
                                                          int radioGroup, juce::Rectangle<int> bounds);
} // namespace refcontroller
