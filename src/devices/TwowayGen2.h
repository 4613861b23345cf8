#pragma once

#include "Gen2MonitorModel.h"

#include <cstdint>

// The second-generation two-way monitors: the shared monitor design at 48 kHz, delays up to
// 200 ms, high shelves without a slope divisor, and input table B taking precedence.
// A new model appends its own user-EQ records after the base's twenty.
class TwowayGen2 : public Gen2MonitorModel
{
public:
    static constexpr const char* kClassName = "TwowayGen2";
    static constexpr int32_t kDesignRate = 48000;
    // User-EQ records a calibrated group copy takes over from its source.
    static constexpr int kCopiedEqBandCount = 24;

    TwowayGen2();
    // The per-group copy: optional gain 0, crossover from the source; shelves, notches and the
    // first user-EQ records only with calibration, otherwise the defaults of a new model.
    TwowayGen2 (const TwowayGen2& source, bool withCalibration);

    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }

private:
    void appendDefaultEqBands();
};
