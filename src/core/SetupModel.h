#pragma once

#include "GroupRecord.h"
#include "NodeListLock.h"
#include "WalkProgress.h"
#include "hnet/Encoders.h"
#include "hnet/HNetFrame.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Adapter;
class DeviceModel;
class hovHNetEngine;
class hovPowerMateUSB;
class NodeRecord;

// The open setup in memory: the devices found on the network (one NodeRecord each), the group
// presets, and the setup's header values. It ties nodes to the members of the active group.
//
// Ownership: nodes are shared, so a copy of the node list (copyNodeList) keeps its nodes
// alive after the setup is replaced; the destructor detaches every node from its model
// before the groups go, so such a node then has no model rather than a freed one. Each node's
// model is a member of the active group or null.
//
// Locking: every operation that changes or walks the node, group or member lists, and every
// header setter, holds the node-list lock (re-entrant). The long walks that send to every node
// or member (refreshNodes, activateGroup, setLedStateAll, setMuteAll, countUnstoredDevices) let
// waiting threads in between two nodes; after each such gap they go on only while the model is
// still the controller's and the group they started with is still the active one (by object),
// and they walk snapshots, never the list itself. Code outside the model walks copyNodeList
// snapshots, and holds the lock while it uses a node's model or getActiveGroupRecord.
class SetupModel
{
public:
    // The lock belongs to the owner and must outlive the model.
    explicit SetupModel (NodeListLock& nodeListLock);
    ~SetupModel();
    SetupModel (const SetupModel&) = delete;
    SetupModel& operator= (const SetupModel&) = delete;

    // Set while the owner has replaced this model: a long walk that is still running stops at
    // its next gap. Cleared when the model becomes the setup again.
    void setRetired (bool isRetired);

    // Set by the owner after construction; the model works without them (and sends nothing
    // without an engine).
    void setEngine (hovHNetEngine* newEngine);
    void setAdapter (Adapter* newAdapter);
    hovHNetEngine* getEngine() const { return engine; }

    // ---- node list ----
    // Adds the device the engine's table holds at `address` to the setup and to the active
    // group (out of the group); a TE subwoofer brings its eight channel nodes along. False when
    // no group is active or the device is not identified in two attempts.
    bool addNode (int address);
    // Matches the engine's address table against the nodes and the active group's members:
    // unknown devices are added, known ones not yet seen are re-tied to their members.
    void refreshNodes();
    // A copy of the node list; its nodes stay alive as long as the copy.
    std::vector<std::shared_ptr<NodeRecord>> copyNodeList() const;
    // Reorders the nodes: placed loudspeakers ring by ring (front arc left to right, then the
    // rear), then placed subwoofers ring by ring, then every other node. The two-box halves are
    // paired again after each ring.
    void sortNodesByLayout();
    // Exchanges nodes i and j; nothing unless both are in range.
    void swapNodes (int i, int j);
    // False when a was seen in the current pass; otherwise whether both model codes are equal.
    static bool nodesHaveSameModel (const NodeRecord& a, const NodeRecord& b);
    // Device b replaces the missing device a of the same model: the unique ids are exchanged
    // in the nodes and in every group's members, b is unseen and takes a's serial number. False,
    // with nothing changed, unless nodesHaveSameModel (a, b).
    bool replaceNodeIdentity (NodeRecord& a, NodeRecord& b);
    // The node's current model is a SubwooferGen1.
    static bool isSubwooferGen1 (const NodeRecord& node);

    // ---- membership of the active group ----
    // Adds the node to the active group or takes it out, by its model's rules; keeps the group
    // crossover in step when that changes whether the group is bass-managed.
    void toggleNodeInActiveGroup (NodeRecord& node);

