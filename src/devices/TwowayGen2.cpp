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

// ---- the biquads this class sends: 48 kHz, w0 in single precision, every term in double
// rounded to float and divided by the float a0 ----

struct BiquadTerms
{
    double cosW0;
    double sinW0;
    double a;      // 10^(g/40)
};

BiquadTerms termsOf (float freqHz, float gainDb)
{
    const float w0 = freqHz * 6.2831855f / (float) TwowayGen2::kDesignRate;
    return { std::cos ((double) w0), std::sin ((double) w0), std::sqrt (std::pow (10.0, (double) gainDb / 20.0)) };
}

hnet::BiquadFloats normalised (double a0, double b0, double b1, double b2, double negA1, double negA2)
{
    const float divisor = hnet::toSingle (a0);
    return { hnet::toSingle (b0) / divisor, hnet::toSingle (b1) / divisor, hnet::toSingle (b2) / divisor,
             hnet::toSingle (negA1) / divisor, hnet::toSingle (negA2) / divisor };
}

hnet::BiquadFloats lowShelfBiquad (float freqHz, float gainDb)
{
    if (gainDb == 0.0f || freqHz <= kShelfIdentityFrequency)
        return {};
    const auto t = termsOf (freqHz, gainDb);
    const double A = t.a, c = t.cosW0;
    const double slope = 2.0 * std::sqrt (A) * t.sinW0 / 0.6;
    return normalised ((A + 1) + (A - 1) * c + slope,
                       A * ((A + 1) - (A - 1) * c + slope),
                       2 * A * ((A - 1) - (A + 1) * c),
                       A * ((A + 1) - (A - 1) * c - slope),
                       2 * ((A - 1) + (A + 1) * c),
                       -((A + 1) + (A - 1) * c - slope));
}

hnet::BiquadFloats highShelfBiquad (float freqHz, float gainDb)
{
    if (gainDb == 0.0f || freqHz <= kShelfIdentityFrequency)
        return {};
    const auto t = termsOf (freqHz, gainDb);
    const double A = t.a, c = t.cosW0;
    const double slope = 2.0 * std::sqrt (A) * t.sinW0;
    return normalised ((A + 1) - (A - 1) * c + slope,
                       A * ((A + 1) + (A - 1) * c + slope),
                       -2 * A * ((A - 1) + (A + 1) * c),
                       A * ((A + 1) + (A - 1) * c - slope),
                       -2 * ((A - 1) - (A + 1) * c),
                       -((A + 1) - (A - 1) * c - slope));
}

hnet::BiquadFloats notchBiquad (float freqHz, float gainDb, float q)
{
    if (gainDb == 0.0f)
        return {};
    const auto t = termsOf (freqHz, gainDb);
    const double A = t.a, c = t.cosW0;
    const double alpha = t.sinW0 / (2.0 * (double) q);
    return normalised (1 + alpha / A, 1 + alpha * A, -2 * c, 1 - alpha * A, 2 * c, -(1 - alpha / A));
}

FilterBand describedBand (const char* type, int id, float freqHz, float gainDb, float q, int32_t rate)
{
    FilterBand band;
    band.id = id;
    band.type = type;
    band.frequency = freqHz;
    band.gain = gainDb;
    band.q = q;
    band.sampleRate = rate;
    band.calculateCoefficients();
    return band;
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
    backup = currentValues();
}

TwowayGen2::TwowayGen2 (const TwowayGen2& source, bool withCalibration) : DeviceModel (source, withCalibration)
{
    className = kClassName;
    optionalGain = 0;   // never taken from the source
    if (withCalibration)
    {
        // A copy of a copy made without calibration holds fewer records: take what there is.
        const size_t count = std::min ((size_t) kCopiedEqBandCount, source.userEqBands.size());
        userEqBands.assign (source.userEqBands.begin(), source.userEqBands.begin() + (std::ptrdiff_t) count);
        lowShelfFrequency = source.lowShelfFrequency;
        lowShelfGain = source.lowShelfGain;
        lowShelfRate = source.lowShelfRate;
        highShelfFrequency = source.highShelfFrequency;
        highShelfGain = source.highShelfGain;
        highShelfRate = source.highShelfRate;
        notchFrequency = source.notchFrequency;
        notchGain = source.notchGain;
        notchQ = source.notchQ;
        notchRate = source.notchRate;
    }
    else
    {
        appendDefaultEqBands();
        setDefaultFilters();
    }
    crossoverFrequency = source.crossoverFrequency;
    backup = currentValues();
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
    lowShelfFrequency.fill (100.0f);
    lowShelfGain.fill (0.0f);
    highShelfFrequency.fill (6000.0f);
    highShelfGain.fill (0.0f);
    notchFrequency.fill (1000.0f);
    notchGain.fill (0.0f);
    notchQ.fill (1.0f);
    lowShelfRate.fill (kDesignRate);
    highShelfRate.fill (kDesignRate);
    notchRate.fill (kDesignRate);
}

