#pragma once

#include "BiquadDesign.h"
#include "Gen2DeviceModel.h"
#include "PhaseAsDelay.h"

#include <array>
#include <cstdint>

// The second-generation subwoofers. No shelves: twenty peaking bands computed at 12 kHz, the
// phase carried as delay at the crossover frequency, the bass-management crossover with its
// pass-through flag, the LFE channel and level, the digital input routing and the pairing with
// a multichannel AES/EBU interface.
//
// inputMode is a 3-bit selection: bit 0 digital channel A, bit 1 channel B, bit 2 the analog
// input. The LFE channel (1 = A, 2 = B, 0 none) travels alone in the second routing frame.
//
// The crossover is a setting of its own (crossoverSetting: 0 pass-through, 1 full band, else Hz);
// the base's crossoverFrequency is not used.
class SubwooferGen2 : public Gen2DeviceModel
{
public:
    static constexpr const char* kClassName = "SubwooferGen2";
    static constexpr int kNotchCount = 20;
    static constexpr int32_t kDesignRate = 12000;
    // Notches a filter text can set ("[Notch_1_...]" .. "[Notch_12_...]").
    static constexpr int kFilterTextNotchCount = 12;

    SubwooferGen2();
    // The per-group copy: routing, crossover, pairing and LFE settings from the source, optional
    // gain 0; phase and bands only with calibration, otherwise defaults with rate 0.
    SubwooferGen2 (const SubwooferGen2& source, bool withCalibration);

    // Stores the pass-through flag unless noStore; when online sends [3C 00 01] for a non-zero
    // flag, else [3C 00 00]. The reply is not read.
    void setPassThroughFlag (int flag, bool noStore);

    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    void setInputMode (int mode, bool flagA, bool flagB, bool send, bool noStore) override;
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    int getAesEbuChannel (int n) override { return n == 1 ? aesEbuChannel[0] : 0; }
    // The first selector only, the others 0; sends nothing whatever send and noStore say.
    void setAesEbuChannels (int c1, int, int, int, bool, bool) override { setAesEbuChannels4 (c1, 0, 0, 0); }
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    // The level frame, then after its ACK the store frame; the store's ACK is the result.
    bool setStartupLevel (double dB) override { return sendStartupLevelParameter (dB) && sendGen2Store(); }
    bool isStoredSwitchOn() override;
    void getLowShelf (int, float*, float*) override {}
    void setLowShelf (int, float*, float*, bool) override {}
    void getHighShelf (int, float*, float*) override {}
    void setHighShelf (int, float*, float*, bool) override {}
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override;
    int getCrossoverFrequency (int* value) override
    {
        if (value != nullptr)
            *value = crossoverSetting;
        return crossoverSetting;
    }
    bool setCrossoverFrequency (int value, bool noStore) override;
    int getPhase (int* degrees) override
    {
        if (degrees != nullptr)
            *degrees = phaseDeg;
        return phaseDeg;
    }
    void setPhase (int degrees, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void setPhaseCalibratedWith (const juce::String& serial) override { phaseCalibratedWith = serial; }
    void getLfeSettings (int* channel, int* crossoverHz, int* plus10, int*, int*) override;
    // A channel outside 0..2 is refused: nothing is stored or sent.
    void setLfeSettings (int channel, int crossoverHz, int plus10, int, int, bool) override;
    [[nodiscard]] bool importFilterText (juce::InputStream& in) override;
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importCalibrationJson (juce::var speaker) override;
    // Takes the phase's sign and re-sends notch band 0; the result is always false.
    bool setSubwooferAux (bool value, bool noStore) override;
    bool getSubwooferAux (bool* value) override
    {
        if (value != nullptr)
            *value = phase.phaseNegative;
        return false;
    }
    bool setMultiChannelAesEbu (int type, bool noStore) override;
    bool getMultiChannelAesEbu (int* type) override
    {
        if (type != nullptr)
            *type = multiChannelAesEbu;
        return true;
    }
    bool setLevelCalibrationSignal (bool) override { return false; }
    std::vector<FilterBand> getFilterList() override;

protected:
    using Notches = std::array<BiquadBand, kNotchCount>;

    // The settings kept by backupSettings; the band rates are not restored from it.
    struct BackupValues
    {
        int crossoverSetting = 0;
        int optionalGain = 0;
        Notches notches {};
    };

    // [3C 00 flag]; true on an ACK. The caller decides whether the reply counts.
    bool sendPassThroughFlag (int flag);
    // Every notch through setNotch: the stored values, or gain 0 with noStore (bypass).
    void sendNotches (bool flat);
    // The generator frame this class builds itself: pink noise at `level`, or a sine at 85 Hz.
    bool sendGeneratorMode (bool pinkNoise, bool allDrivers, bool woofer, bool middle, bool tweeter, int level);

    PhaseAsDelay phase;
    juce::String phaseCalibratedWith { "0" };
    int crossoverSetting = 85;                     // 0 = 85 Hz with pass-through, 1 = full band, else Hz
    int passThroughFlag = 0;
    int phaseDeg = 0;
    int lfePlus10 = 0;
    int lfeChannel = 0;                            // 0 none, 1 channel A, 2 channel B
    int lfeCrossoverHz = 120;                      // stored and saved only
    int multiChannelAesEbu = 0;                    // 0 none, 1 Z110A, 2 Z110B or Z130A
    Notches notches {};

    BackupValues backup;
};
