/*
 * Models one output of a multi-output device: its level, its delay and its notches, each sent in
 * frames that carry the output's channel. Nearly all sending passes through reachable, which needs
 * a valid output number as well as an online device. Notch words can be computed only once the
 * band's rate is known, so a rate of 0 makes the notch methods ask the device first. A measurement
 * is prepared as a fixed series of bypass, delay, silent tone and measurement mode. The backup,
 * import and setup record methods work on the stored values.
 */
#include "TEMonitorGen1.h"

#include "DeviceRecord.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/FilterFrames.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"

#include <algorithm>

namespace
{
constexpr float kTeMonitorQForNonPositive = 1.0f;
constexpr double kMinLevelDb = -120.0;
constexpr double kSamplesPerMs = 48.0;
constexpr uint8_t kLevelParameter = 0x0A;
constexpr uint8_t kDelayParameter = 0x0B;
// 15.2 ms x 48 + 0.5, truncated: the delay the output measures with.
constexpr uint32_t kMeasurementDelaySamples = 730;
constexpr uint8_t kMeasurementFlag2D = 0x01;
constexpr float kTeMonitorSilentMasterLevelDb = -130.0f;
constexpr int kTeMonitorMeasurementToneLevel = -120;
constexpr int kMeasurementToneHz = 80;
constexpr int kTeMonitorMeasurementSettleMs = 200;

namespace TeMonitorKey
{
constexpr const char* output = "TE_Output";
constexpr const char* aesEbuChannel = "Input1_AES_EBUChannel";
constexpr const char* notch = "Notch";
} // namespace TeMonitorKey

bool validTeMonitorNotch (int index)
{
    return index >= 0 && index < TEMonitorGen1::kNotchCount;
}

BiquadBand defaultTeMonitorNotch()
{
    // Rate 0 means not known yet, and getNotch or setNotch then reads it from the device.
    return { 100.0f, 0.0f, 1.0f, 0 };
}
} // namespace

// ---- construction ----

TEMonitorGen1::TEMonitorGen1()
{
    className = kClassName;
    notches.fill (defaultTeMonitorNotch());
    // The list is cleared first so that it holds exactly this class's notches, with ids that start
    // at 1 and not at 0 like the notch index.
    userEqBands.clear();
    for (int id = 1; id <= kNotchCount; ++id)
        appendUserEqBand ("NOTCH", id, 100.0, 0.0, 1.0, 48000.0);
    backup = { notches };
}

TEMonitorGen1::TEMonitorGen1 (const TEMonitorGen1& source, bool withCalibration)
    : DeviceModel (source, withCalibration), outputNumber (source.outputNumber)
{
    className = kClassName;
    if (withCalibration)
    {
        userEqBands = source.userEqBands;
        notches = source.notches;
    }
    else
        notches.fill (defaultTeMonitorNotch());
    // Taken after the bands are settled, so that a restore without an earlier backup returns the
    // copied or default bands.
    backup = { notches };
}

juce::String TEMonitorGen1::getSerialText()
{
    // Two outputs form a pair, odd ones marked A and even ones B. Output 3 gives exactly 2 and
    // becomes "2A"; output 4 gives 2.5, so its pair number depends on how wholeNumber rounds.
    const int pair = wholeNumber (outputNumber * 0.5 + 0.5);
    serialText = juce::String ((juce::int64) uniqueId) + "_TE_" + juce::String (pair)
                 + (outputNumber % 2 != 0 ? "A" : "B");
    return serialText;
}

bool TEMonitorGen1::reachable()
{
    // An output number outside the range, for example one read from a record, keeps the model
    // usable but stops its frames.
    return outputNumber >= 1 && outputNumber <= kOutputCount && isOnline();
}

// ---- level and delay ----

void TEMonitorGen1::setLevelSensitivity (double dB, bool noStore)
{
    if (! noStore)
        levelSensitivity = dB;
    if (! reachable())
        return;
    // The range is applied before the group's share is added. A level of 3 becomes 0, and with a
    // group value of -4 the output gets -4. A level of -1 with a group value of 2 reaches 1 and is
    // cut to 0 below. In bypass the group's share is left out.
    double level = std::clamp (dB, kMinLevelDb, 0.0);
    if (! bypass)
        level += groupSensitivity;
    // An output's level never goes above full scale.
    const double sent = std::min ((double) hnet::toSingle (level), 0.0);
    hnet::beginRequest (*message, (uint8_t) address, HNetCommand::DspParameter);
    message->tx.append (kLevelParameter);
    message->tx.append (channelByte());
    hnet::appendWord24 (message->tx, hnet::Q23 (sent));
    hnet::endRequest (*message);
    (void) exchangeMessage();   // the reply is not read
}