    // ---- queries (placed: ring >= 0; in the group: the node's model has "Group_ON") ----
    bool hasSubwoofer() const;
    bool hasBassManagedSubwoofer() const;
    bool hasSubwooferWithCrossoverSetting1() const;
    bool hasWooferExtension() const;
    bool hasWooferSystemInGroup() const;
    bool hasX610Node() const;
    bool hasAesChannelAssigned() const;
    bool isNodeMuted (const NodeRecord& node) const;
    bool isNodeSoloed (const NodeRecord& node) const;
    // Subwoofers that were seen and are in the group.
    void countInGroupSubwoofers (int& out) const;
    // Asks every loudspeaker in the group for its stored switch; the number whose switch is off.
    int countUnstoredDevices();

    // ---- node states: solo and mute ----
    // Stores the system mute and applies it (setMuteAll).
    void setMute (bool on);
    // Mutes or unmutes the target; `others` makes every other device audible in the mode.
    void setDeviceMuted (NodeRecord& target, bool on, bool others);
    // Solos or unsolos the target; `others` mutes every other device.
    void setDeviceSoloed (NodeRecord& target, bool on, bool others);
    // Ends the solo or mute mode for the devices in the group: "normal", or "muted" while the
    // system is muted.
    void setAllNormal();
    // System mute: the adapter's mute frame, then every node muted or normal. Nothing without groups.
    void setMuteAll (bool on);
    // Sends every node its state again.
    void refreshNodeStates();

    // ---- phase alignment (Syncora) of a subwoofer and its partner loudspeaker ----
    // Every node muted, then the n-th seen subwoofer in the group (1-based, list order) and its
    // phase partner soloed as syncoraSubwoofer and syncoraMonitor. Without a partner node only the
    // subwoofer is soloed and syncoraMonitor stays; n beyond the count changes no pointer.
    void selectSyncoraPair (int n);
    // The pair set up for the sweep: tone mode at 85 Hz, the trial phase on the subwoofer (turned
    // by half a cycle unless the loudspeaker plays in phase without it).
    void prepareSyncoraPair (int phaseDegrees);
    // The pair back to playback as prepareSyncoraPair leaves it, its phase untouched (a sweep
    // that ended without a phase).
    void releaseSyncoraPair();
    // The phase prepareSyncoraPair would store, put into `group`'s member of the subwoofer only,
    // with nothing sent: for a group that no longer plays. False without a pair or such a member.
    bool storeSyncoraPhaseIn (GroupRecord& group, int phaseDegrees);
    // One trial phase: both silenced, the alignment signal routed again, both levels back.
    void measureSyncoraPhase (int phaseDegrees);
    // The frames that make the pair play the alignment signal, by adapter firmware and class.
    // The three operations above do nothing until both pair nodes have models.
    void routeSyncoraPair();

    // ---- group list ----
    // Makes group n (1-based) active and ties the nodes to its members; n < 1 detaches every
    // node; n above the count changes nothing.
    void activateGroup (int n);
    // Duplicates the active group with its calibration data and activates the copy.
    void addGroupCopy();
    // Adds a group derived from the active one without calibration data, or the first group of
    // a new setup, and activates it.
    void addGroup();
    // Removes the active group; returns the new active group (0 when nothing was removed).
    int removeActiveGroup();
    // Names the active group "Group_" and the lowest free number from the group count on.
    void makeUniqueGroupName();
    // -1 (and `name` reset to the active group's name) when another group has that name.
    int checkGroupName (juce::String& name);
    // Renames the active group; false (nothing changed) without an active group or for a name
    // that cannot be a folder name.
    bool renameActiveGroup (const juce::String& name);
    // Name of group n; 0 is the active group ("No Group Selected" when none is); "" outside.
    juce::String groupName (int n) const;
    int getActiveGroupIndex() const;
    // The active group, null when none is active. The caller holds the node-list lock while it
    // uses the result.
    GroupRecord* getActiveGroupRecord() const;
    // Group n (1-based), null outside the list. The caller holds the node-list lock while it
    // uses the result.
    GroupRecord* groupRecord (int n) const;
    // The active group held weakly (expired when none is active), and whether a group is one of
    // this setup's; for OpenedGroup. The caller holds the node-list lock.
    std::weak_ptr<GroupRecord> activeGroupHandle() const;
    bool holdsGroup (const GroupRecord& group) const;
    int groupCount() const;
    // Exchanges the groups at positions a and b (0-based); false, with nothing changed, unless
    // both are in the list and differ. The active number follows the active preset, so the
    // devices, their models and later edits stay with the group that was active.
    bool swapGroups (int a, int b);

