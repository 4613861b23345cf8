// The controller's network poll: linking the device at address 1, the four short passes and the
// full pass of every five, and the refresh of the nodes after a change.
#include "MainController.h"
#include "SharedValues.h"

#include "SetupModel.h"
#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

namespace
{
constexpr int kPassesPerCycle = 5;
constexpr int kUnlinkPauseMs = 500;
using corevalues::kSilenceDb;
using corevalues::kControllerSource;

using Lock = std::lock_guard<NodeListLock>;

// The node loses its address (and its table entry while that still holds its id, and its model's
// address), goes offline and counts as not seen until it answers again.
void takeNodeOffline (NodeRecord& node)
{
    node.setAddress (0);
    node.setOnline (false);
    node.setSeen (false);
}
} // namespace

// The adapter is linked and the network discovered without the node-list lock (they use the
// adapter's and the engine's own locks); each node's step takes it, so that a user's action
// waits at most one step.
void MainController::pollNetwork()
{
    if (! pollingEnabled.load() || ! networkPollAllowed.load() || adapter == nullptr || engine == nullptr
        || adapter->busy.load())
        return;

    if (! linkAdapter())
        return;

    const int counter = pollPassCounter.load() + 1;
    const bool full = counter >= kPassesPerCycle;
    pollPassCounter.store (full ? 0 : counter);

    if (full ? fullPass() : shortPass())
        refreshAfterChange();
}

std::shared_ptr<SetupModel> MainController::currentSetup()
{
    const Lock lock (nodeListMutex);
    return setupModel;
}

// While the adapter is offline: finds it and connects it. False when the pass ends here.
bool MainController::linkAdapter()
{
    if (adapter->isUsbLinkUp())
        return true;

    const int generation = adapter->generation();
    if (generation == AdapterNone)
    {
        if (adapterLinked.exchange (false))
        {
            engine->resetNetwork();
            takeEveryNodeOffline();
            systemChanged.sendChangeMessage();
            platform::pause (kUnlinkPauseMs);
            systemChanged.sendChangeMessage();
        }
        return false;
    }

    adapter->setKind (generation == AdapterReferenceController ? Adapter::kReferenceControllerKind : Adapter::kUsbAdapterKind);
    adapter->connect (true);
    adapterLinked.store (adapter->isUsbLinkUp());
    networkChanged.store (true);

    if (! adapterLinked.load())
    {
        engine->resetNetwork();
        takeEveryNodeOffline();
        systemChanged.sendChangeMessage();
        return false;
    }

    bool powerUp = false;
    {
        const Lock lock (nodeListMutex);
        powerUp = setupModel != nullptr && (setupModel->automaticPowerUp || setupModel->systemPowerStatus == 1);
    }
    setPower (powerUp, kControllerSource);
    if (adapter->generationCode.load() < AdapterReferenceController)
        loadMicrophoneSensitivity (adapter->readMicrophoneSerial());
    adapterConnected.sendChangeMessage();
    return true;
}

// Four passes of five: one query of the adapter.
bool MainController::shortPass()
{
    if (! adapterLinked.load())
    {
        // The adapter came online by other means: the network starts afresh.
        engine->resetNetwork();
        if (const auto model = currentSetup())
            model->refreshNodes();
        networkChanged.store (true);
        return true;
    }

    if (! pollingEnabled.load())
    {
        engine->setMasterLevel (kSilenceDb);
        return false;
    }

    if (adapter->generation() == AdapterReferenceController)
    {
        adapter->queryMonitor();
        if (! measurementRunning.load())
            adapter->queryUpdates();
        const Lock lock (nodeListMutex);
        keepReferenceControllerSilent();
    }
    else
    {
        (void) adapter->poll();   // a failed poll leaves the adapter offline; the pass goes on
    }
    return true;
}

// Every fifth pass: discovery, then every device the table knows is matched to its node and
// pinged, one address per step; then the entries no node stands for are pinged.
bool MainController::fullPass()
{
    if (currentSetup() == nullptr)
        return true;

    if (adapter->generation() != AdapterReferenceController)
        (void) adapter->poll();   // a failed poll leaves the adapter offline; the pass goes on

    std::vector<std::shared_ptr<NodeRecord>> snapshot;
    if (! pollingEnabled.load() && ! copyNodeList (snapshot).empty())
    {
        engine->setMasterLevel (kSilenceDb);
        return false;
    }

    decideVolumeAgainWithAdapter();
    // Only the refresh clears it: a change found while powered off stays pending.
    if (engine->discover())
        networkChanged.store (true);

    const auto stepsGoOn = [this] { return pollingEnabled.load() && ! threadShouldExit(); };

    bool changed = false;
    for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
    {
        if (! stepsGoOn())
            return false;
        const Lock lock (nodeListMutex);
        matchAddress (address, changed);
    }
    for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
    {
        if (! stepsGoOn())
            return false;
        const Lock lock (nodeListMutex);
        pingUnmatchedEntry (address);
    }

    if (signalDetectionArmed.load())
        checkSignalDetection();
    if (changed)
        networkChanged.store (true);
    return true;
}

