#include "UserHands.h"

namespace apptest
{
namespace
{
juce::int64 nextEventTime()
{
    // Events a user makes are apart in time: equal stamps would read as one double click.
    static juce::int64 last = 0;
    last = juce::jmax (last + 400, juce::Time::currentTimeMillis());
    return last;
}

juce::Component& windowOf (juce::Component& component)
{
    return *component.getTopLevelComponent();
}

juce::Point<float> centreInWindow (juce::Component& component)
{
    return windowOf (component).getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
}

void mouse (juce::Component& window, juce::Point<float> position, juce::ModifierKeys buttons,
            juce::int64 time = nextEventTime())
{
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
}

// A click whose button comes up 50 ms after it went down: the framework takes a press held
// for more than 300 ms as a long press, which an editable label does not open its editor for.
void quickClick (juce::Component& target)
{
    auto& window = windowOf (target);
    const auto at = centreInWindow (target);
    mouse (window, at, {});
    const juce::int64 down = nextEventTime();
    mouse (window, at, juce::ModifierKeys::leftButtonModifier, down);
    mouse (window, at, {}, down + 50);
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
    mouse (window, at, {});
    mouse (window, at, juce::ModifierKeys::leftButtonModifier);
    mouse (window, at, {});
}

void rightClick (juce::Component& target)
{
    auto& window = windowOf (target);
    const auto at = centreInWindow (target);
    mouse (window, at, {});
    mouse (window, at, juce::ModifierKeys::rightButtonModifier);
    mouse (window, at, {});
}

void drag (juce::Component& from, juce::Component& to)
{
    auto& window = windowOf (from);
    const auto start = centreInWindow (from);
    const auto end = window.getLocalPoint (&to, to.getLocalBounds().getCentre()).toFloat();
    mouse (window, start, {});
    mouse (window, start, juce::ModifierKeys::leftButtonModifier);
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
        mouse (window, start + (end - start) * ((float) step / (float) kSteps), juce::ModifierKeys::leftButtonModifier);
    mouse (window, end, {});
}

void typeInto (juce::Component& editor, const juce::String& text)
{
    quickClick (editor);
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
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

juce::String describeModals()
{
    juce::StringArray open;
    auto& modals = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modals.getNumModalComponents(); ++i)
    {
        auto* modal = modals.getModalComponent (i);
        open.add (modal->getName());
    }
    return open.isEmpty() ? juce::String ("none") : open.joinIntoString (" | ");
}
} // namespace screen
} // namespace apptest
