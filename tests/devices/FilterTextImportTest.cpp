#include "devices/DeviceModel.h"
#include "devices/FilterBand.h"
#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
void importText (DeviceModel& model, const char* text)
{
    juce::MemoryInputStream in (text, std::strlen (text), false);
    (void) model.importFilterText (in);
}

// Finite coefficients, and a finite response where the band's filter was computed (a band a
// class draws without computing keeps the fresh band's a0 of 0 and b0 of 1).
bool isFinite (const FilterBand& band)
{
    for (const double value : { band.a0, band.a1, band.a2, band.b0, band.b1, band.b2 })
        if (! std::isfinite (value))
            return false;
    const bool computed = ! (band.a0 == 0.0 && band.b0 == 1.0);
    return ! computed || std::isfinite (band.getMagnitudeDb ((float) band.frequency));
}
} // namespace

// A filter text's notch cut is held to the deepest cut a notch row offers (-20 dB), in every
// class that imports notches, so the stored band stays a filter; a cut within reach stays as read.
TEST (FilterTextImport, ANotchCutIsHeldToTheDeepestANotchOffers)
{
    const struct
    {
        const char* modelCode;
        size_t firstNotch;   // its position in getFilterList
    } classes[] { { "V830A", 4 }, { "U730A", 4 }, { "V825A", 4 }, { "U750A", 4 }, { "T630A", 0 }, { "T640A", 0 }, { "TE Monitor", 0 } };
    for (const auto& c : classes)
    {
        SCOPED_TRACE (c.modelCode);
        for (const auto& [text, gain] : { std::pair<const char*, double> { "-10000", -20.0 }, { "-1e30", -20.0 },
                                          { "-20", -20.0 }, { "-12,5", -12.5 } })
        {
            SCOPED_TRACE (text);
            auto model = ModelFactory::createForModelCode (c.modelCode, nullptr, 0x100001);
            ASSERT_NE (model, nullptr);
            const juce::String filterText = juce::String ("[Notch_1_Frequency_Hz] 60\n[Notch_1_Gain_dB] ") + text
                                            + "\n[Notch_1_Q] 2\n";
            importText (*model, filterText.toRawUTF8());
            const auto bands = model->getFilterList();
            ASSERT_GT (bands.size(), c.firstNotch);
            const FilterBand& notch = bands[c.firstNotch];
            EXPECT_EQ (notch.type, "NOTCH");
            EXPECT_NEAR (notch.gain, gain, 1e-6);
            EXPECT_TRUE (isFinite (notch)) << notch.a0 << " " << notch.b0;
        }
    }
}

// A filter text's shelf gain is held to the range its row offers (-20 dB up to the row's most),
// in every monitor class, so the stored shelf stays a filter before it is next sent; a gain
// within reach stays as read.
TEST (FilterTextImport, AShelfGainIsHeldToTheRangeItsRowOffers)
{
    // The most each row offers, in the filter list's order: Low Shelf 1, 2, High Shelf 1, 2.
    const std::array<double, 4> secondGeneration { 6.0, 0.0, 3.0, 0.0 };
    const std::array<double, 4> firstGeneration { 0.0, 0.0, 3.0, 0.0 };
    const struct
    {
        const char* modelCode;
        std::array<double, 4> most;
    } classes[] { { "V830A", secondGeneration }, { "V825A", secondGeneration }, { "V845A", firstGeneration },
                  { "U730A", firstGeneration }, { "U750A", firstGeneration } };
    constexpr double kDeepest = -20.0;
    enum class Held { toTheMost, toTheDeepest, asRead, withinRange };
    const struct
    {
        const char* text;
        Held held;
    } gains[] { { "10000", Held::toTheMost }, { "1e30", Held::toTheMost }, { "-10000", Held::toTheDeepest },
                { "-1e30", Held::toTheDeepest }, { "-20", Held::toTheDeepest }, { "-2,5", Held::asRead },
                // beyond single precision, or no number at all
                { "1e39", Held::withinRange }, { "-1e39", Held::withinRange }, { "inf", Held::withinRange },
                { "nan", Held::withinRange } };
    const std::array<const char*, 4> types { "LOWSHELF", "LOWSHELF", "HISHELF", "HISHELF" };
    for (const auto& c : classes)
    {
        SCOPED_TRACE (c.modelCode);
        for (const auto& g : gains)
        {
            SCOPED_TRACE (g.text);
            auto model = ModelFactory::createForModelCode (c.modelCode, nullptr, 0x100001);
            ASSERT_NE (model, nullptr);
            juce::String filterText;
            for (int shelf = 1; shelf <= 4; ++shelf)
                filterText << "[Shelf_" << shelf << "_Frequency_Hz] " << (shelf <= 2 ? "6000" : "100") << "\n[Shelf_"
                           << shelf << "_Gain_dB] " << g.text << "\n";
            importText (*model, filterText.toRawUTF8());
            const auto bands = model->getFilterList();
            ASSERT_GE (bands.size(), types.size());
            for (size_t i = 0; i < types.size(); ++i)
            {
                SCOPED_TRACE (i);
                const FilterBand& shelf = bands[i];
                EXPECT_EQ (shelf.type, types[i]);
                EXPECT_GE (shelf.gain, kDeepest);
                EXPECT_LE (shelf.gain, c.most[i]);
                EXPECT_TRUE (isFinite (shelf)) << shelf.a0 << " " << shelf.b0;
                if (g.held == Held::toTheMost)
                {
                    EXPECT_EQ (shelf.gain, c.most[i]);
                }
                else if (g.held == Held::toTheDeepest)
                {
                    EXPECT_EQ (shelf.gain, kDeepest);
                }
                else if (g.held == Held::asRead)
                {
                    EXPECT_NEAR (shelf.gain, -2.5, 1e-6);
                }
            }
        }
    }
}
} // namespace
} // namespace TAV_FILE_ID
