/*
 * Checks whether a calibration run left at least one result file and, if not, writes "error.txt",
 * which makes readEngineOutcome report a failure. The report functions look for an existing error
 * first, so the more specific message is not overwritten. The searches hold the node-list lock
 * only while they read a node, not during the file checks.
 */
#include "LocalResults.h"

#include "EngineRunner.h"
#include "core/CalibrationMembers.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/SafeName.h"

#include <mutex>

namespace calibration
{
bool hasLocalResultForAnyMember (MainController& controller, const juce::File& workingFolder)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    // The copied shared pointers keep each record alive while the lock is released between nodes.
    for (const auto& node : controller.copyNodeList (nodes))
    {
        juce::String serial;
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            if (! isCalibrationMember (*node))
                continue;
            serial = node->serialText();
        }
        // Serial 1234 is looked up as "1234.txt"; when childInside gives no path, the member
        // counts as having no result. One file found is enough, even if other members have none.
        const auto result = platform::childInside (workingFolder, serial + ".txt");
        if (result.has_value() && result->existsAsFile())
            return true;
    }
    return false;
}

namespace
{
void writeErrorFile (const juce::File& workingFolder, const char* text)
{
    if (! workingFolder.getChildFile ("error.txt").replaceWithText (juce::String (text) + "\n"))
        juce::Logger::writeToLog ("Cannot write error.txt in " + workingFolder.getFullPathName());
}
} // namespace

void reportMissingLocalResults (MainController& controller, const juce::File& workingFolder)
{
    if (readEngineOutcome (workingFolder).kind == EngineOutcome::Kind::failed
        || hasLocalResultForAnyMember (controller, workingFolder))
        return;
    writeErrorFile (workingFolder, kNoLocalResultsText);
}

void reportMissingCloudResults (MainController& controller, const juce::File& workingFolder, bool resultExtracted)
{
    // Without an extracted result the folder is not searched, so a filter text already lying there
    // cannot make the job pass.
    if (readEngineOutcome (workingFolder).kind == EngineOutcome::Kind::failed
        || (resultExtracted && hasLocalResultForAnyMember (controller, workingFolder)))
        return;
    writeErrorFile (workingFolder, kNoCloudResultsText);
}

bool hasWooferResultForAnyExtension (MainController& controller, const juce::File& workingFolder)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& node : controller.copyNodeList (nodes))
    {
        juce::String serial;
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            const DeviceModel* model = node->model();
            // The null test must come first, as the other two conditions use the model.
            if (model == nullptr || ! model->getGroupOn() || model->getClassName() != ModelCatalogue::kWooferExtensionGen2)
                continue;
            serial = node->serialText();
        }
        // The suffix keeps this result apart from the member's filter text: for serial 1234 only
        // "1234_WS.txt" counts, not "1234.txt".
        const auto result = platform::childInside (workingFolder, serial + "_WS.txt");
        if (result.has_value() && result->existsAsFile())
            return true;
    }
    return false;
}

void reportMissingWooferResults (MainController& controller, const juce::File& workingFolder)
{
    if (readEngineOutcome (workingFolder).kind == EngineOutcome::Kind::failed
        || hasWooferResultForAnyExtension (controller, workingFolder))
        return;
    writeErrorFile (workingFolder, kNoWooferResultsText);
}
} // namespace calibration
