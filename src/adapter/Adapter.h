#pragma once

#include "ControllerLink.h"
#include "JsonSection.h"
#include "VolumeRecord.h"
#include "Z120Records.h"
#include "devices/FilterBand.h"
#include "hnet/HNetFrame.h"
#include "hnet/hovHNetEngine.h"
#include "node/FirmwareUpdaterSeam.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The device at HNet address 1: the USB network adapter (generations 4 and 5) or the
// reference controller (generation 6), through which the PC reaches the loudspeakers.
//
// Threads: the controller thread connects and polls it; the message thread and worker threads
// read its fields and call the level commands. Fields written on one thread and read on others
// are atomics, or records replaced whole under the records mutex. The USB adapter's commands
// share the one `frames` pair; each command holds framesMutex() while it builds, sends and reads.
class Adapter : public juce::ChangeListener
{
public:
    Adapter();
    ~Adapter() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // ---- connection ----
    void setEngine (hovHNetEngine* newEngine) { engine = newEngine; }
    void setControllerLink (ControllerLink* newLink) { link.store (newLink); }
    // Probes the generation and reads the identity; online afterwards only when `on` is set
    // and everything needed was read.
    void connect (bool on);
    // One ping of the USB adapter and the parse of its reply; true while it answers.
    [[nodiscard]] bool poll();
    // The kind of device at address 1, as the controller names it when it links one.
    static constexpr const char* kReferenceControllerKind = "Z120";
    static constexpr const char* kUsbAdapterKind = "adapter";
    void setKind (const juce::String& newKind) { kind.set (newKind); }
    // The generation a reference controller answers with.
    static constexpr int kReferenceControllerGeneration = 6;
    // The cached generation, probing once while it is not known.
    int generation();
    // Clears `online` while the USB transport is down; returns `online`.
    bool isUsbLinkUp();

    // ---- names ----
    juce::String modelName() const;
    juce::String displayName();
    // Model, type, hardware and software version joined by blanks: the key into the firmware tables.
    juce::String versionText();

    // ---- firmware ----
    // Updaters come from this factory (the installed one unless a test sets another).
    void setFirmwareUpdaterFactory (FirmwareUpdaterFactory* factory) { updaterFactory = factory; }
    // The updater of the adapter's own firmware, made on first use; null without a factory.
    Gen2UpdaterSeam* firmwareUpdater();
    // 1 update available, 0 up to date, -1 no image known or no updater.
    int firmwareStatus (juce::String& statusText);
    [[nodiscard]] bool updateFirmware (platform::ProgressReporter* window);

