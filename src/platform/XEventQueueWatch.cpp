// The framework's X declarations are shown to this file alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XEventQueueWatch.h"

namespace platform
{
namespace
{
void wakeDispatchIfEventsWait (juce::Component& window)
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || peer == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // Counts what the queue already holds: no request, no read from the socket.
    if (x11->xEventsQueued (display, QueuedAlready) <= 0)
        return;

    // A client message of no type, which the framework's dispatch reads and ignores.
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    wake.xclient.message_type = None;
    wake.xclient.format = 32;
    x11->xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x11->xFlush (display);
#else
    (void) window;
#endif
}
} // namespace

XEventQueueWatch::XEventQueueWatch (juce::Component& watchedWindow)
    : window (watchedWindow), refresh (&watchedWindow, [this] { wakeDispatchIfEventsWait (window); }),
      clock (WindowRefreshClock::running())
{
    if (clock != nullptr)
        clock->addListener (*this);
}

XEventQueueWatch::~XEventQueueWatch()
{
    if (clock != nullptr && clock == WindowRefreshClock::running())
        clock->removeListener (*this);
}

void XEventQueueWatch::windowsRefreshed()
{
    wakeDispatchIfEventsWait (window);
}
} // namespace platform
