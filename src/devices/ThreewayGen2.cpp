/*
 * Controls the second-generation three-way monitors, including the upper box of a two-box system.
 * The setters store a value unless noStore is set and send it either way, so bypass and
 * measurement can send neutral values while the model keeps its own. The whole-device sequences
 * are built from these setters: one resends the stored values, one sends the bypass values, and
 * measurement set-up starts with one of the two before it asks the device to measure. The values
 * this class adds also pass through the copy, the backup or the setup record.
 */
#include "ThreewayGen2.h"

#include "DeviceRecord.h"
#include "ModelCatalogue.h"
#include "RiVozResult.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"

namespace
{
constexpr int kThreewayFullBandCrossover = 1;
constexpr int kWooferSystemCrossover = 0;      // the main loudspeaker's share of a woofer-system measurement
constexpr int kNeutralBassExtensionXO = 1;
constexpr int kV870CopyGroupDelay = 1;
constexpr int kSentGroupDelayTwo = 2;          // the one value sent as itself; any other is sent as 1
constexpr int kBypassSettleMs = 50;
constexpr int kThreewayMeasurementSettleMs = 200;
constexpr uint8_t kThreewayResetSubCommand = 0x34;
constexpr uint8_t kTwoBoxBypassValue = 0x02;

// Bands a measurement without bypass flattens (and keeps flat): both low shelves, high shelf 1
// and notches 13 to 16.
constexpr int kFirstFlattenedNotch = 12;

constexpr Gen2MonitorModel::Traits kThreewayTraits {
    ThreewayGen2::kDesignRate,
    100.0,   // ms
    0.6,     // the high shelf's slope term has the low shelf's divisor
    true,    // flagA wins over flagB
    false,   // a shelf readback keeps nothing
};

// The class's own keys of the device block.
namespace ThreewayKey
{
constexpr const char* bassExtensionXO = "BassExtensionXO(Hz)";
constexpr const char* rateFlatness = "RateFlatness";
constexpr const char* rateCorrelated = "RateCorrelated";
constexpr const char* phaseCalibratedWith = "PhaseCalibratedWith";
} // namespace ThreewayKey
} // namespace

// ---- construction ----

ThreewayGen2::ThreewayGen2() : Gen2MonitorModel (kThreewayTraits)
{
    className = kClassName;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;
    bassExtensionXO = kNeutralBassExtensionXO;
    groupDelayCompensation = 2;
    // Until the first backupSettings, a restore gives back the values of construction.
    backup = currentEqualiser();
}

ThreewayGen2::ThreewayGen2 (const ThreewayGen2& source, bool withCalibration)
    : Gen2MonitorModel (source, withCalibration), phaseCalibratedWith (source.phaseCalibratedWith)
{
    className = kClassName;
    modelCode = source.modelCode;   // so that a copy still knows a two-box system
    if (withCalibration)
    {
        crossoverFrequency = source.crossoverFrequency;
        bassExtensionXO = source.bassExtensionXO;
        bassExtensionMode = source.bassExtensionMode;
        rateFlatness = source.rateFlatness;
        rateCorrelated = source.rateCorrelated;
    }
    else
    {
        crossoverFrequency = kThreewayFullBandCrossover;
        bassExtensionXO = kNeutralBassExtensionXO;
        // The test reads modelCode, so it must come after the copy of that field above. A two-box
        // copy without calibration then gets group delay 1 in place of the source's value.
        if (isTwoBoxSystem())
            groupDelayCompensation = kV870CopyGroupDelay;
    }
    backup = currentEqualiser();
}

bool ThreewayGen2::isTwoBoxSystem() const
{
    // Looked up from modelCode on each call, so the answer follows the model code and there is no
    // separate flag to keep in step.
    return ModelCatalogue::isTwoBoxSystem (modelCode);
}

// ---- backup ----

void ThreewayGen2::backupSettings()
{
    Gen2MonitorModel::backupSettings();
    // These three fields must match the three in restoreSettings: a value saved here but not
    // restored there would keep its changed state after a restore.
    backupBassExtensionXO = bassExtensionXO;
    backupBassExtensionMode = bassExtensionMode;
    backupGroupDelayCompensation = groupDelayCompensation;
}

