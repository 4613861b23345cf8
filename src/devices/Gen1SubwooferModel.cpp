/*
 * Keeps the settings of a networked subwoofer in members and sends them as frames when the device
 * is online. Crossover, phase and delay are linked through the shared phase state: setting the
 * crossover updates that state and then sends the delay again. Notches need a rate read from the
 * device before they can be sent, and the variant decides their gain limit and how full band goes
 * on the wire. Operating modes change the input selectors and a level offset before the mode frame
 * itself, and measurement set-up builds on them. Loading a record or restoring a backup changes
 * members, while resendSettings passes them through the setters to the device.
 */
#include "Gen1SubwooferModel.h"

#include "DeviceRecord.h"
#include "hnet/Encoders.h"
#include "hnet/FilterFrames.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"

#include <algorithm>

namespace
{
constexpr float kGen1SubQForNonPositive = 1.0f;
constexpr int kFullBandSetting = 1;
// Sent in place of the full-band setting 1 by variants that ask for it; the stored setting remains
// 1.
constexpr int kFullBandWireHz = 100;
constexpr int kGen1SubMeasurementCrossoverHz = 100;
constexpr int kToneHz = 85;
constexpr int kGen1SubMeasurementToneLevel = -100;
constexpr int kGen1SubMeasurementSettleMs = 200;
// Waited before a store in pauseAndStore, with the longer kAfterStoreMs following when requested.
constexpr int kBeforeStoreMs = 50;
constexpr int kAfterStoreMs = 200;

// LFE channel codes: none, channel A and channel B of AES/EBU pair 4.
constexpr int kNoLfe = 0;
constexpr int kLfeOnPair4A = 7;
constexpr int kLfeOnPair4B = 8;

// Level offsets of the operating mode.
constexpr double kAllMutedOffsetDb = -200.0;
// Used when the LFE occupies one channel of pair 4, which leaves seven test channels. The next
// constant serves all eight.
constexpr double kTestSignalOffsetWithLfeDb = -17.0;
constexpr double kTestSignalOffsetDb = -18.0;

// Selector values: both channels of the pair; channel A; channel B.
constexpr int kBothChannels = 3;
// The two channel values combine as bits: 1 and 2 together give kBothChannels, 3.
constexpr int kChannelA = 1;
constexpr int kChannelB = 2;

constexpr uint8_t kPassThroughOn = 0x01;
constexpr uint8_t kModeFlag2DOff = 0x00;

namespace Gen1SubKey
{
// Entry i belongs to selector i. The record writer and reader both index this array, so its order
// is also the order of aesEbuChannel.
constexpr const char* aesEbuChannel[] { "Input1_AES_EBUChannel", "Input2_AES_EBUChannel", "Input3_AES_EBUChannel",
                                        "Input4_AES_EBUChannel" };
constexpr const char* passThrough = "PassThrough";
constexpr const char* crossover = "Crossover_Frequency";
constexpr const char* phase = "Phase(degrees)";
constexpr const char* phaseCalibratedWith = "PhaseCalibratedWith";
constexpr const char* lfePlus10 = "LFE_+10dB";
constexpr const char* lfeRedirect = "LFE_Redirect";
constexpr const char* lfeChannel = "LFE_Channel";
constexpr const char* lfeRedirectChannel = "LFE_RedirectChannel";
constexpr const char* lfeCrossover = "LFE_CrossoverFrequency(Hz)";
constexpr const char* rollOff = "Roll-off";
constexpr const char* notch = "Notch";
} // namespace Gen1SubKey

bool validGen1SubNotch (int index)
{
    return index >= 0 && index < Gen1SubwooferModel::kNotchCount;
}

// Only 0, 7 and 8 pass. Both setLfeSettings and the record reader rely on this before they change
// lfeChannel.
bool validGen1SubLfeChannel (int channel)
{
    return channel == kNoLfe || channel == kLfeOnPair4A || channel == kLfeOnPair4B;
}

// Input 4 under a test signal: the LFE's channel of pair 4 alone, else both channels.
int testSignalInput4 (int lfeChannel)
{
    // With the LFE on channel A (7) the result is 2, with it on channel B (8) it is 1, and without
    // LFE it is 3.
    return lfeChannel == kLfeOnPair4A ? kChannelB : (lfeChannel == kLfeOnPair4B ? kChannelA : kBothChannels);
}

BiquadBand defaultGen1SubNotch()
{
    // Frequency, gain, Q and rate; the rate of 0 forces a readback before the first send.
    return { 40.0f, 0.0f, 1.0f, 0 };
}
} // namespace

