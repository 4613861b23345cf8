/*
 * Brings the controller up and down, runs its poll loop and answers questions about the open
 * setup. initialise builds the engine, the adapter and the setup model in that order, opens a
 * setup, and only then allows polling and starts the thread. The setup model is shared between
 * threads, so its pointer is read under nodeListMutex and node lists leave as copies. A factory
 * reset holds the poll off for its whole run, then plays the user's level again.
 */
#include "MainController.h"
#include "PollHeldOff.h"
#include "SharedValues.h"

#include "SetupModel.h"
#include "adapter/Adapter.h"
#include "hnet/DeviceWord.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

// Empty until initialise fills it, so no path may be joined before then.
juce::String pathSeparator;
std::atomic<int> pollPassCounter { 0 };
std::atomic<bool> dimActive { false };
std::atomic<bool> bassManagementBypassActive { false };
std::atomic<bool> calibrationBypassActive { false };

namespace
{
constexpr int kStartupPauseMs = 500;
using corevalues::kRecentFileCount;
constexpr int kThreadPassWaitMs = 100;
using corevalues::kSilenceDb;

using Lock = std::lock_guard<NodeListLock>;
} // namespace

MainController::MainController (std::unique_ptr<platform::HidBackend> backend)
    : juce::Thread ("mainController"), pendingBackend (std::move (backend))
{
}

// The thread is stopped first and without a time limit: a thread killed mid-pass could hold the
// node-list lock or an exchange. Passes look for the stop request between pings, so it ends soon.
MainController::~MainController()
{
    // Null when initialise never ran; the steps below cope with that too.
    if (adapter != nullptr)
    {
        adapter->potentiometerChanged.removeChangeListener (this);
        adapter->setControllerLink (nullptr);
    }

    reportedSwitches.stop();
    stopThread (-1);
    pollingEnabled.store (false);

    // The model was given raw pointers to the engine and the adapter, so it is let go before
    // either of them.
    replaceSetupModel (nullptr);
    engine.reset();
    frames.reset();
    adapter.reset();
}

void MainController::initialise (const juce::String& version, ThreadStart threadStart)
{
    // The engine doubles as the mark of a finished call: a second call changes nothing.
    if (engine != nullptr)
        return;

    pollingEnabled.store (false);
    platform::pause (kStartupPauseMs);

    pairingBassUnit = nullptr;
    pairingMonitor = nullptr;
    recentFiles.clear();
    // Fills the list with empty entries, which getRecentFile reports as no file.
    for (int i = 0; i < kRecentFileCount; ++i)
        recentFiles.add ({});

    pathSeparator = juce::File::getSeparatorString();

    appVersion = version;
    networkChanged.store (false);
    adapterLinked.store (false);
    // Several of these values are program-wide, so they are set back here in case an earlier
    // controller in the same process changed them.
    referenceLevelResult.store (0);
    pollPassCounter.store (0);
    bassManagementBypassActive.store (false);
    dimActive.store (false);
    calibrationBypassActive.store (false);
    currentSetupPath = {};

    // The injected backend is moved out and can be used once; without one the hidapi backend is
    // built.
    engine = std::make_unique<hovHNetEngine> (pendingBackend != nullptr ? std::move (pendingBackend)
                                                                         : platform::makeHidapiBackend());

    frames = std::make_unique<HNetMessage>();
    adapter = std::make_unique<Adapter>();
    adapter->setControllerLink (&adapterLink);
    setupOpen.store (false);

    prepareFolders();
    (void) loadRecentFiles();   // a missing or unreadable list leaves it empty

    {
        // The model gets its stamp, engine and adapter before it is published, so no thread that
        // takes the lock can see it half set up.
        auto created = std::make_unique<SetupModel> (nodeListMutex);
        created->setStamp (appVersion);
        created->setEngine (engine.get());
        created->setAdapter (adapter.get());
        const Lock lock (nodeListMutex);
        setupModel = std::move (created);
    }
    adapter->setEngine (engine.get());

    adapter->connect (false);
    adapter->potentiometerChanged.addChangeListener (this);

    // setupOpen was cleared above, so it is true here only if the last used setup really opened;
    // otherwise a fresh setup takes its place.
    openLastUsedSetup();
    if (! setupOpen.load())
        newSetup();

    networkPollAllowed.store (true);
    pollingEnabled.store (true);

    // The login check sends its requests through the addresses and transport built here, so this
    // order matters.
    configureCloudUrls();
    checkCloudLogin();

    if (threadStart == ThreadStart::start)
        startThread();
}

