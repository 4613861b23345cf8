// The framework's X declarations are shown to this file alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "WindowStacking.h"

#include "platform/WindowStack.h"

namespace uitest
{
namespace
{
::Window windowOf (juce::ComponentPeer& peer)
{
    // On X11 the native handle is the window's id carried in a pointer, so it goes back through an
    // integer of pointer size.
    return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
}

// Our desktop window shown in the root's child `topLevel`, or null.
juce::Component* desktopWindowIn (::Window topLevel)
{
    auto& desktop = juce::Desktop::getInstance();
    // Both sides are compared as top-level windows, because a window manager may put our window
    // inside a frame of its own. Components without a peer are passed over.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* peer = desktop.getComponent (i)->getPeer(); peer != nullptr && platform::topLevelWindowOf (windowOf (*peer)) == topLevel)
            return desktop.getComponent (i);
    return nullptr;
}

::Display* frameworkDisplay()
{
    // Asking must not itself start the window system, so this gives null when none exists yet.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
} // namespace

juce::Component* topmostShownWindow()
{
    ::Display* display = frameworkDisplay();
    if (display == nullptr)
        return nullptr;
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Zero means the query failed and there is no child list to read.
    if (x11->xQueryTree (display, x11->xDefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return nullptr;
    // The root's children come bottom first.
    juce::Component* found = nullptr;
    // i is lowered before the body runs: a count of 3 visits 2, 1, 0, and a count of 0 ends at
    // once.
    for (unsigned int i = count; found == nullptr && i-- > 0;)
    {
        XWindowAttributes attributes {};
        // Unmapped windows stay in the stacking order, so they are skipped here.
        if (x11->xGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            found = desktopWindowIn (children[i]);
    }
    // Xlib allocated the list, and it is null when the root has no children.
    if (children != nullptr)
        x11->xFree (children);
    return found;
}

juce::Component* windowWithDisplayFocus()
{
    ::Display* display = frameworkDisplay();
    if (display == nullptr)
        return nullptr;
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    ::Window focus = 0;
    int revertTo = 0;
    x11->xGetInputFocus (display, &focus, &revertTo);
    // Neither value is a real window id, so there is nothing to look up.
    if (focus == None || focus == PointerRoot)
        return nullptr;
    return desktopWindowIn (platform::topLevelWindowOf (focus));
}
} // namespace uitest