// ---- construction ----

Gen1SubwooferModel::Gen1SubwooferModel (const Variant& variantOfClass)
    : variant (variantOfClass), phaseCalibratedWith (variantOfClass.phaseCalibratedWith),
      passThrough (variantOfClass.passThrough)
{
    className = variant.className;
    groupOn = false;   // until the factory puts a discovered device in its group
    inputMode = 3;
    notches.fill (defaultGen1SubNotch());
    // Comes after the notches are filled, so a restore without an earlier backupSettings returns
    // to these starting values.
    backup = { crossoverSetting, rollOff, notches };
}

Gen1SubwooferModel::Gen1SubwooferModel (const Gen1SubwooferModel& source, bool withCalibration)
    : DeviceModel (source, withCalibration), variant (source.variant)
{
    className = variant.className;
    inputMode = source.inputMode;
    passThrough = source.passThrough;
    phaseCalibratedWith = source.phaseCalibratedWith;
    crossoverSetting = source.crossoverSetting;
    lfePlus10 = source.lfePlus10;
    lfeRedirect = source.lfeRedirect;
    lfeChannel = source.lfeChannel;
    lfeRedirectChannel = source.lfeRedirectChannel;
    lfeCrossoverHz = source.lfeCrossoverHz;
    // Without calibration, roll-off and phase keep the initial values of a new object and the
    // notches get their defaults. The input, LFE and crossover settings above are copied either
    // way.
    if (withCalibration)
    {
        rollOff = source.rollOff;
        phaseDeg = source.phaseDeg;
        notches = source.notches;
    }
    else
        notches.fill (defaultGen1SubNotch());
    // Has to wait until the branch above has settled phaseDeg; derived earlier, the phase state
    // would not match the copied phase.
    phase.derive (crossoverSetting, phaseDeg);
    backup = { crossoverSetting, rollOff, notches };
}

void Gen1SubwooferModel::initialise()
{
    // Starts with no LFE channel, the +10 dB setting on and no redirect. Going through the setter
    // also sends this if the device is already online.
    setLfeSettings (kNoLfe, 120, 1, 0, 0, false);
}

// ---- inputs, pass-through, roll-off, LFE ----

void Gen1SubwooferModel::setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore)
{
    // Storing and sending are independent, so selectors can be sent without being kept, or kept
    // without being sent.
    if (! noStore)
        setAesEbuChannels4 (c1, c2, c3, c4);
    if (send)
        sendSelectors (c1, c2, c3, c4);
}

void Gen1SubwooferModel::sendSelectors (int c1, int c2, int c3, int c4)
{
    using Encoder = void (*) (HNetMessage&, uint8_t, int);
    // Encoder i is paired with selector i in the loop below, so both arrays must keep the same
    // order.
    static constexpr Encoder encoders[kSelectorCount] { hnet::encodeAesChannel1, hnet::encodeAesChannel2,
                                                        hnet::encodeAesChannel3, hnet::encodeAesChannel4 };
    const int selectors[kSelectorCount] { c1, c2, c3, c4 };
    for (int i = 0; i < kSelectorCount; ++i)
    {
        const Encoder encode = encoders[i];
        const int selector = selectors[i];
        // The selectors report nothing to the caller.
        (void) sendWhenOnline ([encode, selector] (HNetMessage& m, uint8_t a) { encode (m, a, selector); });
    }
}

bool Gen1SubwooferModel::getPassThrough (bool* on)
{
    // Reports the stored setting without asking the device, which is why it cannot fail.
    if (on != nullptr)
        *on = passThrough;
    return true;
}

