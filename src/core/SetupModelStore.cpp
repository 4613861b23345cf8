// Storing the active group's settings into the devices' own memories, and the factory reset.
// Both walk a snapshot of the nodes one node step at a time under the node-list lock, and
// wait out the pause after each broadcast without it, so a user's action waits one node step.
#include "SetupModel.h"
#include "SharedValues.h"

#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

#include <climits>

namespace
{
using corevalues::kSilenceDb;
constexpr int kBroadcastPauseMs = 50;
constexpr int kModeRefusingStore = 2;         // a device reporting it keeps no stored settings
constexpr int kAnalogType = 4;
constexpr int kAesEbuUnitDigitalType = 3;
constexpr int kDigitalPlusAutomatic = 4;      // added to the channel: digital with analog fallback
constexpr int kX610ResetInputType = 3;

// The stand-alone input selection of one device: setInputMode's type and two flags.
struct InputSelection
{
    int type;
    bool flagA;
    bool flagB;
};

bool isAesEbuUnit (const juce::String& modelCode)
{
    return modelCode == "Z110A" || modelCode == "Z110B" || modelCode == "Z130A";
}

bool isX610 (const juce::String& modelCode)
{
    return modelCode == "X610A";
}

// The channel moved up by the automatic offset; a channel beyond int stays as it is.
int channelWithFallback (int channel)
{
    return channel <= INT_MAX - kDigitalPlusAutomatic ? channel + kDigitalPlusAutomatic : channel;
}

// By the setup's input mode (as stored, so a 4 read from a file keeps its own row).
InputSelection standAloneInput (int inputMode, const juce::String& modelCode, int channel)
{
    switch (inputMode)
    {
        case 1:
            return { kAnalogType, false, false };
        case 2:
            return isAesEbuUnit (modelCode) ? InputSelection { kAesEbuUnitDigitalType, false, false }
                                            : InputSelection { channel, false, false };
        case 4:
            return isX610 (modelCode) ? InputSelection { channelWithFallback (channel), false, true }
                                      : InputSelection { channelWithFallback (channel), true, false };
        default:
            return isX610 (modelCode) ? InputSelection { channelWithFallback (channel), false, true }
                                      : InputSelection { channel, true, false };
    }
}

bool isTeChannelModel (const DeviceModel& model)
{
    return model.getClassName() == ModelCatalogue::kTEMonitorGen1;
}

// Counts the walk's steps and asks the caller whether to go on.
class WalkSteps
{
public:
    WalkSteps (const WalkProgress& progressToTell, int totalSteps) : progress (progressToTell), total (totalSteps) {}

    // One more step done; whether to go on.
    bool done()
    {
        ++count;
        return goOn();
    }

    // Asked again after a pause, so that a stop requested meanwhile touches no further device.
    bool goOn() const { return ! progress || progress (count, total); }

private:
    const WalkProgress& progress;
    const int total;
    int count = 0;
};
} // namespace

bool SetupModel::pauseReleased (int milliseconds, const GroupRecord* group)
{
    nodeListLock.whileReleased ([milliseconds] { platform::pause (milliseconds); });
    return stillActive (group);
}

bool SetupModel::broadcastStepReleased (const GroupRecord* group)
{
    if (! nextStep() || ! stillActive (group))
        return false;
    engine->broadcastCommand4();
    return pauseReleased (kBroadcastPauseMs, group);
}

bool SetupModel::storeSettingsToDevices (const WalkProgress& progress)
{
    const Lock lock (nodeListLock);
    if (engine == nullptr)
        return false;
    engine->setMasterLevel (kSilenceDb);
    if (adapter == nullptr || ! adapter->setStartLevel (startupLevel))
        return false;
    (void) adapter->setMaxLevel (volumeMaxLimit);

    const auto snapshot = copyNodeList();
    const GroupRecord* group = activeGroupRecord();
    WalkSteps steps (progress, 2 * (int) snapshot.size());

    // The TE channels first: their subwoofer stores them, they only take the level.
    for (const auto& node : snapshot)
    {
        if (! broadcastStepReleased (group) || ! steps.goOn())
            return false;
        if (DeviceModel* model = node->model(); model != nullptr && model->getGroupOn() && isTeChannelModel (*model))
            model->setLevelSensitivity (model->getLevelSensitivity() + systemSensitivity, true);
        if (! steps.done())
            return false;
    }
    if (snapshot.empty())
        return true;

    bool result = true;
    for (const auto& node : snapshot)
    {
        if (! broadcastStepReleased (group) || ! steps.goOn())
            return false;
        DeviceModel* model = node->model();
        if (model != nullptr && model->getGroupOn())
        {
            model->setLevelSensitivity (model->getLevelSensitivity() + systemSensitivity, true);
            if (! isTeChannelModel (*model))
            {
                model->setStartupLevel (startupLevel);
                model->setAutoStandby (zpsDelay, zpsSensitivity);
                model->setLedEnabled (ledDisable);
                const auto input = standAloneInput (inputMode, node->modelCode(), model->getAesEbuChannel (1));
                model->setInputMode (input.type, input.flagA, input.flagB, true, true);
                // A device that is away or keeps no stored settings is not asked to store.
                if (! node->seen() || node->statusMode() == kModeRefusingStore)
                    result = false;
                else if (! model->storeSettings())
                    result = false;
            }
        }
        if (! steps.done())
            return false;
    }
    return result;
}

bool SetupModel::factoryResetDevices (const WalkProgress& progress)
{
    const Lock lock (nodeListLock);
    if (engine == nullptr)
        return false;

    const auto snapshot = copyNodeList();
    const GroupRecord* group = activeGroupRecord();
    int members = 0;
    for (const auto& node : snapshot)
        members += node->inGroup() ? 1 : 0;
    WalkSteps steps (progress, (int) snapshot.size() + members);

    // The TE channels first, through their own bypass and reset.
    for (const auto& node : snapshot)
    {
        if (! broadcastStepReleased (group) || ! steps.goOn())
            return false;
        if (DeviceModel* model = node->model(); model != nullptr && model->getGroupOn() && isTeChannelModel (*model))
        {
            model->setBypass (false);
            (void) model->factoryReset();
        }
        if (! steps.done())
            return false;
    }

    bool result = true;
    for (const auto& node : snapshot)
    {
        if (! nextStep() || ! stillActive (group))
            return false;
        DeviceModel* model = node->model();
        if (model == nullptr || ! model->getGroupOn())
            continue;
        engine->broadcastCommand4();
        if (! isTeChannelModel (*model))
        {
            if (isX610 (node->modelCode()))
            {
                if (node->seen())
                {
                    model->setInputMode (kX610ResetInputType, false, false, true, true);
                    result = model->factoryReset() && result;
                }
                else
                {
                    result = false;
                }
            }
            else
            {
                model->setInputMode (model->getAesEbuChannel (1), true, false, true, true);
                result = model->factoryReset() && result;
            }
            // The device's current input again, which the reset took back to the factory's.
            model->setInputMode (model->getInputMode(), false, false, true, true);
        }
        if (! steps.done())
            return false;
    }
    return result;
}
