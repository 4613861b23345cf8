// Phase alignment (Syncora) of a subwoofer and its partner loudspeaker: choosing the pair,
// setting it up, and one trial phase at a time while the calibration page listens. Each
// operation holds the node-list lock for its own steps and lets it go for the pauses; after a
// pause it goes on only while the setup and its active group are the ones it started with.
#include "SetupModel.h"

#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "platform/TextDecoding.h"

namespace
{
constexpr int kAlignmentCrossoverHz = 85;
constexpr int kTrialPauseMs = 150;
constexpr double kSilentDb = -120.0;

// The subwoofer's input that carries the loudspeaker's signal during the alignment.
int monitorInputFor (const juce::String& subwooferClass)
{
    return subwooferClass == ModelCatalogue::kSubwooferGen2 ? 4 : 1;
}

void silenceOptionalGain (NodeRecord& node, DeviceModel& model)
{
    if (node.hasOptionalGain())
        (void) model.setOptionalGain (0.0f, true);
}

// Tone mode at the alignment frequency, every other input off.
void toneModeAt85 (DeviceModel& model)
{
    (void) model.setOperatingMode (false, false, false, false, false, false, false, false, false, 0,
                                   kAlignmentCrossoverHz);
}

// A sine tone at the crossover frequency.
void sineToneAt (DeviceModel& model, int crossover)
{
    (void) model.setOperatingMode (false, false, false, true, false, false, false, false, false, 0, crossover);
}

// The model's crossover, 85 Hz where it holds none.
int crossoverOr85 (DeviceModel& model)
{
    int crossover = 0;
    (void) model.getCrossoverFrequency (&crossover);
    return crossover == 0 ? kAlignmentCrossoverHz : crossover;
}

// The model's crossover read into a value preset to 85 Hz: a model that writes 0 keeps 0.
int crossoverReadOver85 (DeviceModel& model)
{
    int crossover = kAlignmentCrossoverHz;
    (void) model.getCrossoverFrequency (&crossover);
    return crossover;
}

// The subwoofer's delay that lines its alignment signal up with the loudspeaker's, in ms.
double alignmentDelayMs (const NodeRecord& subwoofer, const NodeRecord& monitor, const juce::String& monitorClass)
{
    const int offset = ModelCatalogue::isEarlierAlignmentSubwoofer (subwoofer.modelCode()) ? -1 : 0;
    if (ModelCatalogue::isSecondGenerationLoudspeakerClass (monitorClass))
        return offset + 4;
    return offset + (ModelCatalogue::isNearerAlignmentLoudspeaker (monitor.modelCode()) ? 5 : 6);
}

// The trial phase turned by half a cycle, unless the loudspeaker's firmware plays in phase already.
int phaseForPair (int phaseDegrees, const NodeRecord& monitor)
{
    const bool unturned = ModelCatalogue::playsAlignmentInPhase (monitor.modelCode(),
                                                                 platform::leadingInteger (monitor.dspVersion()));
    if (unturned)
        return phaseDegrees;
    return phaseDegrees > 0 ? phaseDegrees - 180 : phaseDegrees + 180;
}
} // namespace

bool SetupModel::syncoraModels (DeviceModel*& subwoofer, DeviceModel*& monitor) const
{
    if (syncoraSubwoofer == nullptr || syncoraMonitor == nullptr)
        return false;
    subwoofer = syncoraSubwoofer->model();
    monitor = syncoraMonitor->model();
    return subwoofer != nullptr && monitor != nullptr;
}

bool SetupModel::stillActive (const GroupRecord* group) const
{
    return ! retired && activeGroupRecord() == group;
}

void SetupModel::selectSyncoraPair (int n)
{
    const Lock lock (nodeListLock);
    const auto listed = copyNodeList();
    for (const auto& node : listed)
        setDeviceMuted (*node, true, false);

    int count = 0;
    for (const auto& subwoofer : listed)
    {
        DeviceModel* subwooferModel = subwoofer->model();
        if (subwooferModel == nullptr || ! subwoofer->seen() || ! subwoofer->inGroup()
            || ! ModelCatalogue::isSubwooferClass (subwooferModel->getClassName()))
            continue;
        if (++count != n)
            continue;

        const juce::String partner = subwooferModel->getPhaseCalibratedWith();
        for (const auto& monitor : listed)
        {
            DeviceModel* monitorModel = monitor->model();
            if (monitorModel == nullptr || monitor->serialText() != partner)
                continue;
            monitorModel->setInputMode (monitorInputFor (subwooferModel->getClassName()), false, false, true, true);
            silenceOptionalGain (*monitor, *monitorModel);
            setDeviceSoloed (*monitor, true, false);
            syncoraMonitor = monitor.get();
            break;
        }
        silenceOptionalGain (*subwoofer, *subwooferModel);
        setDeviceSoloed (*subwoofer, true, false);
        syncoraSubwoofer = subwoofer.get();
        return;
    }
}

