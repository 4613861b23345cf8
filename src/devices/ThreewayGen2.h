#pragma once

#include "Gen2MonitorModel.h"

#include <cstdint>

// The second-generation three-way monitors, the upper box of the two-box system among them:
// the shared monitor design at 96 kHz, delays up to 100 ms, both shelves with the 0.6 slope
// divisor, input table A taking precedence, and shelf readbacks that keep nothing. It also
// sends group-delay compensation and the bass-extension crossover, keeps the partner its phase
// was aligned with and the woofer-system ratings, and takes the woofer-system result.
//
// Apart from the master-level broadcast of a measurement it addresses only its own device.
class ThreewayGen2 : public Gen2MonitorModel
{
public:
    static constexpr const char* kClassName = "ThreewayGen2";
    static constexpr int32_t kDesignRate = 96000;

    ThreewayGen2();
    // The per-group copy: model code, group-delay compensation and phase partner from the
    // source, optional gain 0; bands, crossovers and ratings only with calibration, otherwise
    // the defaults with crossover 1, bass-extension crossover 1 (and group delay 1 on a V870).
    ThreewayGen2 (const ThreewayGen2& source, bool withCalibration);

    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    void backupSettings() override;
    void restoreSettings() override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    // Mode 0 whatever is stored; the mode is only copied and backed up.
    void getBassExtension (int* mode, int* xoHz) override;
    bool setBassExtensionMode (int, bool) override { return false; }
    bool setBassExtensionXO (int hz, bool noStore) override;
    juce::String getPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void setPhaseCalibratedWith (const juce::String& serial) override { phaseCalibratedWith = serial; }
    // The main loudspeaker's side of the woofer-system result: crossover full band and the
    // result's bass-extension crossover (stored and sent), and the ratings. Text that is no JSON
    // changes and sends nothing and gives false.
    [[nodiscard]] bool importRiVozJson (juce::InputStream& in) override;
    // Stores the value; sends 2 for 2 and 1 for any other value.
    bool setGroupDelayCompensation (int value, bool noStore) override;
    bool getGroupDelayCompensation (int* value) override;

protected:
    bool isTwoBoxSystem() const;
    // [15 34 02] while the model has an address; the reply is not read.
    void sendTwoBoxBypass();

    juce::String phaseCalibratedWith { "0" };
};
