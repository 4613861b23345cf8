#include "LocalResults.h"

#include "EngineRunner.h"
#include "core/CalibrationMembers.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "node/NodeRecord.h"
#include "platform/SafeName.h"

#include <mutex>

namespace calibration
{
bool hasLocalResultForAnyMember (MainController& controller, const juce::File& workingFolder)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& node : controller.copyNodeList (nodes))
    {
        juce::String serial;
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            if (! isCalibrationMember (*node))
                continue;
            serial = node->serialText();
        }
        const auto result = platform::childInside (workingFolder, serial + ".txt");
        if (result.has_value() && result->existsAsFile())
            return true;
    }
    return false;
}

void reportMissingLocalResults (MainController& controller, const juce::File& workingFolder)
{
    if (readEngineOutcome (workingFolder).kind == EngineOutcome::Kind::failed
        || hasLocalResultForAnyMember (controller, workingFolder))
        return;
    if (! workingFolder.getChildFile ("error.txt").replaceWithText (juce::String (kNoLocalResultsText) + "\n"))
        juce::Logger::writeToLog ("Cannot write error.txt in " + workingFolder.getFullPathName());
}
} // namespace calibration
