#include "TwowayGen2.h"

#include "CalibrationImport.h"
#include "DeviceRecord.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kFirstHighShelfBand = 2;
constexpr int kFirstNotchBand = 4;

constexpr float kLowShelfGainLimit[TwowayGen2::kShelfCount] { 6.0f, 0.0f };
constexpr float kHighShelfGainLimit[TwowayGen2::kShelfCount] { 3.0f, 0.0f };
constexpr float kNotchGainLimit = 6.0f;
constexpr float kMaxQ = 30.0f;
constexpr float kQForNonPositive = 0.1f;
constexpr float kShelfIdentityFrequency = 10.0f;   // at or below: the identity filter
constexpr double kMaxDelayMs = 200.0;
constexpr double kLatencySeconds = 0.01521;
constexpr int kGeneratorLevel = 6;                  // level of the level-calibration signal

constexpr uint8_t kStatusSubCommand = 0x84;
constexpr uint8_t kStartupLevelParameter = 0x01;
constexpr uint8_t kStartupLevelSubParameter = 0x05;
constexpr uint8_t kStoreSubCommand = 0x33;
constexpr uint8_t kFactoryResetSubCommand = 0x34;
constexpr uint8_t kFactoryResetValue = 0xFF;
constexpr uint8_t kLedEnableSubCommand = 0x06;
constexpr uint8_t kActivateControl = 0x01;
constexpr int kFullBandCrossover = 1;

bool validShelf (int index)
{
    return index >= 0 && index < TwowayGen2::kShelfCount;
}

bool validNotch (int index)
{
    return index >= 0 && index < TwowayGen2::kNotchCount;
}

double clampDelay (double ms)
{
    return ms < 0.0 ? 0.0 : (ms > kMaxDelayMs ? kMaxDelayMs : ms);
}

// The shelf slope terms sent to the device: T = 2 sqrt(A) sin(w0) / divisor.
constexpr double kLowShelfSlopeDivisor = 0.6;
constexpr double kHighShelfSlopeDivisor = 1.0;
constexpr float kDesignRateHz = (float) TwowayGen2::kDesignRate;

hnet::BiquadFloats shelfOrIdentity (bool low, float freqHz, float gainDb)
{
    if (freqHz <= kShelfIdentityFrequency)
        return {};
    return low ? biquad::lowShelf (freqHz, gainDb, kLowShelfSlopeDivisor, kDesignRateHz)
               : biquad::highShelf (freqHz, gainDb, kHighShelfSlopeDivisor, kDesignRateHz);
}

// Payload bytes of the input frame [40 00 p1 p2 p3] per type and table; nullptr where the table
// has no entry.
const uint8_t* inputRouting (int type, bool flagA, bool flagB)
{
    static constexpr uint8_t none = 0xFF;
    static constexpr uint8_t tableN[8][3] { { 0, 0, 0 }, { 2, 0, 1 }, { 2, 0, 2 }, { 2, 0, 3 }, { 1, 2, 0 },
                                            { none }, { none }, { none } };
    static constexpr uint8_t tableA[8][3] { { 3, 0, 0 }, { 3, 2, 1 }, { 3, 2, 2 }, { 3, 2, 3 }, { 3, 2, 0 },
                                            { none }, { none }, { none } };
    static constexpr uint8_t tableB[8][3] { { 4, 0, 0 }, { 4, 0, 1 }, { 4, 0, 2 }, { 4, 0, 3 }, { 1, 2, 0 },
                                            { 4, 2, 1 }, { 4, 2, 2 }, { 4, 2, 3 } };
    if (type < 0 || type > 7)
        return nullptr;
    const auto& table = flagB ? tableB : (flagA ? tableA : tableN);
    return table[type][0] == none ? nullptr : table[type];
}
} // namespace

// ---- construction ----

TwowayGen2::TwowayGen2()
{
    className = kClassName;
    appendDefaultEqBands();
    setDefaultFilters();
    // Until the first backupSettings, a restore gives back the values of construction.
    backup = { optionalGain, crossoverFrequency, lowShelves, highShelves, notches };
}

