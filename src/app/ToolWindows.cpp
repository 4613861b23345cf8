/*
 * Creates windows that own their content and delete themselves when closed, and closes the listed
 * ones together through safe pointers, so that a window already gone is skipped instead of deleted
 * twice.
 */
#include "ToolWindows.h"

#include "ReferenceControllerWindows.h"

std::vector<juce::Component::SafePointer<WindowWrapper>> openToolWindows;

WindowWrapper::WindowWrapper (const juce::String& title, juce::Component* content)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons, true)
{
    setContentOwned (content, false);
}

void WindowWrapper::closeButtonPressed()
{
    // Requires a window made with new; nothing may touch it after this call.
    delete this;
}

namespace
{
bool isSparedForGroupChange (WindowWrapper& window)
{
    juce::Component* content = window.getContentComponent();
    return dynamic_cast<PopupZ120Info*> (content) != nullptr || dynamic_cast<WindowZ120Acu*> (content) != nullptr;
}
} // namespace

void closeAllToolWindows (const juce::String& filter)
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
        if (filter == "group" && isSparedForGroupChange (*window))
            kept.push_back (window);
        else
            delete window;
    }
    // Windows listed while the loop was deleting go behind the spared ones, which were opened
    // earlier, so the list stays in opening order.
    for (auto& window : openToolWindows)
        kept.push_back (window);
    openToolWindows = std::move (kept);
    openToolWindows.shrink_to_fit();
}
