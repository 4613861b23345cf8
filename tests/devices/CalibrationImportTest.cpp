#include "TwowayGen2TestRig.h"

#include "devices/CalibrationImport.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <array>

using namespace twowaytest;

namespace
{
juce::var parse (const juce::String& json)
{
    juce::var value;
    EXPECT_TRUE (juce::JSON::parse (json, value).wasOk()) << json;
    return value;
}

// A model whose shelves and notches all differ from what an import writes.
void presetFilters (OpenTwowayGen2& m)
{
    m.lowShelfFrequency = { 70, 75 };
    m.lowShelfGain = { 4, -4 };
    m.highShelfFrequency = { 7000, 7500 };
    m.highShelfGain = { 2, -2 };
    for (size_t i = 0; i < 16; ++i)
    {
        m.notchFrequency[i] = 3000.0f + (float) i;
        m.notchGain[i] = -7.0f;
        m.notchQ[i] = 9.0f;
        m.notchRate[i] = 48000;
    }
    m.notchRate[3] = 0;
}
} // namespace

// The result document of the fixture: strings with comma decimals, shelves, a positive notch.
TEST (CalibrationImport, TwowayGen2FromTheFixture)
{
    TwowayRig r;
    auto& m = r.model;
    presetFilters (m);

    juce::var document;
    ASSERT_TRUE (juce::JSON::parse (juce::File (TAV_FIXTURES_DIR).getChildFile ("twoway_calibration.json").loadFileAsString(),
                                    document).wasOk());
    const juce::var speaker = document["speaker"][0];
    ASSERT_TRUE (speaker.isObject());
    EXPECT_FALSE (m.importCalibrationJson (speaker));

    EXPECT_EQ (m.calibrationStatusFlag, 3);
    EXPECT_NEAR (m.timeOfFlight, 2.0, 1e-6);   // "0,002" s
    EXPECT_EQ (m.levelSensitivity, -2.5);
    // Shelf 1 of each kind keeps its frequency with gain 0; the first "LPS"/"HPS" sets shelf 2.
    EXPECT_EQ (m.lowShelfFrequency, (std::array<float, 2> { 70, 80 }));
    EXPECT_EQ (m.lowShelfGain, (std::array<float, 2> { 0, 2.5f }));
    EXPECT_EQ (m.highShelfFrequency, (std::array<float, 2> { 7000, 9000 }));
    EXPECT_EQ (m.highShelfGain, (std::array<float, 2> { 0, -1 }));
    // The positive notch moved to slot 0, the first notch to its place.
    EXPECT_EQ (m.notchFrequency[0], 1000.0f);
    EXPECT_EQ (m.notchGain[0], 1.5f);
    EXPECT_EQ (m.notchQ[0], 3.0f);
    EXPECT_EQ (m.notchFrequency[1], 250.0f);
    EXPECT_EQ (m.notchGain[1], -2.0f);
    EXPECT_EQ (m.notchQ[1], 2.0f);
    EXPECT_EQ (m.notchFrequency[2], 120.5f);
    EXPECT_EQ (m.notchGain[2], -3.0f);
    EXPECT_EQ (m.notchQ[2], 4.5f);
    for (size_t i = 3; i < 16; ++i)
    {
        EXPECT_EQ (m.notchGain[i], 0.0f);
        EXPECT_EQ (m.notchFrequency[i], 3000.0f + (float) i);
        EXPECT_EQ (m.notchQ[i], 9.0f);
    }
    EXPECT_EQ (m.notchRate[3], 0);   // rates stay as they were
    EXPECT_EQ (r.frames(), Frames {});   // the caller sends
}

