/*
 * Checks that cloud::downloadToFile replaces a target file only with a complete and accepted
 * reply. The fixture puts an earlier file in the target's place, and each test serves a route,
 * downloads to the target and compares the reply, the target's text and the names in its folder.
 * While a download runs, the body goes to a second file beside the target, so a lone target
 * afterwards shows that this file was moved or removed.
 */
#include "cloud/DownloadToFile.h"
#include "core/MainController.h"
#include "support/core/CloudLoginRig.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr const char* kPath = "/downloads/ToDownload.zip";
// Differs from every body served here, so the target's text tells whether it was replaced.
const juce::String kEarlier = "the archive of the run before";

// A body large enough to reach the disk in several writes.
std::string largeBody()
{
    // Adds lines until the body has at least 262144 bytes. The lines are numbered, so a part that
    // is lost or out of place changes the text.
    std::string body;
    for (int i = 0; body.size() < 256 * 1024; ++i)
        body += "line " + std::to_string (i) + " of the archive\n";
    return body;
}

sim::CloudRoute served (int status, std::string body)
{
    sim::CloudRoute route;
    route.status = status;
    route.body = std::move (body);
    route.contentType = "application/octet-stream";
    return route;
}

const std::string kNotFound = "<html>Not here</html>";

// The controller on the cloud stand-in, and a target that holds an earlier download.
class DownloadToFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cloud.start());
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (target.replaceWithText (kEarlier));
    }

    void serve (sim::CloudRoute route) { cloud.server().setRoute ("GET", kPath, std::move (route)); }

    // Each request gets a token of its own, so a tripped one does not affect the next case. The
    // timeout of 5000 ms keeps a silent server from blocking a test.
    platform::HttpRequest request()
    {
        platform::HttpRequest get;
        get.address = "https://" + cloud.server().tlsHost() + kPath;
        get.timeoutMs = 5000;
        get.cancel = std::make_shared<platform::HttpCancelToken>();
        return get;
    }

    // The names in the target's folder: the target alone once nothing is left beside it.
    juce::StringArray folderNames() const
    {
        juce::StringArray names;
        // Folders are listed too, so a leftover of either kind is noticed.
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (file.getFileName());
        // Sorted, because the order of a folder listing is not fixed.
        names.sort (false);
        return names;
    }

    controllertest::CloudLoginRig cloud;
    // Initialised from the rig above, so it has to stay below it.
    const juce::File folder = cloud.rig.folders.at ("downloads");
    const juce::File target = folder.getChildFile ("ToDownload.zip");
};

TEST_F (DownloadToFile, ARefusedOrUnfinishedReplyLeavesTheEarlierFileAlone)
{
    const std::string body = largeBody();
    sim::CloudRoute cutShort = served (200, body);
    // Half of the body is sent and then the connection ends, after a reply that began with status
    // 200.
    cutShort.bodyBytesSent = body.size() / 2;
    sim::CloudRoute dropped;
    dropped.dropConnection = true;
    const sim::CloudRoute notFound = served (404, kNotFound);
    const sim::CloudRoute whole = served (200, body);

    struct Case
    {
        const char* what;
        sim::CloudRoute route;
        bool onlyOk;
        bool tokenTripped;
        bool opened;
        int status;
    };
    // A body that breaks off counts as no reply at all: opened is false and the status 0, although
    // a 200 had been sent. The 404 is a complete reply and is reported as such, but onlyOk keeps
    // its body away from the target.
    const Case cases[] = {
        { "the connection dropped in the middle of the body", cutShort, false, false, false, 0 },
        { "the connection dropped before a reply", dropped, false, false, false, 0 },
        { "a 404 where only 200 counts", notFound, true, false, true, 404 },
        { "a token tripped before the request", whole, false, true, false, 0 },
    };
    for (const auto& row : cases)
    {
        serve (row.route);
        auto get = request();
        if (row.tokenTripped)
            get.cancel->trip();
        const platform::HttpReply received = cloud::downloadToFile (cloud.controller(), get, target, row.onlyOk);
        EXPECT_EQ (received.opened, row.opened) << row.what;
        EXPECT_EQ (received.status, row.status) << row.what;
        EXPECT_EQ (target.loadFileAsString(), kEarlier) << row.what;
        // Holds for the broken body as well, whose first half may already be on the disk.
        EXPECT_EQ (folderNames(), juce::StringArray { "ToDownload.zip" }) << row.what;
    }
}

TEST_F (DownloadToFile, ACancelWhileTheReplyIsAwaitedLeavesTheEarlierFileAlone)
{
    sim::CloudRoute held = served (200, largeBody());
    held.held = true;
    serve (held);
    const auto get = request();
    // The lambda copies the request, but the copy shares its token, so the trip below reaches the
    // running download.
    auto pending = std::async (std::launch::async, [this, get] { return cloud::downloadToFile (cloud.controller(), get, target, false); });
    // Waits until the server has the request, so that the cancel meets a download that is waiting
    // for its reply.
    while (cloud.requestsTo (kPath).empty())
        std::this_thread::yield();
    // Meanwhile the body has a file of its own beside the target.
    EXPECT_EQ (folderNames().size(), 2);

    get.cancel->trip();
    // Also waits for the download to end, so the file checks after it do not race with the
    // cleanup.
    EXPECT_FALSE (pending.get().opened);
    EXPECT_EQ (target.loadFileAsString(), kEarlier);
    EXPECT_EQ (folderNames(), juce::StringArray { "ToDownload.zip" });
}

TEST_F (DownloadToFile, AWholeReplyTakesTheTargetsPlace)
{
    const std::string body = largeBody();
    struct Case
    {
        const char* what;
        sim::CloudRoute route;
        bool onlyOk;
        bool earlierFile;
    };
    // The second row is the counterpart of the refused 404: without onlyOk the error page itself
    // becomes the file.
    const Case cases[] = {
        { "a 200 where only 200 counts", served (200, body), true, true },
        { "a 404 where any reply counts", served (404, kNotFound), false, true },
        { "a 200 and no earlier file", served (200, body), false, false },
    };
    for (const auto& row : cases)
    {
        // The rows share one target, so each sets up its own starting state instead of finding the
        // previous row's download.
        if (! row.earlierFile)
            ASSERT_TRUE (target.deleteFile());
        else
            ASSERT_TRUE (target.replaceWithText (kEarlier));
        serve (row.route);
        const platform::HttpReply received = cloud::downloadToFile (cloud.controller(), request(), target, row.onlyOk);
        EXPECT_TRUE (received.opened) << row.what;
        EXPECT_EQ (received.status, row.route.status) << row.what;
        EXPECT_EQ (received.body.getSize(), 0u) << row.what << ": the body went to the disk only";
        EXPECT_EQ (target.loadFileAsString().toStdString(), row.route.body) << row.what;
        EXPECT_EQ (folderNames(), juce::StringArray { "ToDownload.zip" }) << row.what;
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
