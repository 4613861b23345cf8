/*
 * Holds the settings of a subwoofer and turns them into frames for the device. Setters store a
 * value unless noStore is set and send it only when the device is online, so a model can be edited
 * offline and brought up to date later by sendAllSettings. The settings depend on each other:
 * routing depends on the LFE channel, pairing forces both, and the crossover feeds the phase
 * state, which in turn shapes the delay. Measurement and generator modes override the crossover or
 * the notches on the device while the stored values stay for the next resend. The setup record and
 * the text and JSON imports fill the same fields.
 */
#include "SubwooferGen2.h"

#include "DeviceRecord.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"

#include <algorithm>

namespace
{
constexpr float kSubGen2NotchGainLimit = 6.0f;
constexpr float kSubGen2QForNonPositive = 1.0f;
constexpr float kSubGen2DesignRateHz = (float) SubwooferGen2::kDesignRate;
constexpr double kSubGen2MaxDelayMs = 200.0;
constexpr int kPassThroughCrossover = 0;     // 85 Hz with the analog outputs high-passed
constexpr int kSubGen2FullBandCrossover = 1;
constexpr int kPassThroughHz = 85;
constexpr int kFullBandHz = 120;
constexpr int kSubGen2MeasurementCrossoverHz = 120;
constexpr int kPairedLfeChannel = 2;
constexpr int kPairedInputMode = 3;
constexpr int kPairedSelector = 3;
constexpr int kSettleAfterDelayMs = 40;
constexpr double kLfePlus10Db = 10.0;

namespace SubGen2Key
{
constexpr const char* optionalGain = "Optional_Gain";
constexpr const char* crossover = "CrossoverFrequency(Hz)";
constexpr const char* olderCrossover = "Crossover_Frequency";
constexpr const char* phase = "Phase(degrees)";
constexpr const char* phaseCalibratedWith = "PhaseCalibratedWith";
constexpr const char* lfePlus10 = "LFE_+10";
constexpr const char* lfeChannel = "LFE_Channel";
constexpr const char* lfeCrossover = "LFE_CrossoverFrequency(Hz)";
constexpr const char* lfeLevel = "LFE_Level";
constexpr const char* aesEbuChannel = "Input1_AES_EBUChannel";
constexpr const char* multiChannelAesEbu = "MultiChannel_AES_EBU";
constexpr const char* notch = "Notch";
} // namespace SubGen2Key

// Guards each index into notches taken from a caller; valid values are 0 to 19.
bool validSubGen2Notch (int index)
{
    return index >= 0 && index < SubwooferGen2::kNotchCount;
}

bool validSubGen2LfeChannel (int channel)
{
    return channel >= 0 && channel <= 2;
}

// The wire form of the [3B 00 hz] crossover frame for a crossover setting.
int crossoverHzOf (int setting)
{
    // Setting 0 gives 85, setting 1 gives 120, and a value such as 90 is already a frequency and
    // passes unchanged.
    return setting == kPassThroughCrossover ? kPassThroughHz : (setting == kSubGen2FullBandCrossover ? kFullBandHz : setting);
}

uint8_t aesEbuPairingByte (int type)
{
    // Types 1 and 2 have a byte of their own; type 0 and unknown types give 0x00.
    return type == 1 ? 0x12 : (type == 2 ? 0x18 : 0x00);
}

// The two routing frames' bytes after the frame number: s, a, m.
struct RoutingFrames
{
    uint8_t selection, analog1, mask1, analog2, mask2;
};

// Splits a mode from 0 to 7 into the contents of both routing frames. The selection byte is 0 for
// no input, 2 for digital only, 1 for analog only and 4 for both. Mode 7 without an LFE channel
// therefore gives selection 4, analog bytes 2 and 1, and masks 3 and 0.
RoutingFrames routingOf (int mode, int lfeChannel)
{
    const bool analog = (mode & 4) != 0;
    const int digital = mode & 3;
    const uint8_t selection = mode == 0 ? 0 : (! analog ? 2 : (digital == 0 ? 1 : 4));
    RoutingFrames r { selection, (uint8_t) (analog ? 2 : 0), (uint8_t) digital, (uint8_t) (analog ? 1 : 0), 0 };
    // The LFE channel travels alone in the second frame.
    if ((lfeChannel == 1 || lfeChannel == 2) && (digital & lfeChannel) != 0)
    {
        // The LFE bit moves from the first mask to the second, so it is never in both. Mode 3 with
        // LFE channel 2 gives masks 1 and 2. If the mode does not include the LFE channel, the
        // split is skipped and the second mask stays 0.
        r.mask1 = (uint8_t) (digital & ~lfeChannel);
        r.mask2 = (uint8_t) lfeChannel;
    }
    return r;
}
} // namespace