void MainController::run()
{
    while (! threadShouldExit())
    {
        // The stop request wakes this wait.
        wait (kThreadPassWaitMs);
        if (threadShouldExit())
            break;
        // Skips the key events as well as the poll; the next try comes after another wait of up to
        // 100 ms.
        if (adapter->busy.load())
            continue;
        pollNetwork();
        handlePowerMateEvents();
        handleRemoteControlEvents();
    }
}

// ---- network and devices ----

std::vector<std::shared_ptr<NodeRecord>>& MainController::copyNodeList (std::vector<std::shared_ptr<NodeRecord>>& list)
{
    {
        const Lock lock (nodeListMutex);
        if (setupModel != nullptr)
            list = setupModel->copyNodeList();
        else
            list.clear();
    }
    // Called outside the block above, so the hook may itself take the lock or change the network.
    if (afterNodeListCopy)
        afterNodeListCopy();
    return list;
}

// Takes no lock itself: the caller must hold nodeListMutex, as listFirmwareUpdates does.
std::vector<std::shared_ptr<NodeRecord>> MainController::nodesUnderLock() const
{
    return setupModel != nullptr ? setupModel->copyNodeList() : std::vector<std::shared_ptr<NodeRecord>> {};
}

void MainController::resetNetwork()
{
    networkPollAllowed.store (true);
    if (engine != nullptr)
        engine->resetNetwork();
}

// The poll is held off rather than locked out: the walk lets waiting user actions in between
// its node steps, but no poll frame comes between the reset's frames.
bool MainController::factoryReset (const WalkProgress& progress)
{
    if (engine == nullptr)
        return false;
    // Lives until the function returns, so the poll also stays off while the level is restored.
    const PollHeldOff pollHeldOff (networkPollAllowed);
    engine->setMasterLevel (kSilenceDb);
    engine->broadcastCommand4();
    // The shared pointer keeps this model alive if another setup replaces it during the walk.
    const auto model = currentSetup();
    const bool result = model != nullptr && model->factoryResetDevices (progress);
    {
        // The user's level as the volume path plays it (dim, the controller's output, the
        // bypass, a group switch's silence that began meanwhile).
        const std::lock_guard<NodeListLock> lock (nodeListMutex);
        // Runs even when the reset failed or no setup was open; otherwise the system would stay at
        // the silence sent above.
        playOnNetwork (hnet::toSingle (userLevelLocked()));
    }
    return result;
}

bool MainController::listFirmwareUpdates (juce::String& names)
{
    if (adapter == nullptr)
        return false;

    // Collected in a local so that names stays untouched when nothing is found.
    juce::String found;
    juce::String statusText;
    if (adapter->isUsbLinkUp() && adapter->firmwareStatus (statusText) == 1)
        found = adapter->displayName();

    const Lock lock (nodeListMutex);
    for (const auto& node : nodesUnderLock())
    {
        // Offline devices and unplaced ones (ring -1) are left out; only state 1 counts as an
        // update. With the adapter A and one matching node B the text becomes "A, B".
        if (! node->online() || node->ring() < 0 || node->getFirmwareUpdateState (statusText) != 1)
            continue;
        if (found.isNotEmpty())
            found << ", ";
        found << node->name();
    }

    if (found.isEmpty())
        return false;
    names = found;
    return true;
}

std::optional<Z120UiSettings> MainController::activeGroupUiSettings()
{
    // The settings are returned by value, so the caller can use them after the lock is released
    // and the group is gone.
    const Lock lock (nodeListMutex);
    if (setupModel == nullptr)
        return std::nullopt;
    if (const GroupRecord* group = setupModel->getActiveGroupRecord())
        return group->ui.get();
    return std::nullopt;
}

