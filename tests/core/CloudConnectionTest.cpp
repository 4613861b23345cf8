#include "core/CloudRequest.h"
#include "platform/TextDecoding.h"
#include "support/core/CloudStandInRig.h"
#include "support/core/ControllerRig.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using controllertest::CloudStandInRig;
using controllertest::ControllerRig;
using controllertest::CountingListener;

// Declaration order matters here: cloud is built from rig's folder, so rig has to come first.
struct CloudConnection : ::testing::Test
{
    void SetUp() override
    {
        rig.addAdapter (6);
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (cloud.started);
        cloud.connect (*rig.controller);
        rig.controller->onlineStateChanged.addChangeListener (&online);
    }
    // GoogleTest calls this even after a fatal failure in SetUp; the listener is detached before
    // the fixture's members are destroyed.
    void TearDown() override { rig.controller->onlineStateChanged.removeChangeListener (&online); }

    // Replaces the server's reply to GET / with another text. The status stays at the route's
    // default, so the body alone decides the outcome.
    void answerRoot (const std::string& text)
    {
        sim::CloudRoute route;
        route.body = text;
        route.contentType = "text/plain";
        cloud.server->setRoute ("GET", "/", route);
    }

    ControllerRig rig;
    CloudStandInRig cloud { rig.folders.root };
    CountingListener online;
};

TEST (CloudAddresses, AreBuiltFromTheHosts)
{
    // One-letter hosts show which host ends up in which address: H in the service addresses, A in
    // the user info address, P in the API address.
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    CloudHosts hosts;
    hosts.servicesHost = "H";
    hosts.apiHost = "P";
    hosts.authorizationHost = "A";
    hosts.portalHost = "portal.example";
    rig.controller->setCloudHosts (hosts);
    rig.controller->configureCloudUrls();
    const MainController& c = *rig.controller;
    EXPECT_EQ (c.cloudBaseUrl, "https://H/");
    EXPECT_EQ (c.cloudVersion, "v1");
    EXPECT_EQ (c.cloudEnvironment, "prod");
    EXPECT_EQ (c.cloudFitoraUrl, "https://H/HovrinCloud/CloudServices/v1/prod/CloudFitora/");
    EXPECT_EQ (c.cloudBackupUrl, "https://H/HovrinCloud/CloudServices/v1/prod/BackupService/");
    EXPECT_EQ (c.cloudSupportUrl, "https://H/HovrinCloud/CloudServices/v1/prod/SupportService/");
    EXPECT_EQ (c.cloudKorveUrl, "https://H/HovrinCloud/CloudServices/v1/prod/KORVE/");
    // cloudLoginUrl ends in a slash and the script name is appended with its own, hence the two
    // slashes in the result.
    EXPECT_EQ (c.cloudLoginUrl + "/user-login.php", "https://H/HovrinCloud/CloudServices/v1/prod/Login//user-login.php");
    EXPECT_EQ (c.cloudUserInfoUrl, "https://A/auth/realms/hovrin-customers/protocol/openid-connect/userinfo");
    EXPECT_EQ (c.cloudApiUrl, "https://P/hovrin/api/v1/");
    EXPECT_EQ (c.cloudPortalHost, "portal.example");
}

TEST (CloudAddresses, WithoutHostsEveryRequestFailsAtOnce)
{
    ControllerRig rig;
    rig.addAdapter (6);
    ASSERT_TRUE (rig.start());
    EXPECT_EQ (rig.controller->cloudBaseUrl, "https:///");
    EXPECT_FALSE (rig.controller->canConnectToCloud());
    EXPECT_TRUE (rig.capturedLog.has ("\tCould not connect to cloud server using URL https:///"));
}

TEST_F (CloudConnection, ReachabilityWantsTheExactTextWhileTheProbeWantsAnyReply)
{
    EXPECT_TRUE (rig.controller->canConnectToCloud());
    rig.controller->checkInternetConnection();
    EXPECT_TRUE (rig.controller->cloudOnline.load());

    const std::string text = cloud.server->identificationText();
    // Two near misses, one with a trailing blank and one in upper case: a comparison that trimmed
    // or ignored case would accept them.
    for (const std::string& other : { text + " ", juce::String (text).toUpperCase().toStdString() })
    {
        SCOPED_TRACE (other);
        answerRoot (other);
        EXPECT_FALSE (rig.controller->canConnectToCloud());
        rig.controller->checkInternetConnection();
        EXPECT_TRUE (rig.controller->cloudOnline.load());
    }
    // The failure line belongs to a server that does not answer; a wrong text gives false without
    // it.
    EXPECT_FALSE (rig.capturedLog.has ("\tCould not connect to cloud server using URL " + rig.controller->cloudBaseUrl));
}

TEST_F (CloudConnection, StoppedCloudIsLoggedAndOffline)
{
    // The controller is brought online first, so that the probe after the stop is a real change
    // from true to false.
    rig.controller->checkInternetConnection();
    ASSERT_TRUE (rig.controller->cloudOnline.load());
    cloud.server->stop();

    EXPECT_FALSE (rig.controller->canConnectToCloud());
    EXPECT_TRUE (rig.capturedLog.has ("\tCould not connect to cloud server using URL " + rig.controller->cloudBaseUrl));
    const int before = online.count;
    rig.controller->checkInternetConnection();
    EXPECT_FALSE (rig.controller->cloudOnline.load());
    // Delivers the waiting change on this thread, so the count can be read on the next line.
    rig.controller->onlineStateChanged.dispatchPendingMessages();
    EXPECT_EQ (online.count, before + 1);
}

TEST (CloudReplies, BodiesAreReadAsTextAndTheirFirstObject)
{
    struct Row
    {
        std::string body;
        juce::String key;
        juce::String value;         // of the key, when the reply is usable
        bool usable;
    };
    // A missing key leaves the reply usable with an empty value, and whatever follows the first
    // complete object is ignored. A number too long for an integer, a cut object, an array and
    // plain words each make the whole reply unusable.
    const Row rows[] {
        { R"({"a":"x","n":12})", "n", "12", true },
        { R"({"a":"x"})", "missing", "", true },
        { R"( {"a":"first"}{"a":"second"})", "a", "first", true },
        { R"({"a":"x"} trailing words)", "a", "x", true },
        { "{\"a\":\"K\xf6ln\"}", "a", juce::String::fromUTF8 ("K\xc3\xb6ln"), true },   // Latin-1
        { R"({"n":123456789012345678901234567890})", "n", "", false },
        { R"({"a":"cut)", "a", "", false },
        { R"(["a"])", "a", "", false },
        { "plain words", "a", "", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        const juce::String text = platform::decodeExternalText (row.body);
        juce::String problem;
        cloudrequest::Reply reply;
        reply.json = cloudrequest::readObject (text, problem);
        EXPECT_EQ (reply.isObject(), row.usable);
        EXPECT_EQ (problem, row.usable ? "" : "no usable reply");
        // Unusable rows are asked for a value too: without an object the reply answers with an
        // empty string.
        EXPECT_EQ (reply.value (row.key), row.value);
    }
    EXPECT_EQ (cloudrequest::failedLine ("https://h/x.php"), "Using URL https://h/x.php failed!");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
