/*
 * Drives first-generation monitor models against a simulated device and compares the exact frames
 * sent, with pauses where timing matters. A rig holds the model and the monitor that answers it; a
 * test sets fields or calls methods, then checks the log, the stored fields and the return values.
 * Filter words depend on the band's sample rate, where 0 means unknown and makes the model ask the
 * device first. Tests that want only the set frames therefore call setAllRates beforehand, and
 * clearLog separates the phases of a test that reuses a rig.
 */
#include "Gen1MonitorTestRig.h"

#include "devices/ModelFactory.h"

#include <gtest/gtest.h>

#include <functional>

namespace TAV_FILE_ID
{
namespace
{
using namespace gen1test;

namespace
{
using ThreewayRig = Gen1Rig<ThreewayGen1>;

// The type-0 input sequence: every driver muted behind pink noise, the input frame, then back
// to all drivers after 60 ms.
Frames typeZeroInput (const ThreewayRig& r)
{
    // The pause is an entry of the list itself, so its place is checked too: the drivers may come
    // back only after the input has been switched and the wait is over.
    return { r.at ("05 04 80 00 E3"), r.at ("0D 01 00"), r.at ("05 06 80 00 E3"), "pause 60", r.at ("05 06 80 00 03") };
}
} // namespace

TEST (Gen1Monitor, NewModelAndCopies)
{
    Open<ThreewayGen1> model;
    EXPECT_EQ (model.getClassName(), "ThreewayGen1");
    EXPECT_EQ (model.getCrossoverFrequency (nullptr), 85);
    EXPECT_EQ (model.getUserEqBands().size(), 20u);
    for (const auto& shelf : model.lowShelves)
        EXPECT_EQ ((std::array<float, 2> { shelf.frequency, shelf.gain }), (std::array<float, 2> { 100, 0 }));
    for (const auto& shelf : model.highShelves)
        EXPECT_EQ ((std::array<float, 2> { shelf.frequency, shelf.gain }), (std::array<float, 2> { 6000, 0 }));
    ASSERT_EQ (model.notches.size(), 6u);
    for (const auto& notch : model.notches)
        EXPECT_EQ ((std::array<float, 4> { notch.frequency, notch.gain, notch.q, (float) notch.rate }),
                   (std::array<float, 4> { 1000, 0, 1, 0 }));

    model.setAllRates (44100);
    model.notches[3].gain = -5;
    model.crossoverFrequency = 1;
    model.setInputMode (2, false, false, false, false);
    // Crossover and input mode follow the model into either copy. Filter gains and rates belong to
    // the calibration: without it the gain is back at 0 and the rate is unknown again.
    for (bool withCalibration : { true, false })
    {
        SCOPED_TRACE (withCalibration);
        auto copy = ModelFactory::copy (model, withCalibration);
        auto* typed = dynamic_cast<ThreewayGen1*> (copy.get());
        ASSERT_NE (typed, nullptr);
        Open<ThreewayGen1> open (*typed, true);   // a calibrated copy of the copy shows its values
        EXPECT_EQ (open.crossoverFrequency, 1);
        EXPECT_EQ (open.getInputMode(), 2);
        EXPECT_EQ (open.notches[3].gain, withCalibration ? -5.0f : 0.0f);
        EXPECT_EQ (open.highShelves[1].rate, withCalibration ? 44100 : 0);
        // A new model has 20 user bands, but a copy starts with none, whether or not the
        // calibration is copied.
        EXPECT_TRUE (copy->getUserEqBands().empty());
    }
}

TEST (Gen1Monitor, FactoryMakesTheFirstGenerationClasses)
{
    const std::pair<const char*, const char*> cases[] {
        { "U730A", "TwowayGen1" }, { "U740A", "TwowayGen1" },        { "U750A", "ThreewayGen1" },
        { "Q560CF", "ThreewayGen1" }, { "V845A", "ThreewayGen1_1" }, { "Q570A", "ThreewayGen1_1" },
    };
    for (const auto& [code, className] : cases)
    {
        auto model = ModelFactory::createForModelCode (code, nullptr, 7);
        EXPECT_EQ (model->getClassName(), className) << code;
        // The copy has to keep the class as well: a ThreewayGen1_1 copied as ThreewayGen1 would
        // lose its optional gain.
        EXPECT_EQ (ModelFactory::copy (*model, false)->getClassName(), className) << code;
    }
}

TEST (Gen1Monitor, ShelfFrameWords)
{
    struct Case
    {
        bool low;
        int index;
        float freq, gain;
        std::string frame;
    };
    // The rate set below travels inside each frame: 48000 is BB80 in hex, sent as 00 BB 80. The
    // words depend on it, so a change of rate changes the expected bytes.
    const Case cases[] {
        { true, 0, 100, -6, "10 06 01 81 AA 28 00 BB 80 20 13 73 14 93 7E" },
        { true, 1, 100, 0, "10 06 02 81 AA 28 00 BB 80 3F FF FF 14 93 7E" },    // no identity case at 0 dB
        { true, 0, 0, 0, "10 06 01 7F FF FE 00 BB 80 3F FF FF 00 0E A7" },        // E held at +0.9999999
        { false, 0, 16000, -2, "10 06 81 80 00 02 00 BB 80 32 D6 45 00 0E A7" },  // E held at -0.9999999
        { false, 1, 6000, 0, "10 06 82 CA FB 0E 00 BB 80 3F FF FF 74 80 C4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frame);
        ThreewayRig r;
        // With the rates known, no question goes out ahead of the one frame expected.
        r.model.setAllRates (48000);
        float f = c.freq, g = c.gain;
        if (c.low)
            r.model.setLowShelf (c.index, &f, &g, false);
        else
            r.model.setHighShelf (c.index, &f, &g, false);
        EXPECT_EQ (r.frames(), Frames { r.at (c.frame) });
        EXPECT_EQ (r.monitor().shelfWords.size(), 1u);
    }
}

// What the caller gets back, what is stored and which band byte goes out.
TEST (Gen1Monitor, FilterClampsAndBandBytes)
{
    enum class Kind { Low, High, Notch };
    struct Case
    {
        const char* what;
        Kind kind;
        int index;
        float gain, q;
        float keptGain, keptQ;
        std::string frameStart;
    };
    // A shelf gain may rise to 0 dB, except on high shelf 0, where it may reach 3; the setter has
    // no lower bound at -40. Notches only cut, and their Q is held from 0.1 to 30. The band byte
    // is the index plus one, with 80 hex added for high shelves: index 1 gives 02 or 82.
    const Case cases[] {
        { "low shelf 1 +2 dB", Kind::Low, 1, 2, 0, 0, 0, "10 06 02" },
        { "low shelf 0 no lower bound", Kind::Low, 0, -40, 0, -40, 0, "10 06 01" },
        { "high shelf 0 +4 dB", Kind::High, 0, 4, 0, 3, 0, "10 06 81" },
        { "high shelf 1 +1 dB", Kind::High, 1, 1, 0, 0, 0, "10 06 82" },
        { "notch +3 dB", Kind::Notch, 0, 3, 1, 0, 1, "10 07 01" },
        { "notch Q 0", Kind::Notch, 1, -3, 0, -3, 0.1f, "10 07 02" },
        { "notch Q 45", Kind::Notch, 5, -3, 45, -3, 30, "10 07 06" },
        { "notch Q 30 stays", Kind::Notch, 4, -3, 30, -3, 30, "10 07 05" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ThreewayRig r;
        auto& m = r.model;
        m.setAllRates (48000);
        float f = 500, g = c.gain, q = c.q;
        // Values no case expects, so a getter that writes nothing fails the check.
        float storedGain = 99, storedQ = 99;
        switch (c.kind)
        {
            case Kind::Low: m.setLowShelf (c.index, &f, &g, false); m.getLowShelf (c.index, &f, &storedGain); break;
            case Kind::High: m.setHighShelf (c.index, &f, &g, false); m.getHighShelf (c.index, &f, &storedGain); break;
            case Kind::Notch:
                m.setNotch (c.index, &f, &g, &q, false);
                m.getNotch (c.index, &f, &storedGain, &storedQ);
                EXPECT_EQ (q, c.keptQ);
                EXPECT_EQ (storedQ, c.keptQ);
                break;
        }
        // The setter writes the clamped gain back through the caller's pointer, so caller and
        // model agree on what is in force.
        EXPECT_EQ (g, c.keptGain);
        EXPECT_EQ (storedGain, c.keptGain);
        const auto frames = r.frames();
        ASSERT_EQ (frames.size(), 1u);
        // Eleven characters are four spaced hex bytes: the one r.at puts in front and the three of
        // frameStart. The filter words behind them are checked elsewhere.
        EXPECT_EQ (frames[0].substr (0, 11), r.at (c.frameStart));
    }
}

TEST (Gen1Monitor, HighShelfReadbackUsesItsBandByte)
{
    ThreewayRig r;
    r.gen1().setReadbackRate (0x86, 0x82, 44100);
    float f = 100, g = 0;
    r.model.setHighShelf (1, &f, &g, false);
    // The question is the set command with 80 hex added, 86 for 06, on the same band byte. The
    // answer, 44100, is AC44 in hex and is used at once in the set frame that follows.
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 86 82"), r.at ("10 06 82 81 CF 94 00 AC 44 3F FF FF 15 74 53") }));
    EXPECT_EQ (r.model.highShelves[1].rate, 44100);
}

TEST (Gen1Monitor, NotchRateIsReadOnceThenKept)
{
    ThreewayRig r;
    auto& m = r.model;
    float f = 800, g = -4, q = 2;
    m.setNotch (2, &f, &g, &q, false);
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 87 03"), r.at ("10 07 03 ") + kNotch800Words }));
    EXPECT_EQ (m.notches[2].rate, 48000);

    // A known rate: neither the getter nor the setter asks again, online or not.
    r.clearLog();
    m.getNotch (2, &f, &g, &q);
    r.takeOffline();
    m.getNotch (2, &f, &g, &q);
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (Gen1Monitor, RefusedReadbackLeavesTheRateUnknown)
{
    for (bool refused : { true, false })
    {
        SCOPED_TRACE (refused);
        ThreewayRig r;
        if (refused)
            r.gen1().refuseReadback (0x87, 0x03);
        else
            r.refuse (0x10, 1);   // a refusal without rate bytes
        float f = 800, g = -4, q = 2;
        r.model.setNotch (2, &f, &g, &q, false);
        // Without a rate the filter words cannot be computed, so the question is the only frame.
        // The model still stores the caller's values, ready for a later send.
        EXPECT_EQ (r.frames(), Frames { r.at ("10 87 03") });
        EXPECT_EQ (r.model.notches[2].rate, 0);
        EXPECT_EQ ((std::array<float, 3> { r.model.notches[2].frequency, r.model.notches[2].gain, r.model.notches[2].q }),
                   (std::array<float, 3> { 800, -4, 2 }));

        // Asked again at the next get.
        r.clearLog();
        // Lifts the scripted refusal so that the next question gets an answer.
        r.gen1().readbackRates.clear();
        r.model.getNotch (2, &f, &g, &q);
        EXPECT_EQ (r.frames(), Frames { r.at ("10 87 03") });
        EXPECT_EQ (r.model.notches[2].rate, 48000);
    }
}

TEST (Gen1Monitor, OutOfRangeIndexesDoNothing)
{
    ThreewayRig r;
    for (int index : { -1, 2 })
    {
        float f = 123, g = 9;
        r.model.setLowShelf (index, &f, &g, false);
        r.model.setHighShelf (index, &f, &g, false);
        r.model.getLowShelf (index, &f, &g);
        EXPECT_EQ ((std::array<float, 2> { f, g }), (std::array<float, 2> { 123, 9 }));
    }
    for (int index : { -1, 6 })
    {
        // The gain of 9 and the Q of 50 are beyond the limits, so finding them unchanged shows
        // that a bad index is turned away before any clamping writes back.
        float f = 123, g = 9, q = 50;
        r.model.setNotch (index, &f, &g, &q, false);
        r.model.getNotch (index, &f, &g, &q);
        EXPECT_EQ ((std::array<float, 3> { f, g, q }), (std::array<float, 3> { 123, 9, 50 }));
    }
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (Gen1Monitor, DelayAndLevel)
{
    ThreewayRig r;
    auto& m = r.model;
    m.videoDelay = 10;
    EXPECT_TRUE (m.setTimeOfFlightCompensation (100, false));
    EXPECT_EQ (m.timeOfFlight, 85.0);
    EXPECT_EQ (m.getDelayHeadroom(), 0);
    // Stored and sent values differ here: -5 is stored as 0, while the frame carries -5 plus the
    // video delay of 10, which is 5 ms. At 48 samples per ms that is 240, or F0 in hex.
    EXPECT_TRUE (m.setTimeOfFlightCompensation (-5, false));
    EXPECT_EQ (m.timeOfFlight, 0.0);
    m.timeOfFlight = 12.7;
    // 85 less 12.7 leaves 72.3, cut to 72; the video delay of 10 is not taken off.
    EXPECT_EQ (m.getDelayHeadroom(), 72);

    // The level sum in single precision: -20 + 1.1f is 0E 87 34, not the double's 0E 87 33.
    m.groupSensitivity = 1.1f;
    m.setLevelSensitivity (-20.0, false);
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 02 00 00 0F F0"), r.at ("10 02 00 00 00 F0"), r.at ("10 01 00 0E 87 34") }));
    EXPECT_EQ (r.gen1().levelWord, 0x0E8734u);
}

TEST (Gen1Monitor, InputSelection)
{
    struct Case
    {
        int type;
        bool refused;
        std::function<Frames (const ThreewayRig&)> frames;
    };
    // Type 4 has a frame of its own, and types 9 and -1 send the same input frame as type 0 but
    // without the muting around it. With type 0, a refused input frame ends the sequence there.
    // The model keeps the type it was given in each case, even when it is out of range or refused.
    const Case cases[] {
        { 4, false, [] (const ThreewayRig& r) { return Frames { r.at ("0D 00 01") }; } },
        { 3, false, [] (const ThreewayRig& r) { return Frames { r.at ("0D 01 03") }; } },
        { 9, false, [] (const ThreewayRig& r) { return Frames { r.at ("0D 01 00") }; } },
        { -1, false, [] (const ThreewayRig& r) { return Frames { r.at ("0D 01 00") }; } },
        { 0, false, typeZeroInput },
        { 0, true, [] (const ThreewayRig& r) { return Frames { r.at ("05 04 80 00 E3"), r.at ("0D 01 00") }; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        ThreewayRig r;
        if (c.refused)
            r.refuse (0x0D);
        r.model.setInputMode (c.type, false, false, true, false);
        EXPECT_EQ (r.framesAndPauses(), c.frames (r));
        EXPECT_EQ (r.model.getInputMode(), c.type);
    }

    ThreewayRig r;
    r.model.setInputMode (1, false, false, false, false);   // stored, not sent
    r.model.setInputMode (2, false, false, true, true);      // sent, not stored
    EXPECT_EQ (r.frames(), Frames { r.at ("0D 01 02") });
    EXPECT_EQ (r.model.getInputMode(), 1);
}

TEST (Gen1Monitor, OperatingModes)
{
    ThreewayRig r;
    auto& m = r.model;
    EXPECT_TRUE (m.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0));
    EXPECT_TRUE (m.setOperatingMode (false, false, false, false, true, false, false, false, true, 0, 0));
    // Refuses just the next 05 frame. The method then tries 05 06 80 00 00 instead, and because
    // that is accepted the call still succeeds.
    r.refuse (0x05, 1);
    EXPECT_TRUE (m.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0));
    EXPECT_EQ (r.frames(), (Frames { r.at ("05 00 00 00 00"), r.at ("05 05 80 00 23"), r.at ("05 00 00 00 00"),
                                     r.at ("05 06 80 00 00") }));

    // Now the fallback is refused as well, so the call has to report failure.
    r.refuse (0x05);
    EXPECT_FALSE (m.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0));
    r.takeOffline();
    EXPECT_FALSE (m.setOperatingMode (false, true, false, false, false, false, false, false, false, 0, 0));
}

TEST (Gen1Monitor, LevelCalibrationSignal)
{
    ThreewayRig r;
    auto& m = r.model;
    m.levelSensitivity = -3;
    EXPECT_TRUE (m.setLevelCalibrationSignal (true));
    EXPECT_TRUE (m.setLevelCalibrationSignal (false));
    // The level goes out first both times: lowered before the signal starts, then put back before
    // it stops. 5A 9D F6 is the stored -3 dB, 0.7079 of full scale 7F FF FF. The stored
    // sensitivity itself does not change.
    EXPECT_EQ (r.frames(), (Frames { r.at ("10 01 00 24 13 46"), r.at ("05 04 80 00 03"), r.at ("10 01 00 5A 9D F6"),
                                     r.at ("05 00 00 00 00") }));
    EXPECT_EQ (m.getLevelSensitivity(), -3.0);
}

TEST (Gen1Monitor, PrepareMeasurement)
{
    ThreewayRig r;
    r.network().setCaptureStream (nullptr);   // the frames only, no recording behind the last one
    auto& m = r.model;
    m.setAllRates (48000);
    m.levelSensitivity = -3;
    EXPECT_TRUE (m.prepareMeasurement (0.0f, 0, true, true, false));

    // The level goes out at full scale although -3 dB is stored: the preparation overrides the
    // device and leaves the model's own level and input mode as they were, as checked below.
    Frames expected { r.at ("10 02 00 00 00 00"), r.at ("10 01 00 7F FF FF") };
    expected = expected + flatEqualiser (r, 6);
    expected = expected + Frames { r.at ("3D 00 01"), r.at ("10 82 84"), r.at ("2B 0C"), "FF 1F 00 00 02" };
    expected = expected + typeZeroInput (r) + typeZeroInput (r);
    expected = expected + Frames { "pause 200", "FF 1F 7F FF FF", r.at ("05 05 80 00 03") };
    EXPECT_EQ (r.framesAndPauses(), expected);
    EXPECT_EQ (m.levelSensitivity, -3.0);
    EXPECT_EQ (m.getInputMode(), 4);

    r.clearLog();
    // With these flags off, the delay, level and equaliser frames are skipped, and the latency
    // question comes first.
    EXPECT_TRUE (m.prepareMeasurement (0.0f, 0, false, false, false));
    EXPECT_EQ (r.frames()[0], r.at ("10 82 84"));
    r.takeOffline();
    EXPECT_FALSE (m.prepareMeasurement (0.0f, 0, true, true, false));
}

TEST (Gen1Monitor, Latency)
{
    struct Case
    {
        uint8_t status;
        std::array<uint8_t, 3> bytes;
        double seconds;
    };
    // With status 09 the three bytes are microseconds, high byte first: 3B98 hex is 15256, or
    // 0.015256 s. 2710 hex is 10000, below the least latency of 0.01521 s, so it is raised to
    // that. In the rows with another status the result is 0 or that least value, not the number in
    // the bytes.
    const Case cases[] {
        { 0x09, { 0x00, 0x3B, 0x98 }, 0.015256 },
        { 0x09, { 0x00, 0x27, 0x10 }, 0.01521 },
        { 0x09, { 0x00, 0x4E, 0x20 }, 0.02 },
        { 0x10, { 0x10, 0x00, 0x00 }, 0.0 },
        { 0x0A, { 0x00, 0x11, 0x00 }, 0.0 },
        { 0x0A, { 0x00, 0x00, 0x00 }, 0.01521 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        ThreewayRig r;
        r.gen1().latencyStatus = c.status;
        r.gen1().latencyBytes = c.bytes;
        double seconds = -1;
        EXPECT_TRUE (r.model.getLatency (&seconds));
        EXPECT_DOUBLE_EQ (seconds, c.seconds);
        EXPECT_EQ (r.frames(), Frames { r.at ("10 82 84") });
    }

    ThreewayRig r;
    // With no device to ask, the call still succeeds and gives the least latency.
    r.takeOffline();
    double seconds = -1;
    EXPECT_TRUE (r.model.getLatency (&seconds));
    EXPECT_EQ (seconds, 0.01521);
    EXPECT_EQ (r.frames(), Frames {});
}

TEST (Gen1Monitor, StatusStoreActivationStartupLevel)
{
    ThreewayRig r;
    auto& m = r.model;
    r.gen1().statusBytes = { 0x01, 0x22, 0x33, 0x44 };
    int status[4] {};
    double value = 5.5;
    EXPECT_TRUE (m.readStatus (status, &value));
    EXPECT_EQ ((std::array<int, 4> { status[0], status[1], status[2], status[3] }), (std::array<int, 4> { 1, 0x22, 0x33, 0x44 }));
    EXPECT_EQ (value, 5.5);   // this class gives no value
    EXPECT_TRUE (m.isStoredSwitchOn());
    // FE has each bit set but the lowest, so the switch has to be read from that bit alone.
    r.gen1().statusBytes[0] = 0xFE;
    EXPECT_FALSE (m.isStoredSwitchOn());

    EXPECT_TRUE (m.storeSettings());
    EXPECT_TRUE (m.activateControl());
    EXPECT_TRUE (m.setStartupLevel (3.0));
    // Three 17 04 questions: one from readStatus and one from each isStoredSwitchOn, which asks
    // the device again instead of keeping the last answer. A startup level of 3 dB goes out as 7F
    // FF FF, the same word as 0 dB.
    EXPECT_EQ (r.frames(), (Frames { r.at ("17 04"), r.at ("17 04"), r.at ("17 04"), r.at ("15 17 02"), r.at ("17 01"),
                                     r.at ("10 02 81 00 00 03"), r.at ("10 01 05 7F FF FF") }));

    r.refuse (0x15);
    r.refuse (0x17);
    EXPECT_FALSE (m.storeSettings());
    EXPECT_FALSE (m.readStatus (status, &value));
    EXPECT_TRUE (m.activateControl());   // its replies are not read

    // Slots this class does not have: nothing sent.
    r.clearLog();
    int a = 7, b = 7;
    float gain = 7;
    EXPECT_FALSE (m.setAutoStandby (10, 1));
    EXPECT_FALSE (m.getAutoStandby (&a, &b));
    EXPECT_FALSE (m.setLedEnabled (true));
    EXPECT_FALSE (m.setOptionalGain (6, false));
    EXPECT_FALSE (m.getOptionalGain (&gain));
    EXPECT_EQ ((std::array<float, 3> { (float) a, (float) b, gain }), (std::array<float, 3> { 7, 7, 7 }));
    EXPECT_EQ (r.frames(), Frames {});

    r.takeOffline();
    EXPECT_FALSE (m.activateControl());
    EXPECT_FALSE (m.setStartupLevel (0.0));
    EXPECT_FALSE (m.storeSettings());
}

TEST (Gen1Monitor, SendAllSettings)
{
    ThreewayRig r;
    auto& m = r.model;
    m.setAllRates (48000);
    // Written straight to the field, past the setter's clamp.
    m.lowShelves[0].gain = 5;   // clamped again on the way out
    m.crossoverFrequency = 80;
    m.bypass = true;
    m.sendAllSettings();

    EXPECT_FALSE (m.bypass);
    EXPECT_EQ (m.lowShelves[0].gain, 0.0f);
    // Activation comes first, then delay, level, the equaliser and the crossover, where 80 is 50
    // in hex. The order is part of the check.
    Frames expected { r.at ("17 01"), r.at ("10 02 81 00 00 03"), r.at ("10 02 00 00 00 00"), r.at ("10 01 00 7F FF FF") };
    expected = expected + flatEqualiser (r, 6) + Frames { r.at ("3B 00 50"), r.at ("3D 00 00") };
    EXPECT_EQ (r.frames(), expected);

    // A band whose rate is unknown is asked first; one the device does not answer stays unsent.
    r.clearLog();
    m.setAllRates (0);
    r.gen1().defaultRate = 48000;
    r.gen1().refuseReadback (0x87, 0x06);
    m.sendAllSettings();
    const auto frames = r.frames();
    // Each of the ten bands, four shelves and six notches, now adds a question, and the set frame
    // of the sixth notch is missing because its question is refused.
    ASSERT_EQ (frames.size(), expected.size() + 10 - 1);
    // The first four frames are activation, delay and level, so the first band's question and its
    // set frame stand at places 4 and 5.
    EXPECT_EQ (Frames (frames.begin() + 4, frames.begin() + 6), (Frames { r.at ("10 86 01"), r.at ("10 06 01 ") + kLowShelfFlatWords }));
    EXPECT_EQ (Frames (frames.end() - 4, frames.end()), (Frames { r.at ("10 07 05 ") + kNotchFlatWords, r.at ("10 87 06"),
                                                                  r.at ("3B 00 50"), r.at ("3D 00 00") }));
}

TEST (Gen1Monitor, FactoryReset)
{
    ThreewayRig r;
    auto& m = r.model;
    m.setAllRates (48000);
    m.videoDelay = 10;
    m.crossoverFrequency = 90;
    EXPECT_TRUE (m.factoryReset());
    Frames expected { r.at ("10 02 00 00 01 E0") };
    expected = expected + flatEqualiser (r, 6);
    // The crossover is set to 1 just for the store and then returned to the model's 90, 5A in hex,
    // so the device keeps full band in its memory while it goes on working at 90.
    expected = expected + Frames { r.at ("10 01 05 7F FF FF"), r.at ("3B 00 01"), r.at ("15 17 02"), r.at ("3B 00 5A") };
    EXPECT_EQ (r.frames(), expected);
    EXPECT_EQ (r.gen1().storeCount, 1);

    // A refused store leaves the device at full band.
    r.clearLog();
    r.refuse (0x15);
    EXPECT_FALSE (m.factoryReset());
    const auto frames = r.frames();
    EXPECT_EQ (frames.back(), r.at ("15 17 02"));
    EXPECT_EQ (r.gen1().crossover, 1);
}

TEST (Gen1Monitor, FilterListDrawsShelvesAtTheirRates)
{
    Open<ThreewayGen1> model;
    model.lowShelves[1].rate = 44100;
    model.notches[0].rate = 96000;
    const auto list = model.getFilterList();
    ASSERT_EQ (list.size(), 10u);
    const char* types[] { "LOWSHELF", "LOWSHELF", "HISHELF", "HISHELF", "NOTCH", "NOTCH", "NOTCH", "NOTCH", "NOTCH", "NOTCH" };
    // A shelf is listed with its own rate, 0 while unknown, but the notches are listed at 48000
    // whatever they hold: the first one has 96000 and still shows 48000.
    const double rates[] { 0, 44100, 0, 0, 48000, 48000, 48000, 48000, 48000, 48000 };
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (list[i].id, (int) i);
        EXPECT_EQ (list[i].type, types[i]);
        EXPECT_EQ (list[i].sampleRate, rates[i]);
        EXPECT_EQ (list[i].q, i < 4 ? 0.5 : 1.0);
    }
}
} // namespace
} // namespace TAV_FILE_ID