    // ---- records ----
    Z120DeviceInfo deviceInfo() const { return dev.get(); }
    Z120GroupSettings groupSettings() const { return group.get(); }
    Z120AudioSettings audioSettings() const { return audio.get(); }
    Z120MonitorValues monitorValues() const { return mon.get(); }
    Z120VolumeSettings volumeSettings() const { return vol.get(); }
    // Whether a store made since the copy was taken changed the field.
    bool volumeStoredSince (VolumeRecord::Field field, const Z120VolumeSettings& copy) const { return vol.storedSince (field, copy); }
    Z120ConnectorSettings connectorSettings() const { return conn.get(); }
    // Reads the reference controller's "vol" section; passes the level, mute and dim the
    // controller changed to the controller ("kvd") and stores the other keys, each field unless
    // a store made after the answer changed it. True when it passed a change or the preset state
    // changed. The question and what follows from the answer are one step of the controller's
    // volume path: a step that takes the controller's keys and then writes over its level
    // (a group switch's silence) sees no question of another thread come in between.
    bool queryVolume();
    // Sends the members that differ from the stored record (all plain ones when forced; "ref"
    // always) to a reference controller, then stores what it sent. A field stored since
    // `settings` was copied out of the record is taken as stored.
    void setVolume (const Z120VolumeSettings& settings, bool force);
    // Reads the "audio" section: a changed mode is stored; a changed bass-management state is
    // stored and passed to the controller. True when either changed.
    bool queryAudio();
    void setAudio (const Z120AudioSettings& settings, bool force);
    // Reads the "conn" section and stores each field that differs; true when one did.
    bool queryConnectors();
    // Sends what differs (all when forced), then the volume section twice ("ref" 0, then the
    // stored "ref") so the controller re-reads its levels; stores the settings in every case.
    void setConnectors (Z120ConnectorSettings settings, bool force);
    // Sends "active" and "name" when they differ from the stored record (both when forced) to
    // a reference controller; stores them whatever the adapter is.
    void setGroup (Z120GroupSettings settings, bool force);
    // Reads the controller's active group; a number other than 0 is stored and the group is
    // activated through the link, also when it was active already. True then.
    bool queryGroup();
    // A "REBOOT" or "DOWN" request to a reference controller, which is then re-probed and left
    // offline until the controller thread connects it again. Any other text: nothing.
    void setPower (Z120DeviceInfo info);
    // Asks a reference controller to store all its settings.
    void storeParams();
    // Shows a text on a reference controller's screen for `seconds`.
    void showMessage (juce::String text, int seconds);
    // ---- the headphone ("hp"): the adapter's record and the active group preset's copy ----
    // Sends the members that differ from the adapter's record (all, the two channels' EQ
    // included, when forced), then stores the record in the adapter and the active group.
    void setHeadphone (Z120HeadphoneSettings settings, bool force);
    // Reads the "hp" section into a fresh record: the scalar fields that differ are stored (the
    // result: true when one did), the channels always; then the active group's copy follows.
    bool queryHeadphone();
    // Overlays a headphone EQ file ({"hp": {"sn", "spl1vrms", "filt": [left, right]}}) on the
    // active group's copy and sends the result forced. The serial number gets the variant tag
    // the file's name carries ("_LL", "_LR", "_VL", "_VR"). A file that cannot be read, or one
    // without "hp", changes nothing; callers tell success by the serial number.
    void loadHeadphoneEqFile (const juce::File& file);
    // The active group's copy; the adapter's record while no group is active.
    Z120HeadphoneSettings currentGroupHeadphoneSettings() const;
    // ---- the outputs ("aout", "dout") and the user EQ ("ueq"), never queried ----
    // Each sends the members that differ from the adapter's record (all when forced) to a
    // reference controller, then stores the record in the adapter and the active group.
    void setAnalogOutLevels (Z120OutputSettings settings, bool force);
    void setDigitalOutLevels (Z120OutputSettings settings, bool force);
    // "enabled", then each of bands 0 to 3 whose frequency, gain or Q differs (the slope bands
    // 2 and 3 with their gain alone).
    void setUserEq (Z120UserEq settings, bool force);
    // Takes over the active group's user EQ into the adapter (nothing is sent) and returns the
    // four bands its response is drawn with: the two peaking bands and the tilt as two high
    // shelves (500 Hz and 6 kHz), both with band 2's gain, at 48 kHz.
    std::vector<FilterBand> userEqGraphBands();
    // ---- the display ("ui", kept per group) and the sound dose ("dose", the adapter's only) ----
    // Read the section; each field that differs (a missing key as its default) is stored. True
    // when one did; false too when nothing could be read. Nobody is notified.
    bool queryUi();
    bool queryDose();
    // Sends what differs (all when forced), stores the record in the adapter and the active group.
    void setUi (const Z120UiSettings& settings, bool force);
    // Sends what differs ("weight" and "stand" all when forced); "dose" when it differs or is 0,
    // which resets the controller's daily dose, forced or not. Stores the record.
    void setDose (const Z120DoseSettings& settings, bool force);
    Z120DoseSettings doseSettings() const { return dose.get(); }
    // ---- the measurement microphone ("mic"): one record, kept by the adapter only ----
    Z120MicrophoneSettings microphoneSettings() const { return mic.get(); }
    // Sends every key of the record (six notch bands at their positions, gain 0) to a
    // reference controller, then stores it.
    void setMicrophone (const Z120MicrophoneSettings& settings);
    // Reads the microphone's serial number back; true when it differs from the stored one.
    bool queryMicrophone();
    // Overlays a calibration file ({"mic": {"sn", "filt": {"gaindb", "sos"}}}) on the record and
    // sends it. A file that cannot be read, or one without "mic", changes nothing; callers tell
    // success by the serial number.
    void loadMicrophoneFile (const juce::File& file);
    // The active group preset's display settings; the defaults while there is none.
    Z120UiSettings currentGroupUiSettings() const;
    // Sends the active group preset's settings to a reference controller, every key, and reads
    // back what it holds. Probes the generation afresh; nothing without a setup or for a USB
    // adapter. Always true.
    bool pushGroupSettings();
    // The reference controller's monitor values, asked by every short poll pass: stored whole,
    // then (unless a measurement runs) its power event passed on and monitorUpdated fired; true
    // then. False while offline or busy, when nothing was read, or while measuring.
    bool queryMonitor();
    // The reference controller's change flags: each raised flag's section is read again, in a
    // fixed order, and names itself in lastChange. Nothing while measuring.
    void queryUpdates();
    // Reads serial number and versions into `dev`; true when one of them changed.
    bool queryDevice();

