#include "app/RepaintRate.h"
#include "support/ui/GuiFixture.h"

namespace
{
using RepaintRate = uitest::GuiFixture;

std::vector<std::optional<double>> displayRates()
{
    std::vector<std::optional<double>> rates;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        rates.push_back (display.verticalFrequencyHz);
    return rates;
}

// Windows made inside the scope (the tray icon's) take its rate; the cap holds again after it,
// also for a display that named no rate of its own.
TEST_F (RepaintRate, ScopedRateGivesTheCapBack)
{
    limitRepaintRate();
    const auto capped = displayRates();
    ASSERT_FALSE (capped.empty());
    for (const auto& rate : capped)
        EXPECT_EQ (rate, std::optional<double> ((double) kMaxRepaintHz));

    {
        const ScopedRepaintRate slow (1);
        for (const auto& rate : displayRates())
            EXPECT_EQ (rate, std::optional<double> (1.0));
    }
    EXPECT_EQ (displayRates(), capped);
}
} // namespace
