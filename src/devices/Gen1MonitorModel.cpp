/*
 * Keeps the equaliser, crossover and input settings of a networked loudspeaker in members and
 * sends them as command frames when the device is online. Frames sent from here are encoded into
 * the shared message with the current address, or built through helpers that take an encoder. Each
 * filter band carries a rate that is 0 until the device has answered a readback, and the band
 * setters fetch it through the getters because no band frame goes out without it. Whole-device
 * runs push stored values through those same setters, so the limits on gain and Q are applied
 * again on the way out. The backup holds a second copy of the crossover and bands, which a restore
 * brings back into memory.
 */
#include "Gen1MonitorModel.h"

#include "DeviceRecord.h"
#include "hnet/Encoders.h"
#include "hnet/FilterFrames.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"

#include <algorithm>

namespace
{
constexpr int kFirstHighShelfByte = 0x81;

constexpr float kLowShelfGainLimit = 0.0f;
// High shelf 0 may boost by up to 3 dB while high shelf 1 can only cut. A request for 5 dB becomes
// 3 dB on the first and 0 dB on the second.
constexpr float kHighShelfGainLimit[Gen1MonitorModel::kShelfCount] { 3.0f, 0.0f };
// Also handed to the filter text import as a plain function, so its signature has to fit what that
// import expects.
float shelfGainCeiling (bool low, int index)
{
    // The index matters only for high shelves and is not checked here; the setters call validShelf
    // before they get this far.
    return low ? kLowShelfGainLimit : kHighShelfGainLimit[index];
}
constexpr float kGen1MonitorNotchGainLimit = 0.0f;   // cut only
constexpr float kGen1MonitorMaxQ = 30.0f;
constexpr float kGen1MonitorQForNonPositive = 0.1f;

// The notch values the setter sends: cut only, Q within its range.
void holdGen1MonitorNotchValues (float& gainDb, float& q)
{
    // Both values are changed in place. A gain of 2 dB becomes 0, a Q of 50 becomes 30 and a Q of
    // 0 or below becomes 0.1, while a small positive Q such as 0.05 passes unchanged.
    gainDb = std::min (gainDb, kGen1MonitorNotchGainLimit);
    if (q > kGen1MonitorMaxQ)
        q = kGen1MonitorMaxQ;
    else if (q <= 0.0f)
        q = kGen1MonitorQForNonPositive;
}

constexpr int kGen1MonitorStatusByteCount = 4;
constexpr uint8_t kMeasurementMute = 0x0C;
// Master level held while prepareMeasurement switches inputs, before the requested level is set.
constexpr float kGen1MonitorSilentMasterLevelDb = -130.0f;
constexpr int kInputSettleMs = 60;
constexpr int kGen1MonitorMeasurementSettleMs = 200;
// Taken off the stored level while the calibration signal plays.
constexpr double kCalibrationSignalOffsetDb = 8.0;
constexpr int32_t kNotchDrawnRate = 48000;
// The same time as kDefaultLatencySeconds in the header (0.01521 s), so the two have to change
// together.
constexpr int kLatencyThresholdMicroseconds = 15210;
// Refusals of the latency read that mean "no latency to add".
constexpr uint8_t kNoLatencyByte2 = 0x10;
constexpr uint8_t kNoLatencyByte3 = 0x11;

// The class's own keys of the device block.
namespace Gen1MonitorKey
{
// Writing and reading a setup record share these strings. Changing one means that lines in records
// already saved no longer match.
constexpr const char* aesEbuChannel = "Input1_AES_EBUChannel";
constexpr const char* crossover = "CrossoverFrequency(Hz)";
constexpr const char* lowShelf = "LP_Shelve";
constexpr const char* highShelf = "HP_Shelve";
constexpr const char* notch = "Notch";
} // namespace Gen1MonitorKey

// The third argument is the measurement flag, unlike setOperatingMode, where the third is unused
// and the fourth is the sine tone. The ignored third input, sine tone, level and frequency keep
// the defaults of the struct.
hnet::OperatingModeInputs modeInputs (bool generator, bool pinkNoise, bool measurement, bool allDrivers, bool woofer,
                                      bool middle, bool tweeter)
{
    hnet::OperatingModeInputs in;
    in.generator = generator;
    in.pinkNoise = pinkNoise;
    in.measurement = measurement;
    in.allDrivers = allDrivers;
    in.woofer = woofer;
    in.middle = middle;
    in.tweeter = tweeter;
    return in;
}
} // namespace