    // ---- the reference controller's JSON channel ----
    static constexpr int kMaxReplyBytes = 7999;
    // Sends one query text and collects the whole reply, decoded as outside text. False, with
    // `reply` unchanged, while busy, when no acknowledge comes (the first frame is tried twice),
    // or when the reply grows beyond kMaxReplyBytes.
    [[nodiscard]] bool sendRequest (juce::String query, juce::String& reply);
    // Sends one set message to a reference controller in chunks of 220 bytes; nothing while
    // busy or for a USB adapter. A refused chunk ends the message and takes the adapter offline.
    void sendCommand (juce::String message);
    // Queries "vol", "audio", "mic", "dose", "dev" and "ui"; the result of the last.
    bool refreshSettings();

    void setPosition (int x, int y, int z);
    double microphoneSensitivity() const { return microphoneSensitivity_.load(); }
    void setMicrophoneSensitivity (double dB) { microphoneSensitivity_.store (dB); }
    double microphoneSensitivityCorrection() const { return microphoneSensitivityCorrection_.load(); }
    void setMicrophoneSensitivityCorrection (double dB) { microphoneSensitivityCorrection_.store (dB); }

    // ---- the adapter block of the setup file ----
    // Writes the block's 16 lines; always true (the setup writer checks its stream).
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out);
    // Reads lines into the identity fields, the position and the records (nothing is sent)
    // up to "Data_End" and never past it; true when "Data_End" was met.
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in);

    // What reading a setup may change before it is known whether the read succeeds: the
    // block's identity fields, position and records, and the volume and connector records.
    struct SetupBlockState
    {
        juce::String model, name, uniqueId, barcode, type, hardwareVersion, dspSwVersion, microSwVersion,
            microphoneSerial;
        int serialNumber = 0;
        double microphoneSensitivity = 0.0, microphoneSensitivityCorrection = 0.0;
        int xPos = 0, yPos = 0, zPos = 0;
        Z120ConnectorSettings conn;
        Z120VolumeSettings vol;
        Z120HeadphoneSettings hp;
        Z120OutputSettings aout, dout;
        Z120UserEq ueq;
    };
    SetupBlockState setupBlockState() const;
    // Puts the state back; the volume and connectors go through their setters, so a reference
    // controller that was sent a failed read's records gets these again.
    void restoreSetupBlockState (const SetupBlockState& state);
    // Key (with its colon), value and CR LF as UTF-8.
    static void writeSetupLine (juce::OutputStream& out, const juce::String& key, const juce::String& value);
    // Reads one line and splits it at its first colon: the key without tabs, the value trimmed;
    // " " and " " for a line without a colon. False when nothing could be read.
    [[nodiscard]] static bool readSetupLine (juce::InputStream& in, juce::String& key, juce::String& value);
    // The block's lines as readSetupRecord takes them, up to "Data_End" and never past it, each
    // handed to `take` (when given); true when "Data_End" was met.
    [[nodiscard]] static bool readSetupRecordLines (juce::InputStream& in,
                                                    const std::function<void (const juce::String&, const juce::String&)>& take);

    // ---- the USB adapter's own commands ----
    // Parses the ping reply in `frames`; the caller holds framesMutex().
    void parseKeyEvents();
    [[nodiscard]] bool readVersion();
    [[nodiscard]] bool readBarcode();
    juce::String readMicrophoneSerial();
    [[nodiscard]] bool setMaxLevel (float dB);
    [[nodiscard]] bool setStartLevel (float dB);
    [[nodiscard]] bool storeToMemory();
    [[nodiscard]] bool sendMute (int flag);
    bool firmwareAbove2704() const;

    // ---- knob, microphone and remote keys ----
    float potentiometerLevelDb() const;
    int microphoneRmsDb() const;
    int microphonePeakDb() const;
    bool isMicrophonePresent() const;
    bool hasWiredPotentiometer() const;
    // The wired knob's level right after a setup load, which leaves the adapter offline until the
    // controller connects it afresh: the adapter is polled `polls` times as if online and `online`
    // is left as it was (cleared when it stops answering). Nothing when no knob answers.
    std::optional<float> readWiredPotentiometerAfterLoad (int polls);
    int takeVolumeStep();
    int takeMuteRequest();
    int takeGroupStep();

    // Held by every command that builds in `frames`; lock order: after the adapter lock,
    // before the engine lock.
    std::mutex& framesMutex() { return framesLock; }
    // Held for a whole exchange with the reference controller's JSON channel. One for the
    // program, outliving every adapter.
    static std::mutex& adapterLock();

    // ---- fields ----
    std::atomic<bool> busy { false };
    juce::ChangeBroadcaster potentiometerChanged;
    juce::ChangeBroadcaster monitorUpdated;
    // The section the last raised change flag named ("Volume" .. "Microphone"); written on the
    // controller thread, read by pages.
    GuardedRecord<juce::String> lastChange;
    GuardedRecord<Z120DeviceInfo> dev;
    GuardedRecord<Z120ConnectorSettings> conn;
    // Stored by the poll, MIDI, the windows and the group push; see VolumeRecord.
    VolumeRecord vol;
    GuardedRecord<Z120AudioSettings> audio;
    GuardedRecord<Z120GroupSettings> group;
    GuardedRecord<Z120UiSettings> ui;
    GuardedRecord<Z120HeadphoneSettings> hp;
    GuardedRecord<Z120OutputSettings> aout;
    GuardedRecord<Z120OutputSettings> dout;
    GuardedRecord<Z120MicrophoneSettings> mic;
    GuardedRecord<Z120DoseSettings> dose;
    GuardedRecord<Z120MonitorValues> mon;
    GuardedRecord<Z120UserEq> ueq;
    std::atomic<int> generationCode { 0 };
    std::atomic<int> networkAddress { 1 };
    GuardedRecord<juce::String> lastKey { juce::String ("-") };
    std::atomic<int> wiredPotentiometerCount { 0 };
    std::atomic<int> microphonePresent { 0 };
    std::atomic<int> microphonePeakRaw { 0 };
    std::atomic<int> microphoneRmsRaw { 0 };
    std::atomic<int> potentiometerLevel { -1400 };   // tenths of a dB
    std::atomic<int> volumeStep { 0 };               // half dB
    std::atomic<int> muteRequest { 0 };
    std::atomic<int> groupStep { 0 };
    std::atomic<int> volumeKeyRepeats { 0 };
    std::atomic<int> keyCodeCount { 0 };
    std::atomic<bool> keyPending { false };
    hovHNetEngine* engine = nullptr;
    std::unique_ptr<HNetMessage> frames;
    int xPos = -1;
    int yPos = -1;
    int zPos = 1;
    std::atomic<bool> online { true };
    int serialNumber = 0;
    // The identity texts: written by a connect on the controller thread or after a refused set
    // message, read by pages; each is read and replaced whole.
    GuardedRecord<juce::String> name { juce::String ("TAV Adapter") };
    juce::String uniqueId;
    GuardedRecord<juce::String> type;
    GuardedRecord<juce::String> model;
    GuardedRecord<juce::String> kind { juce::String (kUsbAdapterKind) };
    GuardedRecord<juce::String> hardwareVersion;
    GuardedRecord<juce::String> dspSwVersion;
    GuardedRecord<juce::String> microSwVersion;
    GuardedRecord<juce::String> versionKey;
    GuardedRecord<juce::String> barcode;
    GuardedRecord<juce::String> microphoneSerial { juce::String ("000000") };