    // ---- active-group settings (nothing to set and the defaults read without an active group) ----
    float getPresetLevel (int which) const;
    void setPresetLevel (int which, float dB);
    void setReferenceLevelActive (bool active);
    bool isReferenceLevelActive() const;
    float getGroupSensitivity() const;
    void setGroupSensitivity (float dB);
    int getVideoDelay() const;
    void setVideoDelay (int ms);
    int getMaxVideoDelay() const;
    // Sets the node's time-of-flight compensation and lowers the video delay to what the group
    // still allows; the device's acknowledgement.
    bool setDeviceDelay (int nodeIndex, double ms);
    void setGroupAudio (int type);
    int getActiveGroupInputType() const;
    void refreshBassManagement();
    void updateSubwooferAesEbuPairing();

    // ---- header values with behaviour ----
    // Stored within -60..0 dB; a level that is not a number is ignored.
    void setMaxLevelLimit (float dB);
    float getMaxLevelLimit() const;
    // Only 0..3 are stored; the getter reads anything but 0..2 as 3 (automatic).
    void setInputMode (int mode);
    int getInputMode() const;
    // Stored truncated to an integer (NaN as 0, beyond int at its limits).
    void setZpsDelay (float value);
    float getZpsDelay() const;
    void setZpsSensitivity (float value);
    float getZpsSensitivity() const;
    // Stores the master volume and hands it to the reference controller's volume record.
    void setVolumeLevel (float dB);
    float getVolumeLevel() const;
    // Stores the master volume only; the controller hands the adapter its record itself.
    void storeVolumeLevel (float dB);
    // Stores the LED state and applies it to every node.
    void setLedStateAll (int state);
    int getLedState() const;
    // Creates the knob reader (true) or takes it out (false). The reader taken out is handed
    // back for the caller to delete once it holds no lock: deleting it joins its thread.
    [[nodiscard]] std::unique_ptr<hovPowerMateUSB> setPowerMateEnabled (bool enabled);
    bool isPowerMateEnabled() const { return powerMateKnobEnabled != 0; }
    // Creates and starts the knob reader unless there is one.
    void createPowerMate();
    // The knob reader, null when there is none. The caller holds the node-list lock while it
    // uses it; the reader is detached under that lock before it is deleted.
    hovPowerMateUSB* getPowerMate() const;
    void setLayoutStyle (const juce::String& style);
    // Stamps the setup with the program version and the moment it was made:
    // "5.1.1 [18 Jul 2024 3:07pm]".
    void setStamp (const juce::String& appVersion);

    // ---- storing into the devices' memories and factory reset ----
    // Mutes the system, sends the adapter the start-up and max level, then gives every member
    // of the active group its level, start-up level, ZPS, LED and stand-alone input and has it
    // store them. True when the adapter took the start-up level and every member confirmed
    // its store; a member that fails leaves the others still stored.
    bool storeSettingsToDevices (const WalkProgress& progress = {});
    // Puts every member of the active group back to its factory settings; every member is
    // handled, and the answer is true when all of them confirmed.
    bool factoryResetDevices (const WalkProgress& progress = {});

