#pragma once

#include "NodeListLock.h"
#include "adapter/ControllerLink.h"
#include "platform/HidBackend.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Adapter;
class hovHNetEngine;
class NodeRecord;
class SetupModel;
struct HNetMessage;

// Program-wide values of the controller, one each.
// The separator every folder and file path of the controller core is joined with.
extern juce::String pathSeparator;
// Poll passes made while the adapter is online, 0 to 4; the fifth pass is a full one.
extern std::atomic<int> pollPassCounter;
// The system switches; written and read by several threads.
extern std::atomic<bool> dimActive;
extern std::atomic<bool> bassManagementBypassActive;
extern std::atomic<bool> calibrationBypassActive;

// The control hub: owns the HNet engine, the adapter, the open setup and the change
// broadcasters, and polls the network on a thread of its own every 100 ms.
//
// Locks: `nodeListMutex` is the node-list lock handed to every setup model. A poll pass holds it
// throughout, and every operation here that walks the nodes holds it while it does; nothing that
// holds it waits for the controller thread. The controller's own frames are built under
// framesMutex(), taken after the node-list lock and before the engine lock.
class MainController : public juce::Thread, public juce::ChangeListener
{
public:
    // The engine is built by initialise on this backend; the program's is hidapi.
    explicit MainController (std::unique_ptr<platform::HidBackend> backend = platform::makeHidapiBackend());
    // Stops the thread (without a time limit) before anything it uses goes.
    ~MainController() override;

    enum class ThreadStart
    {
        start,
        leaveStopped    // the caller runs the passes itself
    };
    // Creates the engine, the adapter and a setup, and starts the thread. Once.
    void initialise (const juce::String& version, ThreadStart threadStart = ThreadStart::start);

    void run() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // One poll pass: links the adapter, counts the pass, queries the adapter (four passes of five)
    // or discovers and pings the network (the fifth), then refreshes the nodes when the network
    // changed and the system is powered up.
    void pollNetwork();

    // ---- signal sensing ----
    // True when every online device of the active group reports no signal; then powers off.
    bool checkSignalDetection();
    void resetSignalDetection();
    void armSignalDetection();
    void disarmSignalDetection();

    // ---- network and devices ----
    // The setup's node list into `list`; the copy shares the nodes.
    std::vector<std::shared_ptr<NodeRecord>>& copyNodeList (std::vector<std::shared_ptr<NodeRecord>>& list);
    void resetNetwork();
    void markNetworkChanged() { networkChanged.store (true); }
    bool factoryReset();
    // The adapter and the devices with a firmware update, joined by ", ", into `names`; false
    // (and `names` unchanged) when there is none.
    bool listFirmwareUpdates (juce::String& names);
    int getReferenceLevelResult() const { return referenceLevelResult.load(); }
    Adapter* getAdapter() const { return adapter.get(); }
    hovHNetEngine* getEngine() const { return engine.get(); }
    // The open setup; the caller holds the node-list lock while it uses it (a load replaces it).
    SetupModel* getSetupModel() const { return setupModel.get(); }

    // ---- system power ----
    void setPower (bool on, const juce::String& source);

    // ---- knob and remote keys, applied after each pass ----
    void handlePowerMateEvents();
    void handleRemoteControlEvents();

    // ---- setups and folders ----
    void prepareFolders();
    void loadRecentFiles();
    void openLastUsedSetup();
    // Replaces the setup with a fresh one holding its first group.
    void newSetup();

    // ---- microphone and cloud ----
    void loadMicrophoneSensitivity (const juce::String& microphoneSerial);
    void configureCloudUrls();
    void checkCloudLogin();

    std::mutex& framesMutex() { return framesLock; }

    // ---- cloud state ----
    std::atomic<bool> cloudOnline { false };
    std::atomic<bool> loggedIn { false };
    std::atomic<bool> keepLoggedIn { false };
    juce::String cloudEnvironment;      // "prod" for the production service
    juce::String cloudSetupList;

    // ---- the change broadcasters, in this order ----
    juce::ChangeBroadcaster systemChanged;
    juce::ChangeBroadcaster adapterConnected;
    juce::ChangeBroadcaster levelViewChanged;
    juce::ChangeBroadcaster filterSettingsChanged;
    juce::ChangeBroadcaster groupViewChanged;
    juce::ChangeBroadcaster levelChanged;
    juce::ChangeBroadcaster muteToggled;
    juce::ChangeBroadcaster dimToggled;
    juce::ChangeBroadcaster levelTextChanged;
    juce::ChangeBroadcaster bassManagementBypassToggled;
    juce::ChangeBroadcaster startupLevelActive;
    juce::ChangeBroadcaster powerStateChanged;
    juce::ChangeBroadcaster signalDetectionPowerOff;
    juce::ChangeBroadcaster onlineStateChanged;
    juce::ChangeBroadcaster unusedBroadcaster;
    juce::ChangeBroadcaster controllerStateChanged;

    // ---- flags ----
    std::atomic<bool> measurementRunning { false };
    NodeRecord* pairingBassUnit = nullptr;
    NodeRecord* pairingMonitor = nullptr;
    NodeListLock nodeListMutex;
    std::atomic<int> referenceLevelResult { 0 };
    juce::StringArray recentFiles;
    juce::String appVersion;
    std::atomic<bool> networkPollAllowed { false };
    std::atomic<bool> networkChanged { false };
    std::atomic<bool> adapterLinked { false };
    std::atomic<bool> pollingEnabled { false };
    juce::String workingFolder;
    juce::String currentSetupPath;
    juce::String currentGroupFolder;
    std::atomic<bool> setupOpen { false };
    std::atomic<bool> signalDetectionArmed { false };

private:
    // The adapter's view of the controller. A member of its own: the link's accessor and the
    // broadcaster it hands out share the name controllerStateChanged.
    class AdapterLink : public ControllerLink
    {
    public:
        explicit AdapterLink (MainController& owner) : controller (owner) {}
        juce::ChangeBroadcaster& controllerStateChanged() override { return controller.controllerStateChanged; }
        std::optional<Z120UiSettings> activeGroupUiSettings() override { return controller.activeGroupUiSettings(); }

    private:
        MainController& controller;
    };

    // Takes the node-list lock: the adapter asks for it without its own lock held.
    std::optional<Z120UiSettings> activeGroupUiSettings();

    // Steps of a pass; each runs under the node-list lock. False: the pass ends here.
    bool linkAdapter();
    bool shortPass();
    bool fullPass();
    void matchAddress (int address, bool& changed);
    void refreshAfterChange();
    // Every node without its address and table entry, offline and not seen.
    void takeEveryNodeOffline();
    // The eight channel nodes of a TE subwoofer, online or offline with it.
    void setTeChannelsOnline (const NodeRecord& subwoofer, bool online);
    void sendBassManagementBypass (bool on);
    std::vector<std::shared_ptr<NodeRecord>> nodesUnderLock() const;
    int adapterGenerationNow();

    std::unique_ptr<platform::HidBackend> pendingBackend;
    std::unique_ptr<hovHNetEngine> engine;
    std::unique_ptr<SetupModel> setupModel;
    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<HNetMessage> frames;
    std::mutex framesLock;
    AdapterLink adapterLink { *this };

    JUCE_DECLARE_NON_COPYABLE (MainController)
};