// ---- construction ----

Gen1MonitorModel::Gen1MonitorModel (const char* classNameOfModel, int numberOfNotches)
    : notchCount (numberOfNotches)
{
    className = classNameOfModel;
    setDefaultFilters();
    // Until the first backupSettings, a restore gives back the values of construction.
    backup = equaliserValues();
}

Gen1MonitorModel::Gen1MonitorModel (const Gen1MonitorModel& source, bool withCalibration,
                                    const char* classNameOfModel)
    : DeviceModel (source, withCalibration), notchCount (source.notchCount)
{
    className = classNameOfModel;
    // Input and crossover are taken over whether or not calibration is copied.
    inputMode = source.inputMode;
    crossoverFrequency = source.crossoverFrequency;
    if (withCalibration)
    {
        // The bands bring their rates along, so a copied band with a known rate can be sent
        // without a new readback. Default bands start at rate 0 and must be read first.
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        notches = source.notches;
    }
    else
        setDefaultFilters();
    // Taken after the bands are settled, so a restore on the copy returns to its own starting
    // values and not to the backup of the source.
    backup = equaliserValues();
}

void Gen1MonitorModel::setDefaultFilters()
{
    // The fields are frequency, gain, Q and rate. Rate 0 marks the band as not yet read from the
    // device.
    lowShelves.fill ({ 100.0f, 0.0f, 1.0f, 0 });
    highShelves.fill ({ 6000.0f, 0.0f, 1.0f, 0 });
    // Needs notchCount, which both constructors set in their initialiser lists before this runs.
    notches.assign ((size_t) notchCount, { 1000.0f, 0.0f, 1.0f, 0 });
}

Gen1MonitorModel::EqualiserValues Gen1MonitorModel::equaliserValues() const
{
    // The order must follow the field order of EqualiserValues, since the two shelf arrays have
    // the same type and a swap would still compile.
    return { crossoverFrequency, lowShelves, highShelves, notches };
}

// ---- backup ----

void Gen1MonitorModel::backupSettings()
{
    backupLevelAndDelay();
    backup = equaliserValues();
}

void Gen1MonitorModel::restoreSettings()
{
    restoreLevelAndDelay();
    crossoverFrequency = backup.crossoverFrequency;
    // Only values come back, not rates: a rate read since the backup describes the device and must
    // survive. The bands change in memory here, and sendAllSettings carries them to the device.
    restoreBandValues (lowShelves.data(), backup.lowShelves.data(), kShelfCount);
    restoreBandValues (highShelves.data(), backup.highShelves.data(), kShelfCount);
    // The smaller size bounds the copy, so neither vector is overrun if their lengths ever differ.
    restoreBandValues (notches.data(), backup.notches.data(), (int) std::min (notches.size(), backup.notches.size()));
}

// ---- whole-device sequences ----

void Gen1MonitorModel::sendAllSettings()
{
    // Cleared first because this run ends with the stored equaliser in the device, not a flat one.
    bypass = false;
    (void) sendActivation();   // offline sends nothing
    // Passing noStore as false simply stores each value over itself.
    setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    sendOptionalGain();
    sendEqualiser (false);
    setCrossoverFrequency (crossoverFrequency, false);
    endResend();
}

void Gen1MonitorModel::setBypass (bool on)
{
    sendBypassDelayAndLevel (on);
    sendEqualiser (true);
}