TwowayGen2::TwowayGen2 (const TwowayGen2& source, bool withCalibration) : DeviceModel (source, withCalibration)
{
    className = kClassName;
    if (withCalibration)
    {
        // A copy of a copy made without calibration holds fewer records: take what there is.
        const size_t count = std::min ((size_t) kCopiedEqBandCount, source.userEqBands.size());
        userEqBands.assign (source.userEqBands.begin(), source.userEqBands.begin() + (std::ptrdiff_t) count);
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        notches = source.notches;
    }
    else
    {
        appendDefaultEqBands();
        setDefaultFilters();
    }
    optionalGain = 0;   // never taken from the source
    crossoverFrequency = source.crossoverFrequency;
    backup = { optionalGain, crossoverFrequency, lowShelves, highShelves, notches };
}

void TwowayGen2::appendDefaultEqBands()
{
    const auto append = [this] (const char* type, int id, double freqHz) {
        FilterBand band;
        band.id = id;
        band.type = type;
        band.frequency = freqHz;
        band.gain = 0.0;
        band.q = 1.0;
        band.sampleRate = kDesignRate;
        band.calculateCoefficients();
        userEqBands.push_back (band);
    };
    for (int id = 1; id <= kShelfCount; ++id)
        append ("LPS", id, 100.0);
    for (int id = 1; id <= kShelfCount; ++id)
        append ("HPS", id, 6000.0);
    for (int id = 1; id <= kNotchCount; ++id)
        append ("NOTCH", id, 100.0 * id);
}

void TwowayGen2::setDefaultFilters()
{
    lowShelves.fill ({ 100.0f, 0.0f, 1.0f, kDesignRate });
    highShelves.fill ({ 6000.0f, 0.0f, 1.0f, kDesignRate });
    notches.fill ({ 1000.0f, 0.0f, 1.0f, kDesignRate });
}

// ---- input, AES/EBU, backup ----

void TwowayGen2::setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore)
{
    if (! noStore)
        inputMode = type;
    if (! send || ! isOnline())
        return;
    const uint8_t* routing = inputRouting (type, flagA, flagB);
    if (routing == nullptr)
        return;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::InputRouting, { 0x00, routing[0], routing[1], routing[2] });
    exchangeMessage();
}

int TwowayGen2::getAesEbuChannel (int)
{
    return aesEbuChannel[0];
}

void TwowayGen2::setAesEbuChannels (int c1, int, int, int, bool, bool noStore)
{
    if (! noStore)
        aesEbuChannel[0] = c1;
}

void TwowayGen2::backupSettings()
{
    backupLevelSensitivity = levelSensitivity;
    backupTimeOfFlight = timeOfFlight;
    backup = { optionalGain, crossoverFrequency, lowShelves, highShelves, notches };
}

void TwowayGen2::restoreSettings()
{
    levelSensitivity = backupLevelSensitivity;
    timeOfFlight = backupTimeOfFlight;
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;
    // Each band takes its backed-up values and keeps its rate.
    const auto restore = [] (auto& bands, const auto& saved) {
        for (size_t i = 0; i < bands.size(); ++i)
            bands[i] = { saved[i].frequency, saved[i].gain, saved[i].q, bands[i].rate };
    };
    restore (lowShelves, backup.lowShelves);
    restore (highShelves, backup.highShelves);
    restore (notches, backup.notches);
}

// ---- whole-device sequences ----

void TwowayGen2::sendAllSettings()
{
    bypass = false;

    if (isOnline())
    {
        hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Control, { kActivateControl });
        exchangeMessage();
    }

    // Sent online or not: the other devices take it as the start of a resend.
    if (engine != nullptr)
        engine->broadcastCommand4();

    setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    setOptionalGain ((float) optionalGain, false);
    for (int i = 0; i < kShelfCount; ++i)
        setLowShelf (i, &lowShelves[(size_t) i].frequency, &lowShelves[(size_t) i].gain, false);
    for (int i = 0; i < kShelfCount; ++i)
        setHighShelf (i, &highShelves[(size_t) i].frequency, &highShelves[(size_t) i].gain, false);
    for (int i = 0; i < kNotchCount; ++i)
    {
        auto& notch = notches[(size_t) i];
        setNotch (i, &notch.frequency, &notch.gain, &notch.q, false);
    }
    setCrossoverFrequency (crossoverFrequency, false);

    if (address != 0 && engine != nullptr)
    {
        hnet::encodeGlobalFlag3D (*message, (uint8_t) address, 0x00);
        exchangeMessage();
    }
}