void ThreewayGen2::restoreSettings()
{
    Gen2MonitorModel::restoreSettings();
    bassExtensionXO = backupBassExtensionXO;
    bassExtensionMode = backupBassExtensionMode;
    groupDelayCompensation = backupGroupDelayCompensation;
}

// ---- whole-device sequences ----

void ThreewayGen2::sendAllSettings()
{
    // The resend of this class tells the other devices nothing: no [FF 04] broadcast.
    beginGen2Resend (false);
    // Each stored value is handed back to its own setter with noStore false, which writes the same
    // value again and sends it.
    setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    setOptionalGain ((float) optionalGain, false);
    setGroupDelayCompensation (groupDelayCompensation, false);
    sendEqualiser (false);
    setCrossoverFrequency (crossoverFrequency, false);
    setBassExtensionXO (bassExtensionXO, false);
    sendResendEnd();
}

void ThreewayGen2::sendTwoBoxBypass()
{
    // By the address alone, as the device expects it even before the online check.
    if (address == 0 || engine == nullptr)
        return;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Memory, { kThreewayResetSubCommand, kTwoBoxBypassValue });
    (void) exchangeMessage();   // reply not read
}

void ThreewayGen2::setBypass (bool on)
{
    // Every step but the input selection leaves the stored values as they are.
    bypass = on;
    // The two-box steps, the zero delay, the group delay and the equaliser go out for on and off
    // alike. The neutral level and optional gain are sent just for on, so switching bypass off
    // does not by itself resend the stored level; sendAllSettings does that.
    if (isTwoBoxSystem())
    {
        sendTwoBoxBypass();
        // The last argument lets this call store, but it is given the mode already held, so the
        // model's input stays the same.
        setInputMode (inputMode, false, false, true, false);
        setCrossoverFrequency (kThreewayFullBandCrossover, true);
        setBassExtensionXO (kNeutralBassExtensionXO, true);
    }
    setTimeOfFlightCompensation (0.0, true);
    setGroupDelayCompensation (groupDelayCompensation, true);
    platform::pause (kBypassSettleMs);
    if (on)
    {
        setLevelSensitivity (0.0, true);
        setOptionalGain (0.0f, true);
    }
    sendEqualiser (true);
}

bool ThreewayGen2::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool sendCrossover, bool wooferSystem)
{
    if (! isOnline())
        return false;
    if (bypassOn)
    {
        setBypass (true);
    }
    else
    {
        sendAllSettings();
        // Must follow sendAllSettings, which has just sent the stored gain. With noStore the model
        // keeps that gain for the next full resend.
        setOptionalGain (0.0f, true);
        // Flattened and stored so: the calibration that follows sets these bands anew.
        for (int i = 0; i < kShelfCount; ++i)
        {
            // The gain alone becomes 0; the frequency is passed as stored, so the flattened shelf
            // keeps its place. The setter takes pointers, hence the locals.
            float freq = lowShelves[(size_t) i].frequency, gain = 0.0f;
            setLowShelf (i, &freq, &gain, false);
        }
        float freq = highShelves[0].frequency, gain = 0.0f;
        setHighShelf (0, &freq, &gain, false);
        // The index counts from 0, so 12 is notch 13. The notches below it keep the values just
        // resent.
        for (int i = kFirstFlattenedNotch; i < kNotchCount; ++i)
        {
            float notchFreq = notches[(size_t) i].frequency, notchGain = 0.0f, q = notches[(size_t) i].q;
            setNotch (i, &notchFreq, &notchGain, &q, false);
        }
    }
    // The woofer system wins when both flags are set: the device gets crossover 0, while
    // sendCrossover alone gives 1. With neither flag the crossover stays as the steps above left
    // it. Both frames use noStore, so the model's crossovers survive the measurement.
    if (wooferSystem || sendCrossover)
    {
        setCrossoverFrequency (wooferSystem ? kWooferSystemCrossover : kThreewayFullBandCrossover, true);
        setBassExtensionXO (kNeutralBassExtensionXO, true);
    }
    // The pause belongs after the last settings frame and before the master level and the
    // measurement request, so that both meet a device that has had 200 ms to settle.
    platform::pause (kThreewayMeasurementSettleMs);
    engine->setMasterLevel (masterLevelDb);
    // The take stands only when the device took its measurement request (the capture's first report).
    return setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
}

