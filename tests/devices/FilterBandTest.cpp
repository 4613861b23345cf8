/*
 * Checks FilterBand, which turns a filter type, frequency, gain, Q and sample rate into six
 * coefficients and reports the resulting level in dB at a given frequency. The expected
 * coefficients come from two independent helpers: one repeats the band's own arithmetic with its
 * single-precision steps and is held to a tight tolerance, the other uses the textbook form in
 * double precision and is held to a wider one. The remaining tests cover the cases outside the
 * formulas: zero gain, unknown types, unusable Q or sample rate, and copies.
 */
#include "devices/FilterBand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
struct Coefficients
{
    double a0, a1, a2, b0, b1, b2;
};

Coefficients coefficientsOf (const FilterBand& band)
{
    return { band.a0, band.a1, band.a2, band.b0, band.b1, band.b2 };
}

// Coefficients are not updated when a field is assigned, so calculateCoefficients has to come
// after the last of them.
FilterBand makeBand (const std::string& type, double frequency, double gain, double q, double sampleRate)
{
    FilterBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    band.sampleRate = sampleRate;
    band.calculateCoefficients();
    return band;
}

// The band's formulas written out once more, step by step as the filter record defines them.
Coefficients literalCoefficients (const std::string& type, double f, double g, double q, double fs)
{
    // A gain of exactly 0 gives the flat band for the pass filters too. Its a values are all 0,
    // not the usual a0 of 1.
    if (g == 0.0)
        return { 0, 0, 0, 1, 0, 0 };
    // The constant is 2 pi rounded to single precision. Using the exact value here would move the
    // results away from those of the band, which this helper has to match to 1e-12.
    const double w0 = 6.2831854820251465 * f / fs;
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // A is the square root of the linear gain, so A * A is the full gain: 6 dB gives A of about
    // 1.4125 and A * A of about 1.995.
    const double A = std::pow (10.0, g / 40.0);
    if (type == "NOTCH")
    {
        // The divisor is rounded to single precision while the dividend is not. So a0 ends up near
        // 1 but often not exactly on it, unlike in the other types.
        const double d = (float) (1.0 + alpha / A);
        return { (1 + alpha / A) / d, -2 * c / d, (1 - alpha / A) / d, (1 + alpha * A) / d, -2 * c / d, (1 - alpha * A) / d };
    }
    const double s = 2.0 * std::sqrt (A) * alpha;
    if (type == "LOWSHELF")
    {
        // The a0 of the low shelf before scaling. Dividing by it is what allows the first
        // coefficient to be given as plain 1.0.
        const double d = (A + 1) + (A - 1) * c + s;
        return { 1.0, -2 * ((A - 1) + (A + 1) * c) / d, ((A + 1) + (A - 1) * c - s) / d,
                 A * ((A + 1) - (A - 1) * c + s) / d, 2 * A * ((A - 1) - (A + 1) * c) / d,
                 A * ((A + 1) - (A - 1) * c - s) / d };
    }
    if (type == "HISHELF")
    {
        const double d = (A + 1) - (A - 1) * c + s;
        return { 1.0, 2 * ((A - 1) - (A + 1) * c) / d, ((A + 1) - (A - 1) * c - s) / d,
                 A * ((A + 1) + (A - 1) * c + s) / d, -2 * A * ((A - 1) + (A + 1) * c) / d,
                 A * ((A + 1) + (A - 1) * c - s) / d };
    }
    // What remains are the two pass filters. A does not enter their formulas, so a gain other than
    // 0 has no effect on them.
    const double d = 1 + alpha;
    if (type == "LOWPASS")
        return { 1.0, -2 * c / d, (1 - alpha) / d, (1 - c) / 2 / d, (1 - c) / d, (1 - c) / 2 / d };
    // Reached by any type not handled above, so callers must pass one of the five computing types.
    return { 1.0, -2 * c / d, (1 - alpha) / d, (1 + c) / 2 / d, -(1 + c) / d, (1 + c) / 2 / d };
}

