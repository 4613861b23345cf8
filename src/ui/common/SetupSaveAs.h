#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The setup's name in a chosen file path: the text after the last path separator, without its
// extension when the extension's dot comes at least two characters after the separator (so a
// file named ".rux" keeps its whole name).
[[nodiscard]] juce::String setupNameOfPath (const juce::String& path);

namespace uicommon
{
// Asks where a setup without a file is saved: "TAV - Save As..." on the setup files folder,
// "*.rux", an existing file confirmed before it is replaced. The chosen path; empty when the
// user cancelled or when the name is refused, which the "Error" box listing the refused
// characters tells the user.
[[nodiscard]] juce::String chooseNewSetupPath (const juce::String& setupFilesFolder);

// Its two parts for windows with a name rule of their own: the chooser (none when the user
// cancelled; a name typed without ".rux" gets it, an existing file of that name confirmed
// first, and a refusal asks for another name) and the "Error" box for a refused name, shown
// over `associatedComponent`.
[[nodiscard]] juce::File chooseSetupFileToSave (const juce::String& setupFilesFolder);
void showRefusedSetupNameBox (juce::Component* associatedComponent = nullptr);
} // namespace uicommon
