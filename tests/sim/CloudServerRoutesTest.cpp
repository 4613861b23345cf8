#include "platform/HttpClient.h"
#include "sim/cloud/CloudServer.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

namespace
{
TEST (CloudServerRoutes, MicrophoneFilesForSafeSerialsOnly)
{
    testsupport::TemporaryRoot root;
    sim::CloudServer::Options options;
    options.caFolder = root.at ("ca");
    sim::CloudServer server (options);
    ASSERT_TRUE (server.start());
    platform::HttpClient client (server.caFile());
    const juce::String fitora = "https://" + juce::String (server.tlsHost()) + sim::CloudServer::kFitoraRootPath;

    struct Row
    {
        const char* script;
        std::vector<std::pair<juce::String, juce::String>> fields;
        int status;
        std::string body;
    };
    const Row rows[] {
        { "check-mic.php", { { "mic_serial", "123456" }, { "file_type", "correction" } }, 200, R"({"message":"MicFileExists"})" },
        { "check-mic.php", { { "mic_serial", "../123456" }, { "file_type", "correction" } }, 404, "" },
        { "download-mic.php", { { "mic_sn", "123456" }, { "file_type", "correction" } }, 200, sim::CloudServer::flatCorrectionText() },
        { "download-mic.php", { { "mic_sn", "" }, { "file_type", "correction" } }, 404, "" },
        { "download-mic.php", { { "mic_sn", "123456" }, { "file_type", "filter" } }, 404, "" },
        { "no-such-script.php", {}, 404, "Not found" },
    };
    for (const auto& row : rows)
    {
        platform::HttpRequest request;
        request.address = fitora + row.script;
        request.fields = row.fields;
        const auto reply = client.send (request);
        SCOPED_TRACE (juce::String (row.script) + " " + platform::HttpClient::encodeFields (row.fields));
        EXPECT_EQ (reply.status, row.status);
        EXPECT_EQ (reply.body.toString().toStdString(), row.body);
    }
    EXPECT_EQ (server.requests().size(), std::size (rows)) << "every request is logged";
    server.stop();
}
} // namespace
