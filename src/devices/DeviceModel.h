#pragma once

#include "BiquadDesign.h"
#include "DeviceRecord.h"
#include "FilterBand.h"
#include "FilterTextParser.h"
#include "PhaseAsDelay.h"
#include "hnet/FilterFrames.h"
#include "hnet/HNetCommand.h"
#include "hnet/HNetFrame.h"
#include "hnet/OperatingModeFrames.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class hovHNetEngine;

// The acoustic and DSP state of one network device for one group preset, and the HNet
// commands that put that state into the device. One concrete class per device family.
//
// Setter convention of every class: unless the trailing `noStore` is true, store the new value
// (after the class's clamping); then, when isOnline() is false, stop (bool results false);
// otherwise build the request in `message` and exchange it. Success means an ACK (reply status
// 0x09). With `noStore` true the device gets the value while the model keeps its stored one:
// bypass, measurement and preview rely on that.
//
// A model holds no lock: it builds every frame in its one message, so one thread at a time.
class DeviceModel
{
public:
    static constexpr int kUserEqBandCount = 20;
    static constexpr int kAesEbuChannelCount = 8;

    DeviceModel (const DeviceModel&) = delete;
    DeviceModel& operator= (const DeviceModel&) = delete;

    // ---- the 78 operations, in slot order ----
    virtual ~DeviceModel();                                                                          // 0
    virtual void initialise() = 0;                                                                   // 1
    virtual bool writeRecordLine (juce::OutputStream& out, const juce::String& key,
                                  const juce::String& value);                                       // 2
    [[nodiscard]] virtual bool writeSetupRecord (juce::OutputStream& out);                          // 3
    virtual bool parseRecordLine (juce::InputStream& in, juce::String& key, juce::String& value);   // 4
    [[nodiscard]] virtual bool readSetupRecord (juce::InputStream& in);                             // 5
    virtual juce::String getSerialText();                                                           // 6
    virtual void setInputMode (int mode, bool flagA, bool flagB, bool send, bool noStore) = 0;      // 7
    virtual int getInputMode() = 0;                                                                  // 8
    // `level` is passed as 0 and read by no class; `wooferSystem` only by the three-way gen 2.
    virtual bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                                     bool wooferSystem) = 0;                                        // 9
    virtual bool prepareWooferMeasurement (float masterLevelDb, int unused, bool bypass, bool crossoverOne,
                                           bool reloadMode, bool woofer, bool middle, bool tweeter); // 10
    virtual int getAesEbuChannel (int n) = 0;                                                        // 11
    virtual void setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore) = 0;   // 12
    virtual void setAesEbuChannels8 (int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8,
                                     bool send, bool noStore);                                      // 13
    virtual void backupSettings() = 0;                                                               // 14
    virtual void restoreSettings() = 0;                                                              // 15
    virtual void sendAllSettings() = 0;                                                              // 16
    virtual void setBypass (bool on) = 0;                                                            // 17
    // The eleven operating-mode inputs; the third is read by no class.
    virtual bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                   bool allDrivers, bool woofer, bool middle, bool tweeter, int level,
                                   int frequency) = 0;                                              // 18
    virtual void setLevelSensitivity (double dB, bool noStore) = 0;                                 // 19
    virtual double getLevelSensitivity() = 0;                                                        // 20
    virtual void setCalibrationLevel (double dB) = 0;                                               // 21
    virtual double getCalibrationLevel() = 0;                                                        // 22
    virtual bool setTimeOfFlightCompensation (double ms, bool noStore) = 0;                         // 23
    virtual double getTimeOfFlightCompensation() = 0;                                                // 24
    virtual bool readStatus (int* statusBytes, double* value) = 0;                                  // 25
    virtual bool isStoredSwitchOn() = 0;                                                             // 26
    virtual void getLowShelf (int index, float* freqHz, float* gainDb) = 0;                         // 27
    virtual void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) = 0;           // 28
    virtual void getHighShelf (int index, float* freqHz, float* gainDb) = 0;                        // 29
    virtual void setHighShelf (int index, float* freqHz, float* gainDb, bool noStore) = 0;          // 30
    virtual void getNotch (int index, float* freqHz, float* gainDb, float* q) = 0;                  // 31
    virtual void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) = 0;    // 32
    virtual int getDelayHeadroom() = 0;                                                              // 33
    virtual void setVideoDelay (int ms, bool noStore) = 0;                                          // 34
    virtual int getVideoDelay() = 0;                                                                 // 35
    virtual bool getPassThrough (bool* on);                                                          // 36
    virtual void setPassThrough (bool on, bool noStore);                                            // 37
    virtual void setRollOff (int value, bool noStore);                                              // 38
    virtual int getRollOff (int* value);                                                             // 39
    virtual int getCrossoverFrequency (int* value) = 0;                                              // 40
    virtual bool setCrossoverFrequency (int value, bool noStore) = 0;                               // 41
    virtual void getBassExtension (int* mode, int* xoHz);                                           // 42
    virtual bool setBassExtensionMode (int mode, bool noStore);                                     // 43
    virtual bool setBassExtensionXO (int hz, bool noStore);                                         // 44
    virtual int getPhase (int* degrees);                                                             // 45
    virtual void setPhase (int degrees, bool noStore);                                              // 46
    virtual juce::String getPhaseCalibratedWith();                                                   // 47
    virtual void setPhaseCalibratedWith (const juce::String& serial);                               // 48
    // Channel, crossover in Hz, plus10 and two values whose meaning each class gives.
    virtual void getLfeSettings (int* channel, int* crossoverHz, int* plus10, int* classValueA,
                                 int* classValueB);                                                 // 49
    virtual void setLfeSettings (int channel, int crossoverHz, int plus10, int classValueA, int classValueB,
                                 bool noStore);                                                     // 50
    [[nodiscard]] virtual bool importFilterText (juce::InputStream& in) = 0;                        // 51
    [[nodiscard]] virtual bool importRiVozJson (juce::InputStream& in) = 0;                         // 52
    [[nodiscard]] virtual bool importCalibrationJson (juce::var speaker) = 0;                       // 53
    virtual bool getLatency (double* seconds) = 0;                                                  // 54
    virtual bool storeWithLevelOffset (float offsetDb) = 0;                                         // 55
    virtual bool storeSettings() = 0;                                                                // 56
    virtual bool factoryReset() = 0;                                                                 // 57
    virtual bool activateControl() = 0;                                                              // 58
    virtual bool setAutoStandby (int delaySetting, int sensitivity) = 0;                            // 59
    virtual bool getAutoStandby (int* delaySetting, int* sensitivityCode) = 0;                      // 60
    // The front LED byte: the setup's "LEDDisable" value goes out as it is stored (its low byte).
    virtual bool setLedEnabled (int value) = 0;                                                     // 61
    virtual bool reservedQuery() = 0;                                                                // 62
    virtual bool setGroupDelayCompensation (int value, bool noStore);                               // 63
    virtual bool getGroupDelayCompensation (int* value);                                            // 64
    virtual bool setStartupLevel (double dB) = 0;                                                   // 65
    virtual bool setOptionalGain (float dB, bool noStore) = 0;                                      // 66
    virtual bool getOptionalGain (float* dB) = 0;                                                   // 67
    virtual bool setSubwooferAux (bool value, bool noStore);                                        // 68
    virtual bool getSubwooferAux (bool* value);                                                     // 69
    virtual void setOutputNumber (int n);                                                           // 70
    virtual int getOutputNumber();                                                                   // 71
    virtual bool setMultiChannelAesEbu (int type, bool noStore);                                    // 72
    virtual bool getMultiChannelAesEbu (int* type);                                                 // 73
    virtual bool setLevelCalibrationSignal (bool on);                                               // 74
    virtual bool setRatings (float flatness, float correlated);                                     // 75
    virtual bool getRatings (float* flatness, float* correlated);                                   // 76
    virtual std::vector<FilterBand> getFilterList();                                                 // 77

    // ---- non-virtual members ----

    // True while the device holds `address` and the engine's table maps it to `uniqueId`.
    // When the table no longer does, the address becomes 0 and stays so until the owner sets one.
    bool isOnline();

    // Replaces the user-EQ band with the band's id (position id - 1) after computing its
    // coefficients. False when the list is empty or the id lies outside 1..(number of bands).
    bool setUserEqBand (const FilterBand& band);
    std::vector<FilterBand> getUserEqBands() const { return userEqBands; }

    int64_t getUniqueId() const { return uniqueId; }
    void setUniqueId (int64_t id) { uniqueId = id; }
    juce::String getClassName() const { return className; }
    bool getGroupOn() const { return groupOn; }
    // 2 or 4: the calibration was modified after it was made.
    int getCalibrationStatusFlag() const { return calibrationStatusFlag; }
    // A calibration edited by hand afterwards: 1 becomes 2 and 3 becomes 4; other values stay.
    void markCalibrationModified();
    // Runs `change` with the model off its address, so that its setters keep their values and
    // send nothing (a group's models while another group plays); the address comes back after.
    template <typename Change>
    void changeStoredValuesOnly (Change&& change)
    {
        const int kept = address;
        address = 0;
        change();
        address = kept;
    }
    void setGroupOn (bool on) { groupOn = on; }
    int getCalibrationGroupId() const { return calibrationGroupId; }
    void setCalibrationGroupId (int pair) { calibrationGroupId = pair; }
    // Subwoofers sharing an id 1..100 are calibrated as one subwoofer group; 0 individually.
    // Stored only: nothing is sent.
    int getSubwooferGroupId() const { return subwooferGroupId; }
    void setSubwooferGroupId (int id) { subwooferGroupId = id; }
    void setAddress (int newAddress) { address = newAddress; }
    void setEngine (hovHNetEngine* newEngine) { engine = newEngine; }
    double getLfeLevel() const { return lfeLevel; }
    void setLfeLevel (double dB) { lfeLevel = dB; }
    void setModelCode (const juce::String& code) { modelCode = code; }
    // The group's level offset this model adds to its level; the group sets it on every member.
    float getGroupSensitivity() const { return groupSensitivity; }
    void setGroupSensitivity (float dB) { groupSensitivity = dB; }
    juce::String getWooferSystemSerial() const { return wooferSystemSerial; }
    void setWooferSystemSerial (const juce::String& serial) { wooferSystemSerial = serial; }
    // Stores the first four selectors; sends nothing.
    void setAesEbuChannels4 (int c1, int c2, int c3, int c4);
    // Selector n for n = 1..8, else 0.
    int getAesEbuChannelByNumber (int n) const;

    // The level of the device's last measurement take in dB (a woofer extension's back-woofer
    // take in backSweepLevelDb), written by the measurement runs for the optimiser input files.
    // Read and written under the controller's node-list lock; not part of the setup record.
    double sweepLevelDb = 0.0;
    double backSweepLevelDb = 0.0;

    // First-generation activation: [17 01], then the delay-control frame; neither reply is read.
    // False when offline.
    [[nodiscard]] bool sendActivation();

    // Reads one filter-text line into key and value.
    bool parseFilterText (juce::InputStream& in, juce::String& key, juce::String& value);

    // A whole number from a double: truncated toward zero, held at the int limits (0 for NaN),
    // so a value read from a file never wraps around.
    static int wholeNumber (double value);
    // Decimal text with "," or "." as decimal point, rounded to single precision; 0 when no number.
    static double parseLocaleFloat (const juce::String& text);
    // Extra delay of a phase setting at a crossover frequency, in ms (0 below 50 Hz).
    static double phaseToDelayMs (int phaseDegrees, int frequencyHz);