// ---- construction ----

SubwooferGen2::SubwooferGen2()
{
    className = kClassName;
    lfeLevel = 0.0;
    notches.fill ({ 40.0f, 0.0f, 1.0f, kDesignRate });
    // Filled here so that restoreSettings called before any backupSettings returns the starting
    // values.
    backup = { crossoverSetting, optionalGain, notches };
}

SubwooferGen2::SubwooferGen2 (const SubwooferGen2& source, bool withCalibration)
    : Gen2DeviceModel (source, withCalibration)
{
    className = kClassName;
    crossoverSetting = source.crossoverSetting;
    passThroughFlag = source.passThroughFlag;
    phaseCalibratedWith = source.phaseCalibratedWith;
    multiChannelAesEbu = source.multiChannelAesEbu;
    lfePlus10 = source.lfePlus10;
    lfeChannel = source.lfeChannel;
    lfeCrossoverHz = source.lfeCrossoverHz;
    lfeLevel = source.lfeLevel;
    optionalGain = 0;   // never taken from the source
    if (withCalibration)
    {
        phaseDeg = source.phaseDeg;
        notches = source.notches;
    }
    else
    {
        phaseDeg = 0;
        // Rate 0 marks the defaults as not yet matched with the device, so the first getNotch asks
        // for the band. The default constructor uses the design rate instead and causes no such
        // read.
        notches.fill ({ 40.0f, 0.0f, 1.0f, 0 });
    }
    // Must follow the choice of phaseDeg above, because the phase state is worked out from both
    // the crossover and the phase.
    phase.derive (crossoverSetting, phaseDeg);
    backup = { crossoverSetting, optionalGain, notches };
}

// ---- routing, pairing, LFE ----

void SubwooferGen2::setInputMode (int mode, bool, bool, bool send, bool noStore)
{
    // Storing and sending are separate choices: send false only records the mode, while send with
    // noStore repeats a mode on the device without touching the stored one.
    if (! noStore)
        inputMode = mode;
    if (! send || mode < 0 || mode > 7 || ! isOnline())
        return;
    // The split uses the current lfeChannel, so a new LFE channel must be stored before this
    // method is called.
    const RoutingFrames r = routingOf (mode, lfeChannel);
    // The routing frames report nothing to the caller.
    (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x00, r.selection, r.analog1, r.mask1 });
    (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x01, r.selection, r.analog2, r.mask2 });
}

void SubwooferGen2::getLfeSettings (int* channel, int* crossoverHz, int* plus10, int*, int*)
{
    if (channel != nullptr)
        *channel = lfeChannel;
    if (crossoverHz != nullptr)
        *crossoverHz = lfeCrossoverHz;
    if (plus10 != nullptr)
        *plus10 = lfePlus10;
}

void SubwooferGen2::setLfeSettings (int channel, int crossoverHz, int plus10, int, int, bool)
{
    if (! validSubGen2LfeChannel (channel))
        return;
    // The three values are kept even when offline; sendAllSettings passes them through here again
    // later.
    lfeChannel = channel;
    lfeCrossoverHz = crossoverHz;
    lfePlus10 = plus10;
    if (! isOnline())
        return;
    // Digital input only: a changed LFE channel moves into the second routing frame.
    if (inputMode >= 1 && inputMode <= 3)
        setInputMode (inputMode, false, false, true, true);
    // The +10 option is added to the level itself and has no frame of its own here: an lfeLevel of
    // -3 with the option on is sent as 7. The crossover value is not part of this frame.
    const double level = lfeLevel + (lfePlus10 != 0 ? kLfePlus10Db : 0.0);
    (void) sendWhenOnline ([level] (HNetMessage& m, uint8_t a) { hnet::encodeLfeLevel (m, a, level); });
}

