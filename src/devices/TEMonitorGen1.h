#pragma once

#include "BiquadDesign.h"
#include "DeviceModel.h"

#include <array>
#include <cstdint>

// One of the eight loudspeaker outputs of a TE615A, controlled as a device of its own. The
// network sees only the subwoofer: every frame goes to its address and names the output in the
// payload (channel byte output - 1; notch byte 16 x (notch + 1) + output - 1). An output has a
// level, a delay of at most 41 ms and two notches whose rates the subwoofer reports.
//
// An output number outside 1..8 (possible only from a file) sends nothing.
class TEMonitorGen1 : public DeviceModel
{
public:
    static constexpr const char* kClassName = "TEMonitorGen1";
    static constexpr int kNotchCount = 2;
    static constexpr int kOutputCount = 8;
    static constexpr double kMaxDelayMs = 41.0;

    TEMonitorGen1();
    // The per-group copy: output and input from the source; notches (with their rates) and
    // user-EQ bands only with calibration, otherwise defaults with rate 0 and no bands.
    TEMonitorGen1 (const TEMonitorGen1& source, bool withCalibration);

    void initialise() override {}
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    // True only when the block's "Data_End" line was read.
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    // uniqueId "_TE_" pair letter (outputs 1, 2 are pair 1 A and B ...), kept in serialText.
    juce::String getSerialText() override;
    void setInputMode (int mode, bool, bool, bool, bool noStore) override
    {
        if (! noStore)
            inputMode = mode;
    }
    int getInputMode() override { return inputMode; }
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    int getAesEbuChannel (int) override { return aesEbuChannel[0]; }
    // The first selector, also with noStore; nothing is sent.
    void setAesEbuChannels (int c1, int, int, int, bool, bool) override { aesEbuChannel[0] = c1; }
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    // The output's mode frame; with the generator twice, the second ACK.
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    // [10 0A ch Q23]: dB held to -120..0, plus the group sensitivity unless bypassed; reply not read.
    void setLevelSensitivity (double dB, bool noStore) override;
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    // [10 0B ch samples]: the argument plus the video delay (0 in bypass), held to 0..41 ms.
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    bool readStatus (int*, double*) override { return false; }
    bool isStoredSwitchOn() override { return false; }
    void getLowShelf (int, float*, float*) override {}
    void setLowShelf (int, float*, float*, bool) override {}
    void getHighShelf (int, float*, float*) override {}
    void setHighShelf (int, float*, float*, bool) override {}
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override { return delayHeadroomMs (kMaxDelayMs); }
    void setVideoDelay (int ms, bool noStore) override { storeVideoDelay (ms, noStore); }
    int getVideoDelay() override { return videoDelayMs(); }
    int getCrossoverFrequency (int*) override { return 0; }
    bool setCrossoverFrequency (int, bool) override { return false; }
    [[nodiscard]] bool importFilterText (juce::InputStream& in) override;
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importCalibrationJson (juce::var speaker) override;
    bool getLatency (double* seconds) override
    {
        if (seconds != nullptr)
            *seconds = 0.0;
        return true;
    }
    // The level plus offset, not stored; no store command.
    bool storeWithLevelOffset (float offsetDb) override;
    // The output keeps nothing of its own in the device.
    bool storeSettings() override { return reachable(); }
    bool factoryReset() override { return reachable(); }
    bool activateControl() override { return true; }
    bool setAutoStandby (int, int) override { return false; }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (int) override { return false; }
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double) override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float*) override { return false; }
    void setOutputNumber (int n) override { outputNumber = n; }
    int getOutputNumber() override { return outputNumber; }
    // Pink noise on this output, or off.
    bool setLevelCalibrationSignal (bool on) override;
    std::vector<FilterBand> getFilterList() override;

protected:
    using Notches = std::array<BiquadBand, kNotchCount>;

    // Online with an output the device has.
    bool reachable();
    uint8_t channelByte() const { return (uint8_t) (outputNumber - 1); }
    uint8_t notchByte (int index) const { return (uint8_t) (16 * (index + 1) + outputNumber - 1); }
    // [10 0B ch samples]; true on an ACK.
    bool sendDelaySamples (uint32_t samples);
    // Every notch through setNotch: the stored values, or gain 0 with noStore (bypass).
    void sendNotches (bool flat);

    int outputNumber = 0;
    Notches notches {};

    struct BackupValues
    {
        Notches notches {};
    };
    BackupValues backup;
};