    // ---- the setup document ----
    static constexpr const char* kMagic = "TAV5_v2";
    // Writes the whole document (banner, header with the adapter block, node blocks, group
    // blocks), holding the node-list lock throughout. False without a stream or when the
    // stream refused bytes.
    [[nodiscard]] bool writeFile (juce::OutputStream* out);
    // Fills this freshly constructed model from a document, which no other thread sees yet.
    // True when the header ended, every group block was read and the setup has a group, an
    // active group and no negative device count. The start-up level becomes the volume, at most
    // `levelCeiling` (the open setup's document read again stays at the user's level).
    [[nodiscard]] bool readFile (juce::InputStream* in, std::optional<float> levelCeiling = std::nullopt);
    // `document` again with the header values of `keys` (the header's keys without the colon)
    // as this model writes them now; every other line is kept byte for byte, and a key the
    // header lacks is added at its end. False, with nothing written, when `document` has no
    // header end, when a value would not read back from the result as written (a damaged
    // document), or when the stream refused bytes.
    [[nodiscard]] bool writeHeaderValuesInto (const juce::MemoryBlock& document, const juce::StringArray& keys,
                                              juce::OutputStream& out);
    // One line: key (with its colon), value, CR LF. False when the stream refused it.
    [[nodiscard]] static bool writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value);
    // Reads one line and splits it into key and value; false when the stream had nothing left.
    static bool readLine (juce::InputStream& in, juce::String& key, juce::String& value);
    // "," or "." as decimal point, single precision; 0 when no number.
    static double parseFloat (const juce::String& text);
    // Old square-grid documents ("TAVv3" in the magic): every node moved to its hexagonal cell
    // and the grid sized to the largest ring. True when the document was such a one.
    bool convertOldLayout();
    // Documents of magic "TAV5_v1" or "TAV4_v1": woofer-system partners and phase-alignment
    // partners recorded the way the current models keep them.
    void fixUpOldVersion();

    // ---- plain header values ----
    juce::String magic;
    juce::String setupName;
    juce::String version;
    juce::String created;
    juce::String modified;
    juce::String adapterSwVersion { "-" };
    juce::String theme { "DARK" };
    juce::String layoutStyle { "Stereo" };
    int gridSize = 7;
    float startupLevel = -60.0f;          // dB
    bool startupLevelEnabled = true;
    float systemSensitivity = 0.0f;       // dB
    int micReferenceLevel = 70;
    bool volumeMute = false;
    bool volumeDim = false;
    bool subwooferBypass = false;
    int showInfoType = 0;
    bool levelPanelEnabled = false;
    int systemPowerStatus = 1;            // 1 = powered up
    bool signalDetectionEnabled = false;
    bool shutDownGroupOffDevices = false;
    bool automaticPowerUp = true;
    bool automaticShutDown = false;
    int ledDisable = 100;                 // 1 LEDs off, 0 on, 100 not yet chosen
    bool rfRemoteEnabled = true;
    double roomWidth = 3.0;               // m
    double roomLength = 4.0;              // m
    double roomHeight = 2.5;              // m
    bool soundDoseWarningOff = false;
    int deviceCount = 0;                  // as read from a file
    NodeRecord* syncoraSubwoofer = nullptr;
    NodeRecord* syncoraMonitor = nullptr;

