#pragma once

#include "platform/WindowRefreshClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's one tooltip window: the framework's rules for when a tip shows, plus the user
// setting "EnableTooltips" and an 8 s limit on a shown tip. Held as a shared resource. Made
// while a window refresh clock runs, it ticks on that clock's ticks (about as often as its own
// timer would) instead of waking the program on a timer of its own.
class TAVTooltip : public juce::TooltipWindow, private platform::WindowRefreshClock::Listener
{
public:
    // What a tick reads of the mouse and the clock. The defaults are the framework's; tests
    // replace it to script the ticks.
    class Probe
    {
    public:
        virtual ~Probe() = default;
        // Null for a touch source.
        virtual juce::Component* componentUnderMouse();
        virtual juce::Point<float> mouseScreenPosition();
        virtual int clickCounter();
        virtual int wheelCounter();
        virtual float globalScale();
        virtual juce::String tipFor (TAVTooltip& window, juce::Component& component);
        virtual juce::uint32 now();
    };

    TAVTooltip();
    ~TAVTooltip() override;

    void setProbe (std::unique_ptr<Probe> newProbe);
    // One tick of the window's timer, for tests that drive the ticks themselves.
    void tick() { timerCallback(); }

private:
    void timerCallback() override;
    void windowsRefreshed() override;
    void showTip (const juce::String& tip, juce::uint32 now);

    std::unique_ptr<Probe> probe;
    platform::WindowRefreshClock* clock = nullptr;   // the one ticking this window, if any
    int clockTicksPerTick = 1;
    int clockTicksLeft = 1;

    bool tipsEnabled = true;
    juce::Point<float> lastMousePos;
    juce::Component::SafePointer<juce::Component> lastComponentUnderMouse;   // only compared
    juce::String tipShowing;
    juce::String lastTipUnderMouse;
    int millisecondsBeforeTipAppears = 700;
    int mouseClicks = 0;
    int mouseWheelMoves = 0;
    juce::uint32 lastCompChangeTime = 0;
    juce::uint32 lastHideTime = 0;
    juce::uint32 lastShowTime = 0;
};