private:
    // queryVolume's work, inside the volume step of `controller` when there is one.
    bool queryAndPassOnVolume (ControllerLink* controller);
    // One ping of a USB adapter (none for a reference controller) and the parse of its reply,
    // whatever `online` says; true when it answered.
    [[nodiscard]] bool pingAndParse();
    // Clears the knob, microphone and key fields of a USB adapter that stopped answering.
    void resetRemoteFields();
    void readKnobLevel (int32_t tenthsDb);
    // Decodes one remote key code; false when the parse ends here.
    bool decodeKey (int32_t code);
    void decodeNewSchemeKey (int32_t code, bool knobAttached);
    void decodeOldSchemeKey (int32_t code, bool knobAttached);
    void takeVolumeKey (bool up, bool knobAttached);
    void computeVolumeStep();
    void notifyControllerStateChanged();
    // Sends the request built in `frames`; true when acknowledged. The caller holds framesMutex().
    [[nodiscard]] bool exchangeFrames();
    [[nodiscard]] bool setStoredLevel (uint8_t item, double Z120VolumeSettings::*field, float dB);
    [[nodiscard]] bool sendLevelWithStore (uint8_t item, float dB);
    [[nodiscard]] bool storeStep();
    bool isReferenceController() const { return generationCode.load() == AdapterReferenceController; }
    // The query pattern's exchange: the section's value from the reply, or nothing when the
    // adapter is busy (a firmware upload), the exchange fails, the reply is empty or lacks the section.
    std::optional<juce::var> querySection (const char* section);
    // The same and sendCommand's send, for a caller that holds adapterLock() (and has checked
    // that a set message goes to a reference controller).
    std::optional<juce::var> querySectionLocked (const char* section);
    bool requestLocked (const juce::String& query, juce::String& reply);
    void sendCommandLocked (const juce::String& message);
    // The set pattern's send: the message, when members were added and a reference controller
    // is attached. False, with nothing sent and one log line, when a member is a number that is
    // not finite: the setter then keeps its stored record.
    [[nodiscard]] bool sendSection (const char* section, const jsonsection::Writer& members);
    // The output sections' send; false, with the record kept, when it was not sent.
    [[nodiscard]] bool setOutputLevels (const char* section, GuardedRecord<Z120OutputSettings>& record,
                                        const Z120OutputSettings& settings, bool force);
    int microphoneLevelDb (double Z120MonitorValues::*level, int raw) const;

    std::atomic<double> microphoneSensitivity_ { 0.0 };
    std::atomic<double> microphoneSensitivityCorrection_ { 0.0 };
    std::atomic<ControllerLink*> link { nullptr };
    FirmwareUpdaterFactory* updaterFactory = FirmwareUpdaterFactory::installed();
    std::unique_ptr<Gen2UpdaterSeam> updater;
    std::mutex updaterCreationLock;
    std::mutex framesLock;

    JUCE_DECLARE_NON_COPYABLE (Adapter)
};
