#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace uicommon
{
// Where the keyboard went before a box or dialog opened, handed back once it has closed. When the
// window holding the display's keyboard focus goes, the display hands that focus to no window of
// the program (unless a window manager picks one), and the framework leaves its own keyboard
// focus with nothing: the keyboard commands would wait for a click. Message thread only.
class FocusBeforeOpening
{
public:
    // Notes the window holding the display's focus and the component holding the keyboard focus.
    FocusBeforeOpening();

    // Hands the focus back once `opened`, the box or dialog window shown since, has been deleted.
    void handBackWhenGone (juce::Component* opened) const;
    // Hands the focus back now, unless another window of the program took it meanwhile or a
    // modal window blocks the noted one.
    void handBack() const;

private:
    juce::Component::SafePointer<juce::Component> window;
    juce::Component::SafePointer<juce::Component> focused;
};

// For a box or chooser whose modal loop runs inside the scope on the message thread: notes the
// focus as the scope begins and hands it back as it ends, once the window has gone. Nothing
// on another thread.
class FocusHandedBackAfterLoop
{
public:
    FocusHandedBackAfterLoop();
    ~FocusHandedBackAfterLoop();

    FocusHandedBackAfterLoop (const FocusHandedBackAfterLoop&) = delete;
    FocusHandedBackAfterLoop& operator= (const FocusHandedBackAfterLoop&) = delete;

private:
    std::optional<FocusBeforeOpening> before;
};

// `window` takes the display's keyboard focus and `focused`, when it still shows inside it, the
// keyboard focus.
void takeFocusBack (juce::Component& window, juce::Component* focused);
} // namespace uicommon