void Gen1SubwooferModel::setPassThrough (bool on, bool noStore)
{
    if (! noStore)
        passThrough = on;
    // A subwoofer outside the group passes its signal through even when the setting is off. The
    // member keeps what was asked for, so calling again with it after groupOn changes sends the
    // right frame.
    const bool passes = on || ! groupOn;
    (void) sendWhenOnline ([passes] (HNetMessage& m, uint8_t a) {
        if (passes)
            hnet::encodeRequest (m, a, HNetCommand::PassThrough, { kPassThroughOn });
        else
            hnet::encodePassThroughOff (m, a);
    });
}

void Gen1SubwooferModel::setRollOff (int value, bool noStore)
{
    (void) storeThenSend (rollOff, value, noStore, [value] (HNetMessage& m, uint8_t a) { hnet::encodeRollOff (m, a, value); });
}

int Gen1SubwooferModel::getRollOff (int* value)
{
    // The value is returned as well, so a null pointer is fine.
    if (value != nullptr)
        *value = rollOff;
    return rollOff;
}

void Gen1SubwooferModel::getLfeSettings (int* channel, int* crossoverHz, int* plus10, int* redirect, int* redirectChannel)
{
    if (channel != nullptr)
        *channel = lfeChannel;
    if (crossoverHz != nullptr)
        *crossoverHz = lfeCrossoverHz;
    if (plus10 != nullptr)
        *plus10 = lfePlus10;
    if (redirect != nullptr)
        *redirect = lfeRedirect;
    if (redirectChannel != nullptr)
        *redirectChannel = lfeRedirectChannel;
}

void Gen1SubwooferModel::setLfeSettings (int channel, int, int plus10, int redirect, int redirectChannel, bool)
{
    // An unknown channel such as 3 rejects the whole call: none of the settings change and nothing
    // is sent.
    if (! validGen1SubLfeChannel (channel))
        return;
    // Stored before the online check, so changes made offline are kept for resendSettings.
    lfeChannel = channel;
    lfePlus10 = plus10;
    lfeRedirect = redirect;
    lfeRedirectChannel = redirectChannel;
    if (! isOnline())
        return;
    // Neither reply is read.
    hnet::encodeBassManagement (*message, (uint8_t) address, lfeChannel, lfePlus10 != 0, lfeRedirect != 0);
    (void) exchangeMessage();
    // The second frame follows the first even when the first exchange fails.
    hnet::encodeBassManagementTail (*message, (uint8_t) address);
    (void) exchangeMessage();
}

// ---- crossover, phase, delay ----

int Gen1SubwooferModel::getCrossoverFrequency (int* value)
{
    if (value != nullptr)
        *value = crossoverSetting;
    return crossoverSetting;
}

bool Gen1SubwooferModel::setCrossoverFrequency (int value, bool noStore)
{
    if (! noStore)
        crossoverSetting = value;
    // Updated even with noStore, and even offline, because the delay is worked out from the
    // crossover in effect and not from the stored one.
    phase.effectiveCrossoverHz = value;
    if (! isOnline())
        return false;
    // With the variant flag set, 1 goes out as 100 Hz; without it, 1 is sent unchanged. A setting
    // such as 80 is sent as 80 either way.
    const int hz = value == kFullBandSetting && variant.fullBandSentAs100Hz ? kFullBandWireHz : value;
    // Kept aside because the delay is sent next, and only the reply to the crossover is reported
    // to the caller.
    const bool acknowledged = sendWhenOnline ([hz] (HNetMessage& m, uint8_t a) { hnet::encodeCrossover24 (m, a, hz); });
    (void) setTimeOfFlightCompensation (phase.lastTimeOfFlightMs, noStore);
    return acknowledged;
}

int Gen1SubwooferModel::getPhase (int* degrees)
{
    if (degrees != nullptr)
        *degrees = phaseDeg;
    return phaseDeg;
}

void Gen1SubwooferModel::setPhase (int degrees, bool noStore)
{
    // Works on the same phase state as the crossover and delay setters, so a phase change is seen
    // by the delay sent later.
    storeAndSendPhase (phase, phaseDeg, degrees, noStore);
}

