#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace apptest
{
// A user's mouse and keyboard: every event goes in through the window (peer) that shows the
// component, as the display server would hand it over, at the component's centre.
namespace hands
{
void click (juce::Component& target);
// Clicks at a point of the component (its own coordinates).
void clickAt (juce::Component& target, juce::Point<int> point);
// A quick click at the component's centre, released at once: what a label that edits on a
// single click (a slider's value box) answers to; `click` holds the button as long as a drag.
void shortClick (juce::Component& target);
// One turn of the mouse wheel over the component's centre (negative `deltaY`: towards the user, scrolling down).
void wheel (juce::Component& over, float deltaY);
// A right click at the component's centre.
void rightClick (juce::Component& target);
// Presses on `from`, moves in steps onto `to` and lets go there.
void drag (juce::Component& from, juce::Component& to);
// Presses on the component at `from`, moves in steps to `to` and lets go there (its own coordinates).
void dragWithin (juce::Component& target, juce::Point<int> from, juce::Point<int> to);
// Clicks into the editor (or an editable label, with a click quick enough to open it), selects
// what it holds and types the text over it.
void typeInto (juce::Component& editor, const juce::String& text);
// A key press to the window showing `anywhere`; it reaches the focused component.
void press (juce::Component& anywhere, const juce::KeyPress& key);
} // namespace hands

// What the user sees on screen, found as they would find it.
namespace screen
{
// The showing button labelled `text` inside `root`; null when none shows.
juce::Button* findButton (juce::Component& root, const juce::String& text);
// The first showing component of the kind inside `root` (or `root` itself).
template <typename Kind>
Kind* find (juce::Component& root)
{
    if (auto* found = dynamic_cast<Kind*> (&root); found != nullptr && root.isShowing())
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = find<Kind> (*child))
            return found;
    return nullptr;
}
// The first showing component of the kind in any window on the desktop, the topmost first.
template <typename Kind>
Kind* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = find<Kind> (*desktop.getComponent (i)))
            return found;
    return nullptr;
}
// The topmost modal window (a message box, a chooser); null when none is open.
juce::Component* topModal();
// The topmost modal window when it is a message box titled `title`; null otherwise.
juce::AlertWindow* boxTitled (const juce::String& title);
// The titles of the modal windows open now, for a failure message.
juce::String describeModals();
} // namespace screen
} // namespace apptest
