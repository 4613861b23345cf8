#include "TwowayGen2.h"

#include "DeviceRecord.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"

#include <algorithm>

namespace
{
constexpr int kTwowayFullBandCrossover = 1;

constexpr Gen2MonitorModel::Traits kTwowayTraits {
    TwowayGen2::kDesignRate,
    200.0,   // ms
    1.0,     // the high shelf's slope term has no divisor
    false,   // flagB wins over flagA
    true,    // a shelf readback keeps the rate the device reports
};
} // namespace

// ---- construction ----

TwowayGen2::TwowayGen2() : Gen2MonitorModel (kTwowayTraits)
{
    className = kClassName;
    appendDefaultEqBands();
    // Until the first backupSettings, a restore gives back the values of construction.
    backup = currentEqualiser();
}

TwowayGen2::TwowayGen2 (const TwowayGen2& source, bool withCalibration) : Gen2MonitorModel (source, withCalibration)
{
    className = kClassName;
    if (withCalibration)
    {
        // A copy of a copy made without calibration holds fewer records: take what there is.
        const size_t count = std::min ((size_t) kCopiedEqBandCount, source.userEqBands.size());
        userEqBands.assign (source.userEqBands.begin(), source.userEqBands.begin() + (std::ptrdiff_t) count);
    }
    else
    {
        appendDefaultEqBands();
    }
    crossoverFrequency = source.crossoverFrequency;
    backup = currentEqualiser();
}

void TwowayGen2::appendDefaultEqBands()
{
    for (int id = 1; id <= kShelfCount; ++id)
        appendUserEqBand ("LPS", id, 100.0, 0.0, 1.0, kDesignRate);
    for (int id = 1; id <= kShelfCount; ++id)
        appendUserEqBand ("HPS", id, 6000.0, 0.0, 1.0, kDesignRate);
    for (int id = 1; id <= kNotchCount; ++id)
        appendUserEqBand ("NOTCH", id, 100.0 * id, 0.0, 1.0, kDesignRate);
}

// ---- whole-device sequences ----

void TwowayGen2::sendAllSettings()
{
    beginGen2Resend();
    setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    setOptionalGain ((float) optionalGain, false);
    sendEqualiser (false);
    setCrossoverFrequency (crossoverFrequency, false);
    sendResendEnd();
}

void TwowayGen2::setBypass (bool on)
{
    sendBypassDelayAndLevel (on);
    sendEqualiser (true);
}

bool TwowayGen2::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool sendCrossover, bool)
{
    if (! isOnline())
        return false;
    if (bypassOn)
        setBypass (true);
    if (sendCrossover)
    {
        // Full band for the measurement; the stored crossover stays.
        hnet::encodeCrossoverHz2 (*message, (uint8_t) address, kTwowayFullBandCrossover);
        (void) exchangeMessage();   // the measurement goes ahead whatever the reply
    }
    engine->setMasterLevel (masterLevelDb);
    // The take stands only when the device took its measurement request (the capture's first report).
    return setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
}

// ---- setup record ----

bool TwowayGen2::writeSetupRecord (juce::OutputStream& out)
{
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn, CommonKey::LevelSensitivity,
                                  CommonKey::CalibrationLevel });
    writeOptionalGain (out);
    writeCommonRecordKeys (out, { CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                  CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input });
    writeChannelAndCrossover (out);
    writeBandBlocksOfAll (out);
    writeBlockEnd (out);
    return true;
}

bool TwowayGen2::readSetupRecord (juce::InputStream& in)
{
    return readRecordBlock (in, monitorRecordKeys(), [this] (const juce::String& key, const juce::String& value,
                                                    devicerecord::BlockReader& block) {
        (void) readSharedRecordKey (key, value, block);
    });
}
