#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// True when a user-typed name may become a file or folder name: not empty, no leading or
// trailing white space, none of the refused characters, and nothing that would leave its
// folder ("." or "..", any "..", control characters).
[[nodiscard]] bool isValidFileName (const juce::String& name);

// The refused characters for display: each once, in a fixed order, separated by single blanks.
juce::String forbiddenNameCharacters();

// Puts the level panel (420 x 180, always on top, no title bar or border) on the main display
// at `location` 0 to 8 (columns left, centre, right; rows top, centre, bottom, row by row);
// other values give the top left. The centre and far offsets count from the screen origin.
void placeToastPanel (juce::Component* panel, const juce::String& ignored, int location);

namespace uicommon
{
// Shows `content` (owned by the dialog from here on), sized width x height, in a dialog window
// over the active top-level window, whose bounds it takes; escape closes it. Returns at once
// with the dialog, which deletes itself and the content when closed.
juce::DialogWindow* showDialogWindow (juce::Component* content, const juce::String& title, int width, int height);

// Ends the modal state of the nearest dialog window among `content`'s parents; one launched to
// delete itself when dismissed then goes, with the content, once the message loop runs. Nothing
// for a null `content` or one in no dialog window.
void closeDialogOf (juce::Component* content);

// Stops the nearest dialog window among `content`'s parents from taking the keyboard focus
// itself: the display tells a new window of its focus only after the window shows, and the window
// would then take it from the editor or field inside that holds it. For a content's
// parentHierarchyChanged; nothing outside a dialog window.
void leaveKeyboardFocusToContent (juce::Component& content);

// Deletes every dialog window on the desktop with its content, as its close button would end it:
// for the shut-down, while what the contents use still exists.
void closeDialogWindows();

// Deletes now, with their contents, the windows the framework holds until they are dismissed
// (call-out boxes, message boxes and menus launched asynchronously), which it would otherwise
// delete only at the program's very end: for the shut-down, while what the contents use exists.
void closeFrameworkHeldWindows();
} // namespace uicommon
