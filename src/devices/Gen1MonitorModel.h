#pragma once

#include "BiquadDesign.h"
#include "DeviceModel.h"

#include <array>
#include <cstdint>
#include <vector>

// The first-generation monitors. Two low shelves, two high shelves and a few notches that the
// loudspeaker computes itself from fixed-point parameter words; the words depend on the rate the
// loudspeaker runs each band at, which the model reads back from it once per band and keeps
// (0 until then: a band whose rate is unknown stores but sends nothing). Besides the equaliser:
// level, delay (at most 85 ms), the bass-management crossover, input selection, operating modes,
// measurement set-up, status with the store switch, latency, store and start-up level.
//
// Band bytes on the wire: low shelves 01 and 02, high shelves 81 and 82, notches index + 1.
//
// The classes differ in their number of notches, the optional gain and auto-standby of the
// variant, how often the two-way model reads its low shelves back, and their factory resets.
class Gen1MonitorModel : public DeviceModel
{
public:
    static constexpr int kShelfCount = 2;
    static constexpr double kMaxDelayMs = 85.0;
    static constexpr double kDefaultLatencySeconds = 0.01521;

    void initialise() override {}
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    void setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore) override;
    int getInputMode() override { return inputMode; }
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    // One AES/EBU selector, whatever the index; stored whatever noStore says, never sent.
    int getAesEbuChannel (int) override { return aesEbuChannel[0]; }
    void setAesEbuChannels (int c1, int, int, int, bool, bool) override { aesEbuChannel[0] = c1; }
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    void setLevelSensitivity (double dB, bool noStore) override
    {
        storeAndSendLevel (dB, noStore, SumPrecision::Single);
    }
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    bool setTimeOfFlightCompensation (double ms, bool noStore) override
    {
        return storeAndSendDelay (ms, noStore, kMaxDelayMs, SumPrecision::Single);
    }
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    // [17 04]: reply bytes 2..5 are the four status bytes. False when offline or not ACKed.
    bool readStatus (int* statusBytes, double* value) override;
    bool isStoredSwitchOn() override;
    void getLowShelf (int index, float* freqHz, float* gainDb) override;
    void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getHighShelf (int index, float* freqHz, float* gainDb) override;
    void setHighShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override { return delayHeadroomMs (kMaxDelayMs); }
    void setVideoDelay (int ms, bool noStore) override { storeVideoDelay (ms, noStore); }
    int getVideoDelay() override { return videoDelayMs(); }
    int getCrossoverFrequency (int* value) override
    {
        if (value != nullptr)
            *value = crossoverFrequency;
        return crossoverFrequency;
    }
    bool setCrossoverFrequency (int value, bool noStore) override;
    [[nodiscard]] bool importFilterText (juce::InputStream& in) override;
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importCalibrationJson (juce::var speaker) override;
    bool getLatency (double* seconds) override;
    bool storeWithLevelOffset (float offsetDb) override { return sendLevelOffsetAndStore (offsetDb); }
    bool storeSettings() override { return sendGen1Store(); }
    bool activateControl() override { return sendActivation(); }
    bool setAutoStandby (int, int) override { return false; }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (int) override { return false; }
    bool reservedQuery() override { return false; }
    // Sent when online; the reply is not read.
    bool setStartupLevel (double dB) override;
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float*) override { return false; }
    bool setLevelCalibrationSignal (bool on) override;
    std::vector<FilterBand> getFilterList() override;

protected:
    using Shelves = std::array<BiquadBand, kShelfCount>;
    using Notches = std::vector<BiquadBand>;

    // The settings kept by backupSettings; the rates are not restored from it.
    struct EqualiserValues
    {
        int crossoverFrequency = 0;
        Shelves lowShelves {};
        Shelves highShelves {};
        Notches notches;
    };

    Gen1MonitorModel (const char* classNameOfModel, int numberOfNotches);
    // The per-group copy: input and crossover from the source; shelves and notches with their
    // rates only with calibration, otherwise the defaults of a new model. No user-EQ bands.
    Gen1MonitorModel (const Gen1MonitorModel& source, bool withCalibration, const char* classNameOfModel);

    bool validShelf (int index) const { return index >= 0 && index < kShelfCount; }
    bool validNotch (int index) const { return index >= 0 && index < notchCount; }

    // Clamps the caller's shelf values in place, stores them unless noStore, and sends the
    // shelf frame when online and the band's rate is known. No readback.
    void storeAndSendShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore);
    // Reads the band's rate from the device into `band` when online; an unanswered read keeps it.
    void readBandRate (BiquadBand& band, uint8_t subCommand, int bandByte);
    static int lowShelfByte (int index) { return index + 1; }

    // Every shelf and notch through its setter: the stored values (noStore false, clamped again),
    // or flat, at the stored frequencies and Q, with noStore true.
    void sendEqualiser (bool flat);
    // The start-up level frame of 0 dB; the reply is not read.
    void sendFullStartupLevel();

    // ---- what the classes add or change ----

    // Sent by sendAllSettings right after the level.
    virtual void sendOptionalGain() {}
    // The last frame of sendAllSettings: [3D 00 00] while the model has an address.
    virtual void endResend() { sendResendEnd(); }
    // The optional record line between "Calibration_Level:" and "Time-of-flight_Compensation:",
    // and its reading; true when the key was the class's.
    virtual void writeOptionalGainLine (juce::OutputStream&) {}
    virtual bool readOptionalGainLine (const juce::String&, const juce::String&) { return false; }
    // A "Notch:" block of a setup record.
    virtual void readNotchBlock (const juce::String& numberText, devicerecord::BlockReader& block);
    // The sample rate getFilterList gives a shelf.
    virtual int32_t drawnShelfRate (const BiquadBand& shelf) const { return shelf.rate; }

    const int notchCount;
    int crossoverFrequency = 85;           // 1 = full band, else Hz
    Shelves lowShelves {};
    Shelves highShelves {};
    Notches notches;
    EqualiserValues backup;

private:
    // setOperatingMode with the inputs given.
    bool switchMode (const hnet::OperatingModeInputs& in);
    void setDefaultFilters();
    EqualiserValues equaliserValues() const;
};
