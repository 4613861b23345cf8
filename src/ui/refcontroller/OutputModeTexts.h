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
} // namespace refcontroller
