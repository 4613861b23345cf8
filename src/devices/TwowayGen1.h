#pragma once

#include "Gen1MonitorModel.h"

// The first-generation two-way monitors: four notches, low shelves read back from the device
// before every send, a status level value, and no closing frame after a full resend.
class TwowayGen1 : public Gen1MonitorModel
{
public:
    static constexpr const char* kClassName = "TwowayGen1";
    static constexpr int kNotchCount = 4;

    TwowayGen1() : Gen1MonitorModel (kClassName, kNotchCount) {}
    TwowayGen1 (const TwowayGen1& source, bool withCalibration) : Gen1MonitorModel (source, withCalibration, kClassName)
    {
    }

    // Also gives value = 20 log10(((s2 x 256 + 8191 + s3) x 256) / 8388607) in single precision.
    bool readStatus (int* statusBytes, double* value) override;
    // Asks the device for the band's rate on every online call.
    void getLowShelf (int index, float* freqHz, float* gainDb) override;
    // Reads the band back (twice while its rate is unknown), then as every shelf setter.
    void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    bool factoryReset() override;

protected:
    void endResend() override {}
    // The device is asked again for the rate of every notch a setup record names.
    void readNotchBlock (const juce::String& numberText, devicerecord::BlockReader& block) override;
};
