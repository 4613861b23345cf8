/*
 * Decides at each tick whether a tooltip appears, changes or goes. A tick comes from the
 * framework's timer or, when a refresh clock was running at construction, from windowsRefreshed,
 * which counts that clock's ticks down; either way it ends in timerCallback. That method reads
 * mouse, tip and time through the probe and compares them with the values kept from earlier ticks,
 * which is how it notices a change, a click or a quick move.
 */
#include "TAVTooltip.h"

#include "core/AppProperties.h"

namespace
{
constexpr float kQuickMove = 12.0f;
constexpr juce::uint32 kRecentHideMs = 500;
constexpr juce::uint32 kLongestShowMs = 8000;
constexpr int kTickMs = 123;   // the framework's tooltip timer

bool readTipsEnabled()
{
    // Without properties, or without the entry in them, tips count as enabled.
    return appProperties == nullptr || appProperties->getBoolValue ("EnableTooltips", true);
}
} // namespace

juce::Component* TAVTooltip::Probe::componentUnderMouse()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    return source.isTouch() ? nullptr : source.getComponentUnderMouse();
}

juce::Point<float> TAVTooltip::Probe::mouseScreenPosition()
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

int TAVTooltip::Probe::clickCounter()
{
    return juce::Desktop::getInstance().getMouseButtonClickCounter();
}

int TAVTooltip::Probe::wheelCounter()
{
    return juce::Desktop::getInstance().getMouseWheelMoveCounter();
}

float TAVTooltip::Probe::globalScale()
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}

juce::String TAVTooltip::Probe::tipFor (TAVTooltip& window, juce::Component& component)
{
    return window.getTipFor (component);
}

juce::uint32 TAVTooltip::Probe::now()
{
    return juce::Time::getApproximateMillisecondCounter();
}

TAVTooltip::TAVTooltip() : juce::TooltipWindow (nullptr, 700), probe (std::make_unique<Probe>())
{
    // The framework's window listens to every mouse event for its clicks and wheel moves; this
    // one counts them at its ticks. A listener to every mouse event also makes the desktop ask
    // the X server for the mouse position ten times a second, while the program sits idle.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    clock = platform::WindowRefreshClock::running();
    if (clock != nullptr)
    {
        // The framework's window hides its timer as a private base; the language lets a
        // C-style cast reach such a base, and nothing else stops the timer.
        ((juce::Timer*) this)->stopTimer();
        // With a clock tick of 20 ms, 123 / 20 rounds to 6, so the window ticks about every 120
        // ms. The inner jmax keeps the divisor above zero; the outer one keeps at least one tick
        // when the clock is slower than this timer.
        clockTicksPerTick = juce::jmax (1, juce::roundToInt (kTickMs / (double) juce::jmax (1, clock->tickMilliseconds())));
        clockTicksLeft = clockTicksPerTick;
        clock->addListener (*this);
    }
}

TAVTooltip::~TAVTooltip()
{
    // The stored pointer is only compared until it proves to be the running clock, so a clock that
    // is no longer running is not called.
    if (clock != nullptr && clock == platform::WindowRefreshClock::running())
        clock->removeListener (*this);
}

void TAVTooltip::windowsRefreshed()
{
    if (--clockTicksLeft > 0)
        return;
    clockTicksLeft = clockTicksPerTick;
    timerCallback();
}

void TAVTooltip::setProbe (std::unique_ptr<Probe> newProbe)
{
    probe = newProbe != nullptr ? std::move (newProbe) : std::make_unique<Probe>();
}

void TAVTooltip::showTip (const juce::String& tip, juce::uint32 now)
{
    // Uses the position stored by the current tick, so lastMousePos must be updated before this is
    // called.
    displayTip (lastMousePos.roundToInt(), tip);
    tipShowing = tip;
    lastShowTime = now;
}

void TAVTooltip::timerCallback()
{
    const juce::uint32 now = probe->now();
    juce::Component* newComp = probe->componentUnderMouse();
    bool tipChanged = false;

    // Without a parent component this is false and the mouse is followed over every window; with
    // one, a component in another native window leaves the kept state as it was.
    const bool otherWindow = getParentComponent() != nullptr && newComp != nullptr && newComp->getPeer() != getPeer();
    if (! otherWindow)
    {
        const juce::String newTip = newComp != nullptr ? probe->tipFor (*this, *newComp) : juce::String();
        tipChanged = newTip != lastTipUnderMouse || newComp != lastComponentUnderMouse.getComponent();
        lastTipUnderMouse = newTip;
        lastComponentUnderMouse = newComp;

        const int clicks = probe->clickCounter();
        const int wheelMoves = probe->wheelCounter();
        const bool clicked = clicks > mouseClicks || wheelMoves > mouseWheelMoves;
        mouseClicks = clicks;
        mouseWheelMoves = wheelMoves;

        auto mousePos = probe->mouseScreenPosition();
        const float scale = probe->globalScale();
        if (scale != 1.0f)
            mousePos /= scale;
        const bool movedQuickly = mousePos.getDistanceFrom (lastMousePos) > kQuickMove;
        lastMousePos = mousePos;

        // Each of these restarts the wait: after a change at 1000 ms the tip appears at the first
        // tick later than 1700 ms.
        if (tipChanged || clicked || movedQuickly)
            lastCompChangeTime = now;
        // A tip hidden by a click stays in tipShowing, which keeps it from coming back over the
        // same component. Clearing it here lets the same text show again over another one.
        if (tipChanged)
            tipShowing.clear();

        // While a tip is visible, or within 500 ms of one being hidden below, a changed tip shows
        // at once without the wait.
        if (isVisible() || now < lastHideTime + kRecentHideMs)
        {
            if (newComp == nullptr || clicked || newTip.isEmpty())
            {
                if (isVisible())
                {
                    lastHideTime = now;
                    hideTip();
                }
            }
            else if (tipChanged && tipsEnabled)
            {
                showTip (newTip, now);
            }
        }
        else if (newTip.isNotEmpty() && newTip != tipShowing
                 && now > lastCompChangeTime + (juce::uint32) millisecondsBeforeTipAppears && tipsEnabled)
        {
            showTip (newTip, now);
        }
    }

    // The unsigned difference stays right when the counter wraps. lastHideTime is not set here, so
    // the next tip after this limit has the full wait.
    if (now - lastShowTime > kLongestShowMs && isVisible())
        hideTip();

    // Read after the decisions above, so a tip switched at once in this tick still follows the
    // value read at the previous change.
    if (tipChanged)
        tipsEnabled = readTipsEnabled();
}