TwowayGen2::EqualiserValues TwowayGen2::currentValues() const
{
    EqualiserValues v;
    v.optionalGain = optionalGain;
    v.crossoverFrequency = crossoverFrequency;
    v.lowShelfFrequency = lowShelfFrequency;
    v.lowShelfGain = lowShelfGain;
    v.highShelfFrequency = highShelfFrequency;
    v.highShelfGain = highShelfGain;
    v.notchFrequency = notchFrequency;
    v.notchGain = notchGain;
    v.notchQ = notchQ;
    return v;
}

void TwowayGen2::applyValues (const EqualiserValues& v)
{
    optionalGain = v.optionalGain;
    crossoverFrequency = v.crossoverFrequency;
    lowShelfFrequency = v.lowShelfFrequency;
    lowShelfGain = v.lowShelfGain;
    highShelfFrequency = v.highShelfFrequency;
    highShelfGain = v.highShelfGain;
    notchFrequency = v.notchFrequency;
    notchGain = v.notchGain;
    notchQ = v.notchQ;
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
    backup = currentValues();
}

void TwowayGen2::restoreSettings()
{
    levelSensitivity = backupLevelSensitivity;
    timeOfFlight = backupTimeOfFlight;
    applyValues (backup);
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
        setLowShelf (i, &lowShelfFrequency[(size_t) i], &lowShelfGain[(size_t) i], false);
    for (int i = 0; i < kShelfCount; ++i)
        setHighShelf (i, &highShelfFrequency[(size_t) i], &highShelfGain[(size_t) i], false);
    for (int i = 0; i < kNotchCount; ++i)
        setNotch (i, &notchFrequency[(size_t) i], &notchGain[(size_t) i], &notchQ[(size_t) i], false);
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
        float freq = lowShelfFrequency[(size_t) i], gain = 0.0f;
        setLowShelf (i, &freq, &gain, true);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        float freq = highShelfFrequency[(size_t) i], gain = 0.0f;
        setHighShelf (i, &freq, &gain, true);
    }
    for (int i = 0; i < kNotchCount; ++i)
    {
        float freq = notchFrequency[(size_t) i], gain = 0.0f, q = notchQ[(size_t) i];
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
    if (! isOnline())
        return false;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Memory, { kStoreSubCommand, 0x00 });
    return exchangeMessage();
}

bool TwowayGen2::factoryReset()
{
    if (! isOnline())
        return false;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Memory, { kFactoryResetSubCommand, kFactoryResetValue });
    return exchangeMessage();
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
    if (! isOnline())
        return false;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Power, { kLedEnableSubCommand, (uint8_t) (on ? 1 : 0) });
    return exchangeMessage();
}

// ---- filters ----

void TwowayGen2::sendBiquad (int band, const hnet::BiquadFloats& biquad)
{
    if (hnet::Gen2BiquadFrame (*message, (uint8_t) address, (uint8_t) band, biquad))
        exchangeMessage();
}

bool TwowayGen2::readBandRate (int band, int32_t& rate)
{
    hnet::encodeFilterRead (*message, (uint8_t) address, (uint8_t) band, hnet::FilterReadback::Gen2Band);
    exchangeMessage();
    return hnet::parseFilterReadSampleRate (message->rx, rate);
}

void TwowayGen2::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    *gainDb = std::min (*gainDb, kLowShelfGainLimit[index]);
    const auto i = (size_t) index;
    if (! noStore)
    {
        lowShelfFrequency[i] = *freqHz;
        lowShelfGain[i] = *gainDb;
    }
    lowShelfRate[i] = kDesignRate;
    if (isOnline())
        sendBiquad (index, lowShelfBiquad (*freqHz, *gainDb));
}