void TwowayGen2::setBypass (bool on)
{
    bypass = on;
    setTimeOfFlightCompensation (0.0, true);
    if (on)
    {
        setLevelSensitivity (0.0, true);
        setOptionalGain (0.0f, true);
    }

    // Flat filters at the stored frequencies; the stored values stay.
    for (int i = 0; i < kShelfCount; ++i)
    {
        float freq = lowShelves[(size_t) i].frequency, gain = 0.0f;
        setLowShelf (i, &freq, &gain, true);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        float freq = highShelves[(size_t) i].frequency, gain = 0.0f;
        setHighShelf (i, &freq, &gain, true);
    }
    for (int i = 0; i < kNotchCount; ++i)
    {
        float freq = notches[(size_t) i].frequency, gain = 0.0f, q = notches[(size_t) i].q;
        setNotch (i, &freq, &gain, &q, true);
    }
}

bool TwowayGen2::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                   bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency)
{
    if (! isOnline())
        return false;
    if (generator)
        setOptionalGain (0.0f, true);

    const hnet::OperatingModeInputs inputs { generator, pinkNoise, unused,  sineTone, measurement, allDrivers,
                                             woofer,    middle,    tweeter, level,    frequency };
    hnet::encodeOperatingMode (*message, (uint8_t) address, inputs);
    return exchangeMessage();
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
        hnet::encodeCrossoverHz2 (*message, (uint8_t) address, kFullBandCrossover);
        exchangeMessage();
    }
    engine->setMasterLevel (masterLevelDb);
    setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
    return true;
}

bool TwowayGen2::setLevelCalibrationSignal (bool on)
{
    return setOperatingMode (false, on, false, false, false, false, false, false, false, kGeneratorLevel, 0);
}

// ---- level, delay, optional gain ----

void TwowayGen2::setLevelSensitivity (double dB, bool noStore)
{
    if (! noStore)
        levelSensitivity = dB;
    if (! isOnline())
        return;
    hnet::encodeLevel (*message, (uint8_t) address, bypass ? dB : dB + groupSensitivity);
    exchangeMessage();
}

double TwowayGen2::getCalibrationLevel()
{
    return calibrationLevel == -999.0 ? 0.0 : calibrationLevel;
}

bool TwowayGen2::setTimeOfFlightCompensation (double ms, bool noStore)
{
    if (! noStore)
        timeOfFlight = clampDelay (ms);
    if (! isOnline())
        return false;
    // The sum uses the argument itself, not the clamped stored value.
    hnet::encodeDelay (*message, (uint8_t) address, clampDelay (bypass ? 0.0 : ms + videoDelay));
    return exchangeMessage();
}

int TwowayGen2::getDelayHeadroom()
{
    return (int) hnet::toDeviceWordTruncated (kMaxDelayMs - timeOfFlight);
}

void TwowayGen2::setVideoDelay (int ms, bool noStore)
{
    if (! noStore)
        videoDelay = ms;
    setTimeOfFlightCompensation (timeOfFlight, noStore);
}

int TwowayGen2::getVideoDelay()
{
    return (int) hnet::toDeviceWordTruncated (videoDelay);
}

bool TwowayGen2::setOptionalGain (float dB, bool noStore)
{
    if (! noStore)
        optionalGain = (int) hnet::toDeviceWordTruncated (dB);
    if (! isOnline())
        return false;
    hnet::encodeOptionalGain (*message, (uint8_t) address, dB);
    return exchangeMessage();
}

bool TwowayGen2::getOptionalGain (float* dB)
{
    if (dB != nullptr)
        *dB = (float) optionalGain;
    return false;
}

bool TwowayGen2::setStartupLevel (double dB)
{
    if (! isOnline())
        return false;
    hnet::beginRequest (*message, (uint8_t) address, HNetCommand::DspParameter);
    message->tx.append (kStartupLevelParameter);
    message->tx.append (kStartupLevelSubParameter);
    hnet::appendWord24 (message->tx, hnet::Q23 (std::min (dB, 0.0)));
    hnet::endRequest (*message);
    return exchangeMessage();
}

// ---- crossover ----

int TwowayGen2::getCrossoverFrequency (int* value)
{
    if (value != nullptr)
        *value = crossoverFrequency;
    return crossoverFrequency;
}

bool TwowayGen2::setCrossoverFrequency (int value, bool noStore)
{
    if (! noStore)
        crossoverFrequency = value;
    if (! isOnline())
        return false;
    hnet::encodeCrossoverHz2 (*message, (uint8_t) address, value);
    return exchangeMessage();
}