bool SubwooferGen2::setMultiChannelAesEbu (int type, bool noStore)
{
    if (! noStore)
    {
        multiChannelAesEbu = type;
        if (type != 0)
        {
            // Pairing fixes LFE channel 2 and input mode 3, which routingOf splits into masks 1
            // and 2. Nothing is sent at this point, as send is false; going back to type 0 leaves
            // this channel and mode in place.
            lfeChannel = kPairedLfeChannel;
            setInputMode (kPairedInputMode, false, false, false, false);
            setAesEbuChannels (kPairedSelector, 0, 0, 0, false, false);
        }
    }
    if (! isOnline())
        return false;
    // Sends the routing, if the mode is digital only, and the LFE level ahead of the pairing
    // frame. It relies on lfeChannel and inputMode having been set above. Only the pairing frame's
    // reply becomes the result.
    setLfeSettings (lfeChannel, lfeCrossoverHz, lfePlus10, 0, 0, false);
    return sendRequestWhenOnline (HNetCommand::MultiChannelAes, { 0x00, aesEbuPairingByte (type) });
}

// ---- crossover, phase, delay ----

void SubwooferGen2::setPassThroughFlag (int flag, bool noStore)
{
    if (! noStore)
        passThroughFlag = flag;
    (void) sendPassThroughFlag (flag);
}

bool SubwooferGen2::sendPassThroughFlag (int flag)
{
    return sendRequestWhenOnline (HNetCommand::PassThroughFlag, { 0x00, (uint8_t) (flag != 0 ? 1 : 0) });
}

// Sends the crossover together with what depends on it, in this order: routing, frequency,
// pass-through flag, delay. With noStore the device and the phase state change, but
// crossoverSetting and passThroughFlag stay.
bool SubwooferGen2::setCrossoverFrequency (int value, bool noStore)
{
    if (! noStore)
        crossoverSetting = value;
    phase.effectiveCrossoverHz = value;
    if (! isOnline())
        return false;

    // Full band first sends a first routing frame with everything at zero; the call below then
    // puts the real routing back, so the two must not change places.
    if (value == kSubGen2FullBandCrossover)
        (void) sendRequestWhenOnline (HNetCommand::InputRouting, { 0x00, 0x00, 0x00, 0x00 });
    setInputMode (inputMode, false, false, true, true);

    const int hz = crossoverHzOf (value);
    // Setting 0 is a code and not a frequency, so the phase state gets the 85 Hz that is really
    // sent.
    if (value == kPassThroughCrossover)
        phase.effectiveCrossoverHz = hz;
    (void) sendWhenOnline ([hz] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz3 (m, a, hz); });

    // The flag follows from the crossover: 1 for pass-through, 0 for anything else. It therefore
    // overwrites a flag set earlier through setPassThroughFlag, unless noStore is set.
    const int flag = value == kPassThroughCrossover ? 1 : 0;
    if (! noStore)
        passThroughFlag = flag;
    // The flag's reply is the result: the delay exchange below replaces it.
    const bool acknowledged = sendPassThroughFlag (flag);
    (void) setTimeOfFlightCompensation (phase.lastTimeOfFlightMs, noStore);
    return acknowledged;
}

void SubwooferGen2::setPhase (int degrees, bool noStore)
{
    storeAndSendPhase (phase, phaseDeg, degrees, noStore);
}

bool SubwooferGen2::setTimeOfFlightCompensation (double ms, bool noStore)
{
    // The helper may return no value, which counts as false here. The delay limit of 200 ms is the
    // same one getDelayHeadroom uses.
    return storeAndSendPhaseDelay (phase, ms, noStore, kSubGen2MaxDelayMs).value_or (false);
}

int SubwooferGen2::getDelayHeadroom()
{
    return phase.headroomMs (kSubGen2MaxDelayMs, timeOfFlight);
}

