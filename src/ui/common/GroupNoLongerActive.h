#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OpenedGroup;

namespace uicommon
{
// An answer acts on the group it was asked for; when another group has become active meanwhile
// (a controller key, MIDI, the knob), nothing is done and the user is told, as a calibration
// result is refused: the log and a warning box titled `title` read "The group <name> is no
// longer active: " and `notDone`.
void tellGroupNoLongerActive (const OpenedGroup& group, const juce::String& title, const juce::String& notDone,
                              juce::Component* over = nullptr);

// True while `group` is the active one; otherwise false, told as above.
[[nodiscard]] bool groupStillActive (const OpenedGroup& group, const juce::String& title, const juce::String& notDone,
                                     juce::Component* over = nullptr);
} // namespace uicommon