protected:
    using Lock = std::lock_guard<NodeListLock>;

    // The active group, null when none is active; the caller holds the lock.
    GroupRecord* activeGroupRecord() const;
    // The member appended last to the group.
    static DeviceModel& lastMember (GroupRecord& group);
    // Appends a member for the node to the group, makes it the node's model, out of the group.
    DeviceModel& addMemberOutOfGroup (GroupRecord& group, NodeRecord& node);
    // Steps of addNode.
    void setUpAddedNode (NodeRecord& node, DeviceModel& model, int address);
    void addTeChannels (GroupRecord& group, const NodeRecord& subwoofer, int address);
    // A TE channel's member takes the channel's input and output (and so its serial text).
    void giveTeChannelOutput (DeviceModel& model, const NodeRecord& channel);
    // Steps of refreshNodes.
    void retieNode (NodeRecord& node, int address);
    void retieTeChannels (const NodeRecord& subwoofer, int address);
    // While the system is muted the node reads "muted", as setMuteAll leaves every node; sends nothing.
    void keepSystemMute (NodeRecord& node);
    void tieMember (NodeRecord& node, DeviceModel& member, bool activateControl);
    // Detaches every node whose model is a member of the group.
    void detachNodesFrom (const GroupRecord& group);
    void sendPowerFrame (int address, hnet::PowerState state);
    void applyMemberOfActiveGroup (DeviceModel& member);
    std::unique_ptr<hovPowerMateUSB> detachPowerMate();
    // Steps of sortNodesByLayout: moves every node the predicate takes to the next free place,
    // from `next` on, in scan order; and the two-box pairing.
    template <typename Predicate>
    void takeForward (size_t& next, Predicate&& takes);
    void pairTwoBoxHalves();
    // The gap between two steps of a long walk: lets waiting threads have the node-list lock,
    // then whether the walk may go on (the model is not retired; nextStepOf: and the group is
    // still the active one).
    bool nextStep();
    bool nextStepOf (const GroupRecord& group);
    // One address of refreshNodes.
    void refreshAddress (int address);
    // Node states: true when the node is in the list; applies the states unless the system is muted.
    bool isListed (const NodeRecord& node) const;
    void applyStatesUnlessMuted();
    bool inGroupWithState (const NodeRecord& node, const char* state) const;
    // The pair's models, or false while a pair node or its model is missing.
    bool syncoraModels (DeviceModel*& subwoofer, DeviceModel*& monitor) const;
    // After a pause without the lock: the setup is still in use and `group` still active.
    bool stillActive (const GroupRecord* group) const;
    // A pause after a broadcast, without the lock; then whether the walk may go on.
    bool pauseReleased (int milliseconds, const GroupRecord* group);
    // One device step of a store or reset walk: the step gap, a broadcast and its pause;
    // then whether the walk may go on.
    bool broadcastStepReleased (const GroupRecord* group);

    NodeListLock& nodeListLock;
    Adapter* adapter = nullptr;

    std::unique_ptr<hovPowerMateUSB> powerMate;
    // Shared only so that a run or window can hold its group weakly (OpenedGroup): no one else
    // keeps a group alive.
    std::vector<std::shared_ptr<GroupRecord>> groups;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    float volume = -60.0f;                // dB
    float volumeMaxLimit = 0.0f;          // dB, -60..0
    int ledOff = 0;
    int zpsDelay = 0;
    int zpsSensitivity = 0;
    int inputMode = 3;                    // 1 analog, 2 digital, 3 automatic; 4 accepted from files
    int activeGroup = 0;                  // 1-based, 0 = none
    int powerMateKnobEnabled = 0;
    hovHNetEngine* engine = nullptr;
    std::unique_ptr<HNetMessage> frames;

    // ---- the setup document ----
    // One header key: its written form, its value as written, and how it is read back (none
    // for the keys written but not read).
    struct HeaderField
    {
        const char* writtenKey;
        std::function<juce::String()> write;
        std::function<void (const juce::String&)> read;
    };
    std::vector<HeaderField> headerFields();
    [[nodiscard]] bool writeDocument (juce::OutputStream& out);
    // readFile's steps on a stream whose length is known.
    bool readHeader (juce::InputStream& in, bool& fixUpMarked);
    // The header's lines as the reader takes them, up to "Header_End" (true when met): the
    // adapter block goes to `adapterBlock`, every other line's key and value to `take`.
    [[nodiscard]] static bool readHeaderLines (juce::InputStream& in, const std::function<void (juce::InputStream&)>& adapterBlock,
                                               const std::function<void (const juce::String&, const juce::String&)>& take);
    // Whether the header of `document`, read as the reader reads it, gives each of `fields` the
    // value its written line holds.
    [[nodiscard]] bool headerReadsBack (const juce::MemoryOutputStream& document, const std::vector<HeaderField>& fields);
    // False, with nothing read, when the count is larger than the bytes left could hold;
    // a group block that cannot be read makes `result` false.
    bool readNodeBlocks (juce::InputStream& in);
    bool readGroupBlocks (juce::InputStream& in, bool& result);
    // The volume as the reference controller's level, the start-up level as its start level.
    void sendVolumeToController();
    void sendConnectorsToController();
    int groupsAnnounced = 0;              // "Groups" as read from a document
    bool retired = false;
};
