#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uicommon
{
// Tells the user that a save of the setup failed: the warning box "Error" / "The setup could
// not be saved.", shown over `associatedComponent` and waited for, so that what follows the
// save comes after the user has read it.
void showSetupNotSavedBox (juce::Component* associatedComponent = nullptr);
// The same box without waiting, for a window that is closing.
void showSetupNotSavedBoxAsync();
} // namespace uicommon