bool TEMonitorGen1::setTimeOfFlightCompensation (double ms, bool noStore)
{
    if (! noStore)
        timeOfFlight = std::clamp (ms, 0.0, kMaxDelayMs);
    // False can mean that nothing was sent; the clamped time is already stored by then unless
    // noStore is set.
    if (! reachable())
        return false;
    // The argument itself, not the stored value held to the range.
    const double sum = bypass ? 0.0 : (double) hnet::toSingle (ms + videoDelay);
    const double delayMs = std::clamp (sum, 0.0, kMaxDelayMs);
    // Adding 0.5 before truncation rounds to the nearest sample: 10.01 ms is 480.48 samples,
    // becomes 480.98 and is sent as 480. Bypass sends 0.
    return sendDelaySamples ((uint32_t) (hnet::toDeviceWordTruncated (delayMs * kSamplesPerMs + 0.5) & 0xFFFFFF));
}

// Takes a finished sample count, so prepareMeasurement can set its own delay without changing
// timeOfFlight or adding videoDelay.
bool TEMonitorGen1::sendDelaySamples (uint32_t samples)
{
    hnet::beginRequest (*message, (uint8_t) address, HNetCommand::DspParameter);
    message->tx.append (kDelayParameter);
    message->tx.append (channelByte());
    hnet::appendWord24 (message->tx, samples);
    hnet::endRequest (*message);
    return exchangeMessage();
}

bool TEMonitorGen1::storeWithLevelOffset (float offsetDb)
{
    if (! reachable())
        return false;
    // The offset reaches the device only, since noStore keeps levelSensitivity as it was; repeated
    // calls therefore do not add up. True means the output was reachable, not that the level was
    // acknowledged.
    setLevelSensitivity (levelSensitivity + offsetDb, true);
    return true;
}

// ---- notches ----

void TEMonitorGen1::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validTeMonitorNotch (index))
        return;
    auto& notch = notches[(size_t) index];
    int32_t rate = 0;
    // A failed read leaves the rate at 0, so the next call asks again. Once known, the rate is not
    // read a second time.
    if (notch.rate == 0 && reachable() && readGen1BandRate (hnet::FilterReadback::TeMonitorNotch, notchByte (index), rate))
        notch.rate = rate;
    copyBandValues (notch, freqHz, gainDb, q);
}

void TEMonitorGen1::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    if (! validTeMonitorNotch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    auto& notch = notches[(size_t) index];
    // Called only to learn the rate; the null pointers show that no values are wanted.
    if (notch.rate == 0)
        getNotch (index, nullptr, nullptr, nullptr);
    // The words divide by Q: a Q that is not above 0 is taken as 1.
    const float usedQ = *q > 0.0f ? *q : kTeMonitorQForNonPositive;
    // The known rate is carried over, as a new band with rate 0 would cause another read. Storing
    // comes before the check below, so an edit made offline is kept.
    if (! noStore)
        notch = { *freqHz, *gainDb, usedQ, notch.rate };
    // Without a rate the notch words cannot be computed, so nothing is sent.
    if (notch.rate == 0 || ! reachable())
        return;
    hnet::encodeTeMonitorNotch (*message, (uint8_t) address, notchByte (index), *freqHz, *gainDb, usedQ, notch.rate);
    (void) exchangeMessage();   // the reply is not read
}

void TEMonitorGen1::sendNotches (bool flat)
{
    sendNotchesThroughSetter (notches.data(), kNotchCount, flat);
}

std::vector<FilterBand> TEMonitorGen1::getFilterList()
{
    // A band whose rate is not known yet is drawn flat.
    return notchFilterList (notches.data(), kNotchCount);
}

// ---- backup ----

void TEMonitorGen1::backupSettings()
{
    backupLevelAndDelay();
    backup = { notches };
}

void TEMonitorGen1::restoreSettings()
{
    restoreLevelAndDelay();
    // Changes the stored bands only; sendAllSettings brings them to the device.
    restoreBandValues (notches.data(), backup.notches.data(), kNotchCount);
}

// ---- whole-output sequences ----

void TEMonitorGen1::sendAllSettings()
{
    // Must come first: the delay and level setters look at this flag, and while it is set they
    // would send no delay and leave out the group's share.
    bypass = false;
    (void) setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    sendNotches (false);
}

void TEMonitorGen1::setBypass (bool on)
{
    sendBypassDelayAndLevel (on);
    // Sent flat whether bypass goes on or off; sendAllSettings is what puts the stored notches
    // back.
    sendNotches (true);
}