bool SubwooferGen2::setSubwooferAux (bool value, bool noStore)
{
    // The sign is kept whatever noStore says; noStore only reaches the notch call below.
    phase.phaseNegative = value;
    if (isOnline())
    {
        const auto& band = notches[0];
        // Local copies are passed because setNotch writes the limited gain back through its
        // pointer, which would otherwise change the stored band even with noStore.
        float freq = band.frequency, gain = band.gain, q = band.q;
        setNotch (0, &freq, &gain, &q, noStore);
    }
    return false;
}

// ---- status ----

bool SubwooferGen2::isStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    // Either of two status bits is enough: 0x04 in the fourth value or 0x80 in the first. A failed
    // read gives false, so false does not prove that the switch is off.
    return readStatus (status, &value) && ((status[3] & 0x04) != 0 || (status[0] & 0x80) != 0);
}

// ---- notches ----

void SubwooferGen2::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    // All three pointers are required. The limited gain is written back to the caller, while a
    // corrected Q is not: a gain of 9 and a Q of 0 are used as 6 and 1, and the caller sees only
    // the 6.
    if (! validSubGen2Notch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    *gainDb = std::min (*gainDb, kSubGen2NotchGainLimit);
    const float usedQ = *q > 0.0f ? *q : kSubGen2QForNonPositive;
    auto& notch = notches[(size_t) index];
    if (! noStore)
        notch = { *freqHz, *gainDb, usedQ, notch.rate };
    // Set with noStore too, because the coefficients below are computed for the design rate. A
    // band that has passed through here no longer counts as unread in getNotch.
    notch.rate = kDesignRate;
    if (isOnline())
        sendGen2Biquad (index, biquad::peakingSingleW0RoundedOnce (*freqHz, *gainDb, usedQ, kSubGen2DesignRateHz));
}

void SubwooferGen2::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    // A bad index leaves the caller's variables untouched, so they should hold usable values
    // beforehand.
    if (! validSubGen2Notch (index))
        return;
    auto& notch = notches[(size_t) index];
    // A band with rate 0 came from a setup record: asked once, whatever the reply.
    readGen2BandOnce (notch, index, kDesignRate);
    copyBandValues (notch, freqHz, gainDb, q);
}

void SubwooferGen2::sendNotches (bool flat)
{
    sendNotchesThroughSetter (notches.data(), kNotchCount, flat);
}

std::vector<FilterBand> SubwooferGen2::getFilterList()
{
    return notchFilterList (notches.data(), kNotchCount);
}

// ---- backup ----

void SubwooferGen2::backupSettings()
{
    // Level and delay are kept by the base class; only this class's own values go into backup.
    backupLevelAndDelay();
    backup = { crossoverSetting, optionalGain, notches };
}

void SubwooferGen2::restoreSettings()
{
    restoreLevelAndDelay();
    optionalGain = backup.optionalGain;
    crossoverSetting = backup.crossoverSetting;
    // Restores the model only. The device keeps its present state until the settings are sent, for
    // example by sendAllSettings.
    restoreBandValues (notches.data(), backup.notches.data(), kNotchCount);
}

// ---- whole-device sequences ----

void SubwooferGen2::sendAllSettings()
{
    // Goes through the ordinary setters with noStore false, so every value is both kept and sent.
    // Pairing comes before the crossover because it can change inputMode and lfeChannel, and the
    // crossover call sends the routing made from them.
    beginGen2Resend (false);   // the subwoofer's resend is no start signal for the others
    (void) setTimeOfFlightCompensation (timeOfFlight, false);
    platform::pause (kSettleAfterDelayMs);
    setLevelSensitivity (levelSensitivity, false);
    (void) setOptionalGain ((float) optionalGain, false);
    setAesEbuChannels (aesEbuChannel[0], aesEbuChannel[1], aesEbuChannel[2], aesEbuChannel[3], true, false);
    (void) setMultiChannelAesEbu (multiChannelAesEbu, false);
    (void) setCrossoverFrequency (crossoverSetting, false);
    setPassThroughFlag (passThroughFlag, false);
    setPhase (phaseDeg, false);
    setLfeSettings (lfeChannel, lfeCrossoverHz, lfePlus10, 0, 0, false);
    sendNotches (false);
    sendResendEnd();
}

void SubwooferGen2::setBypass (bool on)
{
    // The notches are sent flat for either value of on. Their stored values stay and return to the
    // device with sendNotches (false), as at the end of sendAllSettings.
    sendBypassDelayAndLevel (on);
    sendNotches (true);
}

