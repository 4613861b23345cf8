/*
 * Adds an optional gain and a readable auto-standby to the first-generation monitor design. The
 * gain is kept in the model and follows it through backup, restore and the setup record. The
 * standby values are kept in the device, so changing one half means reading the current pair
 * first. Factory reset sends neutral values, stores them, then returns the running crossover to
 * the model's.
 */
#include "ThreewayGen1_1.h"

#include "DeviceRecord.h"
#include "hnet/Encoders.h"

namespace
{
constexpr const char* kOptionalGainKey = "Optional_Gain";
constexpr uint8_t kMeasurementLeds = 0x05;

uint8_t sensitivityCode (int sensitivity)
{
    // 0 gives 0, 1 gives 16 and any other value 48, so the caller has to sort out negative
    // arguments first.
    return sensitivity == 0 ? 0x00 : (sensitivity == 1 ? 0x10 : 0x30);
}
} // namespace

bool ThreewayGen1_1::prepareMeasurement (float masterLevelDb, int level, bool bypassOn, bool sendCrossover,
                                         bool wooferSystem)
{
    if (! isOnline())
        return false;
    // The LED and crossover frames follow the measurement request whether or not the device took it.
    const bool taken = Gen1MonitorModel::prepareMeasurement (masterLevelDb, level, bypassOn, sendCrossover, wooferSystem);
    (void) sendRequestWhenOnline (HNetCommand::MuteLed, { kMeasurementLeds });   // reply not read
    setCrossoverFrequency (crossoverFrequency, true);
    return taken;
}

void ThreewayGen1_1::backupSettings()
{
    Gen1MonitorModel::backupSettings();
    backupOptionalGain = optionalGain;
}

void ThreewayGen1_1::restoreSettings()
{
    Gen1MonitorModel::restoreSettings();
    optionalGain = backupOptionalGain;
}

bool ThreewayGen1_1::factoryReset()
{
    if (! isOnline())
        return false;
    setBypass (false);
    sendFullStartupLevel();
    // Auto-standby off and no optional gain; neither reply is read.
    (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) { hnet::encodeAutoStandbyGen1 (m, a, 0, 0); });
    (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) { hnet::encodeOptionalGainSteps (m, a, 0.0); });
    // Sent with noStore, so crossoverFrequency still holds the model's value for the resend after
    // the store.
    setCrossoverFrequency (1, true);
    if (! sendGen1Store())
        return false;
    setCrossoverFrequency (crossoverFrequency, true);
    return true;
}

bool ThreewayGen1_1::getAutoStandby (int* delaySetting, int* sensitivityCodeOut)
{
    if (! sendRequestWhenOnline (HNetCommand::DspParameter, { 0x82, 0x85 }))
        return false;
    // The reply holds the sensitivity code at byte 2 and the delay at byte 4; a null pointer skips
    // its half.
    if (delaySetting != nullptr)
        *delaySetting = replyByte (4);
    if (sensitivityCodeOut != nullptr)
        *sensitivityCodeOut = replyByte (2);
    return true;
}

bool ThreewayGen1_1::setAutoStandby (int delaySetting, int sensitivity)
{
    if (! isOnline())
        return false;
    int currentDelay = 0, currentCode = 0;
    // Without the device's current values there is nothing to keep for a negative argument.
    if (! getAutoStandby (&currentDelay, &currentCode) && (delaySetting < 0 || sensitivity < 0))
        return false;
    const auto d = (uint8_t) (delaySetting >= 0 ? delaySetting : currentDelay);
    // A kept sensitivity is already the device's raw code and must not go through sensitivityCode:
    // a raw 16 would come out as 48.
    const auto s = sensitivity < 0 ? (uint8_t) currentCode : sensitivityCode (sensitivity);
    return sendWhenOnline ([s, d] (HNetMessage& m, uint8_t a) { hnet::encodeAutoStandbyGen1 (m, a, s, d); });
}

bool ThreewayGen1_1::setOptionalGain (float dB, bool noStore)
{
    // The frame is encoded from dB as passed, not from the whole number kept: 6.4 is stored as 6
    // but goes out as off.
    return storeThenSend (optionalGain, wholeNumber (dB), noStore,
                          [dB] (HNetMessage& m, uint8_t a) { hnet::encodeOptionalGainSteps (m, a, dB); });
}

void ThreewayGen1_1::writeOptionalGainLine (juce::OutputStream& out)
{
    writeRecordValue (out, kOptionalGainKey, devicerecord::formatInteger (optionalGain));
}

bool ThreewayGen1_1::readOptionalGainLine (const juce::String& key, const juce::String& value)
{
    // Any other key gives false and leaves the gain untouched.
    if (key != kOptionalGainKey)
        return false;
    optionalGain = devicerecord::parseInteger (value);
    return true;
}
