#pragma once

#include "FirmwareUpdaterSeam.h"
#include "NodeUnitLists.h"
#include "NodeText.h"
#include "hnet/HNetFrame.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class DeviceModel;
class hovHNetEngine;

// The program's record of one device on the HNet network (or of one output channel of a
// TE615A, a "TE channel", which shares its subwoofer's address and unique id).
//
// It holds what the network told about the device, where the user placed it, its display
// state and the status values of the last poll, and points to the device's model of the
// active group. Records are owned by the setup model and used under the controller's
// node-list lock. Pages read them without that lock (through copyNodeList snapshots), so the
// fields the poll writes are atomics, and the texts are read and replaced whole under the node's
// own leaf lock (`textLock`); every getter copies out.
class NodeRecord
{
public:
    static constexpr int kNoLevel = -130;         // dB: no level value
    static constexpr int kNotAvailable = -999;    // status value the device does not report

    NodeRecord();
    ~NodeRecord();
    NodeRecord (const NodeRecord&) = delete;
    NodeRecord& operator= (const NodeRecord&) = delete;

    // ---- construction and identity ----
    // Reads the identity of the device the table holds at the address (by the unique id alone
    // when the address is 0).
    [[nodiscard]] bool initFromNetwork (int64_t uniqueId, int address = 0);
    bool initTeChannel (int64_t uniqueId);
    // Moves the node to an address: releases the engine's entry at the old address when it
    // still holds this node's id (it never writes an entry), and re-reads the identity.
    void setAddress (int newAddress);
    void setUniqueId (int64_t id) { uniqueId_ = id; }
    void setSerialNumber (const juce::String& text) { serialNumber_ = text; }
    void setOutputNumber (int n) { teOutput_ = n; }
    void setName (const juce::String& text) { name_ = text; }
    // Composes the serial text from uniqueId, modelCode and teOutput, stores and returns it.
    juce::String serialText();
    juce::String className() const;
    bool inGroup() const;
    void applyModelDefaults();
    [[nodiscard]] bool ensureCrossoverSent();
    int layoutPositionIndex() const;
    bool isKnownModel() const;
    bool hasStoredSwitch() const;
    bool hasOptionalGain() const;
    bool isTeChannel() const;

    // Set by the owner.
    void setEngine (hovHNetEngine* newEngine) { engine_ = newEngine; }
    void setModel (DeviceModel* newModel) { model_ = newModel; }
    void setOnline (bool isOnline) { online_ = isOnline; }
    void setSeen (bool wasSeen) { seen_ = wasSeen; }
    void setLedsOff (int value) { ledsOff_ = value; }
    void setTeInput (int value) { teInput_ = value; }
    void setUnitLists (const NodeUnitLists& lists) { unitLists = &lists; }
    void setFirmwareUpdaterFactory (FirmwareUpdaterFactory* factory) { updaterFactory = factory; }

    // ---- identity and status polling ----
    [[nodiscard]] bool readIdentity();
    static constexpr int kPingTries = 4;
    [[nodiscard]] bool readSerial();
    // Pings the device (up to four tries); takes the node offline when none is answered.
    [[nodiscard]] bool ping();
    // Reads the status records of the last answered ping; must follow ping() directly.
    void parseStatusReply();
    // Status accessors: values only for the second-generation status classes.
    int temperature() const;
    int inputLevel() const;
    int outputLevel() const;
    bool isProtectionOn() const;
    bool isClipOn() const;
    juce::String ipAddressText();

    // ---- signal sensing (auto power-off) ----
    // Each status reply of a status class whose input level lies below the threshold counts one
    // while the delay is above 0; at delay x 60 such replies in a row the signal is absent. Any
    // other reply makes it present again and the count 0. A delay of 0 or less never counts.
    bool signalPresent() const { return signalPresent_; }
    int silenceCount() const { return silenceCount_; }
    int zpsDelay() const { return zpsDelay_; }
    int zpsThreshold() const { return zpsThreshold_; }
    void setSignalPresent (bool present) { signalPresent_ = present; }
    void setSilenceCount (int count) { silenceCount_ = count; }
    void setZpsDelay (int delay) { zpsDelay_ = delay; }
    void setZpsThreshold (int thresholdDb) { zpsThreshold_ = thresholdDb; }

    // ---- state, pictures and naming ----
    void updateState();
    void setState (const juce::String& text);
    // Stores the state text only; the next updateState applies it.
    void storeState (const juce::String& text) { state_ = text; }
    void sendMuteLed (bool audible, bool bit1, bool bit2, bool bit3);
    void setInGroup (bool on);
    void setLayoutMode (int groupAudio);
    void placeInLayout (int ring, int index, int layer, bool keepGroup);
    // Recomputes the picture key from type and model code and returns it.
    juce::String pictureKey();

