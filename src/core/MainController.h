#pragma once

#include "CloudHosts.h"
#include "CloudUserState.h"
#include "GroupSwitchQueue.h"
#include "MachineIdentity.h"
#include "MeasurementPoint.h"
#include "NodeListLock.h"
#include "WalkProgress.h"
#include "adapter/ControllerLink.h"
#include "hnet/Encoders.h"
#include "platform/HidBackend.h"
#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Adapter;
class GroupRecord;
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
// Locks: `nodeListMutex` is the node-list lock handed to every setup model. It is held for one
// step at a time: a poll pass takes it for each node's exchanges, a user's action (volume, mute,
// dim, a key or knob step) holds it for its whole run, and the long operations (power, group
// activation) take it per frame or member and stop when their group is no longer the active
// one. Nothing that holds it waits for the controller thread. The controller's own frames are
// built under framesMutex(), taken after the node-list lock and before the engine lock.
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
    // Runs after each copyNodeList on the reading thread, the lock released: a test's way to let
    // the network change at the moment a page reads. Set only while no other thread reads.
    std::function<void()> afterNodeListCopy;
    void resetNetwork();
    void markNetworkChanged() { networkChanged.store (true); }
    // Silences the system, resets the active group's devices (factoryResetDevices) and sets
    // the master level back to the adapter's volume; the poll waits meanwhile.
    bool factoryReset (const WalkProgress& progress = {});
    // The adapter and the devices with a firmware update, joined by ", ", into `names`; false
    // (and `names` unchanged) when there is none.
    bool listFirmwareUpdates (juce::String& names);
    int getReferenceLevelResult() const { return referenceLevelResult.load(); }
    Adapter* getAdapter() const { return adapter.get(); }
    hovHNetEngine* getEngine() const { return engine.get(); }
    // The open setup; the caller holds the node-list lock while it uses it (a load replaces it).
    SetupModel* getSetupModel() const { return setupModel.get(); }
    // The setup, kept alive for the caller (a long walk outlives a replaced setup); taken
    // under the node-list lock.
    std::shared_ptr<SetupModel> currentSetup();

    // ---- system volume, mute, dim, power and bypasses ----
    // `source` names who asks ("tav", "controller", "midi", "kvd", "infoZ120", "toast" or
    // empty); nothing depends on it.
    // Clamps to the setup's maximum level, then to -100 dB; sends, stores and mirrors the level.
    void setVolume (float dB, const juce::String& source);
    // Sends the level (with dim and the calibration-bypass offset) when it may reach the
    // network, else the off level; mirrors it into the adapter's volume record.
    void applyVolume (float dB);
    // Half-dB steps of the keyboard; nothing while a wired knob is attached.
    void volumeUp();
    void volumeDown();
    void setMute (bool on, const juce::String& source);
    void setDim (bool on, const juce::String& source);
    void setPower (bool on, const juce::String& source);
    // Powers off when the setup asks for automatic shut-down; true.
    bool autoShutDown();
    // Powers up when the setup asks for it or was last powered up, else off; true.
    bool applyStartupPower();
    void setBassManagementBypass (bool on, const juce::String& source);
    void setCalibrationBypass (bool on, const juce::String& source);
    // The reference controller's preset, turned by the program (its popup's PRESET): one step
    // under the node-list lock. The controller's keys are taken first, and the turn applies to
    // what they left: on, the lamp and the preset's level; off, the lamp off and the level from
    // before the preset, as the controller's own key does (the level stays where none is known).
    void pressReferenceControllerPreset (bool on, const juce::String& source);
    // Lights the reference controller's preset at `presetLevel` (the panel's first preset), its
    // keys taken first; the level is the caller's to set.
    void lightReferenceControllerPreset (float presetLevel);
    // The controller's preset lamp follows the panel's first preset: lit while the user's level
    // is `firstPreset` and not `secondPreset`. Its keys are taken before the lamp is changed.
    void showPresetLampForLevel (float firstPreset, float secondPreset);
    float getVolume() const;
    // The level the user has: the adapter's, or while a group switch's silence stands in it, the
    // level the user had before (steps go from it, the switch ends with it).
    float getUserLevel();
    bool isMuteActive() const;
    bool isDimActive() const;
    bool isBassManagementBypassActive() const { return bassManagementBypassActive.load(); }
    bool isCalibrationBypassActive() const { return calibrationBypassActive.load(); }
    int getSystemPowerStatus();
    // The microphone's RMS and peak level in whole dB; true.
    bool getMeterLevels (int& rms, int& peak);

    // ---- knob and remote keys, applied after each pass ----
    void handlePowerMateEvents();
    void handleRemoteControlEvents();

    // ---- layout mode ----
    // Silences the system and puts every device into layout mode with a neutral input (not
    // stored); true.
    bool enterLayoutMode();
    // The first node whose serial number is the text, never the lower box of a two-box
    // loudspeaker (its upper box stands for the pair); null when there is none.
    std::shared_ptr<NodeRecord> findNodeBySerialNumber (const juce::String& serialNumber);
    // Every node to the UnPlaced cell (ring, index and layer -1), one node per hold of the
    // node-list lock; then systemChanged.
    void unplaceAllDevices();
    // The device newNode replaces the missing device oldNode of the same model: it takes over
    // its identity in the nodes and every group, and in every group folder the old device's
    // measurement and result files are copied to names with the new serial text (the old files
    // stay). False, with nothing changed, otherwise.
    bool copySpeakerMeasurement (NodeRecord& oldNode, NodeRecord& newNode);
    // A group folder without "totav.json": oldText + each measurement and result suffix copied
    // to newText + the suffix; a missing source is skipped, an existing target replaced.
    static void renameMeasurementFiles (const juce::File& groupFolder, const juce::String& oldText,
                                        const juce::String& newText);
    // A group folder with "totav.json": the first "speaker" entry whose "uid" is oldText names
    // newText, and the document is rewritten whole (left as it is when it is no JSON object, is
    // larger than kLargestResultFileBytes or cannot be read); then the takes oldText.wav,
    // oldText_1.wav ... up to the first missing one are copied. True when the document was written.
    static bool renameMeasurementJsonEntry (const juce::File& jsonFile, const juce::File& groupFolder,
                                            const juce::String& oldText, const juce::String& newText);

    // ---- partner picks of the calibration pages (one tile click each) ----
    // The woofer-system pick: a woofer extension becomes the pending bass unit, a main unit the
    // pending monitor, and once both are picked each model names the other as its partner. The
    // picked tiles flash. False (and the pending monitor dropped) for a null node or any other
    // device; otherwise systemChanged and true. Holds the node-list lock for the pick.
    [[nodiscard]] bool pickWooferSystemPartner (NodeRecord* node);
    // The same for the subwoofer-to-monitor phase-alignment pair ("PhaseCalibratedWith"); a
    // woofer extension or a null node is ignored.
    void pickSyncoraPartner (NodeRecord* node);

    // ---- groups ----
    // Silences the system, makes group n (1-based, 0 none) active, sends its settings and
    // restores the level; an n outside 0..group count is logged and ignored. The user's choice:
    // a switch the reference controller's group key asked for and that still waits gives way.
    void activateGroup (int n);
    void activatePreviousGroup();
    void activateNextGroup();
    // True while a switch that the reference controller's group key asked for runs or waits.
    bool groupSwitchPending() const { return reportedSwitches.busy(); }
    // Sends every device its settings of the active group, and the reference controller the
    // group's records.
    void applyGroupSettings();
    // Removes the active group (not the last one) and deletes its data folder.
    void deleteCurrentGroup();
    // Adds a copy of the active group, activates it and copies its data folder.
    void duplicateCurrentGroup();
    // Checks a new name for the active group and copies its data folder to it. 0 done (or
    // nothing to do), -1 the name is another group's, -2 the name cannot be a folder or the copy
    // failed; on -1 and -2 `newName` holds the active group's name again.
    int RenameGroup (juce::String& newName);
    // The active group's data folder; "" without a setup path or for a group name that cannot
    // be a folder.
    juce::String getCurrentGroupFolder();
    // The active group, null when none is. The caller holds the node-list lock while it uses it.
    GroupRecord* getActiveGroup() const;
    // Left untouched without an active group.
    void getActiveGroupLoudness (int& signalLevel, int& targetLevel, float& calibratedLevel);
    // The active group's loudness standard (LUFS, dB SPL) and calibrated reference level in dB
    // (-120: not calibrated); nothing without an active group.
    void setGroupReferenceLevel (int signalLevel, int targetLevel, float calibratedLevel);
    // False, and nothing set, without an active group.
    bool getActiveGroupCloudCalibrationFlag();
    void setActiveGroupCloudCalibrationFlag (bool inCloud);

    // ---- setup paths ----
    // The file name of the current setup path (the whole path without a separator).
    juce::String getCurrentSetupName() const;
    // The current setup path before its last separator (the whole path without one, the
    // separator itself when it comes first).
    juce::String getCurrentSetupFolder() const;
    // The data folder of a setup document: its folder, then "_" and the document's base name.
    void getDataFolderPath (const juce::String& path, juce::String& dataFolder) const;
    // ---- setup documents ----
    // Opens a setup document. The document is read into a new model, which becomes the setup
    // only when the read succeeds; on failure the previous setup, its path and the adapter's
    // state stay. Stops the controller thread meanwhile and restarts it when it was running.
    // Returns setupOpen.
    bool ReadSetup (const juce::String& path);
    // Saves the setup to `path` (optionally copying the current data folder beside it first).
    // The document is replaced whole or not at all; the current path, the last used setup and
    // the recent files change only when it was written.
    [[nodiscard]] bool WriteSetup (const juce::String& path, bool duplicateDataFolder);
    // Writes the setup's header values of `keys` (the document's keys without the colon) into
    // the open setup's document, the rest of the document kept as it is: a page whose Cancel
    // reads the setup back keeps its unconfirmed work out of the document, but not these. The
    // document is replaced whole or not at all; false when none is open or it has no header.
    [[nodiscard]] bool writeSetupValues (const juce::StringArray& keys);
    // Imports a document into "Setup Files" and opens the copy.
    bool importSetup (const juce::String& path);
    void importTemplateSetup();
    void exportTemplateSetup();
    // "ExportToDesktop", "SaveToCloud" or "GetSupport"; true when the archive exists afterwards.
    [[nodiscard]] bool exportSetupZip (const juce::String& mode);
    // The same; `stopRequested` is asked between the entries and between the blocks of each,
    // and true ends the packing at once with no archive written (false).
    [[nodiscard]] bool exportSetupZip (const juce::String& mode, const std::function<bool()>& stopRequested);
    // One file of a setup archive and its name there.
    struct SetupArchiveEntry
    {
        juce::File file;
        juce::String storedName;
    };
    // What the archive of the current setup holds, in order: the setup file, then every file
    // below its data folder (links and files outside it left out). Empty when the setup file is
    // not on disk. With `logged`, what is missing or left out is logged.
    [[nodiscard]] std::vector<SetupArchiveEntry> setupArchiveEntries (bool logged) const;
    juce::String getCurrentSetupPath() const { return currentSetupPath; }
    bool isSetupOpen() const { return setupOpen.load(); }
    // "lastUsedSetup" into the current path; false when there is none.
    bool getLastUsedSetup();
    // The current path into "lastUsedSetup" and at the top of the recent files.
    bool setLastUsedSetup();
    void openLastUsedSetup();
    // Replaces the setup with a fresh one holding its first group.
    void newSetup();
    // The setup's start-up level, or the wired knob's level when the start-up level is off and
    // a knob is wired, as the volume; while the open setup is reloaded, at most the level the
    // user had before.
    void applyStartupVolume();

    // ---- program folders and file helpers ----
    // Creates the program's folders, writes "version.txt" and refreshes the engine copies.
    void prepareFolders();
    juce::String getAppDataFolder() const { return appFolder.getFullPathName(); }
    juce::String getSetupFilesFolder() const { return setupFilesFolder.getFullPathName(); }
    // The previous version's setup folder: the start of File > Import Setup.
    juce::String getLegacySetupFolder() const;
    juce::File getTemplateFolder() const { return templateFolder; }
    // The template setup document that importTemplateSetup copies.
    juce::File getTemplateSetupFile() const { return templateFolder.getChildFile ("template.rux"); }
    // False (after the log line) when the folder does not exist afterwards.
    bool createDirectory (const juce::String& path);
    // Deletes the matching files directly inside the folder; false when one stays.
    bool deleteFilesWithExtension (const juce::String& folder, const juce::String& pattern);
    // Copies a folder with all its content; false for a missing source or at the first copy
    // that fails.
    [[nodiscard]] bool duplicateDirectory (const juce::String& source, const juce::String& destination);

    // ---- calibration working files (MainControllerCalibrationFiles.cpp) ----
    // Empty the working folder itself (never its sub-folders) before a measurement: the run's
    // results first, then (with the partner marks) everything else of a measurement.
    void clearResultFiles();
    void clearMeasurementFolder();
    // Copies the run's files from the working folder into the active group's data folder.
    void CopyFitOraFiles();

    // ---- measurement takes (MainControllerMeasurement.cpp) ----
    // Makes one loudspeaker play its measurement signal at levelDb while the capture runs, with
    // the network silenced before and after and the poll held off meanwhile; a refused request
    // is made once more. True when the device model accepted it (false when offline). Takes the
    // node-list lock per step, never across the pause.
    [[nodiscard]] bool prepareDeviceForMeasurement (float levelDb, NodeRecord& node, bool bypass, bool twoBox);
    // One woofer-extension take: the network silenced, the extension given the group's
    // bass-extension mode, crossover 0 and its main loudspeaker's level, time of flight and high
    // shelf 1 (stored; zeros without a main loudspeaker), then played with the drivers whose mute
    // flag is clear while the capture runs, the poll held off meanwhile; a refused request is
    // made once more. True when the model accepted it. Takes the node-list lock per step.
    [[nodiscard]] bool prepareZudovaVuzMeasurement (float levelDb, NodeRecord& extension, bool muteWoofer,
                                                    bool muteMiddle, bool muteTweeter);
    // The broadcast measurement frame of the two-box factory take, played at 0 dB.
    void sendMeasurementModeCommand();
    // The next capture is written to `name` in the working folder; a name that cannot be a file
    // name there sets no capture file, so that capture fails.
    void setMeasurementFile (const juce::String& name);

    // ---- optimiser input files (MainControllerOptimiserInput.cpp) ----
    // Records a measured loudspeaker of the active group in "tofitora.json" (json) or
    // "duet.txt", and marks its mirrored partner in partnerWritten.
    void writeFitOraInput (NodeRecord& node, int positionIndex, double sweepLevel, bool json);
    void writeFitOraJson (NodeRecord& node, int positionIndex, double sweepLevel);
    void writeDuetInput (NodeRecord& node, NodeRecord& partner, int positionIndex, double sweepLevel);

    // ---- woofer-extension optimiser input files (MainControllerWooferInput.cpp) ----
    // Each rebuilds its whole file ("toZudovaVuz.json", "wext_cal_config.txt") from the setup:
    // every woofer extension of the active group with the levels of its latest takes. The
    // arguments (the take just made) are not used. The second marks mirrored twins it lists in
    // partnerWritten.
    void writeZudovaVuzInput (NodeRecord& node, int position, double level);
    void writeZudovaVuzConfig (NodeRecord& node, int position, double level);

    // ---- calibration results (MainControllerCalibrationResults.cpp) ----
    // Result files are a few kB; a larger one than this is no result and is not read.
    static constexpr juce::int64 kLargestResultFileBytes = 64 * 1024 * 1024;
    // What the user is told when an apply operation finds a result for no member.
    static constexpr const char* kResultForNoMemberText = "The calibration result holds no loudspeaker of this group.";
    // Each walks a snapshot of the node list and takes the node-list lock per member step; it
    // stops when the group it began with is no longer the active one (or the setup changed).
    // The members are the active group's devices other than AES/EBU interfaces and woofer
    // extensions. Imports the engine's filter text of every member, aligns, normalises, sends.
    // False, with nothing changed or sent after the imports, when no member took a result.
    [[nodiscard]] bool applyLocalFitOraResults();
    // Imports the cloud result file's loudspeaker objects, aligns, normalises, sends. False, with
    // nothing changed or sent after the imports, when no member took a result.
    [[nodiscard]] bool applyCloudFitOraResults (const juce::File& resultFile);
    // What applying the woofer-extension results did: whether the walk reached its end with the
    // group it began with, and the result files that were there but could not be read (too
    // large, unreadable, or no result object); those devices keep their filters.
    struct WooferResultsApplied
    {
        bool completed = false;
        juce::StringArray unreadableFiles;
    };
    // Every woofer extension of the active group, online or not: mode and crossover from the
    // group, its "<serial>_WS.txt" and its main loudspeaker's "<partner>_Main.txt" imported when
    // present; then the mirrored pairs' time of flight and every device's settings sent again.
    WooferResultsApplied applyZudovaVuzResults();
    // Lowest member at 0 dB, every other at its negative difference; writes "fitora_levels.txt".
    bool normaliseCalibrationLevels();
    // The monitors' time of flight less their processing latency, then aligned to the latest.
    void compensateDeviceLatencies();
    // Mirrored pairs of one model whose delays differ by at most the threshold take the smaller.
    void equaliseTimeOfFlight (float thresholdMs);

    // ---- calibration curves (MainControllerFitOraCurves.cpp) ----
    // The engine's progress file (progressMode, no node) or a loudspeaker's curve file; sets
    // `title` in progressMode. 544 flat points when there is no file, none when it cannot be read.
    std::vector<MeasurementPoint> readFitOraTextCurves (NodeRecord* node, juce::String& title, bool progressMode);
    // A loudspeaker's measured curve from the cloud result file of the group or working folder.
    std::vector<MeasurementPoint> readFitOraResultCurves (NodeRecord* node, bool fromWorkingFolder);

    // ---- recent files ----
    [[nodiscard]] bool loadRecentFiles();
    [[nodiscard]] bool saveRecentFiles();
    // Puts the current path at index 0 and saves the list; false for an empty path.
    bool addToRecentFiles();
    // False, with `path` unchanged, for an empty entry or an index outside 0..9.
    bool getRecentFile (int index, juce::String& path) const;

    // ---- microphone and cloud ----
    // The measurement microphone's level judged for a measurement (MainControllerMicrophone.cpp).
    static constexpr int kMicrophoneLevelTooLow = -1;
    static constexpr int kMicrophoneLevelFine = 0;
    static constexpr int kBackgroundNoiseHigh = 1;
    int getMeasurementLevelState();
    // Looks for the correction file of a microphone serial, kind "local" or "cloud", and sets
    // calibrationMicSerial; the status word ("MicFoundLocally", "NotFoundLocally", the cloud's
    // answer, "ExceptionCatched" or "NoValue").
    // A tripped `cancel` ends the cloud's question at once.
    juce::String findMicrophoneCalibration (const juce::String& kind, const juce::String& serial,
                                            std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // The 1 kHz correction of the microphone's local correction file into the adapter.
    void loadMicrophoneSensitivity (const juce::String& microphoneSerial);
    // The local optimisation engine lies in the engine install folder.
    bool isLocalCalibrationEngineInstalled() const;
    // Where the cloud lives; handed over before initialise, which builds the addresses from it.
    void setCloudHosts (CloudHosts hosts) { cloudHosts = std::move (hosts); }
    [[nodiscard]] const CloudHosts& getCloudHosts() const { return cloudHosts; }
    // Where the optimisation engines are installed, in place of the program files' folder; set
    // before initialise, which copies them into the working folder.
    void setEngineInstallFolder (const juce::File& folder) { engineInstallFolder = folder; }
    // The transport of every cloud request, trusting the hosts' CA bundle (built by
    // configureCloudUrls).
    [[nodiscard]] platform::HttpTransport& cloudTransport();
    // Builds the cloud addresses from the hosts and the transport that reaches them.
    void configureCloudUrls();
    // Where the MAC address and the logon name come from; the operating system unless a test
    // hands over its own (before initialise, whose login check asks them first).
    void setMachineIdentity (MachineIdentity identity) { machineIdentity = std::move (identity); }

    // ---- cloud login session (MainControllerCloudLogin.cpp) ----
    // Each blocks on its requests for at most their time-outs; none holds a lock meanwhile
    // except checkCloudLogin its own. A tripped `cancel` ends the request in flight and fails
    // the later ones, as if no reply came.
    using CancelToken = std::shared_ptr<platform::HttpCancelToken>;
    // Rebuilds the session from the stored login (refreshing its tokens when needed); else
    // records the user as not logged in. Ends with onlineStateChanged. Two checks, on the
    // message thread and on a cloud job's worker, run one after the other. A tripped `cancel`
    // ends its requests at once and leaves the stored login as it was.
    void checkCloudLogin (CancelToken cancel = {});
    // Fills the user's texts from the login info of `id` ("LoginInfoOK", "NoUserInfo",
    // "LoginInfoNotValid" or ""); logged in when the user id, name and e-mail all came.
    juce::String fetchLoginInfo (const juce::String& id, CancelToken cancel = {});
    // "AccessTokenValid" when the authorization server accepts the token, else
    // "AccessTokenNotValid".
    juce::String checkAccessToken (const juce::String& token, CancelToken cancel = {});
    // Tests the stored access token and, when it is refused, trades the stored refresh token for
    // a new pair; works on the stored login only. "AccessTokenValid", "AccessTokenNotValid",
    // "EmptyToken" or "" (refused, or an unreadable reply).
    juce::String refreshAccessToken (CancelToken cancel = {});
    // Records a user who is not logged in; the whole reply, or "NoResponse" without one.
    juce::String registerNonLoggedUser (const juce::String& user, const juce::String& mac, const juce::String& computer,
                                        CancelToken cancel = {});
    // The stored "MacAddress", else the first adapter address that is not all zeros (12
    // upper-case hex digits, then stored), else "NoMacAddress".
    juce::String getMacAddress();
    // The logon name; empty when it is longer than 254 characters.
    juce::String getWindowsUserName();
    // "pc" on Windows, "mac" on macOS, "" elsewhere.
    static juce::String getPlatformName();

    // Copies of the session's texts, safe on any thread.
    juce::String userId() const { return cloudUser.get().userId; }
    juce::String userName() const { return cloudUser.get().userName; }
    juce::String loginStatus() const { return cloudUser.get().loginStatus; }
    juce::String loginId() const { return cloudUser.get().loginId; }
    juce::String platform() const { return cloudUser.get().platform; }
    juce::String macAddress() const { return cloudUser.get().macAddress; }
    // True when the cloud services host answers its identification text (waits up to 5 s, or
    // until `cancel` trips).
    bool canConnectToCloud (std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // The whole reply of the backup service's listing of the user's setups, whatever its status;
    // "" (after the log line) without a reply. Waits up to 10 s, less when `cancel` trips.
    juce::String listCloudSetups (std::shared_ptr<platform::HttpCancelToken> cancel = {});
    // Probes the cloud services host (message thread; it waits for the answer), stores whether
    // it answered in cloudOnline and fires onlineStateChanged.
    void checkInternetConnection();

    std::mutex& framesMutex() { return framesLock; }

    // ---- cloud state ----
    std::atomic<bool> cloudOnline { false };
    std::atomic<bool> loggedIn { false };
    std::atomic<bool> keepLoggedIn { false };
    // The session's texts: read as a copy, changed in one step (update) that only assigns.
    GuardedRecord<CloudUserState> cloudUser;
    // The cloud addresses, built once by configureCloudUrls and only read afterwards.
    juce::String cloudBaseUrl;          // "https://" + services host + "/"
    juce::String cloudVersion;          // "v1"
    juce::String cloudEnvironment;      // "prod" for the production service
    juce::String cloudServicesUrl;
    juce::String cloudFitoraUrl;
    juce::String cloudBackupUrl;
    juce::String cloudSupportUrl;
    juce::String cloudLoginUrl;
    juce::String cloudKorveUrl;
    juce::String cloudApiBaseUrl;
    juce::String cloudApiUrl;
    juce::String cloudAuthRealmUrl;
    juce::String cloudUserInfoUrl;
    juce::String cloudPortalHost;
    juce::String cloudSetupList;        // the latest listing of the user's backups (message thread)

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
    juce::File appFolder;
    juce::File workingFolderDir;
    juce::File microphonesFolder;
    juce::File systemFolder;
    juce::File setupFilesFolder;
    juce::File engineInstallFolder;
    juce::File templateFolder;
    juce::String currentSetupPath;
    juce::String currentGroupFolder;
    std::atomic<bool> setupOpen { false };
    std::atomic<bool> signalDetectionArmed { false };
    // Calibration: one flag per node-list position, set for a loudspeaker already written as
    // the mirrored partner of another; positions past the end read as not set. Read and
    // written under nodeListMutex.
    std::vector<bool> partnerWritten;
    // The microphone serial the optimiser input files name (findMicrophoneCalibration).
    GuardedRecord<juce::String> calibrationMicSerial;
    // Wired-knob notifications seen since start-up; the first one does not set the level.
    std::atomic<int> potentiometerNotifications { 0 };

private:
    // While the open setup's document is read again (on the thread that opens setups): the
    // user's level then, which no level sent meanwhile may exceed. Set by a ReloadCeiling.
    std::optional<float> reloadLevelCeiling;
    // What the last applyVolume decided the level for (volumeDecisionFor; 0 when it found no
    // adapter); written under the node-list lock.
    std::atomic<int> volumeDecidedFor { 0 };
    // The adapter generation and, for the reference controller, whether its selected output
    // takes the network's level: a level decided for one is owed again for another.
    int volumeDecisionFor (int generation) const;
    // Whether the adapter of this generation is the reference controller with an output whose
    // level it sets itself (headphones, or an adjustable output): the network's level is then off.
    bool controllerAdjustsItsOwnLevel (int generation) const;
    CloudHosts cloudHosts;
    std::unique_ptr<platform::HttpTransport> cloudHttp;
    MachineIdentity machineIdentity = MachineIdentity::operatingSystem();
    // Held for a whole login check, its requests included; only leaf locks are taken inside.
    std::mutex loginCheckMutex;
    // Steps of the login check.
    void resetCloudUser();
    void resumeStoredLogin (const CancelToken& cancel);
    void recordUserNotLoggedIn (const CancelToken& cancel);
    void applyVolumeStep (float v, double previousLevel);
    // The network's part of applyVolume: the level as the adapter, the reference controller's
    // output, dim, the calibration bypass and a group switch's silence let it play. The volume
    // record is left alone.
    void playOnNetwork (float dB);
    // Overlapping group switches share one silence: the first keeps the level the user had as
    // it stores the silence in the volume record, the last to end gives it back. Meanwhile the
    // kept level is the user's level: every reader gets it and every setter moves it (a level
    // set, a step, the reference controller's own reports), while nothing the volume path sends
    // reaches the studio (applyVolume sends the silence). Under the node-list lock.
    struct GroupSwitchSilence
    {
        int switches = 0;                   // between their silence and their end
        double userLevel = 0.0;             // the level the switch ends with
        std::weak_ptr<SetupModel> setup;    // the setup switched: a switch on another ends it
        bool userActed = false;             // a level was kept for the end
    };
    GroupSwitchSilence groupSwitchSilence;
    // One switch's part in it, given up however the switch ends.
    class GroupSwitchSilenceTurn;
    // Whether a switch's silence stands on the open setup: the user's level is then the kept one.
    bool switchSilenceKeepsLevels() const;
    // Keeps the level for the switch's end when switchSilenceKeepsLevels; false otherwise.
    bool keepLevelForSwitchEnd (float dB);
    // Stores `dB` as the volume record's level, which the reference controller shows (nothing when
    // it holds it already): during the silence the record holds what it shows (the silence, or
    // where its own keys took it), not the user's level.
    void showOnReferenceController (double dB);
    // During the silence, a controller whose selected output follows its own level is given the
    // silence back, so that what it plays stays silent until the switch ends.
    void keepReferenceControllerSilent();
    // When the preset was turned on (by the controller's key or the program): the level the
    // controller showed then and the user's level then. Its key turned off takes the controller
    // back to the former (the silence, during a switch), and the user meant the latter.
    struct PresetReturn
    {
        double controllerGoesBackTo = 0.0;
        double userLevel = 0.0;
    };
    std::optional<PresetReturn> presetReturn;
    // Remembers the level to go back to as the preset turns on; a preset already on keeps the
    // level from before it.
    void rememberLevelBeforePreset();
    // With the keys taken: remembers the level to go back to and lights the preset at `presetLevel`.
    void lightPresetAfterKeys (float presetLevel);
    // The level to take when the reference controller reports that its preset key took it to
    // `dB`, turning the preset on or off.
    double levelAfterPresetKey (double dB, bool presetOn);
    // getUserLevel with the node-list lock held.
    double userLevelLocked() const;
    // Takes what the reference controller's own keys did before the program writes a level over
    // it: its volume report is read and passed on (under the node-list lock).
    void takeReferenceControllerKeys();
    // activateGroup's switch. `reported`: the switch the controller's group key asked for, which
    // runs only on the setup it was asked on and only while it still stands for the user's choice.
    void switchGroup (int n, const GroupSwitchQueue::Ask* reported);
    // The group switches the poll hears of run here, so that the poll goes on meanwhile.
    GroupSwitchQueue reportedSwitches { [this] (const GroupSwitchQueue::Ask& press) {
        switchGroup (press.group, &press);
    } };
    // The adapter's view of the controller. A member of its own: the link's accessor and the
    // broadcaster it hands out share the name controllerStateChanged.
    class AdapterLink : public ControllerLink
    {
    public:
        explicit AdapterLink (MainController& owner) : controller (owner) {}
        juce::ChangeBroadcaster& controllerStateChanged() override { return controller.controllerStateChanged; }
        std::optional<Z120UiSettings> activeGroupUiSettings() override { return controller.activeGroupUiSettings(); }
        void storeActiveGroupHeadphone (const Z120HeadphoneSettings& settings) override;
        std::optional<Z120HeadphoneSettings> activeGroupHeadphoneSettings() override;
        void storeActiveGroupUserEq (const Z120UserEq& settings) override;
        std::optional<Z120UserEq> activeGroupUserEq() override;
        void storeActiveGroupAnalogOut (const Z120OutputSettings& settings) override;
        void storeActiveGroupDigitalOut (const Z120OutputSettings& settings) override;
        void storeActiveGroupUi (const Z120UiSettings& settings) override;
        // Changes the reference controller reports of its own go through the volume path.
        void setVolume (float dB, const juce::String& source) override;
        void setVolumeByPresetKey (float dB, bool presetOn, const juce::String& source) override;
        void setMute (bool on, const juce::String& source) override { controller.setMute (on, source); }
        void setDim (bool on, const juce::String& source) override { controller.setDim (on, source); }
        void asOneVolumeStep (const std::function<void()>& passOn) override
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            passOn();
        }
        void setBassManagementBypass (bool on, const juce::String& source) override
        {
            controller.setBassManagementBypass (on, source);
        }
        // Run off the poll: the poll reads the controller through the switch's silence. Asked
        // under the node-list lock, so that it names the setup open then, which a replacement
        // drops it with.
        void activateGroup (int n) override
        {
            const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
            controller.reportedSwitches.ask ({ n, controller.setupModel });
        }
        // The level is decided for the controller's output as soon as the program knows it.
        void connectorsChanged() override { controller.decideVolumeAgainWithAdapter(); }
        void setPower (bool on, const juce::String& source) override { controller.setPower (on, source); }
        bool isMeasurementRunning() override { return controller.measurementRunning.load(); }
        // Copied under the node-list lock, which is released before the adapter sends.
        std::optional<GroupPushValues> groupPushValues() override;

    private:
        MainController& controller;
    };

    // Takes the node-list lock: the adapter asks for it without its own lock held.
    std::optional<Z120UiSettings> activeGroupUiSettings();

    // Steps of a pass; each runs under the node-list lock. False: the pass ends here.
    bool linkAdapter();
    bool shortPass();
    bool fullPass();
    // Applies the user's level again when the last decision was made without the adapter, for
    // another one, or for another output of the reference controller.
    void decideVolumeAgainWithAdapter();
    void matchAddress (int address, bool& changed);
    void refreshAfterChange();
    // Every node without its address and table entry, offline and not seen.
    void takeEveryNodeOffline();
    // The eight channel nodes of a TE subwoofer, online or offline with it.
    void setTeChannelsOnline (const NodeRecord& subwoofer, bool online);
    void sendBassManagementBypass (bool on);
    // One [a 3A 03 value] frame.
    void sendPowerFrame (uint8_t address, hnet::PowerState state);
    // A knob or key level change d from `level`: within 0..-100 dB it sets the volume.
    void applyLevelStep (double level, float d);
    // The steps of applyGroupSettings under the node-list lock; the headphone serial whose
    // correction is to be loaded from the cloud once the lock is released ("" for none).
    juce::String applyGroupSettingsLocked();
    // The folder named `name` in the current setup's data folder; nothing without a setup path
    // or for a name that cannot be a folder name.
    std::optional<juce::File> groupDataFolder (const juce::String& name) const;
    float volumeMaxLimit();
    std::vector<std::shared_ptr<NodeRecord>> nodesUnderLock() const;
    // Makes `fresh` the setup under the node-list lock; the old one is retired, and deleted once
    // the lock is released and no step uses it any more.
    void replaceSetupModel (std::unique_ptr<SetupModel> fresh);
    // With the node-list lock held: `next` becomes the setup and the one it replaces is handed
    // back retired. What pointed into the replaced setup goes with it: the partner picks and a
    // switch the controller's group key asked for on it.
    std::shared_ptr<SetupModel> swapSetupLocked (std::shared_ptr<SetupModel> next);
    // Stops the controller thread without a time limit; true when it was running.
    bool stopControllerThread();
    // Steps of the full pass, each under the node-list lock.
    void pingUnmatchedEntry (int address);
    // The gap between two steps of a long operation: lets waiting threads have the node-list
    // lock; true while `group` (null: no group) is still the active group of the same setup.
    bool nextStepOf (const SetupModel* model, const GroupRecord* group);

    // A calibration operation's walk: the setup and group it began with and its node snapshot.
    struct CalibrationWalk
    {
        std::shared_ptr<SetupModel> model;
        const GroupRecord* group = nullptr;
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        bool stopped = false;
    };
    CalibrationWalk beginCalibrationWalk();
    // Runs `action` under the node-list lock, taken anew; false (and nothing run) once the
    // walk's setup or group is no longer the controller's active one.
    bool calibrationStep (CalibrationWalk& walk, const std::function<void()>& action);
    bool broadcastStep (CalibrationWalk& walk);
    bool setCalibrationTexts (CalibrationWalk& walk, const juce::String& userText, const juce::String& dateText);
    bool compensateDeviceLatencies (CalibrationWalk& walk);
    bool equaliseTimeOfFlight (CalibrationWalk& walk, float thresholdMs);
    bool normaliseCalibrationLevels (CalibrationWalk& walk);
    bool sendMemberSettings (CalibrationWalk& walk);
    void broadcastCommand4();
    // One of the woofer-extension input documents, read under the node-list lock.
    juce::var wooferOptimiserDocument (bool config);

    // Steps of the setup operations (SetupFiles.cpp).
    struct LoadedSetup;
    // Whether a setup is open and `path` names its document, however it is spelled.
    bool namesOpenSetup (const juce::String& path) const;
    // Sets reloadLevelCeiling for as long as it lives when `path` names the open setup's
    // document and no outer one set it.
    class ReloadCeiling;
    // A new model read from the open stream, the adapter's state kept to put back on failure.
    std::unique_ptr<LoadedSetup> readIntoNewModel (juce::InputStream& in);
    // Makes the loaded model the setup; the old one is kept in `loaded` until the load stands.
    void takeLoadedModel (LoadedSetup& loaded);
    // Makes the model that takeLoadedModel replaced the setup again.
    void putBackPreviousModel (LoadedSetup& loaded);
    // Deletes the loaded model and gives the adapter (and the devices) the previous state again.
    void dropLoadedModel (LoadedSetup& loaded);
    // The document written whole to the target, or false with the target untouched. Formatted
    // under the node-list lock; the disk is written after it is released.
    [[nodiscard]] bool writeDocument (const juce::File& target);

    std::unique_ptr<platform::HidBackend> pendingBackend;
    std::unique_ptr<hovHNetEngine> engine;
    // Shared, so that a step that lets other threads in keeps the model it works on alive
    // when the setup is replaced meanwhile.
    std::shared_ptr<SetupModel> setupModel;
    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<HNetMessage> frames;
    std::mutex framesLock;
    AdapterLink adapterLink { *this };

    JUCE_DECLARE_NON_COPYABLE (MainController)
};
