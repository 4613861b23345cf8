#include "app/TAVAbout.h"

#include "support/core/CloudStandInRig.h"
#include "support/core/ControllerRig.h"
#include "support/ui/GuiFixture.h"
#include "core/MainController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
const std::string kLatestVersionPath = std::string (sim::CloudServer::kFitoraRootPath) + "tav-latest-version.php";

// With "5.1.2" the body is {"tav_latest_version":"5.1.2"}. The version goes in unescaped, so it
// must not contain quotes.
sim::CloudRoute versionRoute (int status, const std::string& version)
{
    sim::CloudRoute route;
    route.status = status;
    route.body = "{\"tav_latest_version\":\"" + version + "\"}";
    return route;
}

class AboutBox : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        rig.addAdapter (6);
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (cloud.started);
        cloud.connect (*rig.controller);
    }

    // The line once the box's requests answered.
    juce::String lineOf (TAVAbout& box)
    {
        // Any text other than the bare version counts as the answer. After 15 seconds the
        // expectation fails, but the text is still returned and the caller's comparison runs.
        EXPECT_TRUE (uitest::pumpUntil ([&box] { return box.getVersionLabel().getText() != "5.1.1"; }, 15000));
        return box.getVersionLabel().getText();
    }

    size_t versionRequests()
    {
        size_t count = 0;
        for (const auto& request : cloud.server->requests())
            count += request.path == kLatestVersionPath ? 1u : 0u;
        return count;
    }

    // The order matters: cloud is built from the rig's folder, so rig must be declared first, and
    // it is destroyed last.
    controllertest::ControllerRig rig;
    controllertest::CloudStandInRig cloud { rig.folders.root };
};

TEST_F (AboutBox, LineByTheTwoRequests)
{
    std::atomic<int> answered { 0 };
    const struct
    {
        const char* what;
        sim::CloudRoute route;
        const char* line;
        // A newer version settles the line after one request. The other rows need two, and only
        // two equal answers give "Up-to-date".
        size_t requests;
    } rows[] = {
        { "newer", versionRoute (200, "5.1.2"), "5.1.1 (Update available)", 1 },
        { "the same twice", versionRoute (200, "5.1.1"), "5.1.1 (Up-to-date)", 2 },
        { "status 500", versionRoute (500, "5.1.1"), "5.1.1 (No cloud connection)", 2 },
        { "no version", [] { sim::CloudRoute r; r.body = "{\"other\":1}"; return r; }(), "5.1.1 (No cloud connection)", 2 },
        { "the same, then newer",
          [&answered] {
              sim::CloudRoute r;
              r.answer = [&answered] (const sim::CloudRequestRecord&) {
                  // The old count decides: the first request sees 0 and gets 5.1.1, the next sees
                  // 1 and gets 5.1.2.
                  return versionRoute (200, answered++ == 0 ? "5.1.1" : "5.1.2");
              };
              return r;
          }(),
          "5.1.1 (No cloud connection)", 2 },
    };
    for (const auto& row : rows)
    {
        cloud.server->setRoute ("GET", kLatestVersionPath, row.route);
        cloud.server->clearRequests();
        TAVAbout box (*rig.controller);
        EXPECT_EQ (box.getVersionLabel().getText(), "5.1.1") << "the box opens before the cloud answers";
        EXPECT_EQ (lineOf (box), row.line) << row.what;
        EXPECT_EQ (versionRequests(), row.requests) << row.what;
    }
}

TEST_F (AboutBox, BoxAndLabel)
{
    TAVAbout box (*rig.controller);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 484, 435));
    const auto& label = box.getVersionLabel();
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 224, 484, 24));
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (label.getFont().getHeight(), 12.0f);
    (void) lineOf (box);
}

TEST_F (AboutBox, NoHostsMeansNoRequest)
{
    rig.controller->setCloudHosts (CloudHosts());
    // Called after the hosts are emptied, so the URLs are configured from the empty set.
    rig.controller->configureCloudUrls();
    cloud.server->clearRequests();
    TAVAbout box (*rig.controller);
    EXPECT_EQ (lineOf (box), "5.1.1 (No cloud connection)");
    EXPECT_TRUE (cloud.server->requests().empty());
}

TEST_F (AboutBox, ClosingEndsAHeldRequest)
{
    auto route = versionRoute (200, "5.1.1");
    // The server keeps the answer back until openGate is called.
    route.held = true;
    cloud.server->setRoute ("GET", kLatestVersionPath, route);
    auto box = std::make_unique<TAVAbout> (*rig.controller);
    // Waits until the request has reached the server, so closing the box meets a request in
    // progress.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return versionRequests() == 1; }));
    // The counter is unsigned, so the difference below stays right even if it wraps in between.
    const auto started = juce::Time::getMillisecondCounter();
    box.reset();   // joins the worker: the request ended before this returns
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u) << "cancelled, not timed out";
    uitest::pump (50);   // a late answer would reach no box
    cloud.server->openGate();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
