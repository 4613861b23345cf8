#pragma once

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
    // User-EQ records a calibrated group copy takes over from its source.
    static constexpr int kCopiedEqBandCount = 24;
    // Notches a filter text can set ("[Notch_1_...]" .. "[Notch_6_...]").
    static constexpr int kFilterTextNotchCount = 6;

    TwowayGen2();
    // The per-group copy: optional gain 0, crossover from the source; shelves, notches and the
    // first user-EQ records only with calibration, otherwise the defaults of a new model.
    TwowayGen2 (const TwowayGen2& source, bool withCalibration);

    void initialise() override {}
    bool writeSetupRecord (juce::OutputStream& out) override;
    bool readSetupRecord (juce::InputStream& in) override;
    void setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore) override;
    int getInputMode() override { return inputMode; }
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    int getAesEbuChannel (int index) override;
    void setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    void setLevelSensitivity (double dB, bool noStore) override;
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override;
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    bool readStatus (int* statusBytes, double* value) override;
    bool isStoredSwitchOn() override;
    void getLowShelf (int index, float* freqHz, float* gainDb) override;
    void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getHighShelf (int index, float* freqHz, float* gainDb) override;
    void setHighShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override;
    void setVideoDelay (int ms, bool noStore) override;
    int getVideoDelay() override;
    int getCrossoverFrequency (int* value) override;
    bool setCrossoverFrequency (int value, bool noStore) override;
    bool importFilterText (juce::InputStream& in) override;
    bool importRiVozJson (juce::InputStream&) override { return false; }
    bool importCalibrationJson (juce::var speaker) override;
    bool getLatency (double* seconds) override;
    bool storeWithLevelOffset (float offsetDb) override;
    bool storeSettings() override;
    bool factoryReset() override;
    bool activateControl() override { return true; }
    bool setAutoStandby (int delaySetting, int sensitivity) override;
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (bool on) override;
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double dB) override;
    bool setOptionalGain (float dB, bool noStore) override;
    bool getOptionalGain (float* dB) override;
    bool setLevelCalibrationSignal (bool on) override;
    std::vector<FilterBand> getFilterList() override;

protected:
    // The settings kept by backupSettings (band rates are not part of it).
    struct EqualiserValues
    {
        int optionalGain = 0;
        int crossoverFrequency = 0;
        std::array<float, kShelfCount> lowShelfFrequency {};
        std::array<float, kShelfCount> lowShelfGain {};
        std::array<float, kShelfCount> highShelfFrequency {};
        std::array<float, kShelfCount> highShelfGain {};
        std::array<float, kNotchCount> notchFrequency {};
        std::array<float, kNotchCount> notchGain {};
        std::array<float, kNotchCount> notchQ {};
    };

    void appendDefaultEqBands();
    void setDefaultFilters();
    EqualiserValues currentValues() const;
    void applyValues (const EqualiserValues& values);

    // Sends one biquad frame; a band whose coefficients are not finite is not sent.
    void sendBiquad (int band, const hnet::BiquadFloats& biquad);
    // Asks the device for one band ([10 8E band]); true on an ACK, with the reply's rate.
    bool readBandRate (int band, int32_t& rate);

    int optionalGain = 0;                  // whole dB
    int crossoverFrequency = 85;           // 1 = full band, else Hz
    std::array<float, kShelfCount> lowShelfFrequency {};
    std::array<float, kShelfCount> lowShelfGain {};
    std::array<int32_t, kShelfCount> lowShelfRate {};
    std::array<float, kShelfCount> highShelfFrequency {};
    std::array<float, kShelfCount> highShelfGain {};
    std::array<int32_t, kShelfCount> highShelfRate {};
    std::array<float, kNotchCount> notchFrequency {};
    std::array<float, kNotchCount> notchGain {};
    std::array<float, kNotchCount> notchQ {};
    std::array<int32_t, kNotchCount> notchRate {};

    EqualiserValues backup;
};
