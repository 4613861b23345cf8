#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What a tool window's content tells the tool-window helpers about itself. A content that does
// not implement it never shares a window and closes with every other.
class ToolWindowContent
{
public:
    virtual ~ToolWindowContent() = default;

    // Contents with the same non-empty key share one window: opening a second one brings the
    // first window to the front instead (the acoustic editor of one node, the reference
    // controller's settings window, the profiler).
    virtual juce::String getToolWindowKey() const { return {}; }
    // True for the windows a group change leaves open (the reference controller's popup and
    // settings window).
    virtual bool isSparedByGroupChange() const { return false; }
    // The program is ending and the window goes next: what the user has not confirmed is to be
    // taken back as Cancel takes it back, and nothing asked.
    virtual void takeBackUnconfirmedEdits() {}
};

// A free-floating tool window owning one component.
class WindowWrapper : public juce::DocumentWindow, public juce::ChangeListener
{
public:
    WindowWrapper (const juce::String& title, juce::Component* content);

    // The window deletes itself.
    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
};

// The open tool windows in opening order; an entry turns null when its window is deleted by
// other means.
extern std::vector<juce::Component::SafePointer<WindowWrapper>> openToolWindows;

namespace uicommon
{
// Shows `content` (owned from here on) in a new tool window 20 pixels right of and below the
// active top-level window, or brings the listed window showing a content of the same key to
// the front and deletes `content`. With no active window nothing is shown and `content` is
// deleted. Zero width or height puts the window at 0, 0 with that size.
void openToolWindow (juce::Component* content, const juce::String& title, int width, int height);

// Brings the listed tool window whose content has the non-empty `key` to the front; false
// when none is open. Lets an opener skip making a content whose construction has effects.
bool bringToolWindowToFront (const juce::String& key);

// Deletes the listed tool windows. With the filter "group" the windows spared by a group change
// stay open, and stay listed, so a later call (at shut-down, before the controller goes) still
// closes them. Every other entry leaves the list.
void closeToolWindows (const juce::String& filter);

// The shut-down's close of every listed tool window: each content is told first to take back what
// the user has not confirmed (ToolWindowContent::takeBackUnconfirmedEdits).
void closeToolWindowsTakingBackEdits();
} // namespace uicommon