void SetupModel::prepareSyncoraPair (int phaseDegrees)
{
    const Lock lock (nodeListLock);
    DeviceModel *subwoofer = nullptr, *monitor = nullptr;
    if (! syncoraModels (subwoofer, monitor))
        return;

    monitor->setInputMode (0, false, false, true, true);
    toneModeAt85 (*monitor);
    toneModeAt85 (*subwoofer);
    const int phase = phaseForPair (phaseDegrees, *syncoraMonitor);
    (void) subwoofer->setTimeOfFlightCompensation (subwoofer->getTimeOfFlightCompensation(), true);
    subwoofer->setPhase (phase, false);

    const float groupSensitivity = getGroupSensitivity();
    subwoofer->setGroupSensitivity (groupSensitivity);
    monitor->setGroupSensitivity (groupSensitivity);
}

bool SetupModel::storeSyncoraPhaseIn (GroupRecord& group, int phaseDegrees)
{
    const Lock lock (nodeListLock);
    if (syncoraSubwoofer == nullptr || syncoraMonitor == nullptr)
        return false;
    const juce::String serial = syncoraSubwoofer->serialText();
    for (const auto& member : group.getMembers())
    {
        if (member->getSerialText() != serial)
            continue;
        const int phase = phaseForPair (phaseDegrees, *syncoraMonitor);
        member->changeStoredValuesOnly ([&member, phase] { member->setPhase (phase, false); });
        return true;
    }
    return false;
}

void SetupModel::releaseSyncoraPair()
{
    const Lock lock (nodeListLock);
    DeviceModel *subwoofer = nullptr, *monitor = nullptr;
    if (! syncoraModels (subwoofer, monitor))
        return;

    monitor->setInputMode (0, false, false, true, true);
    toneModeAt85 (*monitor);
    toneModeAt85 (*subwoofer);
    const float groupSensitivity = getGroupSensitivity();
    subwoofer->setGroupSensitivity (groupSensitivity);
    monitor->setGroupSensitivity (groupSensitivity);
}

void SetupModel::measureSyncoraPhase (int phaseDegrees)
{
    const Lock lock (nodeListLock);
    DeviceModel *subwoofer = nullptr, *monitor = nullptr;
    if (! syncoraModels (subwoofer, monitor) || engine == nullptr)
        return;
    const GroupRecord* group = activeGroupRecord();

    engine->broadcastCommand4();
    subwoofer->setPhase (phaseDegrees, true);
    const double subwooferLevel = subwoofer->getLevelSensitivity();
    const double monitorLevel = monitor->getLevelSensitivity();
    subwoofer->setLevelSensitivity (kSilentDb, true);
    monitor->setLevelSensitivity (kSilentDb, true);

    // A pause without the lock, ended early by a stop of the sweep's worker (the levels still come
    // back); false when the setup or its group changed meanwhile.
    const auto pauseThenGoOn = [&] {
        nodeListLock.whileReleased ([] { (void) platform::pauseInterruptible (kTrialPauseMs); });
        return stillActive (group) && syncoraModels (subwoofer, monitor);
    };
    if (! pauseThenGoOn())
        return;
    routeSyncoraPair();
    if (! pauseThenGoOn())
        return;
    monitor->setLevelSensitivity (monitorLevel, true);
    subwoofer->setLevelSensitivity (subwooferLevel, true);
}

void SetupModel::routeSyncoraPair()
{
    const Lock lock (nodeListLock);
    DeviceModel *subwoofer = nullptr, *monitor = nullptr;
    if (! syncoraModels (subwoofer, monitor))
        return;

    subwoofer->setGroupSensitivity (0.0f);
    monitor->setGroupSensitivity (0.0f);
    const juce::String subwooferClass = subwoofer->getClassName();
    const juce::String monitorClass = monitor->getClassName();
    GroupRecord* group = activeGroupRecord();

    if (adapter != nullptr && adapter->firmwareAbove2704())
    {
        if (subwooferClass == ModelCatalogue::kSubwooferGen2)
        {
            const int crossover = crossoverOr85 (*subwoofer);
            (void) subwoofer->setTimeOfFlightCompensation (alignmentDelayMs (*syncoraSubwoofer, *syncoraMonitor, monitorClass),
                                                           true);
            if (group != nullptr)
                group->sendSyncoraFrames (syncoraSubwoofer->address(), syncoraMonitor->address(), *syncoraSubwoofer,
                                          *syncoraMonitor, crossover);
        }
        else if (subwooferClass == ModelCatalogue::kSubwooferGen1)
            sineToneAt (*subwoofer, crossoverOr85 (*subwoofer));
        else if (subwooferClass == ModelCatalogue::kTESubwooferGen1)
            sineToneAt (*subwoofer, crossoverReadOver85 (*subwoofer));
        return;
    }

    if (subwooferClass == ModelCatalogue::kSubwooferGen2)
    {
        const int crossover = crossoverOr85 (*subwoofer);
        if (group == nullptr)
            return;
        if (ModelCatalogue::isSecondGenerationLoudspeakerClass (monitorClass))
            group->sendSyncoraModeFrame (hnet::kBroadcast, crossover, 0, false);
        else
            group->sendSyncoraModeFrame (syncoraSubwoofer->address(), crossover, 1, true);
        return;
    }
    sineToneAt (*subwoofer, crossoverReadOver85 (*subwoofer));
}
