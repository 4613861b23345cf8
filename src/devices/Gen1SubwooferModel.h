#pragma once

#include "BiquadDesign.h"
#include "DeviceModel.h"
#include "PhaseAsDelay.h"

#include <array>
#include <cstdint>

// The first-generation subwoofers. Four notch bands whose fixed-point words the device computes
// from a rate it reports per band (read back once, 0 until then: such a band stores but sends
// nothing), four AES/EBU input selectors, a pass-through switch, a bass roll-off, the
// bass-management crossover as a 24-bit parameter, LFE and bass management, the phase carried as
// delay, and an operating mode that re-routes the inputs and offsets the level while a test
// signal plays.
//
// LFE channel codes: 0 none, 7 channel A and 8 channel B of AES/EBU pair 4; others are refused.
//
// The classes differ in a few defaults and rules (Variant) and in their activation, store,
// reset, start-up level and measurement set-up.
class Gen1SubwooferModel : public DeviceModel
{
public:
    static constexpr int kNotchCount = 4;
    static constexpr int kSelectorCount = 4;
    static constexpr double kMaxDelayMs = 200.0;
    static constexpr int kDefaultCrossoverHz = 85;

    void initialise() override;
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    // Stored only: no frame carries the input mode.
    void setInputMode (int mode, bool, bool, bool, bool noStore) override
    {
        if (! noStore)
            inputMode = mode;
    }
    int getInputMode() override { return inputMode; }
    int getAesEbuChannel (int n) override { return n >= 1 && n <= kSelectorCount ? aesEbuChannel[(size_t) n - 1] : 0; }
    // Stores the four selectors unless noStore; when online and send is true sends one
    // input-select frame per input.
    void setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    // Sends the operating mode's level offset + dB, plus the group sensitivity unless bypassed.
    void setLevelSensitivity (double dB, bool noStore) override
    {
        storeAndSendLevel (dB, noStore, SumPrecision::Double, modeLevelOffsetDb);
    }
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    // True whenever it was online: the delay frame's reply is not read.
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    // [17 04]; the value is not touched.
    bool readStatus (int* statusBytes, double*) override { return readGen1Status (statusBytes); }
    bool isStoredSwitchOn() override;
    void getLowShelf (int, float*, float*) override {}
    void setLowShelf (int, float*, float*, bool) override {}
    void getHighShelf (int, float*, float*) override {}
    void setHighShelf (int, float*, float*, bool) override {}
    void getNotch (int index, float* freqHz, float* gainDb, float* q) override;
    void setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore) override;
    int getDelayHeadroom() override { return phase.headroomMs (kMaxDelayMs, timeOfFlight); }
    void setVideoDelay (int ms, bool noStore) override { storeVideoDelay (ms, noStore); }
    int getVideoDelay() override { return videoDelayMs(); }
    bool getPassThrough (bool* on) override;
    // [16 01] when on or out of the group (such a subwoofer always passes the signal), else [16 00].
    void setPassThrough (bool on, bool noStore) override;
    void setRollOff (int value, bool noStore) override;
    int getRollOff (int* value) override;
    int getCrossoverFrequency (int* value) override;
    // The crossover frame, then the delay again (the phase follows the crossover); the result is
    // the crossover frame's ACK.
    bool setCrossoverFrequency (int value, bool noStore) override;
    int getPhase (int* degrees) override;
    void setPhase (int degrees, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void setPhaseCalibratedWith (const juce::String& serial) override { phaseCalibratedWith = serial; }
    // Channel, crossover, plus10, redirect, redirect channel.
    void getLfeSettings (int* channel, int* crossoverHz, int* plus10, int* redirect, int* redirectChannel) override;
    // Stores channel, plus10, redirect and redirect channel (crossoverHz is not taken) and sends
    // the bass-management frame and its tail; a channel code other than 0, 7 or 8 changes nothing.
    void setLfeSettings (int channel, int crossoverHz, int plus10, int redirect, int redirectChannel,
                         bool noStore) override;
    [[nodiscard]] bool importFilterText (juce::InputStream& in) override;
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importCalibrationJson (juce::var speaker) override;
    bool getLatency (double* seconds) override
    {
        if (seconds != nullptr)
            *seconds = 0.0;
        return true;
    }
    // Level plus offset sent without being stored, then [15 17 02]; its ACK.
    bool storeWithLevelOffset (float offsetDb) override;
    bool setAutoStandby (int, int) override { return false; }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (int) override { return false; }
    bool reservedQuery() override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float*) override { return false; }
    // The phase's sign, stored only.
    bool setSubwooferAux (bool value, bool) override
    {
        phase.phaseNegative = value;
        return true;
    }
    bool getSubwooferAux (bool* value) override
    {
        if (value != nullptr)
            *value = phase.phaseNegative;
        return true;
    }
    std::vector<FilterBand> getFilterList() override;