bool Gen1SubwooferModel::setTimeOfFlightCompensation (double ms, bool noStore)
{
    // Whatever the delay frame's reply: true whenever it was online.
    return storeAndSendPhaseDelay (phase, ms, noStore, kMaxDelayMs).has_value();
}

// ---- status ----

bool Gen1SubwooferModel::isStoredSwitchOn()
{
    int status[4] {};
    // The switch is bit 2 here, where the monitors use bit 0: 0x04 gives true and 0x01 gives
    // false. An unanswered read gives false too.
    return readStatus (status, nullptr) && (status[0] & 0x04) != 0;
}

// ---- notches ----

void Gen1SubwooferModel::readBandRate (int index)
{
    int32_t rate = 0;
    // A failed read leaves the rate as it was, so an unread band stays at 0 and is tried again on
    // the next access.
    if (isOnline() && readGen1BandRate (hnet::FilterReadback::SubwooferNotch, index + 1, rate))
        notches[(size_t) index].rate = rate;
}

void Gen1SubwooferModel::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validGen1SubNotch (index))
        return;
    // A reference, so the rate that readBandRate writes into the array is visible here without
    // fetching the band again.
    const auto& notch = notches[(size_t) index];
    if (notch.rate == 0)
        readBandRate (index);
    copyBandValues (notch, freqHz, gainDb, q);
}

void Gen1SubwooferModel::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    if (! validGen1SubNotch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    // On a cut-only variant a request for 3 dB becomes 0 dB, and the caller's variable is changed
    // with it.
    if (variant.notchCutOnly)
        *gainDb = std::min (*gainDb, 0.0f);
    auto& notch = notches[(size_t) index];
    if (notch.rate == 0)
        readBandRate (index);
    // The words divide by Q: a Q that is not above 0 is taken as 1.
    const float usedQ = *q > 0.0f ? *q : kGen1SubQForNonPositive;
    // The corrected Q is stored, but the caller's q stays as passed, unlike the gain. The existing
    // rate is carried over so the band can still be sent.
    if (! noStore)
        notch = { *freqHz, *gainDb, usedQ, notch.rate };
    // Without a rate the words cannot be formed, so the band is only stored, and a later call
    // tries the readback again.
    if (notch.rate == 0 || ! isOnline())
        return;
    hnet::encodeSubwooferNotch (*message, (uint8_t) address, (uint8_t) (index + 1), *freqHz, *gainDb, usedQ, notch.rate);
    (void) exchangeMessage();   // the reply is not read
}

void Gen1SubwooferModel::sendNotches (bool flat)
{
    sendNotchesThroughSetter (notches.data(), kNotchCount, flat);
}

std::vector<FilterBand> Gen1SubwooferModel::getFilterList()
{
    // A band whose rate is not known yet is drawn flat.
    return notchFilterList (notches.data(), kNotchCount);
}

// ---- backup ----

void Gen1SubwooferModel::backupSettings()
{
    backupLevelAndDelay();
    backup = { crossoverSetting, rollOff, notches };
}

void Gen1SubwooferModel::restoreSettings()
{
    restoreLevelAndDelay();
    crossoverSetting = backup.crossoverSetting;
    rollOff = backup.rollOff;
    // Rates are left alone, as they belong to the device and not to the saved settings.
    restoreBandValues (notches.data(), backup.notches.data(), kNotchCount);
}

// ---- operating mode, bypass, whole-device sequences ----

bool Gen1SubwooferModel::sendModeFrame (const hnet::OperatingModeInputs& inputs)
{
    return sendWhenOnline ([&inputs] (HNetMessage& m, uint8_t a) { hnet::encodeTeSubwooferMode (m, a, inputs); });
}