protected:
    // A new model: the defaults of every field and the 20 user-EQ bands.
    DeviceModel();
    // A group copy: see the copy rules in the definition.
    DeviceModel (const DeviceModel& source, bool withCalibration);

    // Exchanges `message` through the engine; true on an ACK. The request must be built.
    [[nodiscard]] bool exchangeMessage();
    // False when offline; otherwise builds [address, command, payload] and exchanges it (ACK).
    [[nodiscard]] bool sendRequestWhenOnline (HNetCommand command, std::initializer_list<uint8_t> payload);
    // Second-generation filters: one biquad frame ([10 0E band ...], reply not read; a band whose
    // coefficients are not finite is not sent), and the band readback ([10 8E band]: true on an
    // ACK, with the reply's rate).
    void sendGen2Biquad (int band, const hnet::BiquadFloats& biquad);
    [[nodiscard]] bool readGen2BandRate (int band, int32_t& rate);
    // A second-generation band whose rate is 0 (from a setup record) is read back once when
    // online, whatever the reply, and takes the design rate.
    void readGen2BandOnce (BiquadBand& stored, int band, int32_t designRate);
    // First-generation band readback [10 sub band] (sub one of hnet::FilterReadback): true on
    // an ACK that carries the rate (reply bytes 5..7); `rate` is untouched otherwise.
    [[nodiscard]] bool readGen1BandRate (uint8_t subCommand, int band, int32_t& rate);
    // First-generation status [17 04]: reply bytes 2..5 are the four status bytes (each may be
    // null). False when offline or not ACKed.
    [[nodiscard]] bool readGen1Status (int* statusBytes);
    // First-generation store [15 17 02]; true on an ACK.
    [[nodiscard]] bool sendGen1Store();
    // Reply byte i of the last exchange, 0 past the reply's data.
    uint8_t replyByte (int index) const;

    // The notch list of getFilterList: ids from 0, type "NOTCH", each band's values and rate (a
    // band whose rate is not known yet, 0, is drawn flat).
    static std::vector<FilterBand> notchFilterList (const BiquadBand* bands, int count);
    // Appends one band of getFilterList: its id is its position in the list; coefficients computed.
    static void appendDrawnBand (std::vector<FilterBand>& list, const char* type, float frequencyHz, float gainDb,
                                 float q, int32_t rate);
    // A band getter's out-parameters (each may be null).
    static void copyBandValues (const BiquadBand& band, float* freqHz, float* gainDb, float* q = nullptr);
    // Every notch through the class's setNotch: the stored values, or (flat) gain 0 at the stored
    // frequency and Q with noStore, as bypass sends them. The setter gets copies to clamp.
    void sendNotchesThroughSetter (const BiquadBand* bands, int count, bool flat);
    // The same for the low shelves, then the high shelves, through setLowShelf and setHighShelf.
    void sendShelvesThroughSetters (const BiquadBand* lowShelves, const BiquadBand* highShelves, int count, bool flat);
    // The first bypass steps: the bypass flag, delay 0 and, when on, level and optional gain 0 dB,
    // none of them stored.
    void sendBypassDelayAndLevel (bool on);
    // Each band takes the saved frequency, gain and Q and keeps its rate.
    static void restoreBandValues (BiquadBand* bands, const BiquadBand* saved, int count);
    // A calibration result for a class whose only bands are notches: delay, level and notches by
    // the class's placement rule, calibration status 3. Stores only.
    void importNotchCalibration (const juce::var& speaker, BiquadBand* notches, int count);
    // The same for a class with low and high shelves (shelfCount each) besides its notches.
    void importShelfAndNotchCalibration (const juce::var& speaker, BiquadBand* lowShelves, BiquadBand* highShelves,
                                         int shelfCount, BiquadBand* notches, int notchCount);

    // Appends a user-EQ band with its coefficients computed.
    void appendUserEqBand (const char* type, int id, double frequencyHz, double gainDb, double q, double sampleRate);
    // The base part of backupSettings and restoreSettings: the level sensitivity and the
    // time-of-flight compensation.
    void backupLevelAndDelay();
    void restoreLevelAndDelay();

    // ---- the setter convention, step by step ----

    // Offline: false. Otherwise `encode` (message, address) builds the request, which is
    // exchanged; true on an ACK.
    template <typename Encode>
    [[nodiscard]] bool sendWhenOnline (Encode&& encode)
    {
        if (! isOnline())
            return false;
        encode (*message, (uint8_t) address);
        return exchangeMessage();
    }
    // Stores `value` in `field` unless noStore, then sendWhenOnline.
    template <typename Field, typename Encode>
    [[nodiscard]] bool storeThenSend (Field& field, Field value, bool noStore, Encode&& encode)
    {
        if (! noStore)
            field = value;
        return sendWhenOnline (std::forward<Encode> (encode));
    }

    // How the level and delay setters send their sums: as computed, or rounded to single
    // precision first (the first-generation monitors).
    enum class SumPrecision
    {
        Double,
        Single,
    };
    // The level: stores dB unless noStore; sends offsetDb + dB, plus the group sensitivity unless
    // the bypass flag is set.
    void storeAndSendLevel (double dB, bool noStore, SumPrecision precision = SumPrecision::Double,
                            double offsetDb = 0.0);
    // The delay: stores ms held to 0..maxMs unless noStore; sends the argument itself plus the
    // video delay (0 in bypass unless the class sends it whatever the bypass), held to the same
    // range. True on an ACK.
    [[nodiscard]] bool storeAndSendDelay (double ms, bool noStore, double maxMs,
                                          SumPrecision precision = SumPrecision::Double, bool zeroInBypass = true);
    // The subwoofers' delay, with the phase carried in it: stores ms held to 0..maxMs unless
    // noStore and keeps the argument for the phase; when online sends the phase's sign through
    // setSubwooferAux, then the delay frame. Empty when offline, else the delay frame's ACK.
    std::optional<bool> storeAndSendPhaseDelay (PhaseAsDelay& phase, double ms, bool noStore, double maxMs);
    // The subwoofers' phase: stores degrees in `phaseDeg` unless noStore, puts them in the delay
    // and, when online, sends the last delay argument again (same noStore).
    void storeAndSendPhase (PhaseAsDelay& phase, int& phaseDeg, int degrees, bool noStore);
    // Stores the video delay unless noStore, then sends the stored delay again (same noStore).
    void storeVideoDelay (int ms, bool noStore);
    int videoDelayMs() const;
    // The class's maximum delay minus the time-of-flight compensation, whole ms.
    int delayHeadroomMs (double maxMs) const;
    // The calibration level, 0 while it is not set.
    double calibrationLevelOrZero() const;
    // One operating-mode frame; false when offline, else true on an ACK.
    [[nodiscard]] bool sendOperatingMode (const hnet::OperatingModeInputs& inputs);
    // Level plus offset sent without being stored, then the class's storeSettings. False offline.
    [[nodiscard]] bool sendLevelOffsetAndStore (float offsetDb);

    // ---- second-generation commands ----

    // Start of a full resend: the bypass flag cleared, [17 01] when online (reply not read),
    // and, unless `broadcastStart` is false, the [FF 04] broadcast, online or not, which the
    // other devices take as its start.
    void beginGen2Resend (bool broadcastStart = true);
    // End of a full resend, either generation: [3D 00 value] while the model has an address
    // (reply not read).
    void sendResendEnd (uint8_t value = 0x00);
    // Status [55 84]: reply bytes 2..9 are the eight status bytes, byte 13 gives
    // value = -byte / 10. False when offline or not ACKed.
    [[nodiscard]] bool readGen2Status (int* statusBytes, double* value);
    // Store [15 33 00] and factory reset [15 34 FF]; true on an ACK.
    [[nodiscard]] bool sendGen2Store();
    [[nodiscard]] bool sendGen2FactoryReset();
    // Auto-standby delay, then (only when that was ACKed) the threshold: -75 dB for
    // sensitivity 0, -68 dB for 1, -61 dB otherwise. True when both were ACKed.
    [[nodiscard]] bool sendGen2AutoStandby (int delaySetting, int sensitivity);
    // Start-up level [10 01 05 Q23(min(dB, 0))], either generation; true on an ACK.
    [[nodiscard]] bool sendStartupLevelParameter (double dB);
    // Front LED [3A 06 v], v the value's low byte; true on an ACK.
    [[nodiscard]] bool sendGen2Led (int value);

    // ---- setup-file record ----

    // Keys of the device block that every class shares, without their colons.
    struct RecordKey
    {
        static constexpr const char* serial = "Serial";
        static constexpr const char* levelSensitivity = "Level_Sensitivity";
        static constexpr const char* calibrationLevel = "Calibration_Level";
        static constexpr const char* timeOfFlight = "Time-of-flight_Compensation";
        static constexpr const char* videoDelay = "Video_Delay";
        static constexpr const char* groupSensitivity = "Group_Sensitivity";
        static constexpr const char* groupDelayCompensation = "GroupDelayCompensation";
        static constexpr const char* wooferSystemSerial = "WooferSystemWithSerial";
        static constexpr const char* calibrationGroupId = "CalibrationGroupID";
        static constexpr const char* subwooferGroupId = "SubwooferGroupID";
        static constexpr const char* calibrationStatusFlag = "CalibrationStatusFlag";
        static constexpr const char* input = "Input";
        static constexpr const char* groupOn = "Group_ON";
        // The value lines of a band block.
        static constexpr const char* frequency = "Frequency";
        static constexpr const char* gain = "Gain";
        static constexpr const char* q = "Q_Value";
        static constexpr const char* rate = "SR";
    };

    // The common keys, each bound to its base field with its own written form and reading rule.
    enum class CommonKey
    {
        Serial,
        LevelSensitivity,
        CalibrationLevel,
        TimeOfFlight,
        VideoDelay,
        GroupSensitivity,
        GroupDelayCompensation,
        WooferSystemSerial,
        CalibrationGroupId,
        SubwooferGroupId,
        CalibrationStatusFlag,
        Input,
        GroupOn,
    };
    // The common keys a class reads.
    class CommonKeySet
    {
    public:
        CommonKeySet (std::initializer_list<CommonKey> keys)
        {
            for (const CommonKey key : keys)
                bits |= bitOf (key);
        }
        static CommonKeySet all() { return CommonKeySet (~0u); }
        bool contains (CommonKey key) const { return (bits & bitOf (key)) != 0; }

    private:
        explicit CommonKeySet (uint32_t keyBits) : bits (keyBits) {}
        static uint32_t bitOf (CommonKey key) { return 1u << (unsigned) key; }
        uint32_t bits = 0;
    };

    // The common keys a monitor's record reads (with the calibration group), and a subwoofer's
    // (with the subwoofer group).
    static CommonKeySet monitorRecordKeys();
    static CommonKeySet subwooferRecordKeys();

    // Block frame of the setup file: "Class:" with the class name and the hyphen line; and
    // "Data_End:" with the one-space line after it.
    void writeBlockStart (juce::OutputStream& out);
    void writeBlockEnd (juce::OutputStream& out);
    // Writes the line "key:value".
    void writeRecordValue (juce::OutputStream& out, const char* key, const juce::String& value);
    // Writes the common keys' lines in the order given.
    void writeCommonRecordKeys (juce::OutputStream& out, std::initializer_list<CommonKey> keys);

    // Band blocks, one per band: "key:" n (from 1), then "Frequency:", "Gain:", "Q_Value:"
    // (withQ only) and "SR:".
    void writeBandBlocks (juce::OutputStream& out, const char* key, const BiquadBand* bands, int count, bool withQ);
    // Reads the value lines of the band block whose number is `numberText`: frequency, gain (and
    // Q) as decimals, then the rate as integer, in that order whatever the lines' keys. A number
    // outside 1..count reads past the block and keeps nothing.
    static void readBandBlock (const juce::String& numberText, devicerecord::BlockReader& block, BiquadBand* bands,
                               int count, bool withQ);
    // After readBandBlock, for bands whose rate the device reports: the band numbered
    // `numberText` (1..count) gets rate 0, so that it is asked from the device again.
    static void forgetBandRate (const juce::String& numberText, BiquadBand* bands, int count);

    // Reads one device block up to its "Data_End:" line: the lines of the common keys in
    // `commonKeys` set their base fields; every other line's key and value (the hyphen line's
    // and the one-space line's too, as the key " ") go to `readOwnKey`,
    // which may take a band's value lines from the block (BlockReader::values). True when
    // "Data_End" was read, false when the stream ended first; missing keys keep their values.
    using OwnRecordKeyReader =
        std::function<void (const juce::String& key, const juce::String& value, devicerecord::BlockReader& block)>;
    [[nodiscard]] bool readRecordBlock (juce::InputStream& in, CommonKeySet commonKeys,
                                        const OwnRecordKeyReader& readOwnKey = {});

    // The filter-text import loop: hands every line's key and value to `apply` while the stream
    // has bytes left, then marks the model as calibrated from a filter text
    // (calibrationStatusFlag 1). Stores only; sends nothing.
    void readFilterTextLines (juce::InputStream& in,
                              const std::function<void (const filtertext::KeyInfo& key, const juce::String& value)>& apply);
    // Holds a notch's gain and Q to what the class sends, as its setter does, so a value read
    // from a filter text is stored as it will be drawn and sent.
    using NotchHold = std::function<void (BiquadBand& notch)>;
    // The most a shelf's gain may be (dB), as the class's shelf setter holds it.
    using ShelfGainCeiling = std::function<float (bool low, int index)>;
    // A monitor's filter text: time of flight (s), level, shelves 1 and 2 of the text into the
    // high shelves and 3 and 4 into the low ones (each gain held between the deepest cut a row
    // offers and the class's ceiling), and the text's first notchCount notches.
    void importMonitorFilterText (juce::InputStream& in, BiquadBand* lowShelves, BiquadBand* highShelves,
                                  int shelfCount, const ShelfGainCeiling& shelfCeiling, BiquadBand* notches,
                                  int notchCount, const NotchHold& holdNotch);
    // The same with the class's own choice of band for the text's notch `number` (from 1;
    // nullptr for a notch the class does not take).
    using FilterTextNotch = std::function<BiquadBand* (int number)>;
    void importMonitorFilterText (juce::InputStream& in, BiquadBand* lowShelves, BiquadBand* highShelves,
                                  int shelfCount, const ShelfGainCeiling& shelfCeiling, const FilterTextNotch& notchOf,
                                  const NotchHold& holdNotch);
    // A subwoofer's filter text: no delay kept, the level (plus the class's offset, where it has
    // one) less the shelf offset, the text's first notchCount notches, and the bass roll-off into
    // `rollOff` (ignored when null).
    void importSubwooferFilterText (juce::InputStream& in, BiquadBand* notches, int notchCount,
                                    std::optional<double> levelOffsetDb, int* rollOff, const NotchHold& holdNotch);

