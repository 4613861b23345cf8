/*
 * Checks how a JSON text or file becomes a simulated network, mostly at the edges: numbers out of
 * range, malformed tokens, foreign bytes and the microphone settings. The parser fills a
 * SimNetworkDescription and returns true, or returns false with an error that names the offending
 * key or says "not JSON". A refused text must leave a fresh description without a network, so
 * callers can rely on the pointer as well as on the result. The file loader is tested through
 * temporary files, since it decodes the bytes before they are parsed.
 */
#include "sim/SimNetworkJson.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"
#include "support/MalformedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace TAV_FILE_ID
{
namespace
{
// Numbers the description keeps as int, given beyond the int range, and number tokens the JSON
// parser cannot read: the file is refused with its error and no network is made.
TEST (SimNetworkJsonNumbers, RefusesNumbersBeyondTheirRange)
{
    struct Case { const char* json; const char* error; };
    // Several values are picked to look valid once cut to 32 bits: 4294967361 would become 65 and
    // 4294967302 would become 6, both accepted elsewhere in these tests. The range check therefore
    // has to come before the conversion to int. 12345678901234567890 does not even fit a signed
    // 64-bit integer, yet the error must still name the key, as the token itself is proper JSON.
    const Case cases[] = {
        { R"({"reportSize": 1e10})", "reportSize" },
        { R"({"reportSize": 4294967361})", "reportSize" },        // 2^32 + 65
        { R"({"reportSize": -1e300})", "reportSize" },
        { R"({"latencyMicros": 1e10})", "latencyMicros" },
        { R"({"latencyMicros": 4294967296})", "latencyMicros" },  // 2^32
        { R"({"latencyMicros": 1e999})", "not JSON" },            // beyond the double range
        { R"({"adapter": {"generation": 1e10}})", "generation" },
        { R"({"adapter": {"generation": 4294967302}})", "generation" },   // 2^32 + 6
        { R"({"adapter": {"generation": -1e300}})", "generation" },
        { R"({"e":1e3191301301)", "not JSON" },
        { R"({"reportSize": 12345678901234567890})", "reportSize" },
        { R"({"reportSize": "-2147483649"})", "reportSize" },
    };
    for (const auto& c : cases)
    {
        sim::SimNetworkDescription description;
        juce::String error;
        EXPECT_FALSE (sim::parseSimNetworkJson (c.json, description, error)) << c.json;
        EXPECT_TRUE (error.contains (c.error)) << c.json << " gave: " << error;
        EXPECT_EQ (description.network, nullptr);
    }
}

TEST (SimNetworkJsonNumbers, MalformedFilesAreRefused)
{
    for (const std::string text : testsupport::kMalformedNumberTexts)
    {
        juce::TemporaryFile temp (".json");
        // The write is asserted because a file left empty could be refused for another reason than
        // its number. The temporary file is deleted when temp goes out of scope at the end of each
        // round.
        ASSERT_TRUE (temp.getFile().replaceWithData (text.data(), text.size()));
        sim::SimNetworkDescription description;
        juce::String error;
        EXPECT_FALSE (sim::loadSimNetworkFile (temp.getFile(), description, error)) << text;
        EXPECT_TRUE (error.contains ("not JSON")) << text << " gave: " << error;
        EXPECT_EQ (description.network, nullptr);
    }
}

TEST (SimNetworkJsonNumbers, NumbersInRangeStillRead)
{
    sim::SimNetworkDescription description;
    juce::String error;
    // Digits in a text are no number token: a long id text is an id out of range.
    EXPECT_FALSE (sim::parseSimNetworkJson (R"({"devices": [{"model": "V810A", "id": "123456789012345678901234"}]})",
                                            description, error));
    // The error must name the key and not say "not JSON": the search for unreadable number tokens
    // has to skip quoted text.
    EXPECT_TRUE (error.contains ("\"id\"")) << error;

    // These values sit on the accepting side: 65.0 is a double with a whole value, and 2147483647
    // is the largest int.
    ASSERT_TRUE (sim::parseSimNetworkJson (R"({"reportSize": 65.0, "latencyMicros": 2147483647,
        "adapter": {"generation": 6}, "devices": [{"model": "T630A", "id": 7}]})", description, error))
        << error;
    EXPECT_EQ (description.reportSize, 65);
    EXPECT_EQ (description.latencyMicros, 2147483647);
    // The adapter counts as a device too, so one listed node gives two.
    EXPECT_EQ (description.network->deviceCount(), 2u);
}

// A description file is decoded as all outside text: byte-order mark skipped, Latin-1 bytes kept.
TEST (SimNetworkJsonNumbers, FileBytesAreDecoded)
{
    juce::TemporaryFile temp (".json");
    // A hex escape in C++ takes in every hex digit that follows, so \xe9 ends properly only
    // because r is not one. A serial going on with a letter from a to f would need the literal
    // split there.
    const std::string bytes = "\xef\xbb\xbf{\"devices\": [{\"model\": \"V810A\", \"id\": 5, \"serial\": \"S\xe9rie-1\"}]}";
    ASSERT_TRUE (temp.getFile().replaceWithData (bytes.data(), bytes.size()));

    sim::SimNetworkDescription description;
    juce::String error;
    ASSERT_TRUE (sim::loadSimNetworkFile (temp.getFile(), description, error)) << error;
    // The single Latin-1 byte E9 is not valid UTF-8 before an r. It comes out as the two bytes C3
    // A9, the same letter in UTF-8.
    EXPECT_EQ (description.network->stateOfId (5).serialNumber, "S\xc3\xa9rie-1");

    // The loader has to refuse unreadable number tokens just as the text parser does. The same
    // temporary file is overwritten for this.
    const std::string refused = "{\"devices\": [], \"latencyMicros\": 1e3191301301}";
    ASSERT_TRUE (temp.getFile().replaceWithData (refused.data(), refused.size()));
    EXPECT_FALSE (sim::loadSimNetworkFile (temp.getFile(), description, error));
    EXPECT_TRUE (error.contains ("not JSON")) << error;
}

// The reference controller's "microphone": plugged in, hearing its level (the room's background)
// and reporting its serial; anything else is refused with its reason.
TEST (SimNetworkJsonMicrophone, PlugsTheReferenceControllersMicrophone)
{
    sim::SimNetworkDescription description;
    juce::String error;
    ASSERT_TRUE (sim::parseSimNetworkJson (
        R"({"adapter": {"generation": 6, "microphone": {"levelDb": 40, "serial": "102030"}}})", description, error))
        << error;
    // The adapter is device 0, and generation 6 makes it a SimReferenceController. For another
    // type the cast gives null, and the assertion stops the test before the pointer is used.
    auto* controller = dynamic_cast<sim::SimReferenceController*> (&description.network->device (0));
    ASSERT_NE (controller, nullptr);
    EXPECT_TRUE (controller->monitor.micPlugged);
    EXPECT_EQ (controller->monitor.micRms, 40.0);
    EXPECT_EQ (controller->microphone.sn, "102030");
    ASSERT_NE (description.network->room(), nullptr);
    // The one levelDb value reaches two places, the controller's monitor and the room's
    // background, and both must agree.
    EXPECT_EQ (description.network->room()->backgroundLevelDb(), 40.0);

    const struct
    {
        const char* json;
        // Each entry breaks one rule. The level must be a number, not text, and 1e308 is a finite
        // double but still too large. The serial must be text, not a number; "102030" is accepted
        // above, while eleven digits or path characters are refused.
        const char* error;
    } refused[] {
        { R"({"adapter": {"generation": 5, "microphone": {"levelDb": 40, "serial": "1"}}})", "reference controller" },
        { R"({"adapter": {"generation": 6, "microphone": 40}})", "not an object" },
        { R"({"adapter": {"generation": 6, "microphone": {"levelDb": "40", "serial": "1"}}})", "levelDb" },
        { R"({"adapter": {"generation": 6, "microphone": {"levelDb": 1e308, "serial": "1"}}})", "levelDb" },
        { R"({"adapter": {"generation": 6, "microphone": {"levelDb": 40, "serial": "../x"}}})", "serial" },
        { R"({"adapter": {"generation": 6, "microphone": {"levelDb": 40, "serial": 102030}}})", "serial" },
        { R"({"adapter": {"generation": 6, "microphone": {"levelDb": 40, "serial": "12345678901"}}})", "serial" },
    };
    for (const auto& c : refused)
    {
        sim::SimNetworkDescription none;
        EXPECT_FALSE (sim::parseSimNetworkJson (c.json, none, error)) << c.json;
        EXPECT_TRUE (error.contains (c.error)) << c.json << " gave: " << error;
    }
}

} // namespace
} // namespace TAV_FILE_ID
