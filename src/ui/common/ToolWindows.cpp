/*
 * Opens, finds and closes the program's tool windows, tracked in one list of safe pointers. Each
 * window owns its content and deletes itself on its close button, which leaves a null entry in the
 * list, so every walk through it checks for null. Content that implements ToolWindowContent can
 * give a key, by which an open window is found again instead of a second one being made, and can
 * ask to survive a group change.
 */
#include "ToolWindows.h"

#include "DisplayInfo.h"

std::vector<juce::Component::SafePointer<WindowWrapper>> openToolWindows;

WindowWrapper::WindowWrapper (const juce::String& title, juce::Component* content)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, true)
{
    // The window deletes the content with itself; false means it does not resize to fit the
    // content.
    setContentOwned (content, false);
}

void WindowWrapper::closeButtonPressed()
{
    delete this;
}

namespace
{
const ToolWindowContent* describedContent (WindowWrapper& window)
{
    return dynamic_cast<const ToolWindowContent*> (window.getContentComponent());
}

WindowWrapper* findWindowWithKey (const juce::String& key)
{
    // An empty key marks content that may be open several times, so it matches no window.
    if (key.isEmpty())
        return nullptr;
    for (auto& entry : openToolWindows)
        if (WindowWrapper* window = entry.getComponent())
            if (const auto* content = describedContent (*window); content != nullptr && content->getToolWindowKey() == key)
                return window;
    return nullptr;
}
} // namespace

namespace uicommon
{
void openToolWindow (juce::Component* content, const juce::String& title, int width, int height)
{
    // Takes ownership at once, so that each early return below deletes the content that was not
    // shown.
    std::unique_ptr<juce::Component> owned (content);
    juce::Component* active = displayInfo().activeTopLevelWindow();
    if (active == nullptr || owned == nullptr)
        return;

    const auto* described = dynamic_cast<const ToolWindowContent*> (owned.get());
    if (WindowWrapper* existing = findWindowWithKey (described != nullptr ? described->getToolWindowKey() : juce::String()))
    {
        existing->toFront (true);
        return;
    }

    auto* window = new WindowWrapper (title, owned.release());
    // With an active window at (100, 50) the new one opens at (120, 70). A zero width or height
    // leaves the placing at the origin.
    if (width != 0 && height != 0)
        window->setBounds (active->getX() + 20, active->getY() + 20, width, height);
    else
        window->setBounds (0, 0, width, height);
    window->setResizable (true, false);
    window->setUsingNativeTitleBar (false);
    window->setFullScreen (false);
    window->setVisible (true);
    openToolWindows.push_back (window);
}

bool bringToolWindowToFront (const juce::String& key)
{
    WindowWrapper* existing = findWindowWithKey (key);
    if (existing == nullptr)
        return false;
    existing->toFront (true);
    return true;
}

void closeToolWindows (const juce::String& filter)
{
    std::vector<juce::Component::SafePointer<WindowWrapper>> kept;
    // Taken out first: deleting a window may open or close others.
    auto windows = std::move (openToolWindows);
    openToolWindows.clear();
    for (auto& entry : windows)
    {
        WindowWrapper* window = entry.getComponent();
        if (window == nullptr)
            continue;
        const auto* content = describedContent (*window);
        // Only the filter "group" spares windows, and only those whose content asks for it; the
        // others are deleted whatever the filter is.
        if (filter == "group" && content != nullptr && content->isSparedByGroupChange())
            kept.push_back (window);
        else
            delete window;
    }
    // Windows opened during the deletions went into the emptied list; they are added to the spared
    // ones, or the assignment below would lose track of them.
    for (auto& window : openToolWindows)
        kept.push_back (window);
    openToolWindows = std::move (kept);
    openToolWindows.shrink_to_fit();
}

void closeToolWindowsTakingBackEdits()
{
    // Every window takes its edits back before the first one is deleted. The calls must not add to
    // openToolWindows, since that could invalidate this loop.
    for (auto& entry : openToolWindows)
        if (WindowWrapper* window = entry.getComponent())
            if (auto* content = dynamic_cast<ToolWindowContent*> (window->getContentComponent()))
                content->takeBackUnconfirmedEdits();
    closeToolWindows ({});
}
} // namespace uicommon
