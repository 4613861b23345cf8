#pragma once

#include "WindowRefreshClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
// The framework reads X events only when the X connection's socket becomes readable. An X round
// trip made elsewhere (the framework's own, when a window closes, at a repaint or for a tooltip)
// reads the events that came before its reply into Xlib's queue, where the socket no longer
// announces them: the Expose events for the area a closed menu or box uncovers would then wait
// for the next mouse move or key, and the closed window stays drawn until then.
// On each refresh of `window` (no wake-ups of its own: the window's own repaint timer, or the
// tick of the refresh clock running when the watch was made, which stops that timer), this
// watch finds events waiting in that queue and sends the window a harmless event of its own,
// whose arrival makes the framework drain the queue. Message thread only; does nothing off X11.
class XEventQueueWatch : private WindowRefreshClock::Listener
{
public:
    explicit XEventQueueWatch (juce::Component& window);
    ~XEventQueueWatch() override;

    XEventQueueWatch (const XEventQueueWatch&) = delete;
    XEventQueueWatch& operator= (const XEventQueueWatch&) = delete;

private:
    void windowsRefreshed() override;

    juce::Component& window;
    juce::VBlankAttachment refresh;
    WindowRefreshClock* clock = nullptr;
};
} // namespace platform
