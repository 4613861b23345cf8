/*
 * Drives the tooltip window tick by tick with a scripted mouse and clock, so that its delays are
 * tested without waiting. A test sets the component under the mouse, the position and the time
 * through tickOver(), which then calls the window's tick(). Showing and hiding follow from the
 * differences between one tick and the next, so the order and spacing of the calls are the test.
 */
#include "support/ui/GuiFixture.h"
#include "core/AppProperties.h"
#include "ui/common/ComponentDrawableIcon.h"
#include "platform/WindowRefreshClock.h"
#include "ui/common/TAVTooltip.h"

#include <gtest/gtest.h>

#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The mouse and the clock as a test scripts them; the tips are the components' own, whether or
// not the test's windows have the focus.
struct ScriptedProbe : TAVTooltip::Probe
{
    // Not owned; the component must outlive the ticks made while it is set here.
    juce::Component* under = nullptr;
    juce::Point<float> position;
    int clicks = 0;
    int wheels = 0;
    juce::uint32 time = 1000;

    juce::Component* componentUnderMouse() override { return under; }
    juce::Point<float> mouseScreenPosition() override { return position; }
    int clickCounter() override { return clicks; }
    int wheelCounter() override { return wheels; }
    float globalScale() override { return 1.0f; }
    juce::uint32 now() override
    {
        ++ticks;   // each tick reads the clock once
        return time;
    }
    int ticks = 0;
    juce::String tipFor (TAVTooltip&, juce::Component& component) override
    {
        // A component that is no TooltipClient gives an empty tip.
        auto* client = dynamic_cast<juce::TooltipClient*> (&component);
        return client != nullptr ? client->getTooltip() : juce::String();
    }
};

class TipWindow : public uitest::GuiFixture
{
protected:
    TipWindow()
    {
        // The global properties are swapped before the tooltip window is made, so that it works
        // with the test's own in-memory settings.
        previous = appProperties;
        appProperties = &properties;
        // The window takes ownership of the probe; the raw pointer kept here is good only as long
        // as that window and its probe live. A test that makes a new window must set a new probe
        // pointer too.
        auto scripted = std::make_unique<ScriptedProbe>();
        probe = scripted.get();
        tooltip = std::make_unique<TAVTooltip>();
        tooltip->setProbe (std::move (scripted));
        first.setTooltip ("First tip");
        second.setTooltip ("Second tip");
    }
    ~TipWindow() override
    {
        // The window goes first, while appProperties still points to the test's settings.
        tooltip.reset();
        appProperties = previous;
    }

    // One tick `afterMs` after the last, with the mouse over `component` at x.
    void tickOver (juce::Component* component, int afterMs, float x = 10.0f)
    {
        // The time moves on before the tick, so the tick sees the mouse as having been there for
        // the whole step.
        probe->under = component;
        probe->position = { x, 10.0f };
        probe->time += (juce::uint32) afterMs;
        tooltip->tick();
    }

    bool showing() { return tooltip->isVisible(); }

    InMemoryAppProperties properties;
    AppProperties* previous = nullptr;
    juce::TextButton first, second;
    ScriptedProbe* probe = nullptr;
    std::unique_ptr<TAVTooltip> tooltip;
};

// Made while the program's refresh clock runs (40 ms a tick), the window ticks on every third
// of its ticks, about as often as its own timer would, and so wakes the program no more itself.
TEST_F (TipWindow, MadeWhileARefreshClockRunsItTicksOnEveryThirdClockTick)
{
    // The fixture's window was made with no clock running, so it is replaced by one made while the
    // clock exists.
    tooltip.reset();
    platform::WindowRefreshClock clock (25);
    tooltip = std::make_unique<TAVTooltip>();
    auto scripted = std::make_unique<ScriptedProbe>();
    probe = scripted.get();
    tooltip->setProbe (std::move (scripted));

    probe->under = &first;
    for (int tick = 1; tick <= 9; ++tick)
    {
        clock.tick();
        // Integer division gives the expected count: 0 after clock ticks 1 and 2, 1 after ticks 3
        // to 5, and 3 after tick 9.
        EXPECT_EQ (probe->ticks, tick / 3) << "after clock tick " << tick;
    }
    // The clock is a local and would be destroyed before the fixture's destructor runs, so the
    // window is removed while the clock still exists.
    tooltip.reset();
}