bool TEMonitorGen1::setOperatingMode (bool generator, bool pinkNoise, bool, bool sineTone, bool measurement, bool, bool,
                                      bool, bool, int level, int frequency)
{
    if (! reachable())
        return false;
    hnet::OperatingModeInputs inputs;
    inputs.generator = generator;
    inputs.pinkNoise = pinkNoise;
    inputs.sineTone = sineTone;
    inputs.measurement = measurement;
    inputs.level = level;
    inputs.frequency = frequency;
    // The output number goes into the mode frame, because one device serves several outputs. The
    // driver arguments are unnamed and have no effect here.
    const int output = outputNumber;
    const auto send = [this, &inputs, output] {
        return sendWhenOnline ([&inputs, output] (HNetMessage& m, uint8_t a) { hnet::encodeTeMonitorMode (m, a, output, inputs); });
    };
    // The generator is switched with the frame sent twice.
    if (generator)
        (void) send();
    // With the generator on, this is the second sending, and its reply alone decides the result.
    return send();
}

bool TEMonitorGen1::setLevelCalibrationSignal (bool on)
{
    // The signal is asked for through the pink noise flag with the generator flag off, so the
    // frame goes out once.
    return setOperatingMode (false, on, false, false, false, false, false, false, false, 0, 0);
}

bool TEMonitorGen1::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool, bool)
{
    if (! reachable())
        return false;
    // Bypass comes before the measurement delay because it sends a delay of its own, which would
    // otherwise replace the 730 samples.
    if (bypassOn)
        setBypass (true);
    // A refused delay ends the preparation before the master level has been touched.
    if (! sendDelaySamples (kMeasurementDelaySamples))
        return false;
    hnet::encodeGlobalFlag2D (*message, (uint8_t) address, kMeasurementFlag2D);
    (void) exchangeMessage();   // the reply is not read
    // The master level is down at -130 dB while the 80 Hz tone is switched on. The wanted level
    // returns only afterwards, followed by 200 ms to settle before measurement mode starts. The
    // tone's reply is not used; the last frame's reply is the result.
    engine->setMasterLevel (kTeMonitorSilentMasterLevelDb);
    (void) setOperatingMode (false, false, false, true, false, false, false, false, false, kTeMonitorMeasurementToneLevel,
                             kMeasurementToneHz);
    engine->setMasterLevel (masterLevelDb);
    platform::pause (kTeMonitorMeasurementSettleMs);
    return setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
}

// ---- imports ----

bool TEMonitorGen1::importFilterText (juce::InputStream& in)
{
    // The text's notches 1 and 3 are this output's two notches; it has no shelves.
    importMonitorFilterText (
        in, nullptr, nullptr, 0, {},
        [this] (int number) -> BiquadBand* { return number == 1 ? &notches[0] : (number == 3 ? &notches[1] : nullptr); },
        [] (BiquadBand& notch) {
            // Stored as it is sent: a gain the notch word cannot carry would wrap on the wire.
            notch.gain = std::min (notch.gain, hnet::kGen1NotchGainCeilingDb);
            // The same replacement as in setNotch, so the stored Q is the one that will be used.
            if (notch.q <= 0.0f)
                notch.q = kTeMonitorQForNonPositive;
        });
    return false;
}

bool TEMonitorGen1::importCalibrationJson (juce::var speaker)
{
    importNotchCalibration (speaker, notches.data(), kNotchCount);
    return false;
}

// ---- setup record ----

bool TEMonitorGen1::writeSetupRecord (juce::OutputStream& out)
{
    using devicerecord::formatInteger;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial });
    // The outputs of one device share its serial number, so the output number is needed to tell
    // their blocks apart.
    writeRecordValue (out, TeMonitorKey::output, formatInteger (outputNumber));
    writeCommonRecordKeys (out, { CommonKey::GroupOn, CommonKey::LevelSensitivity, CommonKey::CalibrationLevel,
                                  CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                  CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input });
    writeRecordValue (out, TeMonitorKey::aesEbuChannel, formatInteger (aesEbuChannel[0]));
    writeBandBlocks (out, TeMonitorKey::notch, notches.data(), kNotchCount, true);
    writeBlockEnd (out);
    return true;
}

bool TEMonitorGen1::readSetupRecord (juce::InputStream& in)
{
    using devicerecord::parseInteger;
    return readRecordBlock (in, monitorRecordKeys(), [this] (const juce::String& key, const juce::String& value,
                                                    devicerecord::BlockReader& block) {
        if (key == TeMonitorKey::output)
            outputNumber = parseInteger (value);
        else if (key == TeMonitorKey::aesEbuChannel)
            aesEbuChannel[0] = parseInteger (value);
        else if (key == TeMonitorKey::notch)
        {
            readBandBlock (value, block, notches.data(), kNotchCount, true);
            // The stored rate is not relied on: it is dropped after the block is read, so the
            // device is asked for it before the notch is next sent.
            forgetBandRate (value, notches.data(), kNotchCount);
        }
    });
}