bool SubwooferGen2::sendGeneratorMode (bool pinkNoise, bool allDrivers, bool woofer, bool middle, bool tweeter, int level)
{
    constexpr uint32_t kQuietLevel = 0x000016;
    constexpr uint32_t kSineHz = 85;
    // Bit 0x80 is always set and the drivers are added to it: woofer and tweeter give 0x94, all
    // drivers give 0x9C.
    uint8_t flags = 0x80;
    if (allDrivers) flags |= 0x1C;
    if (woofer) flags |= 0x10;
    if (middle) flags |= 0x08;
    if (tweeter) flags |= 0x04;
    const uint8_t sub = pinkNoise ? 0x04 : 0x08;
    // Only pink noise with a level other than 0 uses the caller's level, cut to its low 24 bits,
    // so -1 becomes 0xFFFFFF. A sine ignores the level argument and takes the quiet one.
    const uint32_t levelField = pinkNoise && level != 0 ? (uint32_t) level & 0xFFFFFFu : kQuietLevel;
    return sendWhenOnline ([=] (HNetMessage& m, uint8_t a) {
        hnet::beginRequest (m, a, HNetCommand::OperatingMode);
        m.tx.append (sub);
        m.tx.append (flags);
        m.tx.append (0x00);
        m.tx.append (0x00);
        hnet::appendWord24 (m.tx, levelField);
        hnet::appendWord24 (m.tx, kSineHz);
        hnet::appendWord24 (m.tx, 0x0002DA);
        hnet::endRequest (m);
    });
}

bool SubwooferGen2::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                      bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency)
{
    if (! isOnline())
        return false;
    // The optional gain is taken to 0 before the generator starts, so that it does not add to the
    // test level.
    if (generator)
        (void) setOptionalGain (0.0f, true);

    // A measurement runs at 120 Hz whatever the setting is. Returning to plain operation sends the
    // effective crossover again, which undoes that. A generator without measurement leaves the
    // crossover on the device as it is.
    const int crossoverHz = measurement ? kSubGen2MeasurementCrossoverHz : phase.effectiveCrossoverHz;
    if (measurement || ! generator)
        (void) sendWhenOnline ([crossoverHz] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz3 (m, a, crossoverHz); });

    // The generator frame is built by this class and takes no frequency; the other modes use the
    // shared frame.
    if (generator)
        return sendGeneratorMode (pinkNoise, allDrivers, woofer, middle, tweeter, level);
    return sendOperatingMode ({ generator, pinkNoise, unused, sineTone, measurement, allDrivers, woofer, middle,
                                tweeter, level, frequency });
}

bool SubwooferGen2::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool sendCrossover, bool)
{
    if (! isOnline())
        return false;
    // False does not lift an existing bypass; it leaves the device as it is.
    if (bypassOn)
        setBypass (true);
    if (sendCrossover)
        (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz2 (m, a, kSubGen2MeasurementCrossoverHz); });
    // The master level goes through the engine and not through this device's own frames, hence the
    // second online check after it.
    engine->setMasterLevel (masterLevelDb);
    // Gone after the broadcast: the set-up did not happen.
    if (! isOnline())
        return false;
    // The take stands only when the device took its measurement request (the capture's first report).
    return setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
}

// ---- imports ----

bool SubwooferGen2::importFilterText (juce::InputStream& in)
{
    // Only the first 12 bands are offered to the text. Gain and Q are corrected on import so that
    // the stored values and the filter list match what is sent later.
    importSubwooferFilterText (in, notches.data(), kFilterTextNotchCount, std::nullopt, nullptr, [] (BiquadBand& notch) {
        notch.gain = std::min (notch.gain, kSubGen2NotchGainLimit);   // as setNotch sends it
        if (notch.q <= 0.0f)
            notch.q = kSubGen2QForNonPositive;
    });
    // Bands the text cannot set are switched off.
    for (size_t i = (size_t) kFilterTextNotchCount; i < (size_t) kNotchCount; ++i)
        notches[i].gain = 0.0f;
    // False is returned even when bands were changed, so the result does not tell whether the text
    // was usable.
    return false;
}

