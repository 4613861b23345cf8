#pragma once

#include "DeviceModel.h"

#include <cstdint>

// The multichannel AES/EBU interfaces: they feed selected channels, summed, to the subwoofer
// link and mark one channel as the LFE channel. Routing, the LFE channel and storing are all
// they do; every acoustic operation is neutral.
//
// A selector is 0..3 for one AES/EBU pair (bit 0 channel A, bit 1 channel B). Channels are
// numbered 1.. in the order 1A, 1B, 2A, 2B ...; channel k is bit k - 1 of the routing word.
// Routing goes out only in input mode 3; any other mode sends the cleared pair of frames.
class AesEbuInterface : public DeviceModel
{
public:
    static constexpr int kRoutingInputMode = 3;

    void initialise() override {}
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    void setInputMode (int mode, bool flagA, bool flagB, bool send, bool noStore) override;
    int getInputMode() override { return inputMode; }
    bool prepareMeasurement (float, int, bool, bool, bool) override { return false; }
    int getAesEbuChannel (int index) override;
    void setAesEbuChannels (int, int, int, int, bool, bool) override {}
    void backupSettings() override {}
    void restoreSettings() override {}
    void sendAllSettings() override;
    void setBypass (bool) override {}
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    void setLevelSensitivity (double, bool) override {}
    double getLevelSensitivity() override { return 0.0; }
    void setCalibrationLevel (double) override {}
    double getCalibrationLevel() override { return 0.0; }
    bool setTimeOfFlightCompensation (double, bool) override { return true; }
    double getTimeOfFlightCompensation() override { return 0.0; }
    bool readStatus (int*, double*) override { return false; }
    bool isStoredSwitchOn() override { return false; }
    void getLowShelf (int, float*, float*) override {}
    void setLowShelf (int, float*, float*, bool) override {}
    void getHighShelf (int, float*, float*) override {}
    void setHighShelf (int, float*, float*, bool) override {}
    void getNotch (int, float*, float*, float*) override {}
    void setNotch (int, float*, float*, float*, bool) override {}
    int getDelayHeadroom() override { return 0; }
    void setVideoDelay (int, bool) override {}
    int getVideoDelay() override { return 0; }
    int getCrossoverFrequency (int*) override { return 0; }
    bool setCrossoverFrequency (int, bool) override { return false; }
    juce::String getPhaseCalibratedWith() override { return "0"; }
    // Channel, crossover 0, options A, B and C.
    void getLfeSettings (int* channel, int* crossoverHz, int* optionA, int* optionB, int* optionC) override;
    // Always stores the channel and the options A, B and C (crossover and noStore are not
    // read); when online sends the bass-management frame [11 x y] and its tail.
    void setLfeSettings (int channel, int crossoverHz, int optionA, int optionB, int optionC, bool noStore) override;
    [[nodiscard]] bool importFilterText (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importCalibrationJson (juce::var) override { return false; }
    bool getLatency (double*) override { return true; }
    bool storeWithLevelOffset (float) override { return sendGen2Store(); }
    bool storeSettings() override { return sendGen2Store(); }
    bool factoryReset() override { return sendGen2FactoryReset(); }
    bool activateControl() override { return false; }
    // Only the delay is sent; true on its ACK.
    bool setAutoStandby (int delaySetting, int sensitivity) override;
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (int) override { return false; }
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double) override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float*) override { return false; }

    int getLfeChannel() const { return lfeChannel; }

protected:
    // A new interface: input mode 3, out of the group until the factory places it.
    AesEbuInterface (const char* name, int selectors, int defaultLfeChannel);
    AesEbuInterface (const AesEbuInterface& source, bool withCalibration);

    // The routing of the stored selectors in input mode 3, otherwise the cleared pair.
    void sendRouting();
    // Stores the first `selectorCount` of `selectors` unless noStore; routes when online and send.
    void storeSelectorsAndRoute (const int* selectors, bool send, bool noStore);

    // The two frames of one routing: the selected channels without the LFE bit, then the LFE
    // bit alone. All zero for the cleared pair. Replies are not read.
    virtual void sendRoutingFrames (uint32_t mainChannels, uint32_t lfeChannels) = 0;
    virtual void sendClearedRouting() = 0;

    const int selectorCount;   // 4 or 8 pairs

private:
    uint32_t selectorWord() const;
    uint32_t lfeBit() const;

    int lfeChannel;
    int optionA = 0;
    int optionB = 0;
    int optionC = 0;
};

// The four-pair interface Z110A: routing frames [40 n 02 00 channels].
class AesEbuDev : public AesEbuInterface
{
public:
    static constexpr const char* kClassName = "AesEbuDev";

    AesEbuDev();
    AesEbuDev (const AesEbuDev& source, bool withCalibration);

    void setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore) override;

protected:
    void sendRoutingFrames (uint32_t mainChannels, uint32_t lfeChannels) override;
    void sendClearedRouting() override;
};

// The eight-pair interfaces Z110B and Z130A: wide routing frames [44 n 02 00 00 00 00 00 00 w1 w0].
class AesEbuDevGen2 : public AesEbuInterface
{
public:
    static constexpr const char* kClassName = "AesEbuDevGen2";

    AesEbuDevGen2();
    AesEbuDevGen2 (const AesEbuDevGen2& source, bool withCalibration);

    void setAesEbuChannels8 (int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, bool send,
                             bool noStore) override;

protected:
    void sendRoutingFrames (uint32_t mainChannels, uint32_t lfeChannels) override;
    void sendClearedRouting() override;
};