TEST (CalibrationImport, TwowayGen2Cases)
{
    struct Case
    {
        const char* what;
        const char* json;
        double timeOfFlight, level;
        std::array<float, 4> notchGains;   // slots 0..3
        std::array<float, 4> notchFrequencies;
        float lastNotchGain;               // slot 15
    };
    const Case cases[] {
        { "empty object", "{}", 0, 0, { 0, 0, 0, 0 }, { 3000, 3001, 3002, 3003 }, 0 },
        { "filter no object", R"({"levelcorrdb": -1, "filter": "x"})", 0, 1, { 0, 0, 0, 0 }, { 3000, 3001, 3002, 3003 }, 0 },
        { "sos no list", R"({"filter": {"sos": {"type": "NOTCH"}}})", 0, 0, { 0, 0, 0, 0 }, { 3000, 3001, 3002, 3003 }, 0 },
        { "numbers and strings", R"({"delayrel": 0.00125, "levelcorrdb": "-1,75"})", 1.25, 1.75, { 0, 0, 0, 0 },
          { 3000, 3001, 3002, 3003 }, 0 },
        { "missing fc, g and q", R"({"filter": {"sos": [{"type": "NOTCH"}, {"type": "NOTCH", "g": -1}]}})", 0, 0,
          { 0, -1, 0, 0 }, { 0, 0, 3002, 3003 }, 0 },
        { "two positive notches", R"({"filter": {"sos": [{"type": "NOTCH", "fc": 100, "g": 1},
              {"type": "NOTCH", "fc": 200, "g": -2}, {"type": "NOTCH", "fc": 300, "g": 3}]}})",
          0, 0, { 3, -2, 1, 0 }, { 300, 200, 100, 3003 }, 0 },
        { "seventeen notches", R"({"filter": {"sos": [
              {"type": "NOTCH", "fc": 1, "g": -1}, {"type": "NOTCH", "fc": 2, "g": -1}, {"type": "NOTCH", "fc": 3, "g": -1},
              {"type": "NOTCH", "fc": 4, "g": -1}, {"type": "NOTCH", "fc": 5, "g": -1}, {"type": "NOTCH", "fc": 6, "g": -1},
              {"type": "NOTCH", "fc": 7, "g": -1}, {"type": "NOTCH", "fc": 8, "g": -1}, {"type": "NOTCH", "fc": 9, "g": -1},
              {"type": "NOTCH", "fc": 10, "g": -1}, {"type": "NOTCH", "fc": 11, "g": -1}, {"type": "NOTCH", "fc": 12, "g": -1},
              {"type": "NOTCH", "fc": 13, "g": -1}, {"type": "NOTCH", "fc": 14, "g": -1}, {"type": "NOTCH", "fc": 15, "g": -1},
              {"type": "NOTCH", "fc": 16, "g": -5}, {"type": "NOTCH", "fc": 17, "g": 6}]}})",
          0, 0, { -1, -1, -1, -1 }, { 1, 2, 3, 4 }, -5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OpenTwowayGen2 m;
        presetFilters (m);
        m.importCalibrationJson (parse (c.json));
        EXPECT_EQ (m.calibrationStatusFlag, 3);
        EXPECT_NEAR (m.timeOfFlight, c.timeOfFlight, 1e-6);
        EXPECT_EQ (m.levelSensitivity, c.level);
        EXPECT_EQ (m.lowShelfGain, (std::array<float, 2> { 0, 0 }));
        EXPECT_EQ (m.highShelfGain, (std::array<float, 2> { 0, 0 }));
        EXPECT_EQ (m.lowShelfFrequency, (std::array<float, 2> { 70, 75 }));
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (m.notchGain[i], c.notchGains[i]) << "slot " << i;
            EXPECT_EQ (m.notchFrequency[i], c.notchFrequencies[i]) << "slot " << i;
        }
        EXPECT_EQ (m.notchGain[15], c.lastNotchGain);
    }
}

