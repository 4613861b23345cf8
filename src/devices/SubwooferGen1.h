#pragma once

#include "Gen1SubwooferModel.h"

// The first-generation subwoofers T610A, T620A and T625A: pass-through on by default, a full-band
// crossover sent as 100 Hz, notches that only cut, and the first-generation activation, store,
// reset and stored start-up level with their pauses.
class SubwooferGen1 : public Gen1SubwooferModel
{
public:
    static constexpr const char* kClassName = "SubwooferGen1";

    SubwooferGen1();
    SubwooferGen1 (const SubwooferGen1& source, bool withCalibration) : Gen1SubwooferModel (source, withCalibration) {}

    // [17 01] when online; the reply is not read. False when offline.
    bool sendActivateControl();

    // The level of a test signal is not stored: resending starts from plain operation.
    void sendAllSettings() override;
    bool prepareMeasurement (float masterLevelDb, int level, bool bypass, bool sendCrossover,
                             bool wooferSystem) override;
    // 50 ms, [FF 04], [15 17 02], 200 ms; the store frame's ACK.
    bool storeSettings() override;
    bool factoryReset() override;
    // [17 01], then [15 31 01]; the second frame's ACK.
    bool activateControl() override;
    // The stored start-up level [15 23 Q23 01] of min(dB, 0); 100 ms after its ACK, true.
    bool setStartupLevel (double dB) override;
    bool setLevelCalibrationSignal (bool) override { return false; }
};