// The audio-EQ cookbook in double precision with the true 2 pi, normalised by its a0.
Coefficients textbookCoefficients (const std::string& type, double f, double g, double q, double fs)
{
    const double pi = 3.14159265358979323846;
    const double w0 = 2 * pi * f / fs, c = std::cos (w0), alpha = std::sin (w0) / (2 * q);
    const double A = std::pow (10.0, g / 40.0), sq = 2 * std::sqrt (A) * alpha;
    // The branches fill in the raw coefficients; the return statement then divides them by a0, in
    // double precision for the notch as well.
    double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    if (type == "NOTCH")
    {
        b0 = 1 + alpha * A; b1 = -2 * c; b2 = 1 - alpha * A;
        a0 = 1 + alpha / A; a1 = -2 * c; a2 = 1 - alpha / A;
    }
    else if (type == "LOWSHELF")
    {
        b0 = A * ((A + 1) - (A - 1) * c + sq); b1 = 2 * A * ((A - 1) - (A + 1) * c); b2 = A * ((A + 1) - (A - 1) * c - sq);
        a0 = (A + 1) + (A - 1) * c + sq; a1 = -2 * ((A - 1) + (A + 1) * c); a2 = (A + 1) + (A - 1) * c - sq;
    }
    else if (type == "HISHELF")
    {
        b0 = A * ((A + 1) + (A - 1) * c + sq); b1 = -2 * A * ((A - 1) + (A + 1) * c); b2 = A * ((A + 1) + (A - 1) * c - sq);
        a0 = (A + 1) - (A - 1) * c + sq; a1 = 2 * ((A - 1) - (A + 1) * c); a2 = (A + 1) - (A - 1) * c - sq;
    }
    else if (type == "LOWPASS")
    {
        b0 = b2 = (1 - c) / 2; b1 = 1 - c;
        a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
    }
    else
    {
        b0 = b2 = (1 + c) / 2; b1 = -(1 + c);
        a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
    }
    return { 1.0, a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0 };
}

// The magnitude formula with x formed in single precision, as the band defines it.
float literalMagnitudeDb (const Coefficients& k, float f, double fs)
{
    // The product is rounded to a float before it is widened and divided by the rate. Doing it all
    // in double would shift the result slightly.
    const float xf = f * 3.1415927f;
    // phi is the squared sine of half the angular frequency per sample. With it the squared
    // magnitude of each polynomial needs no complex numbers; at f = 0 it is 0 and just the squared
    // sum of the coefficients remains.
    const double phi = std::pow (std::sin ((double) xf / fs), 2);
    const double n = std::pow (k.b0 + k.b1 + k.b2, 2) - 4 * (4 * k.b0 * k.b2 + k.b0 * k.b1 + k.b1 * k.b2) * phi
                     + 16 * k.b0 * k.b2 * phi * phi;
    // For the flat band, whose a values are 0, this would be 0 and the result infinite. The helper
    // is therefore used just with computed coefficients.
    const double d = std::pow (k.a0 + k.a1 + k.a2, 2) - 4 * (4 * k.a0 * k.a2 + k.a0 * k.a1 + k.a1 * k.a2) * phi
                     + 16 * k.a0 * k.a2 * phi * phi;
    return (float) (10 * std::log10 (n) - 10 * std::log10 (d));
}

const std::vector<std::string> kComputingTypes { "NOTCH", "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS" };
// The highest frequency stays below half of the lowest rate, 22050 Hz.
const std::vector<double> kFrequencies { 20, 100, 1000, 6000, 15000 };
// Zero is left out because it skips the formulas; it has a test of its own.
const std::vector<double> kGains { -12, -0.5, 3, 6 };
const std::vector<double> kQs { 0.5, 1, 4.3, 10 };
const std::vector<double> kRates { 44100, 48000, 96000 };
} // namespace

TEST (FilterBand, DefaultBandIsFlatWithDocumentedFields)
{
    FilterBand band;
    EXPECT_EQ (band.id, 1);
    EXPECT_EQ (band.owner, "DEVICE");
    EXPECT_EQ (band.type, "NOTCH");
    EXPECT_EQ (band.frequency, 10.0);
    EXPECT_EQ (band.q, 1.0);
    EXPECT_EQ (band.sampleRate, 96000.0);
    EXPECT_TRUE (band.enabled);
    const auto k = coefficientsOf (band);
    // With b0 = 1 and the rest 0, the band passes the signal unchanged. The a values sum to 0, so
    // the level query has to treat this as 0 dB and not take the logarithm of 0.
    EXPECT_EQ (std::vector<double> ({ k.a0, k.a1, k.a2, k.b0, k.b1, k.b2 }), std::vector<double> ({ 0, 0, 0, 1, 0, 0 }));
    for (float f : { 0.0f, 20.0f, 1000.0f, 20000.0f })
        EXPECT_EQ (band.getMagnitudeDb (f), 0.0f) << f;
}