private:
    // A band of the given values with its coefficients computed.
    static FilterBand computedBand (const char* type, int id, double frequencyHz, double gainDb, double q,
                                    double sampleRate);
    static double roundedSum (double sum, SumPrecision precision);
    static const char* commonKeyName (CommonKey key);
    static bool findCommonKey (const juce::String& name, CommonKey& key);
    juce::String formatCommonKey (CommonKey key) const;
    void readCommonKey (CommonKey key, const juce::String& value);

protected:
    float groupSensitivity = 0.0f;
    juce::String className;
    bool bypass = false;
    std::unique_ptr<HNetMessage> message;
    hovHNetEngine* engine = nullptr;
    juce::String modelCode;
    int address = 0;
    int64_t uniqueId = 0;
    juce::String serialText;
    bool groupOn = true;
    juce::String wooferSystemSerial;
    int calibrationGroupId = 0;
    int subwooferGroupId = 0;
    int calibrationStatusFlag = -1;     // -1 not calibrated, 1 filter text, 3 calibration result
    double levelSensitivity = 0.0;
    double lfeLevel = 0.0;
    double calibrationLevel = -999.0;   // -999 = not set
    double timeOfFlight = 0.0;          // ms
    double videoDelay = 0.0;            // ms, whole milliseconds
    double backupLevelSensitivity = 0.0;
    double backupTimeOfFlight = 0.0;
    std::array<int, kAesEbuChannelCount> aesEbuChannel {};
    int inputMode = 4;
    float rateFlatness = -1.0f;
    float rateCorrelated = -1.0f;
    int bassExtensionXO = 1;            // Hz
    int bassExtensionMode = 0;
    int backupBassExtensionXO = 0;
    int backupBassExtensionMode = 0;
    int backupGroupDelayCompensation = 0;
    int groupDelayCompensation = 2;
    std::vector<FilterBand> userEqBands;
};
