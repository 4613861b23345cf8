#include "cloud/Utils.h"
#include "support/core/CloudStandInRig.h"
#include "support/core/ControllerRig.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
TEST (CompareVersions, ComparesPartByPart)
{
    struct Row
    {
        const char* first;
        const char* second;
        int expected;
    };
    // The result is 1 when the first is newer. Parts compare as numbers, so 10 beats 9, and
    // missing parts count as 0. In "1a" the 1 gives 10 and the "a" adds 49, which makes 59.
    const Row rows[] {
        { "5.10.0", "5.9.9", 1 },
        { "5.1", "5.1.0", 0 },
        { "5.1.1", "5.1.1", 0 },
        { "6", "5.9.9", 1 },
        { "5.1.0", "5.1.1", -1 },
        { "5.1a", "5.59", 0 },    // "a" counts as 97 - 48
        { "", "0.0", 0 },
        { "5.123456789012345678901234567890", "5.2", 1 },   // held at the limit, no overflow
        { "5.2", "5.123456789012345678901234567890", -1 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Utils::CompareVersions (row.first, row.second), row.expected) << row.first << " vs " << row.second;
}

struct LatestVersion : ::testing::Test
{
    void SetUp() override
    {
        rig.addAdapter (6);
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (cloud.started);
        // Needs the controller that rig.start() has set up, so it comes last.
        cloud.connect (*rig.controller);
    }

    void answer (int status, const std::string& body)
    {
        sim::CloudRoute route;
        route.status = status;
        route.body = body;
        cloud.server->setRoute ("GET", std::string (sim::CloudServer::kFitoraRootPath) + "tav-latest-version.php", route);
    }

    controllertest::ControllerRig rig;
    // Declared after rig, because it is built from rig's folder.
    controllertest::CloudStandInRig cloud { rig.folders.root };
};

TEST_F (LatestVersion, OnlyANewerVersionInAnObjectWithStatus200IsYes)
{
    EXPECT_EQ (Utils::CheckLatestVersion (*rig.controller), "no") << "the stand-in announces the program's own version";
    struct Row
    {
        int status;
        std::string body;
        const char* expected;
    };
    // 5.1.2 is newer than the running version. The rows that announce it and still expect "no"
    // therefore fail for another reason: the status, the array around the object, or the missing
    // closing brace.
    const Row rows[] {
        { 200, R"({"tav_latest_version":"5.1.1"})", "no" },
        { 200, R"({"tav_latest_version":"5.1.2","other":1})", "yes" },
        { 500, R"({"tav_latest_version":"5.1.2"})", "no" },
        { 200, R"([{"tav_latest_version":"5.1.2"}])", "no" },
        { 200, R"({"other":"9.9.9"})", "no" },
        { 200, R"({"tav_latest_version":"5.1.2")", "no" },
    };
    for (const auto& row : rows)
    {
        answer (row.status, row.body);
        EXPECT_EQ (Utils::CheckLatestVersion (*rig.controller), row.expected) << row.status << " " << row.body;
    }
    // A reply that arrived but was of no use, the 500 included, is not logged as a failed
    // connection.
    EXPECT_EQ (rig.capturedLog.count ("Using URL " + rig.controller->cloudFitoraUrl + "tav-latest-version.php failed!"), 0);
}

TEST (LatestVersionOfTheStandIn, IsTheProgramsOwnUnlessATestAsksForANewerOne)
{
    for (const auto& [announced, expected] : { std::pair { Utils::kRunningVersion, "no" }, std::pair { "5.1.2", "yes" } })
    {
        SCOPED_TRACE (announced);
        controllertest::ControllerRig rig;
        rig.addAdapter (6);
        ASSERT_TRUE (rig.start());
        controllertest::CloudStandInRig cloud { rig.folders.root, announced };
        ASSERT_TRUE (cloud.started);
        cloud.connect (*rig.controller);
        EXPECT_EQ (Utils::CheckLatestVersion (*rig.controller), expected);
    }
}

TEST_F (LatestVersion, StoppedCloudIsNoAndLogged)
{
    cloud.server->stop();
    EXPECT_EQ (Utils::CheckLatestVersion (*rig.controller), "no");
    // The "no" alone looks the same as for a program that is up to date; the log line is what
    // tells them apart.
    EXPECT_TRUE (rig.capturedLog.has ("Using URL " + rig.controller->cloudFitoraUrl + "tav-latest-version.php failed!"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