bool Gen1SubwooferModel::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level,
                                           int frequency)
{
    if (! isOnline())
        return false;
    // Not const: the generator frequency and the retry after a refused measurement are written
    // into it below.
    hnet::OperatingModeInputs inputs { generator, pinkNoise, unused, sineTone, measurement, allDrivers,
                                       woofer,    middle,    tweeter, level,    frequency };

    // Test signals take this branch; everything else goes back to the stored selectors.
    if (generator || pinkNoise || sineTone || measurement)
    {
        // Every input takes both channels of its pair, input 4 leaving the LFE's channel out.
        if (address != 0)
        {
            // Skipped while the model has no address, as the frame is aimed at one device.
            hnet::encodeGlobalFlag2D (*message, (uint8_t) address, kModeFlag2DOff);
            (void) exchangeMessage();   // the reply is not read
        }
        // Gives eight channels in all, or seven when the LFE holds one channel of pair 4. These
        // selectors go out without replacing aesEbuChannel, so plain operation can send the stored
        // ones again.
        sendSelectors (kBothChannels, kBothChannels, kBothChannels, testSignalInput4 (lfeChannel));
        (void) sendWhenOnline ([] (HNetMessage& m, uint8_t a) {
            hnet::encodePackedSwitches (m, a, kBothChannels, kBothChannels, kBothChannels, kBothChannels);
        });
        // The first match wins: the generator has no offset even with allDrivers set, and
        // allDrivers outranks the LFE check. With a sine tone and lfeChannel 7 the result is -17
        // dB, and with lfeChannel 0 it is -18 dB.
        modeLevelOffsetDb = generator ? 0.0
                          : allDrivers ? kAllMutedOffsetDb
                          : (lfeChannel == kLfeOnPair4A || lfeChannel == kLfeOnPair4B) ? kTestSignalOffsetWithLfeDb
                                                                                        : kTestSignalOffsetDb;
        // The level goes out again right after the offset changes, with noStore so that
        // levelSensitivity itself keeps its value.
        setLevelSensitivity (levelSensitivity, true);
        if (generator)
        {
            // The generator runs at 85 Hz whatever frequency the caller passed, and its result is
            // returned straight away.
            inputs.frequency = kToneHz;
            return sendModeFrame (inputs);
        }
    }
    else
    {
        // Leaving a test mode means sending the stored selectors, the packed switches and the
        // level without the test offset.
        const auto& c = aesEbuChannel;
        sendSelectors (c[0], c[1], c[2], c[3]);
        (void) sendWhenOnline ([&c] (HNetMessage& m, uint8_t a) { hnet::encodePackedSwitches (m, a, c[0], c[1], c[2], c[3]); });
        modeLevelOffsetDb = allDrivers ? kAllMutedOffsetDb : 0.0;
        setLevelSensitivity (levelSensitivity, true);
    }

    inputs.generator = false;
    if (sendModeFrame (inputs))
        return true;
    // A refused measurement leaves the device in plain operation.
    if (measurement)
    {
        // The retry drops the measurement flag and sets level 0 and 85 Hz. Its reply is ignored
        // and the call still returns false, so the caller learns that the measurement was refused.
        inputs.measurement = false;
        inputs.level = 0;
        inputs.frequency = kToneHz;
        (void) sendModeFrame (inputs);
    }
    return false;
}

void Gen1SubwooferModel::setBypass (bool on)
{
    sendBypassDelayAndLevel (on);
    // Sent with noStore, so rollOff keeps the user's value for resendSettings.
    setRollOff (0, true);
    sendNotches (true);
}

// Each value goes through its own setter with noStore false, which stores it over itself. The
// crossover setter sends the delay once more, because the delay depends on the crossover.
void Gen1SubwooferModel::resendSettings()
{
    (void) setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    setAesEbuChannels (aesEbuChannel[0], aesEbuChannel[1], aesEbuChannel[2], aesEbuChannel[3], true, false);
    (void) setCrossoverFrequency (crossoverSetting, false);
    setPhase (phaseDeg, false);
    setLfeSettings (lfeChannel, lfeCrossoverHz, lfePlus10, lfeRedirect, lfeRedirectChannel, false);
    setPassThrough (passThrough, false);
    setRollOff (rollOff, false);
    sendNotches (false);
}

