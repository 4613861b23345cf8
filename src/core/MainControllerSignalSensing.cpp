// Automatic power-off: the system is switched off once every online device of the active group
// has reported its input below its threshold for the delay the setup gives.
#include "MainController.h"
#include "SharedValues.h"

#include "SetupModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int kThresholdSensitivity0Db = -75;
constexpr int kThresholdSensitivity1Db = -68;
constexpr int kThresholdOtherDb = -61;
using corevalues::kControllerSource;

using Lock = std::lock_guard<NodeListLock>;

// The setup keeps these settings as whole numbers and hands them out as float.
int wholeSetting (float value)
{
    // NaN fails both range tests below and has no defined conversion to int. As 0 it makes a delay
    // that checkSignalDetection treats as off.
    if (std::isnan (value))
        return 0;
    // Compared as double because float cannot hold the largest int exactly: 2147483647 would round
    // up to 2147483648.
    if ((double) value >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if ((double) value <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    // The fraction is cut off, so a delay of 0.9 becomes 0 and no power-off follows.
    return (int) value;
}

int thresholdForSensitivity (int sensitivity)
{
    if (sensitivity == 0)
        return kThresholdSensitivity0Db;
    if (sensitivity == 1)
        return kThresholdSensitivity1Db;
    // Negative settings end here too, not only those above 1.
    return kThresholdOtherDb;
}

bool sensesSignal (const NodeRecord& node)
{
    return ModelCatalogue::hasTrait (node.className(), ModelCatalogue::ClassTrait::SignalSensing);
}

bool isOnlineInGroup (const NodeRecord& node)
{
    return node.online() && node.model() != nullptr && node.inGroup();
}
} // namespace

void MainController::resetSignalDetection()
{
    // checkSignalDetection and setPower call this with the lock already held, so the lock has to
    // be re-entrant.
    const Lock lock (nodeListMutex);
    if (setupModel == nullptr)
        return;

    const int delay = wholeSetting (setupModel->getZpsDelay());
    const int threshold = thresholdForSensitivity (wholeSetting (setupModel->getZpsSensitivity()));
    for (const auto& node : setupModel->copyNodeList())
    {
        if (! sensesSignal (*node))
            continue;
        // Starting as present, a device holds off the power-off until its flag is cleared again.
        node->setSignalPresent (true);
        node->setSilenceCount (0);
        node->setZpsDelay (delay);
        node->setZpsThreshold (threshold);
    }
}

void MainController::armSignalDetection()
{
    {
        const Lock lock (nodeListMutex);
        // Without a setup the flag keeps its earlier value.
        if (setupModel != nullptr)
            signalDetectionArmed.store (setupModel->signalDetectionEnabled && setupModel->systemPowerStatus == 1);
    }
    resetSignalDetection();
}

void MainController::disarmSignalDetection()
{
    signalDetectionArmed.store (false);
    resetSignalDetection();
}

bool MainController::checkSignalDetection()
{
    const Lock lock (nodeListMutex);
    if (setupModel == nullptr || wholeSetting (setupModel->getZpsDelay()) <= 0 || ! setupModel->signalDetectionEnabled)
        return false;

    const auto nodes = setupModel->copyNodeList();
    bool anyOnline = false;
    for (const auto& node : nodes)
        anyOnline = anyOnline || isOnlineInGroup (*node);
    // Without this exit a group with nobody online would pass the loop below unopposed and be
    // switched off.
    if (! anyOnline)
    {
        resetSignalDetection();
        return false;
    }

    // A device that cannot report its signal keeps the system on.
    for (const auto& node : nodes)
        if (isOnlineInGroup (*node) && (! sensesSignal (*node) || node->signalPresent()))
            return false;

    if (setupModel->systemPowerStatus == 1)
    {
        // Disarmed and reset first, because setPower releases the lock between its frames and
        // other threads can run then.
        signalDetectionArmed.store (false);
        resetSignalDetection();
        setPower (false, kControllerSource);
        signalDetectionPowerOff.sendChangeMessage();
    }
    // Also true when the system was not on: the silence is reported, but nothing is switched.
    return true;
}