void TwowayGen2::setHighShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    *gainDb = std::min (*gainDb, kHighShelfGainLimit[index]);
    const auto i = (size_t) index;
    if (! noStore)
    {
        highShelfFrequency[i] = *freqHz;
        highShelfGain[i] = *gainDb;
    }
    highShelfRate[i] = kDesignRate;
    if (isOnline())
        sendBiquad (index + kFirstHighShelfBand, highShelfBiquad (*freqHz, *gainDb));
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
    const auto i = (size_t) index;
    if (! noStore)
    {
        notchFrequency[i] = *freqHz;
        notchGain[i] = *gainDb;
        notchQ[i] = *q;
    }
    notchRate[i] = kDesignRate;
    if (isOnline())
        sendBiquad (index + kFirstNotchBand, notchBiquad (*freqHz, *gainDb, *q));
}

void TwowayGen2::getLowShelf (int index, float* freqHz, float* gainDb)
{
    if (! validShelf (index))
        return;
    const auto i = (size_t) index;
    // A rate of 0 came from a setup record: ask the device until it answers.
    int32_t rate = 0;
    if (lowShelfRate[i] == 0 && isOnline() && readBandRate (index, rate))
        lowShelfRate[i] = rate;
    if (freqHz != nullptr)
        *freqHz = lowShelfFrequency[i];
    if (gainDb != nullptr)
        *gainDb = lowShelfGain[i];
}

void TwowayGen2::getHighShelf (int index, float* freqHz, float* gainDb)
{
    if (! validShelf (index))
        return;
    const auto i = (size_t) index;
    int32_t rate = 0;
    if (highShelfRate[i] == 0 && isOnline() && readBandRate (index + kFirstHighShelfBand, rate))
        highShelfRate[i] = rate;
    if (freqHz != nullptr)
        *freqHz = highShelfFrequency[i];
    if (gainDb != nullptr)
        *gainDb = highShelfGain[i];
}

void TwowayGen2::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validNotch (index))
        return;
    const auto i = (size_t) index;
    // A notch is asked once, whatever the reply; its data is not used.
    if (notchRate[i] == 0 && isOnline())
    {
        notchRate[i] = kDesignRate;
        int32_t unusedRate = 0;
        readBandRate (index + kFirstNotchBand, unusedRate);
    }
    if (freqHz != nullptr)
        *freqHz = notchFrequency[i];
    if (gainDb != nullptr)
        *gainDb = notchGain[i];
    if (q != nullptr)
        *q = notchQ[i];
}

std::vector<FilterBand> TwowayGen2::getFilterList()
{
    // Shelves are drawn with Q 0.5; the slope the device gets differs (see the shelf biquads).
    constexpr float kDrawnShelfQ = 0.5f;
    std::vector<FilterBand> list;
    list.reserve (2 * kShelfCount + kNotchCount);
    for (size_t i = 0; i < (size_t) kShelfCount; ++i)
        list.push_back (describedBand ("LOWSHELF", (int) list.size(), lowShelfFrequency[i], lowShelfGain[i],
                                       kDrawnShelfQ, lowShelfRate[i]));
    for (size_t i = 0; i < (size_t) kShelfCount; ++i)
        list.push_back (describedBand ("HISHELF", (int) list.size(), highShelfFrequency[i], highShelfGain[i],
                                       kDrawnShelfQ, highShelfRate[i]));
    for (size_t i = 0; i < (size_t) kNotchCount; ++i)
        list.push_back (describedBand ("NOTCH", (int) list.size(), notchFrequency[i], notchGain[i], notchQ[i],
                                       notchRate[i]));
    return list;
}

// ---- imports ----

