#include "support/app/FirstRoad.h"

#include "support/app/UserHands.h"
#include "sim/cloud/CloudServer.h"
#include "support/ui/GuiFixture.h"
#include "ui/common/ShellHost.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/layout/HexLayoutComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace
{
// The studio's four loudspeakers by their unique ids, which their blocks keep as "Serial"; the
// reference controller is the fifth device.
const juce::StringArray kLoudspeakerIds { juce::String (0x10A001), juce::String (0x10A002), juce::String (0x10A003),
                                          juce::String (0x10B004) };

// One block of a setup document: its "key:value" lines up to "Data_End".
using Block = std::map<juce::String, juce::String>;

std::vector<Block> blocksOf (const juce::File& setup)
{
    std::vector<Block> blocks (1);
    juce::StringArray lines;
    lines.addLines (setup.loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.startsWith ("Data_End"))
        {
            blocks.emplace_back();
            continue;
        }
        if (line.containsChar (':'))
            blocks.back()[line.upToFirstOccurrenceOf (":", false, false).trim()] = line.fromFirstOccurrenceOf (":", false, false).trim();
    }
    return blocks;
}

// The loudspeakers the grid of a page shows.
int devicesShownOn (juce::Component& page)
{
    auto* grid = apptest::screen::find<HexLayoutComponent> (page);
    int shown = 0;
    if (grid != nullptr)
        for (const auto& ring : grid->getRings())
            for (const auto& cell : ring)
                shown += cell != nullptr && cell->node() != nullptr ? 1 : 0;
    return shown;
}

class FirstRoad : public apptest::ProgramFixture
{
protected:
    // The road from a fresh start to the monitor control panel, then the checks of what it left.
    void walkFirstRoad (const juce::String& commandLine, const juce::String& screenshotName)
    {
        ASSERT_TRUE (startProgram (commandLine));
        const apptest::FirstRoad road;
        juce::String failure;
        ASSERT_TRUE (apptest::walkRoad (road.steps (*this), failure)) << failure;

        // The panel shows the placed devices: the screenshot is taken once their cells are filled.
        auto* panel = currentPage();
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (uitest::pumpUntil ([panel] { return devicesShownOn (*panel) == kLoudspeakerIds.size(); }))
            << devicesShownOn (*panel);
        uitest::pump (500);
        EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), screenshotName));

        const juce::File setup = setupFilesFolder().getChildFile (road.setupName + ".rux");
        stopProgram();   // the setup is written as the program ends, as a user's quit does
        ASSERT_TRUE (setup.existsAsFile()) << "saved with the setup extension the Open chooser lists";
        expectPlacedAndGrouped (setup, road.groupName);

        // The setup opens from File > Open on the next start.
        ASSERT_TRUE (startProgram (commandLine));
        ASSERT_TRUE (apptest::walkRoad (apptest::openSetupFromFileMenu (*this, setup.getFileName()), failure)) << failure;
        EXPECT_TRUE (getMainComponent()->makeVersionText().contains ("[ " + road.setupName)) << getMainComponent()->makeVersionText();
        stopProgram();
    }

    static void expectPlacedAndGrouped (const juce::File& setup, const juce::String& groupName)
    {
        const auto blocks = blocksOf (setup);
        bool named = false;
        bool controllerPlaced = false;
        std::map<juce::String, int> placedBlocks;
        for (const auto& block : blocks)
        {
            if (block.count ("Group_Name") != 0 && block.at ("Group_Name") == groupName)
                named = true;
            if (block.count ("XPos") == 0)
                continue;
            const bool placed = block.at ("XPos").getIntValue() >= 0;
            if (block.count ("Model") != 0 && block.at ("Model") == "Z120A")
                controllerPlaced = placed;
            else if (block.count ("Serial") != 0 && placed)
                ++placedBlocks[block.at ("Serial")];
        }
        EXPECT_TRUE (named) << "the group is named \"" << groupName << "\"";
        EXPECT_TRUE (controllerPlaced) << "the reference controller is placed";
        for (const auto& id : kLoudspeakerIds)
            EXPECT_GE (placedBlocks[id], 1) << "unique id " << id << " is placed on the grid";
    }
};
} // namespace

TEST_F (FirstRoad, OnTheDefaultSimulatedNetwork)
{
    walkFirstRoad ("--simulate", "first-road-monitor-control-panel");
}

TEST_F (FirstRoad, OnTheSameStudioWith65ByteReports)
{
    const juce::File network = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/studio-65-byte-reports.json");
    ASSERT_TRUE (network.existsAsFile());
    walkFirstRoad ("--simulate=" + network.getFullPathName(), "first-road-monitor-control-panel-65-byte-reports");
}

// The first road with the cloud stand-in as the program's cloud, up to the calibration page;
// there Start Calibration asks the cloud whether it is reachable, which the stand-in holds:
// the progress window shows, Cancel ends it, and the page stays with nothing launched.
TEST_F (FirstRoad, StartCalibrationWaitsForTheCloudInACancellableWindow)
{
    sim::CloudServer::Options options;
    options.caFolder = root.at ("cloud");
    sim::CloudServer cloud (options);
    ASSERT_TRUE (cloud.start());
    juce::DynamicObject::Ptr settings (new juce::DynamicObject());
    for (const char* key : { "servicesHost", "apiHost", "authorizationHost" })
        settings->setProperty (key, juce::String (cloud.tlsHost()));
    settings->setProperty ("portalHost", "localhost");
    settings->setProperty ("geolocationBase", juce::String ("http://" + cloud.plainHost() + "/json/"));
    settings->setProperty ("caBundle", cloud.caFile().getFullPathName());
    settings->setProperty ("identificationText", juce::String (cloud.identificationText()));
    const juce::File settingsFile = root.at ("cloud.json");
    ASSERT_TRUE (settingsFile.replaceWithText (juce::JSON::toString (juce::var (settings.get()))));
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + settingsFile.getFullPathName()));

    auto road = apptest::FirstRoad().steps (*this);
    road.erase (std::find_if (road.begin(), road.end(), [] (const apptest::RoadStep& step) { return step.what == "Skip FitOra"; }),
                road.end());
    size_t checksBefore = 0;
    const auto rootChecks = [&cloud] {
        size_t count = 0;
        for (const auto& request : cloud.requests())
            count += request.method == "GET" && request.path == "/" ? 1u : 0u;
        return count;
    };
    for (auto& step : apptest::cancelStartCalibrationWhileTheCloudIsAsked (*this, [&] {
             sim::CloudRoute held;
             held.held = true;
             cloud.setRoute ("GET", "/", held);
             checksBefore = rootChecks();
         }))
        road.push_back (std::move (step));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

    EXPECT_GT (rootChecks(), checksBefore) << "the reachability check was asked, and held";
    uitest::pump (300);
    EXPECT_EQ (apptest::screen::topModal(), nullptr) << apptest::screen::describeModals();
    ASSERT_NE (currentPage(), nullptr);
    EXPECT_EQ (currentPage()->getComponentID(), "FitOra");
    stopProgram();
}
