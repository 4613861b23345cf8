#pragma once

#include "adapter/Z120Records.h"
#include "devices/DeviceModel.h"
#include "devices/FilterBand.h"
#include "hnet/HNetFrame.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class hovHNetEngine;
class NodeRecord;

// One group preset of a setup: a model per device of the setup (its levels, delays, filters,
// crossover and input), the settings of the group as a whole, and the group's own copies of
// the reference controller's connector, headphone, output, user-EQ and display records.
//
// Devices outside the group are members too, with "Group_ON" false; their settings stay in
// the preset. The member list is walked under the controller's node-list lock, held by the
// caller; the controller records are read and replaced whole under the records mutex.
class GroupRecord
{
public:
    // The calibrated level of a group that has no reference level.
    static constexpr float kNoCalibratedLevel = -120.0f;

    static constexpr const char* kNotCalibrated = "Not calibrated!";

    GroupRecord();
    // A preset derived from another: the group's values, records and member models, and with
    // calibration data also its name, shelves, calibration and loudness values.
    GroupRecord (const GroupRecord& source, bool withCalibration);
    ~GroupRecord();
    GroupRecord (const GroupRecord&) = delete;
    GroupRecord& operator= (const GroupRecord&) = delete;

    // ---- members ----
    // Creates the model for the node's model code and appends it; always true.
    bool addMember (const NodeRecord& node);
    void backupMembers();
    void setEngine (hovHNetEngine* newEngine) { engine = newEngine; }
    hovHNetEngine* getEngine() const { return engine; }
    const std::vector<std::unique_ptr<DeviceModel>>& getMembers() const { return members; }

    // ---- texts ----
    // Only trims: a name is checked as a folder name where it enters (file read, rename).
    void setName (const juce::String& text) { groupName = text.trim(); }
    juce::String name() const { return groupName; }
    void setDescription (const juce::String& text) { description = text; }
    juce::String getDescription() const { return description; }
    void setSessionId (const juce::String& text) { sessionId = text; }
    juce::String getSessionId() const { return sessionId; }
    void setMicrophoneSerial (const juce::String& text) { microphoneSerialText = text; }
    juce::String microphoneSerial() const { return microphoneSerialText; }
    void setCalibrationTexts (const juce::String& status, const juce::String& text);
    void getCalibrationTexts (juce::String& status, juce::String& text) const;

    // ---- values ----
    // `which` 1 or 2; other values are ignored (the getter gives -50).
    void setPresetLevel (int which, float dB);
    float getPresetLevel (int which) const;
    void setReferenceLevelActive (bool active) { referenceLevelActive = active; }
    bool isReferenceLevelActive() const { return referenceLevelActive; }
    void clearSubwooferBypass() { subwooferBypass = false; }
    void setGroupAudio (int type) { groupAudio = type; }
    void setCloudCalibration (bool inCloud) { cloudCalibration = inCloud; }
    bool isCloudCalibration() const { return cloudCalibration; }
    void setLoudness (int signal, int target, float calibrated);
    void getLoudness (int& signal, int& target, float& calibrated) const;
    int getRoomProfile() const { return roomProfile; }
    float getGroupSensitivity() const { return groupSensitivity; }
    int getVideoDelay() const { return videoDelay; }
    void getDelayCompensation (int& value) const { value = delayCompensation; }
    void setSymmetricalEq (int value) { symmetricalEq = value; }
    int getSymmetricalEq() const { return symmetricalEq; }
    void getBassExtensionRange (int& mode, int& min, int& max) const;
    void getCrossover (int& value, bool& globalMode) const;

    // ---- group-wide operations ----
    // The group's input type; automatic (4) gives 1 once a member in the group has an
    // AES/EBU channel selected.
    int inputType() const;
    // A room profile of 0 with a negative strength falls back to profile 6.
    int checkedRoomProfile();
    void setRoomResponse (int preset);
    // Stores the shelves and sends them to every member in the group.
    void applyShelves (const FilterBand& low, const FilterBand& high);
    // Stores the shelves; every member in the group restores its backup and sends it all again.
    void setShelves (const FilterBand& low, const FilterBand& high);
    // Puts a profile back in data only, for a group that is not playing: the preset number, the
    // shelves, and every member in the group its backup. Sends nothing.
    void restoreProfileQuietly (int preset, const FilterBand& low, const FilterBand& high);
    void shelves (FilterBand& low, FilterBand& high) const;
    std::vector<FilterBand> shelfList() const;
    void setDelayCompensation (int value);
    void setBassExtensionRange (int mode, int min, int max);
    void setCrossover (int value, bool globalMode);
    void setGroupSensitivity (float dB);
    void setVideoDelay (int ms);
    int maxVideoDelay() const;