    // ---- node block of the setup file ----
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out);
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in);

    // ---- firmware update ----
    int getFirmwareUpdateState (juce::String& statusText);
    [[nodiscard]] bool updateFirmware (platform::ProgressReporter* window);

    // ---- plain getters ----
    DeviceModel* model() const { return model_; }
    hovHNetEngine* engine() const { return engine_; }
    Gen1UpdaterSeam* updaterGen1() const { return updaterGen1_.get(); }
    Gen2UpdaterSeam* updaterGen2() const { return updaterGen2_.get(); }
    int statusValue48() const { return statusValue48_; }
    std::array<int, 4> statusWords() const;
    int ring() const { return ring_; }
    int index() const { return index_; }
    int layer() const { return layer_; }
    int address() const { return address_; }
    bool online() const { return online_; }
    // The device was identified or answered its last ping. The controller clears it before a
    // re-scan; an address change alone leaves it as it is.
    bool seen() const { return seen_; }
    int ledsOff() const { return ledsOff_; }
    int statusMode() const { return statusMode_; }
    int64_t uniqueId() const { return uniqueId_; }
    int teOutput() const { return teOutput_; }
    int teInput() const { return teInput_; }
    juce::String name() const { return name_.get(); }
    juce::String uniqIdText() const { return uniqIdText_.get(); }
    juce::String type() const { return type_.get(); }
    juce::String modelCode() const { return modelCode_.get(); }
    juce::String state() const { return state_.get(); }
    juce::String hardwareVersion() const { return hardwareVersion_.get(); }
    juce::String dspVersion() const { return dspVersion_.get(); }
    juce::String microVersion() const { return microVersion_.get(); }
    juce::String serialNumber() const { return serialNumber_.get(); }
    juce::String versionText() const { return versionText_.get(); }
    bool crossoverSent() const { return crossoverSent_; }
    bool sineToneSupported() const { return sineToneSupported_; }
    int level46() const { return level46_; }
    int outputLevel43() const { return outputLevel43_; }
    int outputLevel44() const { return outputLevel44_; }
    int outputLevel45() const { return outputLevel45_; }

private:
    // True while address is not 0 and the engine's table holds uniqueId there.
    bool isAddressed() const;
    bool isStatusClass() const;
    // readIdentity; a device without the version request is asked at `identityAddress` (by its
    // unique id alone when that is 0).
    [[nodiscard]] bool readIdentityFrom (int identityAddress);
    bool isModelOnline() const;
    void resetStatusValues();
    void applyStateTable();
    void muteAllDrivers();
    void readStatusRecords (int& newStateCode);
    void senseSignal();
    void sendSerialFixUps();
    Gen1UpdaterSeam* gen1Updater();
    Gen2UpdaterSeam* gen2Updater();
    bool flashGen1 (Gen1UpdaterSeam& updater, platform::ProgressReporter* window);
    bool uploadGen2 (Gen2UpdaterSeam& updater, platform::ProgressReporter* window);

    mutable std::mutex textLock;   // the leaf lock of the texts below
    std::atomic<int> statusValue48_ { 0 };
    std::array<std::atomic<int>, 4> statusWords_ {};
    std::atomic<DeviceModel*> model_ { nullptr };
    std::unique_ptr<Gen1UpdaterSeam> updaterGen1_;
    std::unique_ptr<Gen2UpdaterSeam> updaterGen2_;
    std::atomic<hovHNetEngine*> engine_ { nullptr };
    std::unique_ptr<HNetMessage> message;
    std::atomic<int> ring_ { -1 };
    std::atomic<int> index_ { -1 };
    std::atomic<int> layer_ { 1 };
    std::atomic<int> address_ { 0 };
    std::atomic<bool> online_ { false };
    std::atomic<bool> seen_ { false };
    std::atomic<int> ledsOff_ { 0 };
    std::atomic<int> statusMode_ { 0 };
    std::atomic<int64_t> uniqueId_ { 0 };
    std::atomic<int> teOutput_ { 0 };
    NodeText name_ { textLock };
    NodeText serialText_ { textLock };
    NodeText uniqIdText_ { textLock };
    NodeText type_ { textLock };
    NodeText modelCode_ { textLock };
    NodeText pictureKey_ { textLock };
    NodeText state_ { textLock, "notplaced" };
    NodeText hardwareVersion_ { textLock };
    NodeText dspVersion_ { textLock };
    NodeText microVersion_ { textLock };
    NodeText serialNumber_ { textLock };
    NodeText versionText_ { textLock };
    std::atomic<bool> crossoverSent_ { false };
    std::atomic<bool> sineToneSupported_ { false };
    std::atomic<bool> protectionOn_ { false };
    std::atomic<bool> clipOn_ { false };
    std::atomic<int> temperature_ { 0 };
    std::atomic<int> inputLevel_ { kNoLevel };
    std::atomic<int> level46_ { kNoLevel };
    std::atomic<int> outputLevel43_ { kNoLevel };
    std::atomic<int> outputLevel44_ { kNoLevel };
    std::atomic<int> outputLevel45_ { kNoLevel };
    std::atomic<int> teInput_ { 0 };
    std::atomic<bool> signalPresent_ { true };
    std::atomic<int> silenceCount_ { 0 };
    std::atomic<int> zpsDelay_ { 0 };
    std::atomic<int> zpsThreshold_ { -75 };             // dB

    const NodeUnitLists* unitLists = &NodeUnitLists::builtIn();
    FirmwareUpdaterFactory* updaterFactory = FirmwareUpdaterFactory::installed();
};