TEST (FilterBand, CoefficientsFollowTheFormulasAndTheTextbook)
{
    for (const auto& type : kComputingTypes)
        for (double f : kFrequencies)
            for (double g : kGains)
                for (double q : kQs)
                    for (double fs : kRates)
                    {
                        // The loops make 1200 combinations, so a failure needs its parameters in
                        // the message.
                        SCOPED_TRACE (type + " f=" + std::to_string (f) + " g=" + std::to_string (g)
                                      + " q=" + std::to_string (q) + " fs=" + std::to_string (fs));
                        const auto band = makeBand (type, f, g, q, fs);
                        const auto got = coefficientsOf (band);
                        const auto literal = literalCoefficients (type, f, g, q, fs);
                        const double gotArr[] = { got.a0, got.a1, got.a2, got.b0, got.b1, got.b2 };
                        const double litArr[] = { literal.a0, literal.a1, literal.a2, literal.b0, literal.b1, literal.b2 };
                        for (int i = 0; i < 6; ++i)
                            EXPECT_NEAR (gotArr[i], litArr[i], 1e-12) << "coefficient " << i;

                        const auto book = textbookCoefficients (type, f, g, q, fs);
                        const double bookArr[] = { book.a0, book.a1, book.a2, book.b0, book.b1, book.b2 };
                        // The textbook tolerance is scaled by the largest coefficient, since the
                        // two values of 2 pi differ slightly. Small coefficients could not meet a
                        // tolerance relative to themselves as easily: b0 of a LOWPASS at 20 Hz and
                        // 96000 Hz is only about 4e-7.
                        double largest = 0;
                        for (double v : gotArr)
                            largest = std::max (largest, std::abs (v));
                        for (int i = 0; i < 6; ++i)
                            EXPECT_NEAR (gotArr[i], bookArr[i], 1e-5 * largest) << "coefficient " << i;

                        // Rounding to a float changes the divisor by at most about 6e-8 of its
                        // size, which stays inside 1e-7.
                        if (type == "NOTCH")
                            EXPECT_NEAR (band.a0, 1.0, 1e-7);
                        else
                            EXPECT_EQ (band.a0, 1.0);

                        for (float probe : { 31.5f, 997.0f, 12000.0f })
                            EXPECT_FLOAT_EQ (band.getMagnitudeDb (probe), literalMagnitudeDb (literal, probe, fs)) << probe;
                    }
}

TEST (FilterBand, NotchDividesBySinglePrecisionA0)
{
    // A band whose cookbook a0 is not a float value: a0 comes out just off 1.
    const auto band = makeBand ("NOTCH", 1234.5, 4.7, 0.77, 48000);
    // With a double divisor a0 would be a number divided by itself, exactly 1, and this check
    // would fail.
    EXPECT_NE (band.a0, 1.0);
    EXPECT_NEAR (band.a0, 1.0, 1e-7);
}

TEST (FilterBand, GainZeroAndCoeffAreFlatForEveryType)
{
    for (const char* type : { "NOTCH", "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS", "COEFF" })
    {
        SCOPED_TRACE (type);
        auto band = makeBand (type, 1000, 0.0, 1, 48000);
        EXPECT_EQ (band.b0, 1.0);
        EXPECT_EQ (band.b1 + band.b2 + band.a0 + band.a1 + band.a2, 0.0);
        EXPECT_EQ (band.getMagnitudeDb (1000.0f), 0.0f);
    }
    // Here the gain is 6, so the flat result comes from the type "COEFF" itself and not from the
    // zero-gain rule.
    const auto coeff = makeBand ("COEFF", 1000, 6.0, 1, 48000);
    EXPECT_EQ (coeff.b0, 1.0);
    EXPECT_EQ (coeff.a0, 0.0);
}

// The gain matters to a pass filter just by being 0 or not: 1 and -24 must give identical
// coefficients, while 0 gives the flat band.
TEST (FilterBand, PassFiltersDoNotDependOnANonZeroGain)
{
    for (const char* type : { "LOWPASS", "HIPASS" })
    {
        SCOPED_TRACE (type);
        const auto a = coefficientsOf (makeBand (type, 800, 1.0, 0.707, 48000));
        const auto b = coefficientsOf (makeBand (type, 800, -24.0, 0.707, 48000));
        EXPECT_EQ (a.b0, b.b0);
        EXPECT_EQ (a.b1, b.b1);
        EXPECT_EQ (a.b2, b.b2);
        EXPECT_EQ (a.a1, b.a1);
        EXPECT_EQ (a.a2, b.a2);
    }
}

// Type texts are matched exactly, so "notch" is not "NOTCH". For a text it does not know,
// calculateCoefficients leaves the coefficients as they were.
TEST (FilterBand, OtherTypeTextsKeepTheirCoefficients)
{
    for (const char* type : { "LPS", "notch", "" })
    {
        SCOPED_TRACE (type);
        FilterBand band;
        band.type = type;
        band.gain = 6.0;
        // These values differ from the flat band and are exact in binary, so exact comparison is
        // sound and a reset would show.
        band.a0 = 1.0; band.a1 = 0.25; band.a2 = -0.5; band.b0 = 0.75; band.b1 = 0.125; band.b2 = 2.0;
        band.calculateCoefficients();
        const auto k = coefficientsOf (band);
        EXPECT_EQ (std::vector<double> ({ k.a0, k.a1, k.a2, k.b0, k.b1, k.b2 }),
                   std::vector<double> ({ 1.0, 0.25, -0.5, 0.75, 0.125, 2.0 }));
    }
}

