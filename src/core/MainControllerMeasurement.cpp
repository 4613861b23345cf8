// One loudspeaker's measurement take as the controller drives it: the device prepared and put
// into capture, the broadcast measurement frame of the two-box factory take, and the capture
// file's name.
#include "MainController.h"
#include "PollHeldOff.h"
#include "SharedValues.h"

#include "core/GroupRecord.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "platform/SafeName.h"

namespace
{
using Lock = std::lock_guard<NodeListLock>;

using corevalues::kSilenceDb;
constexpr double kOtherDevicesOffDb = -120.0;
constexpr int kSettleMs = 100;
constexpr int kMeasurementInput = 0;

// A take counts only when every request of it went over one link: a link lost and opened again
// since the take began dropped some of them, whatever its capture holds.
class OneLinkTake
{
public:
    explicit OneLinkTake (hovHNetEngine& hnetEngine) : engine (hnetEngine), link (hnetEngine.linkNumber())
    {
        engine.forgetCapture();   // a take whose capture is never made reads none, not the last one
    }

    bool linkKept() const { return engine.linkNumber() == link; }

private:
    hovHNetEngine& engine;
    const uint64_t link;
};
} // namespace

bool MainController::prepareDeviceForMeasurement (float levelDb, NodeRecord& node, bool bypass, bool twoBox)
{
    if (engine == nullptr)
        return false;
    const OneLinkTake take (*engine);

    {
        const Lock lock (nodeListMutex);
        if (DeviceModel* model = node.model())
            model->sweepLevelDb = levelDb;
    }

    const PollHeldOff pollHeldOff (networkPollAllowed);
    engine->setMasterLevel (kSilenceDb);
    platform::pause (kSettleMs);

    {
        const Lock lock (nodeListMutex);
        if (DeviceModel* model = node.model())
            model->setInputMode (kMeasurementInput, false, false, true, true);
    }

    // The TE subwoofer's channels play through the other devices: those are silenced (not stored).
    if (ModelCatalogue::namesTeSubwooferFamily (node.modelCode()))
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        for (const auto& other : copyNodeList (nodes))
        {
            const Lock lock (nodeListMutex);
            if (other.get() != &node && other->model() != nullptr)
                other->model()->setLevelSensitivity (kOtherDevicesOffDb, true);
        }
    }

    // The model's last request is the capture itself (one exchange), so the lock spans it.
    const auto requestTake = [&] {
        bool accepted = false;
        {
            const Lock lock (nodeListMutex);
            if (DeviceModel* model = node.model(); model != nullptr && take.linkKept())
                accepted = model->prepareMeasurement (levelDb, 0, bypass, true, twoBox) && take.linkKept();
        }
        engine->setMasterLevel (kSilenceDb);
        return accepted;
    };
    return requestTake() || requestTake();
}

namespace
{
// What an extension takes over from its main loudspeaker before it is measured.
struct MainLoudspeakerSettings
{
    double levelSensitivityDb = 0.0;
    double timeOfFlightMs = 0.0;
    float highShelfHz = 0.0f;
    float highShelfGainDb = 0.0f;
};

constexpr int kCopiedHighShelf = 1;
constexpr int kMeasurementCrossover = 0;
} // namespace

bool MainController::prepareZudovaVuzMeasurement (float levelDb, NodeRecord& extension, bool muteWoofer, bool muteMiddle,
                                                  bool muteTweeter)
{
    if (engine == nullptr)
        return false;
    const OneLinkTake take (*engine);
    engine->setMasterLevel (kSilenceDb);

    juce::String partnerSerial;
    {
        const Lock lock (nodeListMutex);
        DeviceModel* model = extension.model();
        if (model == nullptr)
            return false;
        int mode = 0, lowest = 0, highest = 0;
        if (const GroupRecord* group = getActiveGroup())
            group->getBassExtensionRange (mode, lowest, highest);
        model->setModelCode (extension.modelCode());
        (void) model->setBassExtensionMode (mode, false);
        (void) model->setBassExtensionXO (kMeasurementCrossover, false);
        partnerSerial = model->getWooferSystemSerial();
    }

    MainLoudspeakerSettings main;
    if (partnerSerial.isNotEmpty())
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        for (const auto& node : copyNodeList (nodes))
        {
            const Lock lock (nodeListMutex);
            DeviceModel* partner = node->model();
            if (partner == nullptr || partner->getSerialText() != partnerSerial)
                continue;
            main.levelSensitivityDb = partner->getLevelSensitivity();
            main.timeOfFlightMs = partner->getTimeOfFlightCompensation();
            partner->getHighShelf (kCopiedHighShelf, &main.highShelfHz, &main.highShelfGainDb);
            break;
        }
    }
    {
        const Lock lock (nodeListMutex);
        DeviceModel* model = extension.model();
        if (model == nullptr)
            return false;
        model->setLevelSensitivity (main.levelSensitivityDb, false);
        (void) model->setTimeOfFlightCompensation (main.timeOfFlightMs, false);
        model->setHighShelf (kCopiedHighShelf, &main.highShelfHz, &main.highShelfGainDb, false);
    }
    engine->broadcastCommand4();

    const PollHeldOff pollHeldOff (networkPollAllowed);
    // The model's last request is the capture itself (one exchange), so the lock spans it.
    const auto requestTake = [&] {
        const Lock lock (nodeListMutex);
        DeviceModel* model = extension.model();
        return model != nullptr && take.linkKept()
               && model->prepareWooferMeasurement (levelDb, 0, true, true, true, muteWoofer, muteMiddle, muteTweeter)
               && take.linkKept();
    };
    return requestTake() || requestTake();
}

void MainController::sendMeasurementModeCommand()
{
    if (engine == nullptr)
        return;

    platform::pause (kSettleMs);
    applyVolume (0.0f);

    const PollHeldOff pollHeldOff (networkPollAllowed);
    const std::lock_guard<std::mutex> guard (framesLock);
    hnet::OperatingModeInputs inputs;
    inputs.measurement = true;
    hnet::encodeOperatingMode (*frames, hnet::kBroadcast, inputs);
    (void) engine->exchange (*frames);   // the capture's own counts tell whether it worked
}

void MainController::setMeasurementFile (const juce::String& name)
{
    if (engine == nullptr)
        return;
    if (! platform::isSafeFileName (name.toStdString()))
    {
        juce::Logger::writeToLog ("Measurement file name refused: no capture file set.");
        engine->setCaptureFile ({});
        return;
    }
    engine->setCaptureFile (workingFolder + "/" + name);
}
