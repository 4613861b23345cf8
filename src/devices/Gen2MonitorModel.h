#pragma once

#include "BiquadDesign.h"
#include "Gen2DeviceModel.h"
#include "hnet/FilterFrames.h"

#include <array>
#include <cstdint>

// What the second-generation monitors share: two low shelves, two high shelves and sixteen
// notches whose biquads the program computes and sends as five floats, the optional gain, the
// bass-management crossover, and the operations that run the same on every such monitor. The
// classes differ in the values of `Traits` and in their whole-device sequences, backups,
// records and imports, which each class writes itself.
//
// Band numbers on the wire: low shelves 0 and 1, high shelves 2 and 3, notches 4 to 19.
// A band's rate is the class's design rate after construction and after every filter setter;
// only a setup record can make it 0, and a getter then reads the band back from the device.
class Gen2MonitorModel : public Gen2DeviceModel
{
public:
    static constexpr int kShelfCount = 2;
    static constexpr int kNotchCount = 16;
    // Notches a filter text can set ("[Notch_1_...]" .. "[Notch_6_...]").
    static constexpr int kFilterTextNotchCount = 6;

    // What tells the monitor classes apart in the shared operations.
    struct Traits
    {
        int32_t designRate;              // Hz: the biquads' sample rate and every band's rate
        double maxDelayMs;               // the delay range is 0..maxDelayMs
        double highShelfSlopeDivisor;    // T = 2 sqrt(A) sin(w0) / divisor (the low shelf's is 0.6)
        bool flagAFirst;                 // input tables: flagA wins over flagB (else flagB over flagA)
        bool shelfReadbackKeepsRate;     // a shelf readback keeps the reply's rate (else nothing)
    };

    void setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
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
    bool setCrossoverFrequency (int value, bool noStore) override;
    [[nodiscard]] bool importFilterText (juce::InputStream& in) override;
    [[nodiscard]] bool importCalibrationJson (juce::var speaker) override;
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

    // A new model: the default filters at the design rate.
    explicit Gen2MonitorModel (const Traits& classTraits);
    // A group copy: the base copy, optional gain 0, the source's bands with calibration, the
    // defaults without. The class sets the rest and then the backup.
    Gen2MonitorModel (const Gen2MonitorModel& source, bool withCalibration);

    void setDefaultFilters();
    EqualiserValues currentEqualiser() const;
    // Every shelf and notch through its setter: the stored values (noStore false, clamped again),
    // or flat, at the stored frequencies and Q, with noStore true.
    void sendEqualiser (bool flat);

    // The shelf setter: clamp, store unless noStore, rate to the design rate, send when online.
    void setShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore);
    // A shelf's stored values; while its rate is 0 an online get asks the device first.
    void getShelf (BiquadBand& shelf, int band, float* freqHz, float* gainDb);

    // The record lines both classes write in the same place: "Input1_AES_EBUChannel:" and
    // "CrossoverFrequency(Hz):"; and the band blocks.
    void writeChannelAndCrossover (juce::OutputStream& out);
    void writeBandBlocksOfAll (juce::OutputStream& out);
    // Reads one of the keys the classes share (optional gain, AES/EBU channel, crossover, band
    // blocks); false for any other key.
    bool readSharedRecordKey (const juce::String& key, const juce::String& value, devicerecord::BlockReader& block);
    void writeOptionalGain (juce::OutputStream& out);

    const Traits traits;

    Shelves lowShelves {};
    Shelves highShelves {};
    Notches notches {};

    EqualiserValues backup;
};