protected:
    using Notches = std::array<BiquadBand, kNotchCount>;

    // What sets the two classes apart in their data and rules.
    struct Variant
    {
        const char* className;
        bool passThrough;                 // default
        const char* phaseCalibratedWith;  // default
        bool fullBandSentAs100Hz;         // crossover setting 1 goes out as 100 Hz
        bool notchCutOnly;                // notch gains held at 0 dB
        double filterTextLevelOffsetDb;   // added to "[Level_dB]"
    };

    explicit Gen1SubwooferModel (const Variant& variantOfClass);
    // The per-group copy: routing, pass-through, crossover and LFE from the source; bands (with
    // their rates) and phase only with calibration, otherwise defaults with rate 0.
    Gen1SubwooferModel (const Gen1SubwooferModel& source, bool withCalibration);

    // Steps 2 to 7 of a full resend: delay, level, selectors, crossover, phase, LFE,
    // pass-through, roll-off and the bands, all stored again.
    void resendSettings();
    // The measurement set-up: sine at 85 Hz, optional 100 Hz crossover, bypass at the level
    // given, master level 0 dB, 200 ms, measurement; the stored level comes back afterwards.
    bool runMeasurementSetUp (bool bypassOn, double bypassLevelDb, bool sendCrossover);
    // Crossover 85 Hz without storing, 50 ms, [15 17 02], 200 ms; then, when ACKed, the user's
    // crossover again without storing. False when the store was not ACKed.
    bool finishFactoryReset();
    // 50 ms, the [FF 04] broadcast when asked, [15 17 02], and 200 ms when asked; true when the
    // store frame was ACKed. The caller checks that the model is online.
    [[nodiscard]] bool pauseAndStore (bool broadcastStart, bool pauseAfter);

    const Variant variant;
    double modeLevelOffsetDb = 0.0;   // 0, -17 or -18 under a test signal, -200 all muted; not saved
    PhaseAsDelay phase;
    juce::String phaseCalibratedWith;
    int crossoverSetting = kDefaultCrossoverHz;   // 1 = full band, else Hz
    bool passThrough = true;
    int rollOff = 0;                  // 0, -2, -4, -6
    int phaseDeg = 0;
    int lfePlus10 = 0;
    int lfeRedirect = 0;
    int lfeChannel = 0;
    int lfeRedirectChannel = 0;       // stored and saved only
    int lfeCrossoverHz = 120;         // stored and saved only
    Notches notches {};

    struct BackupValues
    {
        int crossoverSetting = 0;
        int rollOff = 0;
        Notches notches {};
    };
    BackupValues backup;

private:
    // The four input-select frames; replies not read.
    void sendSelectors (int c1, int c2, int c3, int c4);
    // Every band through setNotch: the stored values, or gain 0 with noStore (bypass).
    void sendNotches (bool flat);
    bool sendModeFrame (const hnet::OperatingModeInputs& inputs);
    void readBandRate (int index);
};
