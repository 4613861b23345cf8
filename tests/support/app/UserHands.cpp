/*
 * Turns test calls into the mouse, wheel and key events a window receives, and finds what is on
 * screen. A mouse action converts its point to coordinates of the top-level window and sends the
 * events through that window's peer, all stamped by one shared clock that runs strictly forward.
 * Buttons are described by state, not by change: an event with a button after one without is a
 * press, and the reverse is a release. Without a peer, the events are dropped silently.
 */
#include "UserHands.h"

namespace apptest
{
namespace
{
juce::int64 nextEventTime (int gapMs = 400)
{
    // Events a user makes are apart in time: equal stamps would read as one double click.
    static juce::int64 last = 0;
    // With last at 1000 and a gap of 400, a clock at 1100 gives 1400 and a clock at 5000 gives
    // 5000. The stamps may run ahead of real time, but no test has to sleep for them.
    last = juce::jmax (last + gapMs, juce::Time::currentTimeMillis());
    return last;
}

juce::Component& windowOf (juce::Component& component)
{
    // A component without a parent is its own top level, so this is not null.
    return *component.getTopLevelComponent();
}

juce::Point<float> centreInWindow (juce::Component& component)
{
    return windowOf (component).getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
}

void mouse (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons, int gapMs = 400)
{
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                nextEventTime (gapMs));
}
} // namespace

namespace hands
{
void click (juce::Component& target)
{
    clickAt (target, target.getLocalBounds().getCentre());
}

void clickAt (juce::Component& target, juce::Point<int> point)
{
    auto& window = windowOf (target);
    const auto at = window.getLocalPoint (&target, point).toFloat();
    // The pointer arrives with no button down first, so the press falls on a component already
    // under the mouse.
    mouse (window, at, {});
    mouse (window, at, juce::ModifierKeys::leftButtonModifier);
    mouse (window, at, {});
}

void shortClick (juce::Component& target)
{
    auto& window = windowOf (target);
    const auto at = centreInWindow (target);
    mouse (window, at, {});
    mouse (window, at, juce::ModifierKeys::leftButtonModifier);
    // Released within the framework's 300 ms: not a press held as for a drag.
    mouse (window, at, {}, 100);
}

void wheel (juce::Component& over, float deltaY)
{
    auto& window = windowOf (over);
    // The braces zero the other fields: no sideways turn, not reversed, not inertial.
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    if (auto* peer = window.getPeer())
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, centreInWindow (over), nextEventTime(), details);
}

void rightClick (juce::Component& target)
{
    auto& window = windowOf (target);
    const auto at = centreInWindow (target);
    mouse (window, at, {});
    mouse (window, at, juce::ModifierKeys::rightButtonModifier);
    mouse (window, at, {});
}

namespace
{
void dragInWindow (juce::Component& window, juce::Point<float> start, juce::Point<float> end)
{
    mouse (window, start, {});
    mouse (window, start, juce::ModifierKeys::leftButtonModifier);
    constexpr int kSteps = 8;
    // Over 80 pixels the moves are 10 apart, and the eighth lands exactly on the end, where the
    // button is then released.
    for (int step = 1; step <= kSteps; ++step)
        mouse (window, start + (end - start) * ((float) step / (float) kSteps), juce::ModifierKeys::leftButtonModifier);
    mouse (window, end, {});
}
} // namespace

void drag (juce::Component& from, juce::Component& to)
{
    // The whole drag goes to the window where it began; the target's centre is converted to that
    // window's coordinates.
    auto& window = windowOf (from);
    dragInWindow (window, centreInWindow (from), window.getLocalPoint (&to, to.getLocalBounds().getCentre()).toFloat());
}

void dragWithin (juce::Component& target, juce::Point<int> from, juce::Point<int> to)
{
    auto& window = windowOf (target);
    dragInWindow (window, window.getLocalPoint (&target, from).toFloat(), window.getLocalPoint (&target, to).toFloat());
}

void typeInto (juce::Component& editor, const juce::String& text)
{
    shortClick (editor);
    // Selecting everything makes the first character replace the old text. With an empty text
    // nothing is typed, and the old content stays, merely selected.
    press (editor, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    for (const auto character : text)
        press (editor, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
}

void press (juce::Component& anywhere, const juce::KeyPress& key)
{
    if (auto* peer = windowOf (anywhere).getPeer())
        (void) peer->handleKeyPress (key);
}
} // namespace hands

namespace screen
{
juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    // The label must match in full, case included. The search goes depth first, so a parent is
    // found before its children and an earlier child before a later one.
    if (auto* button = dynamic_cast<juce::Button*> (&root);
        button != nullptr && button->isShowing() && button->getButtonText() == text)
        return button;
    for (auto* child : root.getChildren())
        if (auto* found = findButton (*child, text))
            return found;
    return nullptr;
}

juce::Component* topModal()
{
    // Index 0 is the front-most modal component.
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

juce::AlertWindow* boxTitled (const juce::String& title)
{
    auto* box = dynamic_cast<juce::AlertWindow*> (topModal());
    // An alert window carries its title as its component name. A box lying under another modal
    // window is not found.
    return box != nullptr && box->getName() == title ? box : nullptr;
}

juce::String describeModals()
{
    juce::StringArray open;
    auto& modals = *juce::ModalComponentManager::getInstance();
    // Listed from the topmost down.
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
    {
        auto* modal = modals.getModalComponent (i);
        open.add (modal->getName());
    }
    return open.isEmpty() ? juce::String ("none") : open.joinIntoString (" | ");
}
} // namespace screen
} // namespace apptest