// A level applied while the adapter was away went out as the off level, one decided for
// another adapter (of another generation, plugged in while the cable was out) under that
// adapter's rule, and one decided for the reference controller's output before another was
// recorded (its group's connectors are pushed just after it is linked); the engine would
// re-broadcast it after every discovery: the user's level is decided again for the adapter and
// output there now. Under the lock, so that a level set meanwhile is the one applied.
void MainController::decideVolumeAgainWithAdapter()
{
    // Nearly every pass owes nothing: the lock is taken only when a decision is owed.
    const auto owed = [this] {
        const int linked = adapter->generationCode.load();
        return linked != AdapterNone && volumeDecidedFor.load() != volumeDecisionFor (linked);
    };
    if (! owed())
        return;
    const Lock lock (nodeListMutex);
    // The record holds the level already.
    if (owed())
        playOnNetwork (hnet::toSingle (userLevelLocked()));
}

// The node (looked up afresh: the list may have changed since the last step) of the device the
// table holds at the address.
void MainController::matchAddress (int address, bool& changed)
{
    const uint32_t uniqueId = engine->getUniqueId (address);
    if (uniqueId == 0)
        return;

    for (const auto& node : nodesUnderLock())
    {
        if (node->isTeChannel() || node->uniqueId() != (int64_t) uniqueId)
            continue;

        // Releases a stale entry at its old address and re-reads the identity when it moved.
        node->setAddress (address);
        const bool teSubwoofer = ModelCatalogue::hasTeChannels (node->modelCode());

        if (! node->online())
        {
            // Back on the network; the refresh brings the node itself online.
            changed = true;
            if (teSubwoofer)
                setTeChannelsOnline (*node, true);
            continue;
        }

        if (node->ping())
        {
            node->parseStatusReply();
        }
        else
        {
            // The failed ping took the node offline.
            changed = true;
            if (teSubwoofer)
                setTeChannelsOnline (*node, false);
        }
    }
}

// A table entry no node stands for: a device that answers is one the refresh has still to take
// in (its identification may have failed), so the network counts as changed; one that stays
// silent through the pings has left, and its address is free again.
void MainController::pingUnmatchedEntry (int address)
{
    const uint32_t uniqueId = engine->getUniqueId (address);
    if (uniqueId == 0)
        return;
    for (const auto& node : nodesUnderLock())
        if (node->uniqueId() == (int64_t) uniqueId)
            return;

    if (engine->ping (address, NodeRecord::kPingTries))
        networkChanged.store (true);
    else
        engine->releaseEntry (address, uniqueId);
}

void MainController::setTeChannelsOnline (const NodeRecord& subwoofer, bool online)
{
    for (const auto& node : nodesUnderLock())
    {
        if (! node->isTeChannel() || node->uniqueId() != subwoofer.uniqueId())
            continue;
        if (online)
            node->setOnline (true);
        else
            takeNodeOffline (*node);
    }
}

// One node per step.
void MainController::takeEveryNodeOffline()
{
    std::vector<std::shared_ptr<NodeRecord>> snapshot;
    for (const auto& node : copyNodeList (snapshot))
    {
        const Lock lock (nodeListMutex);
        takeNodeOffline (*node);
    }
}

// Runs only while the system is powered up; until then the change stays pending. The refresh
// takes the node-list lock per address, and the bypass per node.
void MainController::refreshAfterChange()
{
    const auto model = currentSetup();
    {
        const Lock lock (nodeListMutex);
        if (! networkChanged.load() || model == nullptr || model->systemPowerStatus != 1)
            return;
    }

    // Cleared first, so that a change reported while the refresh runs is kept for the next pass.
    networkChanged.store (false);
    model->refreshNodes();
    sendBassManagementBypass (bassManagementBypassActive.load());

    if (calibrationBypassActive.load())
    {
        for (const auto& node : model->copyNodeList())
        {
            const Lock lock (nodeListMutex);
            if (node->online() && node->model() != nullptr && node->inGroup())
                node->model()->setBypass (false);
        }
    }

    systemChanged.sendChangeMessage();
}

void MainController::sendBassManagementBypass (bool on)
{
    const std::lock_guard<std::mutex> guard (framesLock);
    const uint8_t flag = on ? 1 : 0;
    // Broadcasts: no reply to examine.
    hnet::encodeGlobalFlag2D (*frames, hnet::kBroadcast, flag);
    (void) engine->exchange (*frames);
    hnet::encodeGlobalFlag3D (*frames, hnet::kBroadcast, flag);
    (void) engine->exchange (*frames);
}
