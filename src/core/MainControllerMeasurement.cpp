// One loudspeaker's measurement take as the controller drives it: the device prepared and put
// into capture, the broadcast measurement frame of the two-box factory take, and the capture
// file's name.
#include "MainController.h"
#include "PollHeldOff.h"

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

constexpr float kSilenceDb = -130.0f;
constexpr double kOtherDevicesOffDb = -120.0;
constexpr int kSettleMs = 100;
constexpr int kMeasurementInput = 0;
} // namespace

bool MainController::prepareDeviceForMeasurement (float levelDb, NodeRecord& node, bool bypass, bool twoBox)
{
    if (engine == nullptr)
        return false;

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
            if (DeviceModel* model = node.model())
                accepted = model->prepareMeasurement (levelDb, 0, bypass, true, twoBox);
        }
        engine->setMasterLevel (kSilenceDb);
        return accepted;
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