void Gen1MonitorModel::sendEqualiser (bool flat)
{
    sendShelvesThroughSetters (lowShelves.data(), highShelves.data(), kShelfCount, flat);
    sendNotchesThroughSetter (notches.data(), notchCount, flat);
}

bool Gen1MonitorModel::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone,
                                         bool measurement, bool allDrivers, bool woofer, bool middle, bool tweeter,
                                         int level, int frequency)
{
    if (! isOnline())
        return false;
    // Filled by position, so the order has to match the fields of OperatingModeInputs.
    const hnet::OperatingModeInputs inputs { generator, pinkNoise, unused, sineTone, measurement, allDrivers,
                                             woofer,    middle,    tweeter, level,    frequency };
    const auto sendMode = [this] (const hnet::OperatingModeInputs& in) {
        return sendWhenOnline ([&in] (HNetMessage& m, uint8_t a) { hnet::encodeGen1MonitorMode (m, a, in); });
    };

    // The optional gain goes to 0 dB before the generator starts. In this class the call does
    // nothing and returns false, so it matters only where a derived class overrides it.
    if (generator)
        setOptionalGain (0.0f, true);
    else if (! (pinkNoise || sineTone || measurement || allDrivers || woofer || middle || tweeter))
    {
        // Normal operation: the short frame, and the generator-off frame where it is refused.
        if (sendRequestWhenOnline (HNetCommand::OperatingMode, { 0x00, 0x00, 0x00, 0x00 }))
            return true;
        // Level and frequency take no part in the test for normal operation, so a call with all
        // flags off drops them and sends the default inputs.
        return sendMode ({});
    }
    return sendMode (inputs);
}

bool Gen1MonitorModel::switchMode (const hnet::OperatingModeInputs& in)
{
    // Goes through the virtual setOperatingMode, so an override in a derived class also governs
    // calibration, input switching and measurement.
    return setOperatingMode (in.generator, in.pinkNoise, in.ignoredThird, in.sineTone, in.measurement, in.allDrivers,
                             in.woofer, in.middle, in.tweeter, in.level, in.frequency);
}

// The level goes out before the mode changes, so the noise starts at the reduced level. With -10
// dB stored, switching on sends -18 dB and switching off sends -10 dB.
bool Gen1MonitorModel::setLevelCalibrationSignal (bool on)
{
    // The stored level stays: switching off sends it again.
    setLevelSensitivity (getLevelSensitivity() - (on ? kCalibrationSignalOffsetDb : 0.0), true);
    // With the signal off every flag is false, which takes setOperatingMode down its normal
    // operation path.
    return switchMode (modeInputs (false, on, false, false, false, false, false));
}

void Gen1MonitorModel::setInputMode (int type, bool, bool, bool send, bool noStore)
{
    // prepareMeasurement passes noStore so that its input switching does not replace the
    // remembered input.
    if (! noStore)
        inputMode = type;
    if (! send || ! isOnline())
        return;

    // The analogue-to-digital switch of type 0 runs with every driver muted behind pink noise.
    const bool muteAround = type == 0;
    if (muteAround)
        (void) switchMode (modeInputs (false, true, false, false, true, true, true));
    hnet::encodeInputSelect (*message, (uint8_t) address, 0, type);
    if (! exchangeMessage() || ! muteAround)
        return;
    (void) switchMode (modeInputs (false, false, false, true, true, true, true));
    // The noise is already off but the driver flags are still set during this wait. The call after
    // it clears them and leaves only allDrivers set.
    platform::pause (kInputSettleMs);
    (void) switchMode (modeInputs (false, false, false, true, false, false, false));
}