    // ---- phase alignment (Syncora) ----
    // One adapter command carrying the subwoofer's and the loudspeaker's alignment frames, which
    // the adapter starts together; the reply is not read. A first-generation loudspeaker is put
    // to input 0 first. A class without an alignment frame: nothing is sent, one log line.
    // The caller holds the node-list lock.
    void sendSyncoraFrames (int subwooferAddress, int monitorAddress, NodeRecord& subwoofer, NodeRecord& monitor,
                            int crossoverHz);
    // The operating-mode frame of the alignment signal for one device or all (0xFF), value v at
    // bytes 9..11; the reply is not read.
    void sendSyncoraModeFrame (int address, int value, int b, bool flag);

    // The group block's number reading: "," or "." as decimal point, single precision.
    static float parseNumber (const juce::String& text);

    // ---- the group block of the setup document ----
    // Writes the block with every member's device record; false when the stream refused a line.
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out);
    // Reads the block up to its "Group_End" line; members are made bound to this group's
    // engine. True when "Group_End" was met; false at the end of the stream, or at once for a
    // member count larger than the bytes left could hold.
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in);
    [[nodiscard]] static bool writeLine (juce::OutputStream& out, const juce::String& key, const juce::String& value);
    static bool readLine (juce::InputStream& in, juce::String& key, juce::String& value);

    // The reference controller's records of this group.
    GuardedRecord<Z120ConnectorSettings> connector { defaultConnector() };
    GuardedRecord<Z120HeadphoneSettings> headphone;
    GuardedRecord<Z120OutputSettings> analogOut;
    GuardedRecord<Z120OutputSettings> digitalOut;
    GuardedRecord<Z120UserEq> userEq;
    GuardedRecord<Z120UiSettings> ui;
    // The headphone's impedance in ohms, for the sensitivity in dB(1mW); copied with the group,
    // not written to the setup file. Read and written under the node-list lock.
    int headphoneImpedance = 32;

protected:
    // One key of the group block: its written form, its value as written, how it is read back.
    struct BlockField
    {
        const char* writtenKey;
        std::function<juce::String()> write;
        std::function<void (const juce::String&)> read;
    };
    std::vector<BlockField> blockFields();
    // The three lines after a shelf's key, by position: frequency, gain, sample rate.
    static void readShelf (juce::InputStream& in, FilterBand& shelf);
    static void writeShelf (juce::OutputStream& out, const char* key, const FilterBand& shelf, bool& ok);
    // After "Group_Nodes": `count` "Class:" lines, each with the rest of its record; a
    // "Group_End" line among them ends the block (`ended`). False, with nothing read, when
    // the count is larger than the bytes left could hold.
    bool readMembers (juce::InputStream& in, int32_t count, bool& ended);

    static Z120ConnectorSettings defaultConnector();
    static FilterBand flatShelf (const juce::String& type, double frequency);
    void resetCalibration();

    std::vector<std::unique_ptr<DeviceModel>> members;
    FilterBand lowShelf = flatShelf ("LOWSHELF", 100.0);
    FilterBand highShelf = flatShelf ("HISHELF", 1000.0);
    hovHNetEngine* engine = nullptr;
    std::unique_ptr<HNetMessage> frames;
    float volumePreset1 = -40.0f;
    float volumePreset2 = -50.0f;
    bool subwooferBypass = false;
    bool crossoverGlobalMode = true;
    int videoDelay = 0;             // ms
    float groupSensitivity = 0.0f;  // dB
    int roomProfileMidRange = 0;
    int roomProfileStrength = 0;
    int roomProfile = 0;
    int symmetricalEq = 1;
    bool referenceLevelActive = false;
    int loudnessSignalLevel = -23;
    int loudnessTargetLevel = 73;
    float loudnessCalibratedLevel = kNoCalibratedLevel;
    juce::String groupName { "Group" };
    juce::String description { "-" };
    bool cloudCalibration = true;
    juce::String sessionId;
    juce::String calibrationStatus { kNotCalibrated };
    juce::String calibrationText { kNotCalibrated };
    juce::String microphoneSerialText { "0" };
    int groupAudio = 4;             // 4 = automatic
    int crossover = 85;             // 1 = "Full Band", else Hz
    int bassExtensionXoMin = 150;   // Hz
    int bassExtensionXoMax = 250;   // Hz
    int bassExtensionMode = 0;
    int delayCompensation = 2;
};