// ---- status, store, power ----

bool TwowayGen2::readStatus (int* statusBytes, double* value)
{
    if (! isOnline())
        return false;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::StatusGen2, { kStatusSubCommand });
    if (! exchangeMessage())
        return false;

    HNetBuffer& reply = message->rx;
    reply.position = 2;
    for (int i = 0; i < 8; ++i)
    {
        const uint8_t byte = reply.readByte();
        if (statusBytes != nullptr)
            statusBytes[i] = byte;
    }
    reply.position = 13;
    const uint8_t levelByte = reply.readByte();
    if (value != nullptr)
        *value = -(double) levelByte / 10.0;
    return true;
}

bool TwowayGen2::isStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    return readStatus (status, &value) && ((status[3] & 0x01) != 0 || (status[0] & 0x80) != 0);
}

bool TwowayGen2::getLatency (double* seconds)
{
    if (seconds != nullptr)
        *seconds = kLatencySeconds;
    return true;
}

bool TwowayGen2::storeWithLevelOffset (float offsetDb)
{
    if (! isOnline())
        return false;
    setLevelSensitivity (levelSensitivity + offsetDb, true);
    return storeSettings();
}

bool TwowayGen2::storeSettings()
{
    return sendRequestWhenOnline (HNetCommand::Memory, { kStoreSubCommand, 0x00 });
}

bool TwowayGen2::factoryReset()
{
    return sendRequestWhenOnline (HNetCommand::Memory, { kFactoryResetSubCommand, kFactoryResetValue });
}

bool TwowayGen2::setAutoStandby (int delaySetting, int sensitivity)
{
    if (! isOnline())
        return false;
    hnet::encodeAutoStandbyDelay (*message, (uint8_t) address, delaySetting);
    if (! exchangeMessage())
        return false;
    const int32_t thresholdDb = sensitivity == 0 ? -75 : (sensitivity == 1 ? -68 : -61);
    hnet::encodeAutoStandbyThreshold (*message, (uint8_t) address, thresholdDb);
    return exchangeMessage();
}

bool TwowayGen2::setLedEnabled (bool on)
{
    return sendRequestWhenOnline (HNetCommand::Power, { kLedEnableSubCommand, (uint8_t) (on ? 1 : 0) });
}

// ---- filters ----

void TwowayGen2::setShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    *gainDb = std::min (*gainDb, (low ? kLowShelfGainLimit : kHighShelfGainLimit)[index]);
    auto& shelf = (low ? lowShelves : highShelves)[(size_t) index];
    if (! noStore)
        shelf = { *freqHz, *gainDb, shelf.q, shelf.rate };
    shelf.rate = kDesignRate;
    if (isOnline())
        sendGen2Biquad (index + (low ? 0 : kFirstHighShelfBand), shelfOrIdentity (low, *freqHz, *gainDb));
}

void TwowayGen2::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    setShelf (true, index, freqHz, gainDb, noStore);
}

void TwowayGen2::setHighShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    setShelf (false, index, freqHz, gainDb, noStore);
}

void TwowayGen2::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    if (! validNotch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    *gainDb = std::min (*gainDb, kNotchGainLimit);
    if (*q > kMaxQ)
        *q = kMaxQ;
    else if (*q <= 0.0f)
        *q = kQForNonPositive;
    auto& notch = notches[(size_t) index];
    if (! noStore)
        notch = { *freqHz, *gainDb, *q, notch.rate };
    notch.rate = kDesignRate;
    if (isOnline())
        sendGen2Biquad (index + kFirstNotchBand, biquad::peaking (*freqHz, *gainDb, *q, kDesignRateHz));
}

void TwowayGen2::getShelf (BiquadBand& shelf, int band, float* freqHz, float* gainDb)
{
    // A rate of 0 came from a setup record: ask the device until it answers.
    int32_t rate = 0;
    if (shelf.rate == 0 && isOnline() && readGen2BandRate (band, rate))
        shelf.rate = rate;
    if (freqHz != nullptr)
        *freqHz = shelf.frequency;
    if (gainDb != nullptr)
        *gainDb = shelf.gain;
}