// The order matters: bypass and crossover flag first, then the latency read, then the input
// switching under a silent master level, and the measurement mode last. The replies along the way
// are ignored, and the result is that of the final mode request.
bool Gen1MonitorModel::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool sendCrossover, bool)
{
    if (! isOnline())
        return false;
    if (bypassOn)
        setBypass (true);
    if (sendCrossover)
    {
        hnet::encodeGlobalFlag3D (*message, (uint8_t) address, 0x01);
        (void) exchangeMessage();   // the measurement goes ahead whatever the reply
    }
    // The value is thrown away; the exchange itself is what counts.
    double unusedLatency = 0.0;
    (void) getLatency (&unusedLatency);   // the device expects the read before it measures
    (void) sendRequestWhenOnline (HNetCommand::MuteLed, { kMeasurementMute });
    // Keeps the input switching below inaudible. The requested level returns only after the
    // settling pause.
    engine->setMasterLevel (kGen1MonitorSilentMasterLevelDb);
    // Type 0 is selected twice, each time with the full muting sequence, and with noStore so
    // inputMode keeps its value.
    for (int i = 0; i < 2; ++i)
        setInputMode (0, false, false, true, true);
    platform::pause (kGen1MonitorMeasurementSettleMs);
    engine->setMasterLevel (masterLevelDb);
    // The take stands only when the device took its measurement request (the capture's first report).
    return switchMode (modeInputs (false, false, true, false, false, false, false));
}

// ---- crossover, status, latency, store ----

bool Gen1MonitorModel::setCrossoverFrequency (int value, bool noStore)
{
    // A full-band value of 1 goes to the encoder as it stands; nothing here turns it into a
    // frequency.
    return storeThenSend (crossoverFrequency, value, noStore,
                          [value] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz (m, a, value); });
}

bool Gen1MonitorModel::readStatus (int* statusBytes, double*)
{
    return readGen1Status (statusBytes);
}

bool Gen1MonitorModel::isStoredSwitchOn()
{
    int status[kGen1MonitorStatusByteCount] {};
    // Bit 0 of the first status byte is the switch: 0x05 gives true, 0x04 gives false. An
    // unanswered read also gives false, so false does not prove that the switch is off.
    return readStatus (status, nullptr) && (status[0] & 0x01) != 0;
}

// Returns true in every case, so the caller cannot tell a reading from the default by the result.
bool Gen1MonitorModel::getLatency (double* seconds)
{
    // Stands when offline, when the reading is under the threshold, and when a refusal carries
    // neither of the two codes. Those codes are looked for in different reply bytes, 0x10 in byte
    // 2 and 0x11 in byte 3.
    double result = kDefaultLatencySeconds;
    if (isOnline())
    {
        hnet::encodeLatencyRead (*message, (uint8_t) address);
        if (exchangeMessage())
        {
            // Three bytes, highest first: 0x00, 0x3B, 0x6A gives 15210, which just reaches the
            // threshold and yields 0.01521 s. A reading of 15000 keeps the default and 20000 gives
            // 0.02 s, so a reading never reports less than the default.
            const int microseconds = replyByte (2) << 16 | replyByte (3) << 8 | replyByte (4);
            if (microseconds >= kLatencyThresholdMicroseconds)
                result = microseconds / 1000000.0;
        }
        else if (replyByte (2) == kNoLatencyByte2 || replyByte (3) == kNoLatencyByte3)
            result = 0.0;
    }
    if (seconds != nullptr)
        *seconds = result;
    return true;
}

void Gen1MonitorModel::sendFullStartupLevel()
{
    (void) setStartupLevel (0.0);
}

bool Gen1MonitorModel::setStartupLevel (double dB)
{
    // True tells only that the device was online, not that it accepted the level.
    if (! isOnline())
        return false;
    (void) sendStartupLevelParameter (dB);   // its reply is not read
    return true;
}

// ---- filters ----

void Gen1MonitorModel::readBandRate (BiquadBand& band, uint8_t subCommand, int bandByte)
{
    int32_t rate = 0;
    // After a failed read the rate stays 0, so the next get or set of the band tries again.
    if (isOnline() && readGen1BandRate (subCommand, bandByte, rate))
        band.rate = rate;
}