TEST_F (TipWindow, ShowsAfterTheDelayAndHidesAfterEightSeconds)
{
    // The hover starts at the first tick. 600 ms later is too soon; another 123 ms makes 723, past
    // the delay.
    tickOver (&first, 0);
    tickOver (&first, 600);
    EXPECT_FALSE (showing()) << "before the 700 ms hover delay";
    tickOver (&first, 123);
    ASSERT_TRUE (showing());

    // Counted from the tick that showed the tip: 7900 ms is within the 8 seconds, 8100 ms is past
    // them.
    tickOver (&first, 7900);
    EXPECT_TRUE (showing());
    tickOver (&first, 200);
    EXPECT_FALSE (showing()) << "8 s after it showed";
    tickOver (&first, 2000);
    EXPECT_FALSE (showing()) << "the same control does not show it again";

    // A visit to the other control makes the first one count as new, and its delay starts over:
    // 600 ms is too soon, 723 is enough.
    tickOver (&second, 100, 20.0f);
    tickOver (&first, 100);
    tickOver (&first, 600);
    EXPECT_FALSE (showing());
    tickOver (&first, 123);
    EXPECT_TRUE (showing()) << "back after leaving and returning, plus the delay";
}

TEST_F (TipWindow, AClickHidesItUntilTheComponentChanges)
{
    tickOver (&first, 0);
    tickOver (&first, 800);
    ASSERT_TRUE (showing());
    // The counter goes from 0 to 1 between two ticks, which the next tick takes as a click.
    probe->clicks = 1;
    tickOver (&first, 100);
    EXPECT_FALSE (showing());
    // 1000 ms is longer than the hover delay, so it is the click that keeps the tip away.
    tickOver (&first, 1000);
    EXPECT_FALSE (showing());
    tickOver (&second, 100, 20.0f);
    EXPECT_FALSE (showing()) << "not at once after a hide long ago";
    tickOver (&second, 800, 20.0f);
    EXPECT_TRUE (showing());
}

TEST_F (TipWindow, QuickMovesPostponeTheFirstTip)
{
    tickOver (&first, 0, 0.0f);
    // Ten ticks make 1230 ms on the same control, well past the delay, but the mouse moves each
    // time. The delay counts from the last move, at x = 130: 600 ms later no tip, 723 ms later the
    // tip.
    for (int i = 1; i <= 10; ++i)
        tickOver (&first, 123, 13.0f * (float) i);
    EXPECT_FALSE (showing()) << "moved 13 px per tick for 1.2 s";
    tickOver (&first, 600, 130.0f);
    EXPECT_FALSE (showing());
    tickOver (&first, 123, 130.0f);
    EXPECT_TRUE (showing());
}

TEST_F (TipWindow, TheSettingTakesEffectAtTheNextControl)
{
    // The setting is off when the mouse enters the first control and on when it enters the second;
    // turning it on in between does not bring up the first control's tip.
    properties.setValue ("EnableTooltips", false);
    tickOver (&first, 0);
    tickOver (&first, 800);
    EXPECT_FALSE (showing());
    properties.setValue ("EnableTooltips", true);
    tickOver (&first, 800);
    EXPECT_FALSE (showing()) << "not while the mouse stays on the control";
    tickOver (&second, 100, 20.0f);
    tickOver (&second, 800, 20.0f);
    EXPECT_TRUE (showing());
}

// The probe finds the tip by casting to TooltipClient, so the icon has to be one even when it has
// no drawable to show.
TEST_F (TipWindow, AnIconWithoutADrawableShowsItsTip)
{
    ComponentDrawableIcon icon;
    icon.setTooltip ("Cloud: logged out");
    tickOver (&icon, 0);
    tickOver (&icon, 800);
    EXPECT_TRUE (showing());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
