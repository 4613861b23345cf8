// The framework's X declarations are shown to this file alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowStack.h"

#include <algorithm>

namespace platform
{
#if JUCE_LINUX
namespace
{
::Display* frameworkDisplay()
{
    // The system is only looked up, never created here, so callers get null and do nothing when no
    // X connection has been set up.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

::Window topLevelOf (::Display* display, ::Window window)
{
    auto* x11 = juce::X11Symbols::getInstance();
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (x11->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;
        // Xlib allocates the child list even though only the parent is wanted, and it has to be
        // freed on each step up.
        if (children != nullptr)
            x11->xFree (children);
        // A parent of 0 means that the window asked about is itself the root, which is then
        // returned.
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}
} // namespace
#endif

void stackTopDown (const std::vector<juce::Component*>& topDown)
{
#if JUCE_LINUX
    ::Display* display = frameworkDisplay();
    if (display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Two components inside one top-level window give one entry, at the place of the upper one.
    std::vector<::Window> stack;
    for (auto* window : topDown)
        if (auto* peer = window != nullptr ? window->getPeer() : nullptr)
            if (const ::Window topLevel = topLevelOf (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
                topLevel != 0 && std::find (stack.begin(), stack.end(), topLevel) == stack.end())
                stack.push_back (topLevel);
    if (stack.size() < 2)
        return;
    x11->xRestackWindows (display, stack.data(), (int) stack.size());
    // Without the flush the restacking request could sit in Xlib's output buffer until something
    // else sends it.
    x11->xFlush (display);
#else
    (void) topDown;
#endif
}

unsigned long topLevelWindowOf (unsigned long window)
{
#if JUCE_LINUX
    ::Display* display = frameworkDisplay();
    if (display == nullptr)
        return 0;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    return topLevelOf (display, (::Window) window);
#else
    (void) window;
    return 0;
#endif
}
} // namespace platform
