#include "Gen1MonitorTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace TAV_FILE_ID
{
namespace
{
using namespace gen1test;

namespace
{
using TwowayRig = Gen1Rig<TwowayGen1>;

// The flat equaliser of this class: each low shelf is read back before it is sent.
Frames flatTwowayEqualiser (const TwowayRig& r)
{
    Frames frames = flatEqualiser (r, 4);
    frames.insert (frames.begin() + 1, r.at ("10 86 02"));
    frames.insert (frames.begin(), r.at ("10 86 01"));
    return frames;
}
} // namespace

TEST (TwowayGen1, NotchRateIsReadBeforeTheFirstSendOnly)
{
    TwowayRig r;
    ASSERT_TRUE (r.connected);
    float f = 800, g = -4, q = 2;
    r.model.setNotch (2, &f, &g, &q, false);
    f = 800, g = -4, q = 2;
    r.model.setNotch (2, &f, &g, &q, false);
    const std::string notch = r.at ("10 07 03 ") + kNotch800Words;
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 87 03"), notch, notch }));
    EXPECT_EQ (r.monitor().notchWords.count (0x03), 1u);

    // Four notches: index 4 does not exist.
    r.clearLog();
    r.model.setNotch (4, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (TwowayGen1, LowShelfIsReadBackBeforeEverySend)
{
    TwowayRig r;
    float f = 100, g = -6;
    r.model.setLowShelf (0, &f, &g, false);
    const std::string shelf = r.at ("10 06 01 81 AA 28 00 BB 80 20 13 73 14 93 7E");
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 86 01"), r.at ("10 86 01"), shelf }));

    r.clearLog();
    r.model.setLowShelf (0, &f, &g, false);
    float storedF = 0, storedG = 0;
    r.model.getLowShelf (0, &storedF, &storedG);
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 86 01"), shelf, r.at ("10 86 01") }));
    EXPECT_EQ ((std::array<float, 2> { storedF, storedG }), (std::array<float, 2> { 100, -6 }));

    // A refused readback keeps the known rate.
    r.gen1().refuseReadback (0x86, 0x01);
    r.model.getLowShelf (0, &storedF, &storedG);
    EXPECT_EQ (r.model.lowShelves[0].rate, 48000);

    // The high shelves are asked only while their rate is unknown.
    r.clearLog();
    r.model.getHighShelf (1, &storedF, &storedG);
    r.model.getHighShelf (1, &storedF, &storedG);
    EXPECT_EQ (r.frames(), Frames { r.at ("10 86 82") });
}

TEST (TwowayGen1, StatusValue)
{
    struct Case
    {
        uint8_t s2, s3;
        double value;
    };
    // 20 log10(((s2 x 256 + 8191 + s3) x 256) / 8388607), worked out in single precision.
    const Case cases[] { { 0x00, 0x01, -12.04119873 }, { 0x10, 0x20, -8.49748802 }, { 0x7F, 0xFF, 1.93777692 } };
    for (const auto& c : cases)
    {
        TwowayRig r;
        r.gen1().statusBytes = { 0x01, 0x00, c.s2, c.s3 };
        int status[4] {};
        double value = 0;
        EXPECT_TRUE (r.model.readStatus (status, &value));
        EXPECT_NEAR (value, c.value, 1e-6);
        EXPECT_EQ ((std::array<int, 4> { status[0], status[1], status[2], status[3] }),
                   (std::array<int, 4> { 1, 0, c.s2, c.s3 }));
        EXPECT_TRUE (r.model.isStoredSwitchOn());
    }
}

TEST (TwowayGen1, SendAllSettingsHasNoClosingFrame)
{
    TwowayRig r;
    r.model.setAllRates (48000);
    r.model.crossoverFrequency = 80;
    r.model.sendAllSettings();
    Frames expected { r.at ("17 01"), r.at ("10 02 81 00 00 03"), r.at ("10 02 00 00 00 00"), r.at ("10 01 00 7F FF FF") };
    expected = expected + flatTwowayEqualiser (r) + Frames { r.at ("3B 00 50") };
    EXPECT_EQ (r.frames(), expected);
}

TEST (TwowayGen1, FactoryResetStoresBeforeThePauseAndFullBand)
{
    TwowayRig r;
    auto& m = r.model;
    m.setAllRates (48000);
    m.crossoverFrequency = 90;
    m.videoDelay = 10;
    r.refuse (0x15);   // the store's reply does not matter here
    EXPECT_TRUE (m.factoryReset());
    Frames expected { r.at ("10 02 00 00 01 E0") };
    expected = expected + flatTwowayEqualiser (r);
    expected = expected + Frames { r.at ("10 01 05 7F FF FF"), r.at ("15 17 02"), "pause 100", r.at ("3B 00 01"),
                                   r.at ("3B 00 5A") };
    EXPECT_EQ (r.framesAndPauses(), expected);

    // A refused full-band frame ends it.
    r.clearLog();
    r.refuse (0x3B);
    EXPECT_FALSE (m.factoryReset());
    EXPECT_EQ (r.frames().back(), r.at ("3B 00 01"));
}

TEST (TwowayGen1, FilterListHasFourNotches)
{
    Open<TwowayGen1> model;
    EXPECT_EQ (model.getClassName(), "TwowayGen1");
    model.lowShelves[0].rate = 44100;
    const auto list = model.getFilterList();
    ASSERT_EQ (list.size(), 8u);
    EXPECT_EQ (list[0].sampleRate, 44100.0);
    EXPECT_EQ (list[2].sampleRate, 0.0);
    EXPECT_EQ (list[7].type, "NOTCH");
    EXPECT_EQ (list[7].id, 7);
    EXPECT_EQ (list[7].sampleRate, 48000.0);
}

// A filter text's notch is stored as the setter would send it (cut only, Q within its range),
// so the drawn list, the record and the wire agree before and after the next send.
TEST (TwowayGen1, AnImportedNotchIsHeldToWhatTheSetterSends)
{
    TwowayRig r;
    ASSERT_TRUE (r.connected);
    const char* text = "[Notch_1_Frequency_Hz] 1000\n[Notch_1_Gain_dB] 999\n[Notch_1_Q] 99\n";
    juce::MemoryInputStream in (text, std::strlen (text), false);
    (void) r.model.importFilterText (in);
    const auto before = r.model.getFilterList()[4];
    EXPECT_TRUE (std::isfinite (before.getMagnitudeDb (1000.0f)));
    EXPECT_EQ (before.gain, 0.0);
    EXPECT_EQ (before.q, 30.0);

    r.model.sendAllSettings();
    const auto after = r.model.getFilterList()[4];
    EXPECT_EQ (after.gain, before.gain);
    const uint32_t gainWord = r.monitor().notchWords.at (0x01)[2];
    EXPECT_NEAR (after.gain, 20.0 * std::log10 (2.0 * gainWord / 8388607.0), 1e-4);
}
} // namespace
} // namespace TAV_FILE_ID