bool SubwooferGen2::importCalibrationJson (juce::var speaker)
{
    importNotchCalibration (speaker, notches.data(), kNotchCount);
    return false;
}

// ---- setup record ----

bool SubwooferGen2::writeSetupRecord (juce::OutputStream& out)
{
    using devicerecord::formatDecimal;
    using devicerecord::formatInteger;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial });
    // A model without a device keeps only its class in the file.
    if (uniqueId > 0)
    {
        writeCommonRecordKeys (out, { CommonKey::GroupOn, CommonKey::LevelSensitivity, CommonKey::CalibrationLevel });
        writeRecordValue (out, SubGen2Key::optionalGain, formatInteger (optionalGain));
        writeCommonRecordKeys (out, { CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                      CommonKey::SubwooferGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input });
        // The setting code is saved and not the frequency: 0 and 1 keep their special meaning. The
        // pass-through flag has no key, as setCrossoverFrequency derives it again.
        writeRecordValue (out, SubGen2Key::crossover, formatInteger (crossoverSetting));
        writeRecordValue (out, SubGen2Key::phase, formatInteger (phaseDeg));
        writeRecordValue (out, SubGen2Key::phaseCalibratedWith, phaseCalibratedWith);
        writeRecordValue (out, SubGen2Key::lfePlus10, formatInteger (lfePlus10));
        writeRecordValue (out, SubGen2Key::lfeChannel, formatInteger (lfeChannel));
        writeRecordValue (out, SubGen2Key::lfeCrossover, formatInteger (lfeCrossoverHz));
        writeRecordValue (out, SubGen2Key::lfeLevel, formatDecimal (lfeLevel));
        // One selector is enough, since setAesEbuChannels keeps the other three at 0.
        writeRecordValue (out, SubGen2Key::aesEbuChannel, formatInteger (aesEbuChannel[0]));
        writeRecordValue (out, SubGen2Key::multiChannelAesEbu, formatInteger (multiChannelAesEbu));
        writeBandBlocks (out, SubGen2Key::notch, notches.data(), kNotchCount, true);
    }
    writeBlockEnd (out);
    return true;
}

bool SubwooferGen2::readSetupRecord (juce::InputStream& in)
{
    using devicerecord::parseInteger;
    // Keys may come in any order, and a missing key leaves its field unchanged. The older
    // crossover key is still read, but writeSetupRecord uses the newer one.
    const bool ended = readRecordBlock (in, subwooferRecordKeys(), [this] (const juce::String& key, const juce::String& value,
                                                                devicerecord::BlockReader& block) {
        if (key == SubGen2Key::aesEbuChannel)
            aesEbuChannel[0] = parseInteger (value);
        else if (key == SubGen2Key::optionalGain)
            optionalGain = parseInteger (value);
        else if (key == SubGen2Key::crossover || key == SubGen2Key::olderCrossover)
            crossoverSetting = parseInteger (value);
        else if (key == SubGen2Key::phase)
            phaseDeg = parseInteger (value);
        else if (key == SubGen2Key::multiChannelAesEbu)
            multiChannelAesEbu = parseInteger (value);
        else if (key == SubGen2Key::lfePlus10)
            lfePlus10 = parseInteger (value);
        else if (key == SubGen2Key::lfeChannel)
        {
            // An invalid channel is dropped and the present one stays, in line with
            // setLfeSettings.
            const int channel = parseInteger (value);
            if (validSubGen2LfeChannel (channel))
                lfeChannel = channel;
        }
        else if (key == SubGen2Key::lfeCrossover)
            lfeCrossoverHz = parseInteger (value);
        else if (key == SubGen2Key::lfeLevel)
            lfeLevel = parseLocaleFloat (value);
        else if (key == SubGen2Key::phaseCalibratedWith)
            phaseCalibratedWith = value;
        else if (key == SubGen2Key::notch)
            readBandBlock (value, block, notches.data(), kNotchCount, true);
    });
    // Done after the whole block, when both values are known. Values read before a block that
    // ended badly are kept as well; only the result shows it.
    phase.effectiveCrossoverHz = crossoverSetting;
    phase.effectivePhaseDeg = phaseDeg;
    return ended;
}