// ---- bass extension, group delay ----

void ThreewayGen2::getBassExtension (int* mode, int* xoHz)
{
    if (mode != nullptr)
        *mode = 0;
    if (xoHz != nullptr)
        *xoHz = bassExtensionXO;
}

bool ThreewayGen2::setBassExtensionXO (int hz, bool noStore)
{
    // The lambda captures the argument instead of reading bassExtensionXO, because with noStore
    // the field still holds the old value while the frame must carry the new one.
    return storeThenSend (bassExtensionXO, hz, noStore,
                          [hz] (HNetMessage& m, uint8_t a) { hnet::encodeBassExtensionXO (m, a, hz); });
}

bool ThreewayGen2::setGroupDelayCompensation (int value, bool noStore)
{
    // The model keeps the value as given and the device gets 1 or 2: a stored 0 goes out as 1, yet
    // getGroupDelayCompensation still reports 0.
    const uint8_t sent = value == kSentGroupDelayTwo ? 2 : 1;
    return storeThenSend (groupDelayCompensation, value, noStore, [sent] (HNetMessage& m, uint8_t a) {
        hnet::encodeRequest (m, a, HNetCommand::GroupDelayCompensation, { 0x00, sent });
    });
}

bool ThreewayGen2::getGroupDelayCompensation (int* value)
{
    if (value != nullptr)
        *value = groupDelayCompensation;
    return true;
}

// ---- woofer-system result ----

bool ThreewayGen2::importRiVozJson (juce::InputStream& in)
{
    rivoz::Result result;
    if (! rivoz::readResult (in, result))
        return false;
    // A result without a crossover to the main loudspeaker leaves the present value, which is then
    // sent again below. The two ratings have no such fallback and are taken as the result holds
    // them.
    bassExtensionXO = result.crossoverToMain.value_or (bassExtensionXO);
    rateFlatness = result.rateFlatness;
    rateCorrelated = result.rateCorrelated;
    setCrossoverFrequency (kThreewayFullBandCrossover, false);
    setBassExtensionXO (bassExtensionXO, false);
    // True means that the result was read; the replies to the two frames above do not count.
    return true;
}

// ---- setup record ----

bool ThreewayGen2::writeSetupRecord (juce::OutputStream& out)
{
    using namespace devicerecord;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn, CommonKey::LevelSensitivity,
                                  CommonKey::CalibrationLevel });
    // The optional gain has its own writer, so the common keys are split into two calls to put its
    // line between the calibration level and the time of flight.
    writeOptionalGain (out);
    writeCommonRecordKeys (out, { CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                  CommonKey::GroupDelayCompensation, CommonKey::WooferSystemSerial,
                                  CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input });
    writeChannelAndCrossover (out);
    writeRecordValue (out, ThreewayKey::bassExtensionXO, formatInteger (bassExtensionXO));
    writeRecordValue (out, ThreewayKey::rateFlatness, formatDecimal (rateFlatness));
    writeRecordValue (out, ThreewayKey::rateCorrelated, formatDecimal (rateCorrelated));
    writeRecordValue (out, ThreewayKey::phaseCalibratedWith, phaseCalibratedWith);
    writeBandBlocksOfAll (out);
    writeBlockEnd (out);
    return true;
}

bool ThreewayGen2::readSetupRecord (juce::InputStream& in)
{
    return readRecordBlock (in, wooferSystemRecordKeys(), [this] (const juce::String& key, const juce::String& value,
                                                    devicerecord::BlockReader& block) {
        // Shared keys are tried first, and the return leaves the lambda for this one key, not the
        // whole read.
        if (readSharedRecordKey (key, value, block))
            return;
        // Keys are matched by name, so these four do not depend on the order in which
        // writeSetupRecord puts them. A key that matches none of them is passed over, and a field
        // whose key is absent is not touched here.
        if (key == ThreewayKey::bassExtensionXO)
            bassExtensionXO = devicerecord::parseInteger (value);
        else if (key == ThreewayKey::rateFlatness)
            rateFlatness = (float) parseLocaleFloat (value);
        else if (key == ThreewayKey::rateCorrelated)
            rateCorrelated = (float) parseLocaleFloat (value);
        else if (key == ThreewayKey::phaseCalibratedWith)
            phaseCalibratedWith = value;
    });
}
