#pragma once

#include "Gen1MonitorModel.h"

// The first-generation three-way variant: the three-way design with an optional gain the
// device takes in steps of 6, 12 and 18 dB, an auto-standby it can also read back, and a few
// more frames in its factory reset and measurement set-up. Its filter list draws every band at
// 48 kHz.
class ThreewayGen1_1 : public Gen1MonitorModel
{
public:
    static constexpr const char* kClassName = "ThreewayGen1_1";
    static constexpr int kNotchCount = 6;

    ThreewayGen1_1() : Gen1MonitorModel (kClassName, kNotchCount) {}
    // As the three-way copy; the optional gain is never taken from the source.
    ThreewayGen1_1 (const ThreewayGen1_1& source, bool withCalibration)
        : Gen1MonitorModel (source, withCalibration, kClassName)
    {
    }

    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    void backupSettings() override;
    void restoreSettings() override;
    bool factoryReset() override;
    // A negative argument keeps the device's setting for that half (read first).
    bool setAutoStandby (int delaySetting, int sensitivity) override;
    // The device's delay setting and raw sensitivity code (0, 16 or 48).
    bool getAutoStandby (int* delaySetting, int* sensitivityCode) override;
    // Stores whole dB; sends a step only for exactly 6, 12 or 18 dB, else off.
    bool setOptionalGain (float dB, bool noStore) override;
    bool getOptionalGain (float* dB) override
    {
        if (dB != nullptr)
            *dB = (float) optionalGain;
        return false;
    }

protected:
    void sendOptionalGain() override { (void) setOptionalGain ((float) optionalGain, false); }
    void writeOptionalGainLine (juce::OutputStream& out) override;
    bool readOptionalGainLine (const juce::String& key, const juce::String& value) override;
    int32_t drawnShelfRate (const BiquadBand&) const override { return kDrawnRate; }

    static constexpr int32_t kDrawnRate = 48000;

    int optionalGain = 0;   // whole dB
    int backupOptionalGain = 0;
};