bool Gen1SubwooferModel::runMeasurementSetUp (bool bypassOn, double bypassLevelDb, bool sendCrossover)
{
    if (! isOnline())
        return false;
    // Neither mode's reply stops the set-up.
    (void) setOperatingMode (false, false, false, true, false, false, false, false, false, kGen1SubMeasurementToneLevel, kToneHz);
    // Saved because the bypass level below is written with noStore false and replaces
    // levelSensitivity.
    const double storedLevel = levelSensitivity;
    // The 100 Hz crossover is used with noStore, so the user's crossoverSetting survives the
    // measurement.
    if (sendCrossover)
        (void) setCrossoverFrequency (kGen1SubMeasurementCrossoverHz, true);
    if (bypassOn)
    {
        // Has to be stored: setOperatingMode sends levelSensitivity again when the measurement
        // starts, and would otherwise go back to the user's level.
        setLevelSensitivity (bypassLevelDb, false);
        setBypass (true);
    }
    engine->setMasterLevel (0.0f);
    // Gives the new level and filters 200 ms to settle before the measurement request.
    platform::pause (kGen1SubMeasurementSettleMs);
    // The take stands only when the device took its measurement request (the capture's first
    // report); asked of this class's own mode, which tells, whatever a subclass reports of it.
    const bool taken = Gen1SubwooferModel::setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
    // Put back only after the measurement mode has been requested, and whether or not the device
    // took it.
    if (bypassOn)
        setLevelSensitivity (storedLevel, false);
    return taken;
}

// Order is a 50 ms wait, the optional broadcast, the store, then an optional 200 ms wait. The
// final wait also happens after a failed store, and the result is that of the store alone.
bool Gen1SubwooferModel::pauseAndStore (bool broadcastStart, bool pauseAfter)
{
    platform::pause (kBeforeStoreMs);
    if (broadcastStart)
        engine->broadcastCommand4();
    const bool stored = sendGen1Store();
    if (pauseAfter)
        platform::pause (kAfterStoreMs);
    return stored;
}

bool Gen1SubwooferModel::storeWithLevelOffset (float offsetDb)
{
    if (! isOnline())
        return false;
    // With -10 dB stored and an offset of -3, -13 dB is sent before the store command, while
    // levelSensitivity stays at -10.
    setLevelSensitivity (levelSensitivity + offsetDb, true);
    return sendGen1Store();
}

// The default crossover is sent with noStore before the store command, so crossoverSetting still
// holds the user's value for the last step.
bool Gen1SubwooferModel::finishFactoryReset()
{
    (void) setCrossoverFrequency (kDefaultCrossoverHz, true);
    if (! pauseAndStore (false, true))
        return false;
    // The device gets the user's crossover back without keeping it.
    (void) setCrossoverFrequency (crossoverSetting, true);
    return true;
}

// ---- imports ----

bool Gen1SubwooferModel::importFilterText (juce::InputStream& in)
{
    // As setNotch sends it; a gain the notch word cannot carry would wrap on the wire.
    const float gainCeiling = variant.notchCutOnly ? 0.0f : hnet::kGen1NotchGainCeilingDb;
    // rollOff is passed by address so the import can set it along with the notches.
    importSubwooferFilterText (in, notches.data(), kNotchCount, variant.filterTextLevelOffsetDb, &rollOff,
                               [gainCeiling] (BiquadBand& notch) {
                                   notch.gain = std::min (notch.gain, gainCeiling);
                                   // The same replacement of a Q at or below 0 by 1 that setNotch
                                   // makes.
                                   if (notch.q <= 0.0f)
                                       notch.q = kGen1SubQForNonPositive;
                               });
    return false;
}

bool Gen1SubwooferModel::importCalibrationJson (juce::var speaker)
{
    // No gain limit is passed here; setNotch applies the variant's limit when the notches are
    // sent.
    importNotchCalibration (speaker, notches.data(), kNotchCount);
    return false;
}

// ---- setup record ----

