/*
 * Drives the two-way model against a simulated monitor and compares the exact frames sent, the
 * state the device ends up with and the values the model stores. A TwowayRig holds the model, the
 * network with its frame log and the device. Setters may clamp a value, store it and send it, and
 * these are separate effects: the tests tell them apart by reading the model, the log and the
 * device in turn. Since the log grows with every send, it is cleared after the set-up steps
 * wherever only later frames count. The last tests cover copying and creating models through
 * ModelFactory.
 */
#include "TwowayGen2TestRig.h"

#include "devices/ModelFactory.h"
#include "sim/SimNetworkJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace TAV_FILE_ID
{
namespace
{
using namespace twowaytest;

namespace
{
// The device address as it opens a frame. Broadcast frames start with FF instead and do not use
// it.
std::string addr (const TwowayRig& r)
{
    return hexByte ((unsigned) r.address);
}

// The delay goes out in samples at 48 per millisecond, rounded to the nearest. 200 ms gives 9600,
// sent as 00 25 80; 32.7 ms gives 1569.6, sent as 1570.
std::string delayFrame (const TwowayRig& r, double ms)
{
    return addr (r) + " 10 02 00 " + word24Hex ((uint32_t) std::floor (ms * 48.0 + 0.5));
}

// The level goes out as a 24-bit amplitude. -20 dB is a tenth of full scale, 0C CC CC, and 0 dB or
// more is held at 7F FF FF.
std::string levelFrame (const TwowayRig& r, double dB)
{
    return addr (r) + " 10 01 00 " + word24Hex (levelWord (dB));
}
} // namespace

TEST (TwowayGen2, NewModel)
{
    TwowayGen2 model;
    EXPECT_EQ (model.getClassName(), "TwowayGen2");
    EXPECT_EQ (model.getCalibrationLevel(), 0.0);   // stored -999 means not set
    EXPECT_EQ (model.getInputMode(), 4);
    int crossover = 0;
    EXPECT_EQ (model.getCrossoverFrequency (&crossover), 85);
    // Starts at -1 so that the 0 below proves the getter wrote to it although it returned false.
    float gain = -1.0f;
    EXPECT_FALSE (model.getOptionalGain (&gain));
    EXPECT_EQ (gain, 0.0f);
    double latency = 0.0;
    EXPECT_TRUE (model.getLatency (&latency));
    EXPECT_EQ (latency, 0.01521);

    float f = 0, g = 0, q = 0;
    for (int i = 0; i < 2; ++i)
    {
        model.getLowShelf (i, &f, &g);
        EXPECT_EQ (f, 100.0f);
        EXPECT_EQ (g, 0.0f);
        model.getHighShelf (i, &f, &g);
        EXPECT_EQ (f, 6000.0f);
        EXPECT_EQ (g, 0.0f);
    }
    for (int i = 0; i < 16; ++i)
    {
        model.getNotch (i, &f, &g, &q);
        EXPECT_EQ (f, 1000.0f);
        EXPECT_EQ (g, 0.0f);
        EXPECT_EQ (q, 1.0f);
    }

    // The base's twenty records, then two "LPS", two "HPS" and sixteen "NOTCH" records.
    const auto bands = model.getUserEqBands();
    // 20 from the base + 2 + 2 + 16 = 40. The assertion has to be fatal because the loop below
    // indexes up to entry 39.
    ASSERT_EQ (bands.size(), 40u);
    struct Expected { const char* type; int id; double freq; };
    std::vector<Expected> expected { { "LPS", 1, 100 }, { "LPS", 2, 100 }, { "HPS", 1, 6000 }, { "HPS", 2, 6000 } };
    // These records are a list of their own, apart from the live bands: notch n stands at n times
    // 100 Hz here, while getNotch gives 1000 Hz for all sixteen.
    for (int n = 1; n <= 16; ++n)
        expected.push_back ({ "NOTCH", n, 100.0 * n });
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& band = bands[20 + i];
        EXPECT_EQ (band.type, expected[i].type);
        EXPECT_EQ (band.id, expected[i].id);
        EXPECT_EQ (band.frequency, expected[i].freq);
        EXPECT_EQ (band.gain, 0.0);
        EXPECT_EQ (band.q, 1.0);
        EXPECT_EQ (band.sampleRate, 48000.0);
    }
}

// The whole resend: frame order, and what the device ends up holding.
TEST (TwowayGen2, SendAllSettingsFrameSequenceAndDeviceState)
{
    // One set of inputs for the resend. The expected delay, level and gain byte are worked out
    // from these numbers below, not read from the model.
    struct Case
    {
        double level, groupSensitivity, timeOfFlight, videoDelay;
        float optionalGain;
    };
    const Case cases[] {
        { -4.5, 2.0, 3.25, 10.0, 4.7f },     // plain values
        { -1.0, 3.0, 250.0, 0.0, 0.0f },     // level sum above 0 dB; delay stored as 200
        { 0.0, -6.0, 195.0, 20.0, 12.0f },   // delay sum beyond 200 ms
        { -20.0, 0.0, -5.0, 10.0, -3.0f },   // negative delay stored as 0, video delay alone
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        TwowayRig r;
        ASSERT_TRUE (r.connected);
        auto& m = r.model;
        // Assigned as fields because they are only added to other values on sending, and this way
        // they cause no frame themselves.
        m.groupSensitivity = (float) c.groupSensitivity;
        m.videoDelay = c.videoDelay;
        // The false at the end of this and the following setters means that the value is stored as
        // well as sent. The resend later works from what was stored.
        m.setTimeOfFlightCompensation (c.timeOfFlight, false);
        m.setLevelSensitivity (c.level, false);
        m.setOptionalGain (c.optionalGain, false);
        // The filter setters take pointers and write the clamped values back, so the variables are
        // filled anew before each call.
        float f, g, q;
        f = 80, g = 4;       m.setLowShelf (0, &f, &g, false);
        f = 200, g = -2;     m.setLowShelf (1, &f, &g, false);
        f = 8000, g = 2;     m.setHighShelf (0, &f, &g, false);
        f = 12000, g = -3;   m.setHighShelf (1, &f, &g, false);
        for (int i = 0; i < 16; ++i)
        {
            // Mixes flat, boosting and cutting notches: every third one has gain 0, index 1 gets
            // +2.5 dB, index 4 gets -2 dB and index 14 gets -17 dB.
            f = 60.0f + 370.0f * (float) i, g = (i % 3 == 0) ? 0.0f : -1.5f * (float) i + 4.0f, q = 0.5f + (float) i;
            m.setNotch (i, &f, &g, &q, false);
        }
        m.setCrossoverFrequency (80, false);
        // Puts the model into bypass so that the resend has one to end. The frames of this call
        // and of the set-up are then dropped from the log.
        m.setBypass (true);
        r.clearLog();

        m.sendAllSettings();

        EXPECT_FALSE (m.bypass);
        const double storedDelay = std::min (std::max (c.timeOfFlight, 0.0), 200.0);
        // Clamped twice, once on storing and again after adding the video delay. 195 + 20 = 215 is
        // sent as 200; -5 is stored as 0 and sent as 0 + 10 = 10.
        const double sentDelay = std::min (std::max (storedDelay + c.videoDelay, 0.0), 200.0);
        // Left unclamped here, as levelWord limits it: -1 + 3 = 2 dB becomes full scale.
        const double sentLevel = c.level + c.groupSensitivity;
        // The stored gain is a whole number, so the resend has lost the fraction: 4.7 is stored as
        // 4 and sent as 40. A negative gain goes out as 0.
        const int gainByte = std::max (0, (int) std::trunc (c.optionalGain) * 10);

        Frames expected { addr (r) + " 17 01", "FF 04", delayFrame (r, sentDelay), levelFrame (r, sentLevel),
                          addr (r) + " 10 01 09 00 00 " + hexByte ((unsigned) gainByte) };
        // Calculated from the stored values, in device band order, so that the position in this
        // vector is also the band number in the frame.
        std::vector<Floats> bands;
        for (int i = 0; i < 2; ++i)
            bands.push_back (expectedLowShelf (m.lowShelves[(size_t) i].frequency, m.lowShelves[(size_t) i].gain));
        for (int i = 0; i < 2; ++i)
            bands.push_back (expectedHighShelf (m.highShelves[(size_t) i].frequency, m.highShelves[(size_t) i].gain));
        for (int i = 0; i < 16; ++i)
            bands.push_back (expectedNotch (m.notches[(size_t) i].frequency, m.notches[(size_t) i].gain, m.notches[(size_t) i].q));
        for (size_t band = 0; band < bands.size(); ++band)
            expected.push_back (biquadFrameHex (r.address, (int) band, bands[band]));
        expected.push_back (addr (r) + " 3B 00 50");
        expected.push_back (addr (r) + " 3D 00 00");
        // Comparing the complete log fixes the order of the frames and also shows that no extra
        // one was sent.
        EXPECT_EQ (r.frames(), expected);

        // The same result seen from the other side: what the simulated device decoded from those
        // frames.
        const auto& d = r.device();
        EXPECT_EQ (d.levelWord, levelWord (sentLevel));
        EXPECT_EQ (d.delaySamples, (uint32_t) std::floor (sentDelay * 48.0 + 0.5));
        EXPECT_EQ (d.optionalGainByte, gainByte);
        EXPECT_EQ (d.crossover, 80);
        EXPECT_EQ (d.flag3D, 0);
        for (size_t band = 0; band < bands.size(); ++band)
        {
            SCOPED_TRACE (band);
            expectSameBits (d.bands[band], bands[band]);
        }
    }
}

// The biquads do what their gains say, checked on the floats the device received.
TEST (TwowayGen2, SentBiquadsHaveTheirGainWhereItBelongs)
{
    // Measures the response of the coefficients that arrived instead of comparing them with the
    // expected... helpers. A mistake made alike in the model and in those helpers would still show
    // here.
    TwowayRig r;
    float f = 100, g = 6;
    r.model.setLowShelf (0, &f, &g, false);
    f = 6000, g = 3;
    r.model.setHighShelf (0, &f, &g, false);
    f = 1000, g = -9;
    float q = 2;
    r.model.setNotch (3, &f, &g, &q, false);

    const auto& bands = r.device().bands;
    EXPECT_NEAR (magnitudeDb (bands[0], 1.0), 6.0, 0.01);       // low shelf: full gain near DC
    EXPECT_NEAR (magnitudeDb (bands[0], 10000.0), 0.0, 0.01);
    EXPECT_NEAR (magnitudeDb (bands[2], 23999.0), 3.0, 0.01);   // high shelf: full gain near Nyquist
    EXPECT_NEAR (magnitudeDb (bands[2], 20.0), 0.0, 0.01);
    EXPECT_NEAR (magnitudeDb (bands[7], 1000.0), -9.0, 0.01);   // notch 3 is band 7
    EXPECT_NEAR (magnitudeDb (bands[7], 50.0), 0.0, 0.1);
}

TEST (TwowayGen2, FilterClampsAndBands)
{
    enum class Kind { Low, High, Notch };
    struct Case
    {
        const char* what;
        Kind kind;
        int index;
        float freq, gain, q;
        float sentFreq, sentGain, sentQ;   // also what the caller gets back and what is stored
        // The band number in the frame: 0 and 1 for low shelves, 2 and 3 for high shelves, 4 +
        // index for notches.
        int band;
        // True where the band has to go out flat, although the stored frequency and gain may say
        // otherwise.
        bool identity;
    };
    // The upper gain limit depends on the shelf: +6 dB for low 0, +3 dB for high 0 and 0 dB for
    // the second shelf of either kind. Notch Q is held between 0.1 and 30. A low shelf at 10 Hz is
    // sent flat while its -3 dB is still stored; at 10.5 Hz it is a real filter.
    const Case cases[] {
        { "low 0 gain above +6", Kind::Low, 0, 100, 8, 0, 100, 6, 0, 0, false },
        { "low 1 gain above 0", Kind::Low, 1, 100, 2, 0, 100, 0, 0, 1, true },
        { "low 0 no lower bound", Kind::Low, 0, 100, -30, 0, 100, -30, 0, 0, false },
        { "low 0 at 10 Hz", Kind::Low, 0, 10, -3, 0, 10, -3, 0, 0, true },
        { "low 0 at 10.5 Hz", Kind::Low, 0, 10.5f, -3, 0, 10.5f, -3, 0, 0, false },
        { "high 0 gain above +3", Kind::High, 0, 6000, 4, 0, 6000, 3, 0, 2, false },
        { "high 1 gain above 0", Kind::High, 1, 6000, 1, 0, 6000, 0, 0, 3, true },
        { "high 1 frequency not clamped", Kind::High, 1, 30000, -2, 0, 30000, -2, 0, 3, false },
        { "notch 0 gain above +6", Kind::Notch, 0, 1000, 9, 1, 1000, 6, 1, 4, false },
        { "notch 15 is band 19", Kind::Notch, 15, 500, -4, 2, 500, -4, 2, 19, false },
        { "notch Q above 30", Kind::Notch, 2, 1000, -3, 45, 1000, -3, 30, 6, false },
        { "notch Q 30 stays", Kind::Notch, 2, 1000, -3, 30, 1000, -3, 30, 6, false },
        { "notch Q 0", Kind::Notch, 5, 1000, -3, 0, 1000, -3, 0.1f, 9, false },
        { "notch Q negative", Kind::Notch, 5, 1000, -3, -2, 1000, -3, 0.1f, 9, false },
        { "notch gain 0", Kind::Notch, 7, 250, 0, 3, 250, 0, 3, 11, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TwowayRig r;
        auto& m = r.model;
        float f = c.freq, g = c.gain, q = c.q;
        float storedF = 0, storedG = 0, storedQ = 0;
        Floats expected;
        // Each branch sets the band, reads it back into separate variables and derives the
        // expected coefficients from the clamped values, not from the input.
        switch (c.kind)
        {
            case Kind::Low:
                m.setLowShelf (c.index, &f, &g, false);
                m.getLowShelf (c.index, &storedF, &storedG);
                expected = expectedLowShelf (c.sentFreq, c.sentGain);
                break;
            case Kind::High:
                m.setHighShelf (c.index, &f, &g, false);
                m.getHighShelf (c.index, &storedF, &storedG);
                expected = expectedHighShelf (c.sentFreq, c.sentGain);
                break;
            case Kind::Notch:
                m.setNotch (c.index, &f, &g, &q, false);
                m.getNotch (c.index, &storedF, &storedG, &storedQ);
                expected = expectedNotch (c.sentFreq, c.sentGain, c.sentQ);
                // Q is checked only in this branch, since shelves take none and their rows carry 0
                // as a filler.
                EXPECT_EQ (q, c.sentQ);
                EXPECT_EQ (storedQ, c.sentQ);
                break;
        }
        EXPECT_EQ (f, c.sentFreq);
        EXPECT_EQ (g, c.sentGain);
        EXPECT_EQ (storedF, c.sentFreq);
        EXPECT_EQ (storedG, c.sentGain);
        // Confirms that the expected coefficients of such a row are the flat ones bit for bit, so
        // the frame check below cannot pass with a filter that is merely close to flat.
        if (c.identity)
            expectSameBits (expected, identityFloats());
        EXPECT_EQ (r.frames(), Frames { biquadFrameHex (r.address, c.band, expected) });
        expectSameBits (r.device().bands[(size_t) c.band], expected);
    }
}

TEST (TwowayGen2, IdentityFrameBytes)
{
    TwowayRig r;
    float f = 1000, g = 0, q = 1;
    r.model.setNotch (0, &f, &g, &q, false);
    const auto log = r.net().log();
    ASSERT_EQ (log.size(), 1u);
    // Written out in full, independent of the helper that builds frames for the other tests. 00 00
    // 80 3F is 1.0 as a little-endian float; four zero floats and one more zero byte follow, so 4
    // + 20 + 1 = 25 bytes.
    EXPECT_EQ (log[0].plainHex(), "02 10 0E 04 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // 25 plain bytes, then CRC and end flag: the request length of 28 before escaping.
    EXPECT_EQ (log[0].plain.size(), 25u);
}

// Indexes outside the bands: nothing stored, nothing sent, out-parameters untouched.
TEST (TwowayGen2, OutOfRangeBandIndexes)
{
    TwowayRig r;
    auto& m = r.model;
    // One below the first index, one just past the last and one far outside.
    for (int index : { -1, 2, 100 })
    {
        // A gain of 9 is above every shelf limit, so clamping before the index check would change
        // it and be noticed. The Q of 50 does the same for the notches below.
        float f = 123, g = 9;
        m.setLowShelf (index, &f, &g, false);
        m.setHighShelf (index, &f, &g, false);
        EXPECT_EQ (g, 9.0f);
        m.getLowShelf (index, &f, &g);
        m.getHighShelf (index, &f, &g);
        EXPECT_EQ (f, 123.0f);
    }
    for (int index : { -1, 16 })
    {
        float f = 123, g = 9, q = 50;
        m.setNotch (index, &f, &g, &q, false);
        m.getNotch (index, &f, &g, &q);
        EXPECT_EQ (f, 123.0f);
        EXPECT_EQ (g, 9.0f);
        EXPECT_EQ (q, 50.0f);
    }
    EXPECT_EQ (r.frames(), Frames {});
}

// Every filter setter leaves its band at the design rate, also when it does not store and when
// the device is offline.
TEST (TwowayGen2, FilterSettersSetTheRateAlsoWithoutStoring)
{
    for (bool online : { true, false })
    {
        SCOPED_TRACE (online);
        TwowayRig r;
        if (! online)
            r.takeOffline();
        auto& m = r.model;
        for (size_t i = 0; i < 2; ++i)
        {
            // Shelf 0 and shelf 1 start with opposite values, so both an unknown rate of 0 and a
            // rate that differs from 48000 are replaced in the low and in the high shelves.
            m.lowShelves[i].rate = i == 0 ? 0 : 44100;
            m.highShelves[i].rate = i == 0 ? 44100 : 0;
        }
        for (size_t i = 0; i < 16; ++i)
            m.notches[i].rate = i % 2 == 0 ? 0 : 96000;

        for (int i = 0; i < 2; ++i)
        {
            // The values differ from the defaults and the last argument is true, so anything
            // stored by mistake would show in the frequency and gain checks below.
            float f = 300, g = -2;
            m.setLowShelf (i, &f, &g, true);
            f = 300, g = -2;
            m.setHighShelf (i, &f, &g, true);
        }
        for (int i = 0; i < 16; ++i)
        {
            float f = 300, g = -2, q = 2;
            m.setNotch (i, &f, &g, &q, true);
        }

        using R2 = std::array<int32_t, 2>;
        // Only the rate has changed. As it is no longer 0, the next getter call has no reason to
        // ask the device for it.
        EXPECT_EQ (each (m.lowShelves, &BiquadBand::rate), (R2 { 48000, 48000 }));
        EXPECT_EQ (each (m.highShelves, &BiquadBand::rate), (R2 { 48000, 48000 }));
        for (size_t i = 0; i < 16; ++i)
        {
            EXPECT_EQ (m.notches[i].rate, 48000) << "notch " << i;
            EXPECT_EQ (m.notches[i].frequency, 1000.0f);   // nothing stored
            EXPECT_EQ (m.notches[i].gain, 0.0f);
        }
        EXPECT_EQ (each (m.lowShelves, &BiquadBand::frequency), (std::array<float, 2> { 100, 100 }));
        EXPECT_EQ (each (m.highShelves, &BiquadBand::frequency), (std::array<float, 2> { 6000, 6000 }));
    }
}

TEST (TwowayGen2, DelayClampAndSentSum)
{
    // Stored and sent delay are listed apart because they are clamped separately.
    struct Case { double video, ms, stored, sentMs; };
    // Third row: 10 + 195 = 205 ms is sent as 200 while 195 stays stored. Last row: 0.01 ms is
    // kept in the model but rounds to 0 samples on the wire.
    const Case cases[] {
        { 0, 250, 200, 200 },
        { 10, -5, 0, 5 },     // the sum uses the argument, not the stored 0
        { 10, 195, 195, 200 },
        { 0, 0.01, 0.01, 0.01 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ms);
        TwowayRig r;
        r.model.videoDelay = c.video;
        EXPECT_TRUE (r.model.setTimeOfFlightCompensation (c.ms, false));
        EXPECT_EQ (r.model.getTimeOfFlightCompensation(), c.stored);
        EXPECT_EQ (r.frames(), Frames { delayFrame (r, c.sentMs) });
    }

    TwowayRig r;
    r.model.setTimeOfFlightCompensation (250, false);
    // Literal bytes instead of delayFrame, which pins the scaling itself: 200 ms at 48 samples per
    // millisecond is 9600, or 2580 in hex.
    EXPECT_EQ (r.frames().back(), "02 10 02 00 00 25 80");
    EXPECT_EQ (r.model.getDelayHeadroom(), 0);
    r.model.setTimeOfFlightCompensation (12.7, false);
    // 200 - 12.7 = 187.3, returned as a whole number of milliseconds.
    EXPECT_EQ (r.model.getDelayHeadroom(), 187);

    // The video delay re-sends the stored time of flight with it.
    r.clearLog();
    // Sends the sum 20 + 12.7 = 32.7 ms, as the device holds a single delay for both parts.
    r.model.setVideoDelay (20, false);
    EXPECT_EQ (r.model.getVideoDelay(), 20);
    EXPECT_EQ (r.frames(), Frames { delayFrame (r, 32.7) });
    r.clearLog();
    // With true the new 50 is neither stored nor used: the frame that goes out is still built from
    // the stored 20.
    r.model.setVideoDelay (50, true);
    EXPECT_EQ (r.model.getVideoDelay(), 20);
    EXPECT_EQ (r.frames(), Frames { delayFrame (r, 32.7) });
}

TEST (TwowayGen2, LevelAddsGroupSensitivityUnlessBypassed)
{
    TwowayRig r;
    r.model.groupSensitivity = 2.0f;
    r.model.setLevelSensitivity (-3.0, false);
    EXPECT_EQ (r.model.getLevelSensitivity(), -3.0);
    r.model.bypass = true;
    // In bypass the group sensitivity is left out, so -3 goes out as -3. The last argument keeps
    // this call from storing.
    r.model.setLevelSensitivity (-3.0, true);
    r.model.groupSensitivity = 5.0f;
    r.model.bypass = false;
    r.model.setLevelSensitivity (-3.0, false);   // limited to 0 dB by the encoder
    // In order: -3 + 2 = -1 dB, then -3 dB without the group part, then -3 + 5 = 2 dB, which is
    // held at full scale.
    EXPECT_EQ (r.frames(), (Frames { levelFrame (r, -1.0), levelFrame (r, -3.0), "02 10 01 00 7F FF FF" }));
    EXPECT_EQ (r.device().levelWord, 0x7FFFFFu);
}

// An offline model stores, returns false and sends nothing.
TEST (TwowayGen2, OfflineStoresWithoutSending)
{
    TwowayRig r;
    auto& m = r.model;
    // Taken offline before the first setter, so that the log can stay empty for the whole first
    // part of the test.
    r.takeOffline();

    // The gain is above the limit on purpose: clamping and writing back to the caller must work
    // without a device too.
    float f = 90, g = 9, q = 0;
    m.setLowShelf (0, &f, &g, false);
    EXPECT_EQ (g, 6.0f);
    f = 7000, g = -1;
    m.setHighShelf (1, &f, &g, false);
    f = 300, g = -4, q = 50;
    m.setNotch (4, &f, &g, &q, false);
    // The false result says only that nothing was sent. The delay is stored all the same, clamped
    // from 300 to 200.
    EXPECT_FALSE (m.setTimeOfFlightCompensation (300, false));
    m.setLevelSensitivity (-7, false);
    EXPECT_FALSE (m.setOptionalGain (3.9f, false));
    EXPECT_FALSE (m.setCrossoverFrequency (60, false));
    m.setInputMode (1, false, true, true, false);
    m.setVideoDelay (15, false);

    // Offline, the model has address 0, no longer the one under which the rig's device was
    // reached.
    EXPECT_EQ (m.address, 0);
    EXPECT_EQ (m.lowShelves[0].gain, 6.0f);
    EXPECT_EQ (m.highShelves[1].frequency, 7000.0f);
    EXPECT_EQ (m.notches[4].q, 30.0f);
    EXPECT_EQ (m.timeOfFlight, 200.0);
    EXPECT_EQ (m.levelSensitivity, -7.0);
    EXPECT_EQ (m.optionalGain, 3);
    EXPECT_EQ (m.crossoverFrequency, 60);
    EXPECT_EQ (m.getInputMode(), 1);
    EXPECT_EQ (m.getVideoDelay(), 15);

    int status[8] {};
    double value = 1;
    EXPECT_FALSE (m.readStatus (status, &value));
    EXPECT_FALSE (m.isStoredSwitchOn());
    EXPECT_FALSE (m.setOperatingMode (false, true, false, false, false, false, false, false, false, 0, 0));
    EXPECT_FALSE (m.prepareMeasurement (-20, 0, true, true, false));
    EXPECT_FALSE (m.storeSettings());
    EXPECT_FALSE (m.storeWithLevelOffset (-3));
    EXPECT_FALSE (m.factoryReset());
    EXPECT_FALSE (m.setAutoStandby (10, 0));
    EXPECT_FALSE (m.setLedEnabled (true));
    EXPECT_FALSE (m.setStartupLevel (-10));
    EXPECT_FALSE (m.setLevelCalibrationSignal (true));
    // The exception among these calls: it returns true offline, yet sends nothing either.
    EXPECT_TRUE (m.activateControl());
    EXPECT_EQ (r.frames(), Frames {});

    // The resend still broadcasts [FF 04], and only that.
    m.sendAllSettings();
    EXPECT_EQ (r.frames(), Frames { "FF 04" });
}

TEST (TwowayGen2, BypassSendsFlatFiltersAndKeepsTheStoredValues)
{
    TwowayRig r;
    auto& m = r.model;
    m.videoDelay = 10;
    m.groupSensitivity = -1.0f;
    m.setTimeOfFlightCompensation (5, false);
    m.setLevelSensitivity (-6, false);
    m.setOptionalGain (6, false);
    float f = 500, g = -6, q = 4;
    m.setNotch (0, &f, &g, &q, false);
    f = 80, g = 3;
    m.setLowShelf (0, &f, &g, false);

    // Twenty identity filters in band order, which is what both kinds of bypass send after their
    // first frames.
    const auto flatFrames = [&] {
        Frames frames;
        for (int band = 0; band < 20; ++band)
            frames.push_back (biquadFrameHex (r.address, band, identityFloats()));
        return frames;
    };

    // The calibration bypass first: the device keeps the level and optional gain it had.
    for (bool on : { false, true })
    {
        SCOPED_TRACE (on);
        r.clearLog();
        m.setBypass (on);
        // The full bypass sends no delay at all, while the calibration bypass drops the time of
        // flight of 5 ms and keeps the video delay of 10.
        Frames expected { delayFrame (r, on ? 0.0 : 10.0) };
        if (on)
        {
            expected.push_back (levelFrame (r, 0.0));
            expected.push_back ("02 10 01 09 00 00 00");
        }
        for (const auto& frame : flatFrames())
            expected.push_back (frame);
        EXPECT_EQ (r.frames(), expected);
        // The calibration variant does not set the flag, so later level changes still include the
        // group sensitivity.
        EXPECT_EQ (m.bypass, on);
        // Stored values stay; the device keeps level and optional gain in the calibration bypass.
        EXPECT_EQ (m.notches[0].gain, -6.0f);
        EXPECT_EQ (m.lowShelves[0].gain, 3.0f);
        EXPECT_EQ (m.timeOfFlight, 5.0);
        EXPECT_EQ (m.optionalGain, 6);
        if (! on)
        {
            // Still the values from the set-up: -6 - 1 = -7 dB and a gain of 6 sent as 60.
            EXPECT_EQ (r.device().levelWord, levelWord (-7.0));
            EXPECT_EQ (r.device().optionalGainByte, 60);
        }
    }

    r.clearLog();
    m.sendAllSettings();
    // (5 + 10) ms times 48 = 720 samples. The resend restores all this from the stored values,
    // which the bypass had left alone.
    EXPECT_EQ (r.device().delaySamples, 720u);
    EXPECT_EQ (r.device().levelWord, levelWord (-7.0));
    expectSameBits (r.device().bands[4], expectedNotch (500, -6, 4));
    expectSameBits (r.device().bands[0], expectedLowShelf (80, 3));
    EXPECT_EQ (r.frames().back(), "02 3D 00 00");
}

TEST (TwowayGen2, InputModeTables)
{
    // A null frame stands for a combination that sends nothing.
    struct Case { int type; bool flagA, flagB, send; const char* frame; };
    // The flags select the row of the table and the type the entry in it. With both flags set, as
    // for type 1, the result has the 04 of the flagB rows. Types outside a row, such as 5 without
    // flags or -1, send nothing but are still stored.
    const Case cases[] {
        { 0, false, false, true, "02 40 00 00 00 00" }, { 1, false, false, true, "02 40 00 02 00 01" },
        { 3, false, false, true, "02 40 00 02 00 03" }, { 4, false, false, true, "02 40 00 01 02 00" },
        { 5, false, false, true, nullptr },             { 0, true, false, true, "02 40 00 03 00 00" },
        { 2, true, false, true, "02 40 00 03 02 02" },  { 4, true, false, true, "02 40 00 03 02 00" },
        { 6, true, false, true, nullptr },              { 0, false, true, true, "02 40 00 04 00 00" },
        { 1, true, true, true, "02 40 00 04 00 01" },   { 4, false, true, true, "02 40 00 01 02 00" },
        { 5, false, true, true, "02 40 00 04 02 01" },  { 7, false, true, true, "02 40 00 04 02 03" },
        { 8, false, true, true, nullptr },              { -1, false, true, true, nullptr },
        { 1, false, true, false, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + (c.flagA ? " A" : "") + (c.flagB ? " B" : ""));
        TwowayRig r;
        r.model.setInputMode (c.type, c.flagA, c.flagB, c.send, false);
        EXPECT_EQ (r.model.getInputMode(), c.type);   // stored whether sent or not
        EXPECT_EQ (r.frames(), c.frame ? Frames { c.frame } : Frames {});
    }

    TwowayRig r;
    // The last argument, true, sends the mode without storing it, so the model still reports its
    // initial mode 4.
    r.model.setInputMode (2, false, false, true, true);
    EXPECT_EQ (r.model.getInputMode(), 4);
    EXPECT_EQ (r.frames(), Frames { "02 40 00 02 00 02" });
    EXPECT_EQ (r.device().inputRouting, (std::array<uint8_t, 3> { 2, 0, 2 }));
}

TEST (TwowayGen2, StatusAndStoredSwitch)
{
    struct Case { uint8_t byte0, byte3; bool on; };
    // The switch counts as on when the top bit of byte 0 or the lowest bit of byte 3 is set. The
    // last case sets all the other bits of both bytes and must still be off.
    for (const Case& c : { Case { 0x00, 0x00, false }, Case { 0x00, 0x01, true }, Case { 0x80, 0x00, true },
                           Case { 0x7F, 0xFE, false } })
    {
        TwowayRig r;
        r.device().statusBytes = { c.byte0, 1, 2, c.byte3, 4, 5, 6, 7 };
        r.device().statusLevelByte = 125;
        int status[8] {};
        double value = 0;
        ASSERT_TRUE (r.model.readStatus (status, &value));
        EXPECT_EQ (status[0], c.byte0);
        EXPECT_EQ (status[3], c.byte3);
        EXPECT_EQ (status[7], 7);
        // The device reports the level in tenths of a dB below zero: 125 is -12.5.
        EXPECT_EQ (value, -12.5);
        EXPECT_EQ (r.model.isStoredSwitchOn(), c.on);
        // Two equal requests: the switch query asks the device itself and does not reuse the
        // status just read.
        EXPECT_EQ (r.frames(), (Frames { "02 55 84", "02 55 84" }));
    }

    TwowayRig r;
    r.net().setFault (kNodeId, 0x55, sim::SimFault::refusal());
    // Filled with values the device would not have given, to show that a refused request leaves
    // the caller's variables untouched.
    int status[8] { 9, 9, 9, 9, 9, 9, 9, 9 };
    double value = 3;
    EXPECT_FALSE (r.model.readStatus (status, &value));
    EXPECT_EQ (status[0], 9);
    EXPECT_EQ (value, 3);
    EXPECT_FALSE (r.model.isStoredSwitchOn());
}

// The single-frame commands and what they return.
TEST (TwowayGen2, CommandFrames)
{
    // A call that has to return true, with the complete list of frames it may send.
    struct Case
    {
        const char* what;
        std::function<bool (TwowayGen2&)> call;
        Frames frames;
    };
    // Numbers go out high byte first: 300 is 00 01 2C, and negative ones are in two's complement,
    // so the auto-standby thresholds FF FF FF B5, BC and C3 are -75, -68 and -61. The optional
    // gain of 7.9 is sent as 79, or 4F, with its fraction, which only the stored value loses. In
    // the generator frames -30 shows up as FF FF E2 and 1000 as 00 03 E8.
    const std::vector<Case> cases {
        { "store", [] (TwowayGen2& m) { return m.storeSettings(); }, { "02 15 33 00" } },
        { "factory reset", [] (TwowayGen2& m) { return m.factoryReset(); }, { "02 15 34 FF" } },
        { "LED on", [] (TwowayGen2& m) { return m.setLedEnabled (true); }, { "02 3A 06 01" } },
        { "LED off", [] (TwowayGen2& m) { return m.setLedEnabled (false); }, { "02 3A 06 00" } },
        { "startup level limited", [] (TwowayGen2& m) { return m.setStartupLevel (3); }, { "02 10 01 05 7F FF FF" } },
        { "startup level", [] (TwowayGen2& m) { return m.setStartupLevel (-20); }, { "02 10 01 05 0C CC CC" } },
        { "auto-standby 0", [] (TwowayGen2& m) { return m.setAutoStandby (30, 0); },
          { "02 3A 01 00 00 00 1E", "02 3A 02 FF FF FF B5" } },
        { "auto-standby 1", [] (TwowayGen2& m) { return m.setAutoStandby (300, 1); },
          { "02 3A 01 00 00 01 2C", "02 3A 02 FF FF FF BC" } },
        { "auto-standby other", [] (TwowayGen2& m) { return m.setAutoStandby (1, 7); },
          { "02 3A 01 00 00 00 01", "02 3A 02 FF FF FF C3" } },
        { "crossover", [] (TwowayGen2& m) { return m.setCrossoverFrequency (120, false); }, { "02 3B 00 78" } },
        { "optional gain", [] (TwowayGen2& m) { return m.setOptionalGain (7.9f, false); }, { "02 10 01 09 00 00 4F" } },
        { "level calibration signal on", [] (TwowayGen2& m) { return m.setLevelCalibrationSignal (true); },
          { "02 05 04 80 00 00 00 00 06 00 01 90 00 02 DA" } },
        { "level calibration signal off", [] (TwowayGen2& m) { return m.setLevelCalibrationSignal (false); },
          { "02 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA" } },
        { "generator clears the optional gain first",
          [] (TwowayGen2& m) { return m.setOperatingMode (true, false, false, false, false, false, false, false, false, -30, 0); },
          { "02 10 01 09 00 00 00", "02 05 04 80 00 00 FF FF E2 00 01 90 00 02 DA" } },
        { "sine tone on the woofer",
          [] (TwowayGen2& m) { return m.setOperatingMode (false, false, true, true, false, false, true, false, false, 0, 1000); },
          { "02 05 08 90 00 00 00 00 16 00 03 E8 00 02 DA" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TwowayRig r;
        EXPECT_TRUE (c.call (r.model));
        EXPECT_EQ (r.frames(), c.frames);
    }

    // Refusals: false; a refused auto-standby delay sends no threshold.
    TwowayRig r;
    // The fault applies to the command byte, so it would refuse both auto-standby frames. That
    // only one is logged shows that the model stops after the first refusal.
    r.net().setFault (kNodeId, 0x3A, sim::SimFault::refusal());
    EXPECT_FALSE (r.model.setAutoStandby (30, 0));
    EXPECT_EQ (r.frames(), Frames { "02 3A 01 00 00 00 1E" });
    // Storing and factory reset share command 15 and differ in the bytes after it, so one fault
    // covers both calls.
    r.net().setFault (kNodeId, 0x15, sim::SimFault::refusal());
    EXPECT_FALSE (r.model.storeSettings());
    EXPECT_FALSE (r.model.factoryReset());
    r.net().setFault (kNodeId, 0x3B, sim::SimFault::refusal());
    EXPECT_FALSE (r.model.setCrossoverFrequency (90, false));
    int crossover = 0;
    EXPECT_EQ (r.model.getCrossoverFrequency (&crossover), 90);   // stored all the same
    EXPECT_EQ (crossover, 90);
}

TEST (TwowayGen2, StoreWithLevelOffsetSendsWithoutStoring)
{
    TwowayRig r;
    r.model.groupSensitivity = 1.0f;
    r.model.setLevelSensitivity (-2.0, false);
    r.clearLog();
    EXPECT_TRUE (r.model.storeWithLevelOffset (-3.0f));
    // The level sent is -2 + 1 - 3 = -4 dB. It has to reach the device before the store command,
    // which makes the device keep the settings it holds at that moment.
    EXPECT_EQ (r.frames(), (Frames { levelFrame (r, -4.0), "02 15 33 00" }));
    EXPECT_EQ (r.model.getLevelSensitivity(), -2.0);
    EXPECT_EQ (r.device().storeCount, 1);
}

TEST (TwowayGen2, PrepareMeasurement)
{
    TwowayRig r;
    // Stores a crossover of 80 first, so that the 01 sent for the measurement can be told from the
    // model's own value afterwards.
    r.model.setCrossoverFrequency (80, false);
    r.clearLog();
    EXPECT_TRUE (r.model.prepareMeasurement (-20.0f, 0, false, true, false));
    // The crossover frame is there because the fourth argument is true; the second call passes
    // false and sends none. The middle frame is a broadcast carrying -20 dB in the usual level
    // form.
    EXPECT_EQ (r.frames(), (Frames { "02 3B 00 01", "FF 1F 0C CC CC", "02 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }));
    int crossover = 0;
    EXPECT_EQ (r.model.getCrossoverFrequency (&crossover), 80);

    // With bypass: the full bypass first (delay, level, optional gain, twenty flat bands).
    r.clearLog();
    EXPECT_TRUE (r.model.prepareMeasurement (-20.0f, 0, true, false, false));
    const auto frames = r.frames();
    // 3 frames for delay, level and optional gain, 20 flat bands and the 2 of the measurement
    // itself make 25. Fatal, because entries up to 24 are read next.
    ASSERT_EQ (frames.size(), 25u);
    EXPECT_EQ (frames[0], "02 10 02 00 00 00 00");
    EXPECT_EQ (frames[23], "FF 1F 0C CC CC");
    EXPECT_EQ (frames[24], "02 05 05 80 00 00 00 00 16 00 01 90 00 02 DA");
    EXPECT_TRUE (r.model.bypass);
}

TEST (TwowayGen2, AesEbuChannelAndBackup)
{
    OpenTwowayGen2 m;
    m.setAesEbuChannels (3, 1, 1, 1, true, false);
    EXPECT_EQ (m.getAesEbuChannel (4), 3);
    // The last argument, true, means that nothing is stored, so the 3 from the first call is still
    // there.
    m.setAesEbuChannels (2, 0, 0, 0, true, true);
    EXPECT_EQ (m.getAesEbuChannel (1), 3);

    m.setCalibrationLevel (82.5);
    EXPECT_EQ (m.getCalibrationLevel(), 82.5);

    // The values set here are backed up, then overwritten, so that only a working restore can
    // bring them back.
    m.levelSensitivity = -3;
    m.timeOfFlight = 7;
    m.optionalGain = 2;
    m.crossoverFrequency = 60;
    m.notches[9].gain = -4;
    m.highShelves[1].frequency = 9000;
    m.notches[9].rate = 0;
    m.backupSettings();
    m.levelSensitivity = 0;
    m.timeOfFlight = 0;
    m.optionalGain = 0;
    m.crossoverFrequency = 85;
    m.notches[9].gain = 0;
    m.highShelves[1].frequency = 6000;
    m.notches[9].rate = 44100;
    m.restoreSettings();
    EXPECT_EQ (m.levelSensitivity, -3);
    EXPECT_EQ (m.timeOfFlight, 7);
    EXPECT_EQ (m.optionalGain, 2);
    EXPECT_EQ (m.crossoverFrequency, 60);
    EXPECT_EQ (m.notches[9].gain, -4);
    EXPECT_EQ (m.highShelves[1].frequency, 9000);
    EXPECT_EQ (m.notches[9].rate, 44100);   // rates are not part of the backup
}

// The group copy, through the factory's class table.
TEST (TwowayGen2, CopyTable)
{
    // The source differs from a new model in the fields checked below, apart from the high-shelf
    // rates, so a copied value can be told from a default.
    OpenTwowayGen2 source;
    source.optionalGain = 5;
    source.crossoverFrequency = 1;
    setEach (source.lowShelves, &BiquadBand::frequency, { 70, 120 });
    setEach (source.lowShelves, &BiquadBand::gain, { 2, -1 });
    setEach (source.lowShelves, &BiquadBand::rate, { 0, 48000 });
    setEach (source.highShelves, &BiquadBand::frequency, { 7000, 9000 });
    setEach (source.highShelves, &BiquadBand::gain, { 1, -2 });
    for (int i = 0; i < 16; ++i)
    {
        source.notches[(size_t) i].frequency = 200.0f + (float) i;
        source.notches[(size_t) i].gain = -1.0f;
        source.notches[(size_t) i].q = 3.0f;
    }
    source.notches[5].rate = 0;

    for (bool withCalibration : { true, false })
    {
        SCOPED_TRACE (withCalibration);
        // The factory returns the copy through a more general type, so the cast below is needed to
        // reach the two-way getters.
        auto copied = ModelFactory::copy (source, withCalibration);
        ASSERT_EQ (copied->getClassName(), "TwowayGen2");
        auto* copy = dynamic_cast<TwowayGen2*> (copied.get());
        ASSERT_NE (copy, nullptr);
        OpenTwowayGen2 open (*copy, true);   // the fields of the copy, copied once more with everything
        // Neither kind of copy takes over the optional gain: the source has 5 and the copy reports
        // 0. The crossover of 1, by contrast, comes across in both.
        float gain = -1;
        copy->getOptionalGain (&gain);
        EXPECT_EQ (gain, 0.0f);
        int crossover = 0;
        EXPECT_EQ (copy->getCrossoverFrequency (&crossover), 1);

        // Literal values: the source's with calibration, a new model's without.
        using F2 = std::array<float, 2>;
        using R2 = std::array<int32_t, 2>;
        EXPECT_EQ (each (open.lowShelves, &BiquadBand::frequency), (withCalibration ? F2 { 70, 120 } : F2 { 100, 100 }));
        EXPECT_EQ (each (open.lowShelves, &BiquadBand::gain), (withCalibration ? F2 { 2, -1 } : F2 { 0, 0 }));
        EXPECT_EQ (each (open.lowShelves, &BiquadBand::rate), (withCalibration ? R2 { 0, 48000 } : R2 { 48000, 48000 }));
        EXPECT_EQ (each (open.highShelves, &BiquadBand::frequency), (withCalibration ? F2 { 7000, 9000 } : F2 { 6000, 6000 }));
        EXPECT_EQ (each (open.highShelves, &BiquadBand::gain), (withCalibration ? F2 { 1, -2 } : F2 { 0, 0 }));
        // The source never changed these rates, so 48000 is right with and without calibration.
        EXPECT_EQ (each (open.highShelves, &BiquadBand::rate), (R2 { 48000, 48000 }));
        for (size_t i = 0; i < 16; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (open.notches[i].frequency, withCalibration ? 200.0f + (float) i : 1000.0f);
            EXPECT_EQ (open.notches[i].gain, withCalibration ? -1.0f : 0.0f);
            EXPECT_EQ (open.notches[i].q, withCalibration ? 3.0f : 1.0f);
            // The condition is the whole of "withCalibration && i == 5": only notch index 5 of the
            // calibrated copy takes over the rate of 0.
            EXPECT_EQ (open.notches[i].rate, withCalibration && i == 5 ? 0 : 48000);
        }

        const auto bands = copy->getUserEqBands();
        if (withCalibration)
        {
            // The source's first 24 records: the base's twenty and the two "LPS", two "HPS".
            ASSERT_EQ (bands.size(), 24u);
            EXPECT_EQ (bands[19].type, "NOTCH");
            EXPECT_EQ (bands[19].gain, -10.0);
            EXPECT_EQ (bands[23].type, "HPS");
        }
        else
        {
            // Without calibration only the twenty base records are present, with none of the
            // two-way model's own behind them.
            ASSERT_EQ (bands.size(), 20u);
            EXPECT_EQ (bands[0].type, "LPS");
            EXPECT_EQ (bands[4].type, "NOTCH");
            EXPECT_EQ (bands[19].frequency, 1600.0);
        }

        // A calibrated copy of a copy made without calibration takes the twenty there are.
        auto second = ModelFactory::copy (*copy, true);
        // Copying takes at most 24 records, or as many as there are: 24 stay 24 and 20 stay 20,
        // without reading past the end of the shorter list.
        EXPECT_EQ (second->getUserEqBands().size(), withCalibration ? 24u : 20u);
    }
}

TEST (TwowayGen2, FactoryMakesTwowayGen2ForItsCodes)
{
    // The factory and the simulation have to agree on these codes, otherwise a model would talk to
    // a simulated device that does not decode its frames.
    for (const char* code : { "V810A", "V820A", "V830A", "V840A", "X610A", "Q510C", "Q520A", "Q580A", "V856A", "Y900A",
                              "R715B", "R715R", "R715" })
    {
        SCOPED_TRACE (code);
        auto model = ModelFactory::createForModelCode (code, nullptr, 42);
        EXPECT_EQ (model->getClassName(), "TwowayGen2");
        EXPECT_TRUE (model->getGroupOn());
        EXPECT_TRUE (sim::isTwowayGen2ModelCode (code));
    }
    // Model codes are matched with regard to case, so "r715" falls through to the unknown device.
    // Class names are matched without it.
    EXPECT_EQ (ModelFactory::createForModelCode ("r715", nullptr, 42)->getClassName(), "UnKnowDevice");
    EXPECT_EQ (ModelFactory::createForClassName ("twowaygen2", nullptr)->getClassName(), "TwowayGen2");
}

// A network description naming one of the codes gets the simulated monitor that decodes these frames.
TEST (TwowayGen2, SimulatedNetworkFromJsonKnowsTheMonitor)
{
    sim::SimNetworkDescription description;
    juce::String error;
    // An id may be given as a hex string or as a plain number. The second device has a model code
    // of another kind and must not become a two-way monitor.
    ASSERT_TRUE (sim::parseSimNetworkJson (R"({"devices": [{"model": "R715", "id": "0x10A001"}, {"model": "T630A", "id": 7}]})",
                                           description, error))
        << error;
    EXPECT_NE (dynamic_cast<sim::SimTwowayGen2*> (description.network->findDevice (kNodeId)), nullptr);
    EXPECT_EQ (dynamic_cast<sim::SimTwowayGen2*> (description.network->findDevice (7)), nullptr);
}
} // namespace
} // namespace TAV_FILE_ID