void TwowayGen2::getLowShelf (int index, float* freqHz, float* gainDb)
{
    if (validShelf (index))
        getShelf (lowShelves[(size_t) index], index, freqHz, gainDb);
}

void TwowayGen2::getHighShelf (int index, float* freqHz, float* gainDb)
{
    if (validShelf (index))
        getShelf (highShelves[(size_t) index], index + kFirstHighShelfBand, freqHz, gainDb);
}

void TwowayGen2::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validNotch (index))
        return;
    auto& notch = notches[(size_t) index];
    // A notch is asked once, whatever the reply; its data is not used.
    if (notch.rate == 0 && isOnline())
    {
        notch.rate = kDesignRate;
        int32_t unusedRate = 0;
        readGen2BandRate (index + kFirstNotchBand, unusedRate);
    }
    if (freqHz != nullptr)
        *freqHz = notch.frequency;
    if (gainDb != nullptr)
        *gainDb = notch.gain;
    if (q != nullptr)
        *q = notch.q;
}

std::vector<FilterBand> TwowayGen2::getFilterList()
{
    // Shelves are drawn with Q 0.5; the slope the device gets differs (see the shelf divisors).
    constexpr float kDrawnShelfQ = 0.5f;
    std::vector<FilterBand> list;
    list.reserve (2 * kShelfCount + kNotchCount);
    const auto describe = [&list] (const char* type, const BiquadBand& band, float q) {
        FilterBand described;
        described.id = (int) list.size();
        described.type = type;
        described.frequency = band.frequency;
        described.gain = band.gain;
        described.q = q;
        described.sampleRate = band.rate;
        described.calculateCoefficients();
        list.push_back (described);
    };
    for (const auto& shelf : lowShelves)
        describe ("LOWSHELF", shelf, kDrawnShelfQ);
    for (const auto& shelf : highShelves)
        describe ("HISHELF", shelf, kDrawnShelfQ);
    for (const auto& notch : notches)
        describe ("NOTCH", notch, notch.q);
    return list;
}

// ---- imports ----

bool TwowayGen2::importFilterText (juce::InputStream& in)
{
    using filtertext::Key;
    readFilterTextLines (in, [this] (const filtertext::KeyInfo& info, const juce::String& value) {
        const float number = hnet::toSingle (parseLocaleFloat (value));
        // Shelves 1 and 2 of the text are the high shelves, 3 and 4 the low ones.
        const int n = info.number - 1;
        BiquadBand* shelf = n >= 0 && n < kShelfCount ? &highShelves[(size_t) n]
                          : n >= kShelfCount && n < 2 * kShelfCount ? &lowShelves[(size_t) (n - kShelfCount)]
                                                                     : nullptr;
        BiquadBand* notch = n >= 0 && n < kFilterTextNotchCount ? &notches[(size_t) n] : nullptr;

        switch (info.key)
        {
            case Key::TimeOfFlightS: timeOfFlight = parseLocaleFloat (value) * 1000.0; break;
            case Key::LevelDb: levelSensitivity = parseLocaleFloat (value); break;
            case Key::ShelfFrequencyHz: if (shelf != nullptr) shelf->frequency = number; break;
            case Key::ShelfGainDb: if (shelf != nullptr) shelf->gain = number; break;
            case Key::NotchFrequencyHz: if (notch != nullptr) notch->frequency = number; break;
            case Key::NotchGainDb: if (notch != nullptr) notch->gain = number; break;
            case Key::NotchQ: if (notch != nullptr) notch->q = number; break;
            default: break;   // "[Model]", "[Shelf_Offset_dB]" and the rest are ignored
        }
    });

    // Notches the text cannot set are switched off.
    for (size_t i = (size_t) kFilterTextNotchCount; i < (size_t) kNotchCount; ++i)
        notches[i].gain = 0.0f;
    return false;
}

bool TwowayGen2::importCalibrationJson (juce::var speaker)
{
    const auto* rule = calibrationimport::findPlacementRule (className);
    if (rule == nullptr)
        return false;

    calibrationimport::ImportTarget target;
    target.timeOfFlightMs = &timeOfFlight;
    target.levelSensitivityDb = &levelSensitivity;
    target.calibrationStatusFlag = &calibrationStatusFlag;
    target.lowShelves = { lowShelves.data(), kShelfCount };
    target.highShelves = { highShelves.data(), kShelfCount };
    target.notches = { notches.data(), kNotchCount };
    calibrationimport::applySpeakerResult (speaker, *rule, target);
    return false;
}