bool Gen1SubwooferModel::writeSetupRecord (juce::OutputStream& out)
{
    using devicerecord::formatFlag;
    using devicerecord::formatInteger;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn, CommonKey::LevelSensitivity,
                                  CommonKey::CalibrationLevel, CommonKey::TimeOfFlight, CommonKey::VideoDelay,
                                  CommonKey::GroupSensitivity, CommonKey::SubwooferGroupId,
                                  CommonKey::CalibrationStatusFlag, CommonKey::Input });
    // Four lines, one for each selector, where the monitors write just the first.
    for (int i = 0; i < kSelectorCount; ++i)
        writeRecordValue (out, Gen1SubKey::aesEbuChannel[i], formatInteger (aesEbuChannel[(size_t) i]));
    writeRecordValue (out, Gen1SubKey::passThrough, formatFlag (passThrough));
    writeRecordValue (out, Gen1SubKey::crossover, formatInteger (crossoverSetting));
    writeRecordValue (out, Gen1SubKey::phase, formatInteger (phaseDeg));
    writeRecordValue (out, Gen1SubKey::phaseCalibratedWith, phaseCalibratedWith);
    writeRecordValue (out, Gen1SubKey::lfePlus10, formatInteger (lfePlus10));
    writeRecordValue (out, Gen1SubKey::lfeRedirect, formatInteger (lfeRedirect));
    writeRecordValue (out, Gen1SubKey::lfeChannel, formatInteger (lfeChannel));
    writeRecordValue (out, Gen1SubKey::lfeRedirectChannel, formatInteger (lfeRedirectChannel));
    writeRecordValue (out, Gen1SubKey::lfeCrossover, formatInteger (lfeCrossoverHz));
    writeRecordValue (out, Gen1SubKey::rollOff, formatInteger (rollOff));
    writeBandBlocks (out, Gen1SubKey::notch, notches.data(), kNotchCount, true);
    writeBlockEnd (out);
    return true;
}

bool Gen1SubwooferModel::readSetupRecord (juce::InputStream& in)
{
    using devicerecord::parseFlag;
    using devicerecord::parseInteger;
    const bool ended = readRecordBlock (in, subwooferRecordKeys(), [this] (const juce::String& key, const juce::String& value,
                                                                devicerecord::BlockReader& block) {
        // Stands apart from the chain below because the four keys come from an array. A selector
        // key matches nothing further down, so falling through is harmless.
        for (int i = 0; i < kSelectorCount; ++i)
            if (key == Gen1SubKey::aesEbuChannel[i])
                aesEbuChannel[(size_t) i] = parseInteger (value);
        if (key == Gen1SubKey::passThrough)
            passThrough = parseFlag (value);
        else if (key == Gen1SubKey::crossover)
            crossoverSetting = parseInteger (value);
        else if (key == Gen1SubKey::phase)
            phaseDeg = parseInteger (value);
        else if (key == Gen1SubKey::phaseCalibratedWith)
            phaseCalibratedWith = value;
        else if (key == Gen1SubKey::lfePlus10)
            lfePlus10 = parseInteger (value);
        else if (key == Gen1SubKey::lfeRedirect)
            lfeRedirect = parseInteger (value);
        else if (key == Gen1SubKey::lfeChannel)
        {
            const int channel = parseInteger (value);
            // A record with an unknown LFE code, such as 3, leaves the current channel in place.
            if (validGen1SubLfeChannel (channel))
                lfeChannel = channel;
        }
        else if (key == Gen1SubKey::lfeRedirectChannel)
            lfeRedirectChannel = parseInteger (value);
        else if (key == Gen1SubKey::lfeCrossover)
            lfeCrossoverHz = parseInteger (value);
        else if (key == Gen1SubKey::rollOff)
            rollOff = parseInteger (value);
        else if (key == Gen1SubKey::notch)
            readBandBlock (value, block, notches.data(), kNotchCount, true);
    });
    // The reader fills the members directly and bypasses the setters, so the phase state is
    // brought into line here. Otherwise the next delay would be worked out from the old crossover
    // and phase. This happens even when the block did not end properly.
    phase.effectiveCrossoverHz = crossoverSetting;
    phase.effectivePhaseDeg = phaseDeg;
    return ended;
}
