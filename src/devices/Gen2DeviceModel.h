#pragma once

#include "BiquadDesign.h"
#include "DeviceModel.h"

// What the second-generation loudspeaker classes share whatever their filters: the stored input
// and AES/EBU selector, level, delay, video delay, optional gain and crossover fields with their
// plain getters and setters, the status, store, reset, auto-standby, LED and start-up level
// frames, the latency, and the shelf setter of the classes with shelves. Each class keeps its own
// filters, sequences, record and imports.
class Gen2DeviceModel : public DeviceModel
{
public:
    static constexpr double kLatencySeconds = 0.01521;

    void initialise() override {}
    int getInputMode() override { return inputMode; }
    // One AES/EBU selector, whatever the index; sends nothing.
    int getAesEbuChannel (int) override { return aesEbuChannel[0]; }
    void setAesEbuChannels (int c1, int, int, int, bool, bool noStore) override
    {
        if (! noStore)
            aesEbuChannel[0] = c1;
    }
    void setLevelSensitivity (double dB, bool noStore) override { storeAndSendLevel (dB, noStore); }
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevelOrZero(); }
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    bool readStatus (int* statusBytes, double* value) override { return readGen2Status (statusBytes, value); }
    void setVideoDelay (int ms, bool noStore) override { storeVideoDelay (ms, noStore); }
    int getVideoDelay() override { return videoDelayMs(); }
    int getCrossoverFrequency (int* value) override
    {
        if (value != nullptr)
            *value = crossoverFrequency;
        return crossoverFrequency;
    }
    bool getLatency (double* seconds) override
    {
        if (seconds != nullptr)
            *seconds = kLatencySeconds;
        return true;
    }
    bool storeWithLevelOffset (float offsetDb) override { return sendLevelOffsetAndStore (offsetDb); }
    bool storeSettings() override { return sendGen2Store(); }
    bool factoryReset() override { return sendGen2FactoryReset(); }
    bool activateControl() override { return true; }
    bool setAutoStandby (int delaySetting, int sensitivity) override
    {
        return sendGen2AutoStandby (delaySetting, sensitivity);
    }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (int value) override { return sendGen2Led (value); }
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double dB) override { return sendStartupLevelParameter (dB); }
    // Stores whole dB unless noStore; sends [10 01 09 00 00 g] when online.
    bool setOptionalGain (float dB, bool noStore) override;
    // The stored whole dB; false, as the device is never asked.
    bool getOptionalGain (float* dB) override
    {
        if (dB != nullptr)
            *dB = (float) optionalGain;
        return false;
    }

protected:
    Gen2DeviceModel() = default;
    Gen2DeviceModel (const Gen2DeviceModel& source, bool withCalibration) : DeviceModel (source, withCalibration) {}

    // The shelf setter of the classes with shelves (wire bands 0 and 1 low, 2 and 3 high): the
    // gain held to the shelf's limit, the values stored unless noStore, the rate set to the
    // design rate, and the shelf's biquad sent when online. The caller checks index and pointers.
    void storeAndSendShelf (BiquadBand& shelf, bool low, int index, float* freqHz, float* gainDb, bool noStore,
                            int32_t designRate, double highShelfSlopeDivisor);

    // The common keys of the classes that belong to a woofer system (group delay and partner).
    static CommonKeySet wooferSystemRecordKeys()
    {
        return { CommonKey::Serial,           CommonKey::LevelSensitivity,       CommonKey::CalibrationLevel,
                 CommonKey::TimeOfFlight,     CommonKey::VideoDelay,             CommonKey::GroupSensitivity,
                 CommonKey::GroupDelayCompensation, CommonKey::WooferSystemSerial, CommonKey::CalibrationGroupId,
                 CommonKey::CalibrationStatusFlag, CommonKey::Input,            CommonKey::GroupOn };
    }

    int optionalGain = 0;          // whole dB
    int crossoverFrequency = 0;    // the class gives its meaning and default
};