// ---- setup record ----

bool TwowayGen2::writeSetupRecord (juce::OutputStream& out)
{
    using namespace devicerecord;
    writeBlockStart (out);
    writeRecordLine (out, "Serial:", formatInteger (uniqueId));
    writeRecordLine (out, "Group_ON:", formatFlag (groupOn));
    writeRecordLine (out, "Level_Sensitivity:", formatDecimal (levelSensitivity));
    writeRecordLine (out, "Calibration_Level:", formatDecimal (calibrationLevel));
    writeRecordLine (out, "Optional_Gain:", formatInteger (optionalGain));
    writeRecordLine (out, "Time-of-flight_Compensation:", formatDecimal (timeOfFlight));
    writeRecordLine (out, "Video_Delay:", formatDecimal (videoDelay));
    writeRecordLine (out, "Group_Sensitivity:", formatDecimal (groupSensitivity));
    writeRecordLine (out, "CalibrationGroupID:", formatInteger (calibrationGroupId));
    writeRecordLine (out, "CalibrationStatusFlag:", formatInteger (calibrationStatusFlag));
    writeRecordLine (out, "Input:", formatInteger (inputMode));
    writeRecordLine (out, "Input1_AES_EBUChannel:", formatInteger (aesEbuChannel[0]));
    writeRecordLine (out, "CrossoverFrequency(Hz):", formatInteger (crossoverFrequency));

    // A band block: its number from 1, then its values.
    const auto writeBands = [&] (const char* key, const auto& bands, bool withQ) {
        for (size_t i = 0; i < bands.size(); ++i)
        {
            writeRecordLine (out, key, formatInteger ((int64_t) i + 1));
            writeRecordLine (out, "Frequency:", formatDecimal (bands[i].frequency));
            writeRecordLine (out, "Gain:", formatDecimal (bands[i].gain));
            if (withQ)
                writeRecordLine (out, "Q_Value:", formatDecimal (bands[i].q));
            writeRecordLine (out, "SR:", formatInteger (bands[i].rate));
        }
    };
    writeBands ("LP_Shelve:", lowShelves, false);
    writeBands ("HP_Shelve:", highShelves, false);
    writeBands ("Notch:", notches, true);
    writeBlockEnd (out);
    return true;
}

bool TwowayGen2::readSetupRecord (juce::InputStream& in)
{
    using namespace devicerecord;
    static const juce::StringArray commonKeys { "Serial", "Level_Sensitivity", "Calibration_Level",
                                                "Time-of-flight_Compensation", "Video_Delay", "Group_Sensitivity",
                                                "CalibrationGroupID", "CalibrationStatusFlag", "Input", "Group_ON" };

    // A band block: its number, then value lines taken in order whatever their keys. A number
    // outside the class's bands reads past the block and keeps nothing.
    const auto readBandBlock = [&] (const juce::String& value, auto& bands, bool withQ) {
        const int n = parseInteger (value);
        const juce::StringArray values = readRecordValues (in, withQ ? 4 : 3);
        if (n < 1 || n > (int) bands.size())
            return;
        auto& band = bands[(size_t) (n - 1)];
        int next = 0;
        const auto decimal = [&] (float& field) {
            if (next < values.size()) field = hnet::toSingle (parseLocaleFloat (values[next]));
            ++next;
        };
        decimal (band.frequency);
        decimal (band.gain);
        if (withQ)
            decimal (band.q);
        if (next < values.size()) band.rate = parseInteger (values[next]);
    };

    juce::String key, value;
    while (hasBytesLeft (in))
    {
        parseRecordLine (in, key, value);
        if (key == kDataEndKey)
            return true;

        if (commonKeys.contains (key))
            readCommonRecordKey (key, value);
        else if (key == "Optional_Gain")
            optionalGain = parseInteger (value);
        else if (key == "Input1_AES_EBUChannel")
            aesEbuChannel[0] = parseInteger (value);
        else if (key == "CrossoverFrequency(Hz)")
            crossoverFrequency = parseInteger (value);
        else if (key == "LP_Shelve")
            readBandBlock (value, lowShelves, false);
        else if (key == "HP_Shelve")
            readBandBlock (value, highShelves, false);
        else if (key == "Notch")
            readBandBlock (value, notches, true);
    }
    return false;
}
