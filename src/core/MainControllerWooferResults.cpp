// Applying the woofer-extension optimiser's result files to the woofer extensions of the active
// group and their main loudspeakers. Walks a snapshot of the node list, one step under the
// node-list lock per device; each file is read before its step, never under the lock.
#include "MainController.h"
#include "SharedValues.h"

#include "CloudHook.h"
#include "GroupRecord.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/SafeName.h"

#include <optional>

namespace
{
using corevalues::kMirrorThresholdMs;
constexpr const char* kExtensionResultSuffix = "_WS.txt";
constexpr const char* kMainResultSuffix = "_Main.txt";

// A result file of the working folder: absent, unreadable (named for the user), or its bytes.
struct ResultFile
{
    juce::String name;
    bool present = false;
    std::optional<juce::MemoryBlock> bytes;
};

ResultFile readResultFile (const juce::File& folder, const juce::String& name)
{
    ResultFile result;
    result.name = name;
    if (! platform::isSafeFileName (name.toStdString()))
        return result;   // a serial from the setup file that cannot name a file names none
    const auto file = platform::childInside (folder, name);
    if (! file.has_value() || ! file->existsAsFile())
        return result;
    result.present = true;
    juce::MemoryBlock bytes;
    if (file->getSize() <= MainController::kLargestResultFileBytes && file->loadFileAsData (bytes))
        result.bytes = std::move (bytes);
    return result;
}

// Imports a present file into the model; false when it was there but could not be taken.
bool importInto (DeviceModel& model, const ResultFile& file)
{
    if (! file.present)
        return true;
    if (! file.bytes.has_value())
        return false;
    juce::MemoryInputStream in (*file.bytes, false);
    return model.importRiVozJson (in);
}

bool isGroupExtension (const NodeRecord& node)
{
    const DeviceModel* model = node.model();
    return model != nullptr && model->getGroupOn() && model->getClassName() == ModelCatalogue::kWooferExtensionGen2;
}
} // namespace

MainController::WooferResultsApplied MainController::applyZudovaVuzResults()
{
    WooferResultsApplied applied;
    CalibrationWalk walk = beginCalibrationWalk();
    const auto noteUnreadable = [&applied] (bool taken, const ResultFile& file) {
        if (! taken)
            applied.unreadableFiles.add (file.name);
    };

    for (const auto& node : walk.nodes)
    {
        bool extension = false;
        juce::String serial, partnerSerial;
        if (! calibrationStep (walk, [&] {
                extension = isGroupExtension (*node);
                if (extension)
                {
                    serial = node->serialText();
                    partnerSerial = node->model()->getWooferSystemSerial();
                }
            }))
            return applied;
        if (! extension)
            continue;

        const ResultFile extensionFile = readResultFile (workingFolderDir, serial + kExtensionResultSuffix);
        if (! calibrationStep (walk, [&] {
                broadcastCommand4();
                if (! isGroupExtension (*node))
                    return;
                int mode = 0, xoMin = 0, xoMax = 0;
                if (const GroupRecord* group = getActiveGroup())
                    group->getBassExtensionRange (mode, xoMin, xoMax);
                DeviceModel& model = *node->model();
                (void) model.setBassExtensionMode (mode, false);
                (void) model.setBassExtensionXO (xoMax, false);
                noteUnreadable (importInto (model, extensionFile), extensionFile);
                broadcastCommand4();
            }))
            return applied;

        if (partnerSerial.isEmpty())
            continue;
        const ResultFile mainFile = readResultFile (workingFolderDir, partnerSerial + kMainResultSuffix);
        if (! calibrationStep (walk, [&] {
                for (const auto& candidate : walk.nodes)
                    if (candidate->model() != nullptr && candidate->model()->getSerialText() == partnerSerial)
                    {
                        broadcastCommand4();
                        noteUnreadable (importInto (*candidate->model(), mainFile), mainFile);
                        broadcastCommand4();
                        break;
                    }
            }))
            return applied;
    }

    if (! equaliseTimeOfFlight (walk, kMirrorThresholdMs) || ! broadcastStep (walk) || ! broadcastStep (walk))
        return applied;
    juce::String headphoneSerial;
    if (! calibrationStep (walk, [&] { headphoneSerial = applyGroupSettingsLocked(); }))
        return applied;
    if (headphoneSerial.isNotEmpty())   // as applyGroupSettings does, after the lock
        if (CloudHook* hook = CloudHook::installed())
            hook->LoadHeadphoneEqFromCloud (headphoneSerial, true);
    applied.completed = broadcastStep (walk);
    return applied;
}