void Gen1MonitorModel::storeAndSendShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore)
{
    *gainDb = std::min (*gainDb, shelfGainCeiling (low, index));
    auto& shelf = (low ? lowShelves : highShelves)[(size_t) index];
    // The shelf setters take no Q, so the old one is carried over. The rate must be kept too, or
    // the next call would need another readback.
    if (! noStore)
        shelf = { *freqHz, *gainDb, shelf.q, shelf.rate };
    // Comes after the store, so a value set offline is kept and can be sent by a later
    // sendAllSettings.
    if (shelf.rate == 0 || ! isOnline())
        return;
    // Index 1 gives byte 0x02 for a low shelf and 0x82 for a high shelf.
    const int bandByte = low ? lowShelfByte (index) : index + kFirstHighShelfByte;
    hnet::encodeGen1Shelf (*message, (uint8_t) address, (uint8_t) bandByte, *freqHz, *gainDb, shelf.rate);
    (void) exchangeMessage();   // the reply is not read
}

void Gen1MonitorModel::getLowShelf (int index, float* freqHz, float* gainDb)
{
    // A bad index leaves the caller's variables untouched, so they should be initialised
    // beforehand.
    if (! validShelf (index))
        return;
    auto& shelf = lowShelves[(size_t) index];
    // Only the rate comes from the device; frequency and gain are the stored values.
    if (shelf.rate == 0)
        readBandRate (shelf, hnet::FilterReadback::MonitorShelf, lowShelfByte (index));
    copyBandValues (shelf, freqHz, gainDb);
}

void Gen1MonitorModel::getHighShelf (int index, float* freqHz, float* gainDb)
{
    if (! validShelf (index))
        return;
    auto& shelf = highShelves[(size_t) index];
    if (shelf.rate == 0)
        readBandRate (shelf, hnet::FilterReadback::MonitorShelf, index + kFirstHighShelfByte);
    copyBandValues (shelf, freqHz, gainDb);
}

void Gen1MonitorModel::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validNotch (index))
        return;
    auto& notch = notches[(size_t) index];
    if (notch.rate == 0)
        readBandRate (notch, hnet::FilterReadback::MonitorNotch, index + 1);
    copyBandValues (notch, freqHz, gainDb, q);
}

void Gen1MonitorModel::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    // Called for its readback alone, hence the null pointers. Using the virtual getter lets a
    // derived class apply its own way of reading the rate.
    if (lowShelves[(size_t) index].rate == 0)
        getLowShelf (index, nullptr, nullptr);
    storeAndSendShelf (true, index, freqHz, gainDb, noStore);
}

void Gen1MonitorModel::setHighShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    if (highShelves[(size_t) index].rate == 0)
        getHighShelf (index, nullptr, nullptr);
    storeAndSendShelf (false, index, freqHz, gainDb, noStore);
}

void Gen1MonitorModel::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    // Unlike the getter, null pointers are refused here because the values are read and written
    // through them.
    if (! validNotch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    auto& notch = notches[(size_t) index];
    if (notch.rate == 0)
        getNotch (index, nullptr, nullptr, nullptr);
    // Done before storing, so the caller's variables, the stored band and the frame all hold the
    // same values.
    holdGen1MonitorNotchValues (*gainDb, *q);
    if (! noStore)
        notch = { *freqHz, *gainDb, *q, notch.rate };
    if (notch.rate == 0 || ! isOnline())
        return;
    hnet::encodeMonitorNotch (*message, (uint8_t) address, (uint8_t) (index + 1), *freqHz, *gainDb, *q, notch.rate);
    (void) exchangeMessage();   // the reply is not read
}

