#pragma once

#include "Gen1SubwooferModel.h"

// The subwoofer of the TE615A system, whose eight outputs are TEMonitorGen1 channels. As the
// first-generation subwoofer, but pass-through off by default, the crossover value sent as it is,
// notch gains not limited, "[Level_dB]" of a filter text taken 3 dB lower, its own activation,
// store, reset and start-up level, and a test signal whose mode frame never fails the call.
class TESubwooferGen1 : public Gen1SubwooferModel
{
public:
    static constexpr const char* kClassName = "TESubwooferGen1";

    TESubwooferGen1();
    TESubwooferGen1 (const TESubwooferGen1& source, bool withCalibration) : Gen1SubwooferModel (source, withCalibration) {}

    // [17 01], then (only after its ACK) the DSP parameter [10 09 00 00 00 FF]; its ACK.
    bool sendTeActivation();

    // The level offset of a running test signal is kept; no mode frame is sent.
    void sendAllSettings() override;
    // As the first-generation subwoofer, without a crossover frame; in bypass the master level
    // is the level meanwhile.
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    // Without the generator the result is true whatever the device answered.
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    // 50 ms, [15 17 02]; its ACK.
    bool storeSettings() override;
    bool factoryReset() override;
    bool activateControl() override { return isOnline(); }
    // [23 Q23] of min(dB, 0) in single precision; its ACK.
    bool setStartupLevel (double dB) override;
    bool setLevelCalibrationSignal (bool) override { return true; }
};
