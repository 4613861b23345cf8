/*
 * Checks the simulated cloud's correction files, first over HTTPS and then as generated text. The
 * first test seeds two files, sends one request per table row and compares the status and the
 * exact body. The second test calls the text generators directly and parses the JSON to see that
 * the filters in it are flat. Seeding comes before the requests, since the rows for those serials
 * expect the seeded content.
 */
#include "platform/HttpClient.h"
#include "sim/SimMicrophoneFiles.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "sim/cloud/CloudServer.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// Bodies are compared character by character, so the spacing inside these texts counts too.
constexpr const char* kFileExists = R"({"message":"MicFileExists"})";
constexpr const char* kFileNotFound = R"({"message":"MicFileNotFound"})";

// JUCE answers text that is not valid JSON with a void value. Lookups in it find nothing, so a
// broken text shows up as failed expectations or a null array.
juce::var parsed (const std::string& text)
{
    return juce::JSON::parse (juce::String (text));
}

TEST (CloudCorrectionFiles, KnownSerialsSeededFilesAndNothingElse)
{
    testsupport::TemporaryRoot root;
    sim::CloudServer::Options options;
    options.caFolder = root.at ("ca");
    sim::CloudServer server (options);
    ASSERT_TRUE (server.start());
    sim::CloudCorrectionFiles files (server);
    // This serial has letters, and the unseeded "ABC" is reported as not found, so a hit for
    // "ABC9" proves that the seeded file was used.
    files.seedMicrophoneFile ("ABC9", "correction", "seeded correction");
    // Seeded under the full name with its suffix, and requested by that same name below.
    files.seedHeadphoneFile ("AB56_VR", R"({"hp":{"sn":"AB56"}})");
    platform::HttpClient client (server.caFile());
    // Script names are appended with no separator, so the root path has to end in a slash itself.
    const juce::String fitora = "https://" + juce::String (server.tlsHost()) + sim::CloudServer::kFitoraRootPath;

    struct Row
    {
        const char* script;
        std::vector<std::pair<juce::String, juce::String>> fields;
        int status;
        std::string body;
    };
    // The check script answers 200 either way and tells the result in the body, while the download
    // scripts answer 404 for a missing file. The rows also mark the limits of generated files: a
    // microphone serial of six digits is found and one of seven is not; a headphone serial may
    // have eight digits but not nine. "_VR" is dropped from a headphone name before the text is
    // made, so "12345678_VR" yields the text for "12345678", but "_XX" is refused.
    const Row rows[] {
        { "check-mic.php", { { "mic_serial", "123456" }, { "file_type", "correction" } }, 200, kFileExists },
        { "check-mic.php", { { "mic_serial", "7" }, { "file_type", "filter" } }, 200, kFileExists },
        { "check-mic.php", { { "mic_serial", "ABC9" }, { "file_type", "correction" } }, 200, kFileExists },
        { "check-mic.php", { { "mic_serial", "1234567" }, { "file_type", "correction" } }, 200, kFileNotFound },
        { "check-mic.php", { { "mic_serial", "ABC" }, { "file_type", "correction" } }, 200, kFileNotFound },
        { "check-mic.php", { { "mic_serial", "123456" }, { "file_type", "other" } }, 200, kFileNotFound },
        { "check-mic.php", { { "mic_serial", "" }, { "file_type", "correction" } }, 200, kFileNotFound },
        { "download-mic.php", { { "mic_sn", "123456" }, { "file_type", "correction" } }, 200, sim::flatMicrophoneCorrectionText ("123456") },
        { "download-mic.php", { { "mic_sn", "123456" }, { "file_type", "filter" } }, 200, sim::CloudCorrectionFiles::filterText ("123456") },
        { "download-mic.php", { { "mic_sn", "ABC9" }, { "file_type", "correction" } }, 200, "seeded correction" },
        { "download-mic.php", { { "mic_sn", "../1" }, { "file_type", "correction" } }, 404, kFileNotFound },
        { "download-mic.php", { { "mic_sn", "123456" }, { "file_type", "other" } }, 404, kFileNotFound },
        { "download-hp.php", { { "hp_serial", "12345678_VR" } }, 200, sim::CloudCorrectionFiles::headphoneText ("12345678") },
        { "download-hp.php", { { "hp_serial", "1234" } }, 200, sim::CloudCorrectionFiles::headphoneText ("1234") },
        { "download-hp.php", { { "hp_serial", "AB56_VR" } }, 200, R"({"hp":{"sn":"AB56"}})" },
        { "download-hp.php", { { "hp_serial", "123456789" } }, 404, kFileNotFound },
        { "download-hp.php", { { "hp_serial", "1234_XX" } }, 404, kFileNotFound },
        { "download-hp.php", { { "hp_serial", "_VR" } }, 404, kFileNotFound },
        { "no-such-script.php", {}, 404, "Not found" },
    };
    for (const auto& row : rows)
    {
        platform::HttpRequest request;
        request.address = fitora + row.script;
        request.fields = row.fields;
        const auto reply = client.send (request);
        // Names the script and its fields in a failure message, since all rows share the two
        // expectations below.
        SCOPED_TRACE (juce::String (row.script) + " " + platform::HttpClient::encodeFields (row.fields));
        EXPECT_EQ (reply.status, row.status);
        EXPECT_EQ (reply.body.toString().toStdString(), row.body);
    }
    // One entry for each of the 19 rows, including those answered with 404 and the unknown script.
    // A client that repeated a request would break this count.
    EXPECT_EQ (server.requests().size(), std::size (rows)) << "every request is logged";
    server.stop();
}

TEST (CloudCorrectionFiles, FlatFilesOfTheirFormats)
{
    const juce::var filter = parsed (sim::CloudCorrectionFiles::filterText ("102030"));
    EXPECT_EQ (filter["mic"]["sn"].toString(), "102030");
    EXPECT_EQ ((int) filter["mic"]["filt"]["gaindb"], 0);
    const auto* bands = filter["mic"]["filt"]["sos"].getArray();
    // getArray gives null for anything but an array, so this check has to come before the size and
    // the elements are read.
    ASSERT_NE (bands, nullptr);
    ASSERT_EQ (bands->size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const juce::var& band = (*bands)[i];
        EXPECT_EQ (band["type"].toString(), "NOTCH");
        // Bands are numbered from 1, not 0.
        EXPECT_EQ ((int) band["x"], i + 1);
        EXPECT_EQ ((int) band["fc"], 1000);
        EXPECT_EQ ((int) band["g"], 0);
        EXPECT_EQ ((int) band["q"], 1);
    }

    const juce::var headphone = parsed (sim::CloudCorrectionFiles::headphoneText ("1234"));
    EXPECT_EQ (headphone["hp"]["sn"].toString(), "1234");
    EXPECT_DOUBLE_EQ ((double) headphone["hp"]["spl1vrms"], 0.1);
    const auto* channels = headphone["hp"]["filt"].getArray();
    ASSERT_NE (channels, nullptr);
    ASSERT_EQ (channels->size(), 2);
    for (const juce::var& channel : *channels)
    {
        EXPECT_EQ ((int) channel["gaindb"], 0);
        EXPECT_EQ ((int) channel["sr"], 48000);
        ASSERT_NE (channel["sos"].getArray(), nullptr);
        EXPECT_EQ (channel["sos"].getArray()->size(), 6);
    }
    // The order is part of the format: left first, then right.
    EXPECT_EQ ((*channels)[0]["id"].toString(), "L");
    EXPECT_EQ ((*channels)[1]["id"].toString(), "R");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