bool TwowayGen2::importFilterText (juce::InputStream& in)
{
    using filtertext::Key;
    readFilterTextLines (in, [this] (const filtertext::KeyInfo& info, const juce::String& value) {
        const double number = parseLocaleFloat (value);
        // Shelves 1 and 2 of the text are the high shelves, 3 and 4 the low ones.
        const int shelf = info.number - 1;
        const bool highShelf = shelf >= 0 && shelf < kShelfCount;
        const bool lowShelf = shelf >= kShelfCount && shelf < 2 * kShelfCount;
        const int notch = info.number - 1;
        const bool notchKey = notch >= 0 && notch < kFilterTextNotchCount;

        switch (info.key)
        {
            case Key::TimeOfFlightS: timeOfFlight = number * 1000.0; break;
            case Key::LevelDb: levelSensitivity = number; break;
            case Key::ShelfFrequencyHz:
                if (highShelf)
                    highShelfFrequency[(size_t) shelf] = hnet::toSingle (number);
                else if (lowShelf)
                    lowShelfFrequency[(size_t) (shelf - kShelfCount)] = hnet::toSingle (number);
                break;
            case Key::ShelfGainDb:
                if (highShelf)
                    highShelfGain[(size_t) shelf] = hnet::toSingle (number);
                else if (lowShelf)
                    lowShelfGain[(size_t) (shelf - kShelfCount)] = hnet::toSingle (number);
                break;
            case Key::NotchFrequencyHz:
                if (notchKey)
                    notchFrequency[(size_t) notch] = hnet::toSingle (number);
                break;
            case Key::NotchGainDb:
                if (notchKey)
                    notchGain[(size_t) notch] = hnet::toSingle (number);
                break;
            case Key::NotchQ:
                if (notchKey)
                    notchQ[(size_t) notch] = hnet::toSingle (number);
                break;
            default: break;   // "[Model]", "[Shelf_Offset_dB]" and the rest are ignored
        }
    });

    // Notches the text cannot set are switched off.
    for (size_t i = (size_t) kFilterTextNotchCount; i < (size_t) kNotchCount; ++i)
        notchGain[i] = 0.0f;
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
    target.lowShelves = { lowShelfFrequency.data(), lowShelfGain.data(), nullptr, kShelfCount };
    target.highShelves = { highShelfFrequency.data(), highShelfGain.data(), nullptr, kShelfCount };
    target.notches = { notchFrequency.data(), notchGain.data(), notchQ.data(), kNotchCount };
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

    const auto writeShelves = [&] (const char* key, const auto& freq, const auto& gain, const auto& rate) {
        for (size_t i = 0; i < (size_t) kShelfCount; ++i)
        {
            writeRecordLine (out, key, formatInteger ((int64_t) i + 1));
            writeRecordLine (out, "Frequency:", formatDecimal (freq[i]));
            writeRecordLine (out, "Gain:", formatDecimal (gain[i]));
            writeRecordLine (out, "SR:", formatInteger (rate[i]));
        }
    };
    writeShelves ("LP_Shelve:", lowShelfFrequency, lowShelfGain, lowShelfRate);
    writeShelves ("HP_Shelve:", highShelfFrequency, highShelfGain, highShelfRate);
    for (size_t i = 0; i < (size_t) kNotchCount; ++i)
    {
        writeRecordLine (out, "Notch:", formatInteger ((int64_t) i + 1));
        writeRecordLine (out, "Frequency:", formatDecimal (notchFrequency[i]));
        writeRecordLine (out, "Gain:", formatDecimal (notchGain[i]));
        writeRecordLine (out, "Q_Value:", formatDecimal (notchQ[i]));
        writeRecordLine (out, "SR:", formatInteger (notchRate[i]));
    }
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
    const auto readShelfBlock = [&] (const juce::String& value, auto& freq, auto& gain, auto& rate) {
        const int n = parseInteger (value);
        const juce::StringArray values = readRecordValues (in, 3);
        if (n < 1 || n > kShelfCount)
            return;
        const auto i = (size_t) (n - 1);
        if (values.size() > 0) freq[i] = hnet::toSingle (parseLocaleFloat (values[0]));
        if (values.size() > 1) gain[i] = hnet::toSingle (parseLocaleFloat (values[1]));
        if (values.size() > 2) rate[i] = parseInteger (values[2]);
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
            readShelfBlock (value, lowShelfFrequency, lowShelfGain, lowShelfRate);
        else if (key == "HP_Shelve")
            readShelfBlock (value, highShelfFrequency, highShelfGain, highShelfRate);
        else if (key == "Notch")
        {
            const int n = parseInteger (value);
            const juce::StringArray values = readRecordValues (in, 4);
            if (n < 1 || n > kNotchCount)
                continue;
            const auto i = (size_t) (n - 1);
            if (values.size() > 0) notchFrequency[i] = hnet::toSingle (parseLocaleFloat (values[0]));
            if (values.size() > 1) notchGain[i] = hnet::toSingle (parseLocaleFloat (values[1]));
            if (values.size() > 2) notchQ[i] = hnet::toSingle (parseLocaleFloat (values[2]));
            if (values.size() > 3) notchRate[i] = parseInteger (values[3]);
        }
    }
    return false;
}