std::vector<FilterBand> Gen1MonitorModel::getFilterList()
{
    // Shelves are drawn with Q 0.5.
    constexpr float kDrawnShelfQ = 0.5f;
    std::vector<FilterBand> list;
    list.reserve ((size_t) (2 * kShelfCount + notchCount));
    for (const auto& shelf : lowShelves)
        appendDrawnBand (list, "LOWSHELF", shelf.frequency, shelf.gain, kDrawnShelfQ, drawnShelfRate (shelf));
    for (const auto& shelf : highShelves)
        appendDrawnBand (list, "HISHELF", shelf.frequency, shelf.gain, kDrawnShelfQ, drawnShelfRate (shelf));
    // Notches use a fixed drawing rate, so one whose own rate is still 0 is listed like the
    // others. Shelves go through drawnShelfRate, which a derived class can change.
    for (const auto& notch : notches)
        appendDrawnBand (list, "NOTCH", notch.frequency, notch.gain, notch.q, kNotchDrawnRate);
    return list;
}

// ---- imports ----

bool Gen1MonitorModel::importFilterText (juce::InputStream& in)
{
    // The import gets the same ceiling function and notch limits that the setters use, so the two
    // paths share one set of limits.
    importMonitorFilterText (in, lowShelves.data(), highShelves.data(), kShelfCount, shelfGainCeiling, notches.data(),
                             notchCount,
                             [] (BiquadBand& notch) { holdGen1MonitorNotchValues (notch.gain, notch.q); });
    return false;
}

bool Gen1MonitorModel::importCalibrationJson (juce::var speaker)
{
    // No limits are passed along here; the setters apply them when the equaliser is sent.
    importShelfAndNotchCalibration (speaker, lowShelves.data(), highShelves.data(), kShelfCount, notches.data(),
                                    notchCount);
    return false;
}

// ---- setup record ----

bool Gen1MonitorModel::writeSetupRecord (juce::OutputStream& out)
{
    using devicerecord::formatInteger;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn, CommonKey::LevelSensitivity,
                                  CommonKey::CalibrationLevel });
    // The place of this call fixes where a derived class's line appears in the record.
    writeOptionalGainLine (out);
    writeCommonRecordKeys (out, { CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                  CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input });
    writeRecordValue (out, Gen1MonitorKey::aesEbuChannel, formatInteger (aesEbuChannel[0]));
    writeRecordValue (out, Gen1MonitorKey::crossover, formatInteger (crossoverFrequency));
    // The last argument is false for shelves and true for notches, and readSetupRecord must pass
    // the same for each kind of block.
    writeBandBlocks (out, Gen1MonitorKey::lowShelf, lowShelves.data(), kShelfCount, false);
    writeBandBlocks (out, Gen1MonitorKey::highShelf, highShelves.data(), kShelfCount, false);
    writeBandBlocks (out, Gen1MonitorKey::notch, notches.data(), notchCount, true);
    writeBlockEnd (out);
    return true;
}

bool Gen1MonitorModel::readSetupRecord (juce::InputStream& in)
{
    using devicerecord::parseInteger;
    return readRecordBlock (in, monitorRecordKeys(), [this] (const juce::String& key, const juce::String& value,
                                                    devicerecord::BlockReader& block) {
        // The derived class sees each key first and can claim it; a key that nobody matches is
        // skipped.
        if (readOptionalGainLine (key, value))
            return;
        if (key == Gen1MonitorKey::aesEbuChannel)
            aesEbuChannel[0] = parseInteger (value);
        else if (key == Gen1MonitorKey::crossover)
            crossoverFrequency = parseInteger (value);
        else if (key == Gen1MonitorKey::lowShelf)
            readBandBlock (value, block, lowShelves.data(), kShelfCount, false);
        else if (key == Gen1MonitorKey::highShelf)
            readBandBlock (value, block, highShelves.data(), kShelfCount, false);
        else if (key == Gen1MonitorKey::notch)
            readNotchBlock (value, block);
    });
}

void Gen1MonitorModel::readNotchBlock (const juce::String& numberText, devicerecord::BlockReader& block)
{
    readBandBlock (numberText, block, notches.data(), notchCount, true);
}
