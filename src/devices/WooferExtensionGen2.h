#pragma once

#include "BassExtensionSets.h"
#include "BiquadDesign.h"
#include "CoefficientBank.h"
#include "Gen2DeviceModel.h"

#include <array>
#include <cstdint>

// The woofer units that extend second-generation main loudspeakers downwards (a woofer system),
// the lower box of the two-box system among them. Besides level, delay, input, shelves and
// status it carries three banks of float biquads: the biquad bank (twelve notches, six room
// filters and four filters only the woofer-system result fills), and the BW and FW banks that
// each bass-extension mode loads with its built-in set.
//
// The variant decides the built-in sets: a code naming the woofer-system family first, else the
// two-box system, else neither.
class WooferExtensionGen2 : public Gen2DeviceModel
{
public:
    static constexpr const char* kClassName = "WooferExtensionGen2";
    static constexpr int32_t kDesignRate = 48000;
    static constexpr int kShelfCount = 2;
    static constexpr int kNotchCount = 12;
    static constexpr int kFirstRoomFilter = 12;
    static constexpr int kRoomFilterCount = 6;
    static constexpr int kBiquadBandCount = 22;   // notches, room filters, import-only filters
    static constexpr int kBankBandCount = 20;     // BW and FW

    enum class Bank { Biquad, Bw, Fw };
    enum class Variant { WooferSystem, TwoBox, Other };

    WooferExtensionGen2();
    // The per-group copy: input, group delay, crossovers, mode, ratings and phase partner from
    // the source, optional gain 0; shelves and banks only with calibration, otherwise a new
    // model's with no mode, crossover 1, bass-extension crossover 1 and ratings 0.
    WooferExtensionGen2 (const WooferExtensionGen2& source, bool withCalibration);

    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    void setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore) override;
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    bool prepareWooferMeasurement (float masterLevelDb, int unused, bool bypass, bool crossoverOne, bool reloadMode,
                                   bool woofer, bool middle, bool tweeter) override;
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    bool isStoredSwitchOn() override;
    void getLowShelf (int index, float* freqHz, float* gainDb) override;
    void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getHighShelf (int index, float* freqHz, float* gainDb) override;
    void setHighShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override;
    // Stores the value; the device gets 1 for a value above 0, else 0.
    bool setCrossoverFrequency (int value, bool noStore) override;
    void getBassExtension (int* mode, int* xoHz) override;
    // Stores the mode unless noStore and uploads its built-in set with the same noStore.
    bool setBassExtensionMode (int mode, bool noStore) override;
    // Stores only; true while online.
    bool setBassExtensionXO (int hz, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void setPhaseCalibratedWith (const juce::String& serial) override { phaseCalibratedWith = serial; }
    [[nodiscard]] bool importFilterText (juce::InputStream&) override { return false; }
    // The woofer unit's side of the woofer-system result: crossover 0 (stored, sent) and
    // bass-extension crossover 1, then the result's crossover, ratings and filter groups into
    // the banks (nothing sent), calibration status 3. Text that is no JSON object changes and
    // sends nothing and gives false.
    [[nodiscard]] bool importRiVozJson (juce::InputStream& in) override;
    [[nodiscard]] bool importCalibrationJson (juce::var) override { return false; }
    // Stores value; sends nothing.
    bool setGroupDelayCompensation (int value, bool noStore) override;
    bool getGroupDelayCompensation (int* value) override;
    // The start-up level, then (when that was acknowledged) the store frame.
    bool setStartupLevel (double dB) override;
    bool setLevelCalibrationSignal (bool) override { return false; }
    bool setRatings (float flatness, float correlated) override;
    bool getRatings (float* flatness, float* correlated) override;
    std::vector<FilterBand> getFilterList() override;

    // The measurement frame with only the given drivers; false when offline, else the ACK.
    bool startMeasurement (bool woofer, bool middle, bool tweeter);

    // One band into one bank: stored at `index` unless noStore, sent when online. BW and FW take
    // index and the band's own index 0..19, the biquad bank index 0..21.
    void uploadCoefficientBand (Bank bank, int index, const CoefficientBand& band, bool noStore);
    // The built-in sets of modes 0 to 4 and of any other mode value.
    void uploadComplementarySet (bool noStore);
    void uploadContinuousSet (bool noStore);
    void uploadBackSet (bool noStore);
    void uploadSideSet (bool noStore);
    void uploadFloorSet (bool noStore);
    void uploadFallbackSet (bool noStore);

protected:
    using Shelves = std::array<BiquadBand, kShelfCount>;

    struct BackupValues
    {
        int optionalGain = 0;
        int crossoverFrequency = 1;
        Shelves lowShelves {};
        Shelves highShelves {};
        CoefficientBank biquadBank;
        CoefficientBank bwBank;
        CoefficientBank fwBank;
    };

    Variant variant() const;
    void setDefaultFiltersAndBanks();
    BackupValues currentValues() const;

    void setShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore);
    // Both low shelves, high shelf 0 and notches 0 to 3 at their stored frequencies (and Q) and
    // 0 dB, stored so unless noStore.
    void sendFlatFirstBands (bool noStore);
    // The level and delay as stored (noStore), then the first bands flat and stored so.
    void sendNeutralSequence();
    void neutralNotches (bool noStore);
    void unitRoomFilters (bool noStore);
    void uploadTables (bassextension::Table bw, bassextension::Table fw, bool noStore);
    void uploadUnitBanks (bool noStore);
    // [15 34 01] while the model has an address; the reply is not read.
    void sendCoefficientReset();

    juce::String phaseCalibratedWith { "0" };
    Shelves lowShelves {};
    Shelves highShelves {};
    CoefficientBank biquadBank;
    CoefficientBank bwBank;
    CoefficientBank fwBank;
    BackupValues backup;
};