TEST (FilterBand, PeakingAndShelfResponses)
{
    const auto boost = makeBand ("NOTCH", 1000, 6, 1, 48000);
    const auto cut = makeBand ("NOTCH", 1000, -6, 1, 48000);
    EXPECT_NEAR (boost.getMagnitudeDb (1000.0f), 6.0f, 0.01f);
    EXPECT_NEAR (boost.getMagnitudeDb (20.0f), 0.0f, 0.05f);
    EXPECT_NEAR (boost.getMagnitudeDb (20000.0f), 0.0f, 0.1f);
    // Changing the sign of the gain turns A into 1 / A, which swaps numerator and denominator. The
    // cut therefore mirrors the boost at any frequency.
    for (float f : { 20.0f, 500.0f, 1000.0f, 3000.0f })
        EXPECT_NEAR (cut.getMagnitudeDb (f), -boost.getMagnitudeDb (f), 0.01f) << f;

    const auto shelf = makeBand ("LOWSHELF", 100, 6, 0.5, 48000);
    EXPECT_EQ (shelf.a0, 1.0);
    EXPECT_NEAR (shelf.getMagnitudeDb (10.0f), 6.0f, 0.2f);
    EXPECT_NEAR (shelf.getMagnitudeDb (5000.0f), 0.0f, 0.05f);

    // At frequency 0 the peaking denominator sums to 0: reported as 0 dB everywhere.
    const auto atZero = makeBand ("NOTCH", 0, 6, 1, 48000);
    // At frequency 0 the cosine is 1 and alpha is 0, so a0, a1 and a2 are 1, -2 and 1. The b
    // values are the same, which would make the level at 0 Hz a division of 0 by 0.
    EXPECT_EQ (atZero.a0 + atZero.a1 + atZero.a2, 0.0);
    for (float f : { 0.0f, 100.0f, 1000.0f })
        EXPECT_EQ (atZero.getMagnitudeDb (f), 0.0f) << f;
}

TEST (FilterBand, NonPositiveQOrRateGivesTheFlatBand)
{
    struct Case { const char* type; double q; double rate; };
    // NaN compares false with everything, so a check written as q <= 0 would let it through. The
    // gain of 6 used below keeps the zero-gain rule from hiding the result.
    const Case cases[] = { { "NOTCH", 0, 48000 }, { "LOWSHELF", -1, 48000 }, { "HISHELF", std::nan (""), 48000 },
                           { "LOWPASS", 1, 0 }, { "HIPASS", 1, -48000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto band = makeBand (c.type, 1000, 6, c.q, c.rate);
        const auto k = coefficientsOf (band);
        EXPECT_EQ (std::vector<double> ({ k.a0, k.a1, k.a2, k.b0, k.b1, k.b2 }), std::vector<double> ({ 0, 0, 0, 1, 0, 0 }));
        EXPECT_EQ (band.getMagnitudeDb (1000.0f), 0.0f);
    }

    // A computed band asked at a sample rate of 0 reports 0 dB instead of dividing by it.
    auto band = makeBand ("NOTCH", 1000, 6, 1, 48000);
    // The coefficients stay as computed for 48000, because nothing recalculates them. The level
    // query reads sampleRate at the moment of the call, so it needs its own check for 0.
    band.sampleRate = 0;
    EXPECT_EQ (band.getMagnitudeDb (1000.0f), 0.0f);
}

TEST (FilterBand, CopiesCarryEveryField)
{
    // The values set here and below differ from the defaults (id 1, "DEVICE", "NOTCH", enabled),
    // so a checked field that was not copied would show.
    auto band = makeBand ("HISHELF", 6000, -3, 0.5, 48000);
    band.id = 7;
    band.owner = "GROUP";
    band.enabled = false;
    FilterBand copy;
    // Assignment and copy construction are separate operations in C++, so both are exercised.
    copy = band;
    const FilterBand constructed (band);
    for (const FilterBand* c : std::vector<const FilterBand*> { &copy, &constructed })
    {
        EXPECT_EQ (c->id, 7);
        EXPECT_EQ (c->owner, "GROUP");
        EXPECT_EQ (c->type, "HISHELF");
        EXPECT_FALSE (c->enabled);
        EXPECT_EQ (c->b1, band.b1);
        EXPECT_EQ (c->a2, band.a2);
    }
}
} // namespace
} // namespace TAV_FILE_ID