// The placement kinds the other model classes will take their table entries from, applied to
// plain arrays with the rules those classes follow.
TEST (CalibrationImport, PlacementMechanism)
{
    using namespace calibrationimport;
    struct Arrays
    {
        std::array<float, 2> lowF { 50, 55 }, lowG { 1, 1 }, highF { 5000, 5500 }, highG { 1, 1 };
        std::array<float, 20> f {}, g {}, q {};
        double tof = 9, level = 9;
        int flag = -1;

        Arrays()
        {
            f.fill (77);
            g.fill (-9);
            q.fill (5);
        }
        ImportTarget target (int notchCount, bool shelves)
        {
            ImportTarget t;
            t.timeOfFlightMs = &tof;
            t.levelSensitivityDb = &level;
            t.calibrationStatusFlag = &flag;
            if (shelves)
            {
                t.lowShelves = { lowF.data(), lowG.data(), nullptr, 2 };
                t.highShelves = { highF.data(), highG.data(), nullptr, 2 };
            }
            t.notches = { f.data(), g.data(), q.data(), notchCount };
            return t;
        }
    };
    const auto notch = [] (int fc) { return R"({"type": "NOTCH", "g": -1, "q": 2, "fc": )" + std::to_string (fc) + "}"; };
    const std::string lps = R"({"type": "LPS", "fc": 40, "g": 3})";
    const std::string hps = R"({"type": "HPS", "fc": 9000, "g": -3})";
    const auto speaker = [&] (const std::vector<std::string>& entries) {
        std::string json = R"({"levelcorrdb": 2.5, "filter": {"sos": [)";
        for (size_t i = 0; i < entries.size(); ++i)
            json += (i ? "," : "") + entries[i];
        return parse (json + "]}}");
    };

    {
        SCOPED_TRACE ("four notches by list position 0..3, to slots 1, 3, 0, 2");
        const PlacementRule rule { "TwowayGen1", 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 0, 2 }, 4, false };
        Arrays a;
        applySpeakerResult (speaker ({ lps, hps, notch (101), notch (102), notch (103) }), rule, a.target (4, true));
        EXPECT_EQ (a.f[1], 101.0f);
        EXPECT_EQ (a.f[3], 102.0f);
        EXPECT_EQ (a.f[0], 77.0f);   // the notch at position 4 is not taken
        EXPECT_EQ (a.f[2], 77.0f);
        EXPECT_EQ (a.lowF[1], 40.0f);
        EXPECT_EQ (a.lowG, (std::array<float, 2> { 0, 3 }));
        EXPECT_EQ (a.highG, (std::array<float, 2> { 0, -3 }));
        EXPECT_EQ (a.level, -2.5);
        EXPECT_EQ (a.flag, 3);
    }
    {
        SCOPED_TRACE ("six notches to slots 1, 3, 4, 5, 0, 2");
        const PlacementRule rule { "ThreewayGen1", 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 4, 5, 0, 2 }, -1, false };
        Arrays a;
        applySpeakerResult (speaker ({ notch (1), lps, notch (2), notch (3), notch (4), notch (5) }), rule, a.target (6, true));
        EXPECT_EQ ((std::array<float, 6> { a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5] }),
                   (std::array<float, 6> { 5, 1, 77, 2, 3, 4 }));
        EXPECT_EQ (a.g[2], -9.0f);
    }
    {
        SCOPED_TRACE ("list position p to slot p, notches only, left-over gains zeroed, 3 dB lower");
        const PlacementRule rule { "SubwooferGen2", -3.0, false, NotchPlacement::ListPosition, {}, -1, true };
        Arrays a;
        applySpeakerResult (speaker ({ notch (1), hps, notch (3) }), rule, a.target (20, false));
        EXPECT_EQ (a.f[0], 1.0f);
        EXPECT_EQ (a.f[1], 77.0f);
        EXPECT_EQ (a.g[1], -9.0f);
        EXPECT_EQ (a.f[2], 3.0f);
        EXPECT_EQ (a.q[2], 2.0f);
        for (size_t i = 3; i < 20; ++i)
            EXPECT_EQ (a.g[i], 0.0f);
        EXPECT_EQ (a.level, -5.5);
        EXPECT_EQ (a.highF[0], 5000.0f);   // no shelves: untouched
        EXPECT_EQ (a.highG, (std::array<float, 2> { 1, 1 }));
    }
    {
        SCOPED_TRACE ("entries beyond the slots are ignored");
        const PlacementRule rule { "TEMonitorGen1", 0.0, false, NotchPlacement::ListPosition, {}, -1, false };
        Arrays a;
        applySpeakerResult (speaker ({ notch (1), notch (2), notch (3) }), rule, a.target (2, false));
        EXPECT_EQ (a.f[1], 2.0f);
        EXPECT_EQ (a.f[2], 77.0f);
    }

    ASSERT_NE (findPlacementRule ("TwowayGen2"), nullptr);
    EXPECT_EQ (findPlacementRule ("twowaygen2"), nullptr);
    EXPECT_EQ (findPlacementRule ("UnKnowDevice"), nullptr);
}
