#pragma once

#include "BiquadDesign.h"
#include "DeviceModel.h"
#include "hnet/FilterFrames.h"

#include <array>
#include <cstdint>

// The second-generation two-way monitors. Two low shelves, two high shelves and sixteen
// notches whose biquads the program computes at 48 kHz and sends as five floats, plus the
// optional gain and the bass-management crossover.
//
// Band numbers on the wire: low shelves 0 and 1, high shelves 2 and 3, notches 4 to 19.
// A band's rate is 48000 after construction and after every filter setter; only a setup record
// can make it 0, and a getter then reads the band back from the device.
class TwowayGen2 : public DeviceModel
{
public:
    static constexpr const char* kClassName = "TwowayGen2";
    static constexpr int kShelfCount = 2;
    static constexpr int kNotchCount = 16;
    static constexpr int32_t kDesignRate = 48000;
    static constexpr double kLatencySeconds = 0.01521;
    // User-EQ records a calibrated group copy takes over from its source.
    static constexpr int kCopiedEqBandCount = 24;
    // Notches a filter text can set ("[Notch_1_...]" .. "[Notch_6_...]").
    static constexpr int kFilterTextNotchCount = 6;

    TwowayGen2();
    // The per-group copy: optional gain 0, crossover from the source; shelves, notches and the
    // first user-EQ records only with calibration, otherwise the defaults of a new model.
    TwowayGen2 (const TwowayGen2& source, bool withCalibration);

    void initialise() override {}
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    void setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore) override;
    int getInputMode() override { return inputMode; }
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    // One AES/EBU selector, whatever the index; sends nothing.
    int getAesEbuChannel (int) override { return aesEbuChannel[0]; }
    void setAesEbuChannels (int c1, int, int, int, bool, bool noStore) override
    {
        if (! noStore)
            aesEbuChannel[0] = c1;
    }
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    void setLevelSensitivity (double dB, bool noStore) override { storeAndSendLevel (dB, noStore); }
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    bool readStatus (int* statusBytes, double* value) override { return readGen2Status (statusBytes, value); }
    bool isStoredSwitchOn() override;
    void getLowShelf (int index, float* freqHz, float* gainDb) override;
    void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getHighShelf (int index, float* freqHz, float* gainDb) override;
    void setHighShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override;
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
    bool getLatency (double* seconds) override
    {
        if (seconds != nullptr)
            *seconds = kLatencySeconds;
        return true;
    }
    bool storeWithLevelOffset (float offsetDb) override { return sendLevelOffsetAndStore (offsetDb); }
    bool storeSettings() override { return sendGen2Store(); }
    bool factoryReset() override { return sendGen2FactoryReset(); }
    bool activateControl() override { return true; }
    bool setAutoStandby (int delaySetting, int sensitivity) override
    {
        return sendGen2AutoStandby (delaySetting, sensitivity);
    }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (bool on) override { return sendGen2Led (on); }
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double dB) override { return sendGen2StartupLevel (dB); }
    bool setOptionalGain (float dB, bool noStore) override;
    bool getOptionalGain (float* dB) override
    {
        if (dB != nullptr)
            *dB = (float) optionalGain;
        return false;
    }
    bool setLevelCalibrationSignal (bool on) override;
    std::vector<FilterBand> getFilterList() override;

protected:
    using Shelves = std::array<BiquadBand, kShelfCount>;
    using Notches = std::array<BiquadBand, kNotchCount>;

    // The settings kept by backupSettings; the band rates are not restored from it.
    struct EqualiserValues
    {
        int optionalGain = 0;
        int crossoverFrequency = 0;
        Shelves lowShelves {};
        Shelves highShelves {};
        Notches notches {};
    };

    void appendDefaultEqBands();
    void setDefaultFilters();
    // Every shelf and notch through its setter: the stored values (noStore false, clamped again),
    // or flat, at the stored frequencies and Q, with noStore true.
    void sendEqualiser (bool flat);

    // The shelf setter: clamp, store unless noStore, rate 48000, send when online.
    void setShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore);
    // A shelf's stored values, read back once from the device while its rate is 0.
    void getShelf (BiquadBand& shelf, int band, float* freqHz, float* gainDb);

    int optionalGain = 0;                  // whole dB
    int crossoverFrequency = 85;           // 1 = full band, else Hz
    Shelves lowShelves {};
    Shelves highShelves {};
    Notches notches {};

    EqualiserValues backup;
};
