// The road of a user who calibrates the studio, confirms the calibration and then cancels the
// next page of the wizard: the confirmed calibration stays in the setup and agrees with the
// files it left in the group folder.
#include "app/AppGlobals.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "support/app/CloudStandInProcess.h"
#include "support/app/FirstRoad.h"
#include "support/app/UserHands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace apptest;

constexpr int kCalibrationStepLimitMs = 300000;

// The "key:value" lines of each device block of a setup file, by the block's "Serial".
std::map<juce::String, std::map<juce::String, juce::String>> deviceBlocks (const juce::File& setup)
{
    std::map<juce::String, std::map<juce::String, juce::String>> blocks;
    std::map<juce::String, juce::String> block;
    for (const auto& line : juce::StringArray::fromLines (setup.loadFileAsString()))
    {
        if (line.startsWith ("Data_End"))
        {
            if (block.count ("Serial") != 0)
                blocks[block["Serial"]] = block;
            block.clear();
        }
        else if (line.containsChar (':'))
        {
            block[line.upToFirstOccurrenceOf (":", false, false).trim()] = line.fromFirstOccurrenceOf (":", false, false).trim();
        }
    }
    return blocks;
}

// "fitora_levels.txt": each member's serial text and its new level.
std::map<juce::String, double> levelRecords (const juce::File& file)
{
    std::map<juce::String, double> levels;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields.size() == 3)
            levels[fields[0]] = fields[1].getDoubleValue();
    }
    return levels;
}

class ConfirmedCalibrationRoad : public ProgramFixture
{
};
} // namespace

// The studio's subwoofer is bass-managed, so Confirm FitOra leads to the Syncora page; its Cancel
// goes back to the monitor control panel, which reads the setup file back.
TEST_F (ConfirmedCalibrationRoad, CancelOnTheSyncoraPageKeepsTheConfirmedCalibration)
{
    const CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + standIn.cloudSettings().getFullPathName()));

    const FirstRoad first;
    auto road = first.steps (*this);
    road.erase (std::find_if (road.begin(), road.end(), [] (const RoadStep& step) { return step.what == "Skip FitOra"; }),
                road.end());
    appendSteps (road, calibrateLocallyUpToConfirmFitOra (*this));
    auto* p = this;
    road.push_back ({ "Confirm FitOra", [p] { return pageShown (*p, "FitOra"); },
                      [p] { hands::click (*screen::findButton (*p->currentPage(), "Confirm FitOra")); } });
    road.push_back ({ "Cancel on the Syncora page",
                      [p] { return pageShown (*p, "Syncora") && screen::findButton (*p->currentPage(), "Cancel") != nullptr; },
                      [p] { hands::click (*screen::findButton (*p->currentPage(), "Cancel")); } });
    road.push_back ({ "the monitor control panel", [p] { return pageShown (*p, "MonitorController"); }, {} });
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure, kCalibrationStepLimitMs)) << failure;

    // Read while the program still runs: the file as the Cancel read it back.
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    const juce::File levelsFile = juce::File (mainController->getCurrentGroupFolder()).getChildFile ("fitora_levels.txt");
    ASSERT_TRUE (levelsFile.existsAsFile()) << "the calibration's files are in the group folder";
    const auto lines = juce::StringArray::fromLines (setup.loadFileAsString());
    EXPECT_TRUE (std::any_of (lines.begin(), lines.end(), [] (const juce::String& line) {
        return line.startsWith ("Group_Calibrated:Calibrated ");
    })) << "the setup file tells the group calibrated";
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        const GroupRecord* group = mainController->getActiveGroup();
        ASSERT_NE (group, nullptr);
        juce::String status, text;
        group->getCalibrationTexts (status, text);
        EXPECT_TRUE (text.startsWith ("Calibrated ")) << "the group read back: " << text;
    }

    // The levels the calibration left in the group folder are the loudspeakers' levels in the setup.
    const auto levels = levelRecords (levelsFile);
    const auto blocks = deviceBlocks (setup);
    ASSERT_EQ (levels.size(), 4u);
    EXPECT_TRUE (std::any_of (levels.begin(), levels.end(), [] (const auto& record) { return record.second < 0.0; }))
        << "the calibration levelled the loudspeakers";
    for (const auto& [serial, level] : levels)
    {
        const auto block = blocks.find (serial);
        ASSERT_NE (block, blocks.end()) << serial;
        ASSERT_EQ (block->second.count ("Level_Sensitivity"), 1u) << serial;
        EXPECT_NEAR (block->second.at ("Level_Sensitivity").getDoubleValue(), level, 0.01) << serial;
    }
    stopProgram();
}
} // namespace
} // namespace TAV_FILE_ID
