#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;
class NodeRecord;

// What the buttons of both information popups do alike.
namespace infopopup
{
// SOLO clicked, after the toggle flipped itself: while SOLO or MUTE is on, MUTE goes off
// silently and the node takes SOLO's state; both off returns every node of the active group to
// "normal". One hold of the node-list lock; the toggles are not refreshed from the node.
void soloClicked (MainController& controller, NodeRecord& node, juce::Button& solo, juce::Button& mute);
// MUTE clicked: the mirror image of soloClicked.
void muteClicked (MainController& controller, NodeRecord& node, juce::Button& solo, juce::Button& mute);

// Hides the call-out box that holds `popup` and asks it to close; the box deletes the popup
// only after the current message, so the caller may go on using it. False when no box holds it.
bool leaveCallOutBox (juce::Component& popup);
} // namespace infopopup
