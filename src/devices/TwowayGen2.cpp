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
constexpr int kGeneratorLevel = 6;                  // level of the level-calibration signal
constexpr int kFullBandCrossover = 1;

// The class's own keys of the device block.
namespace OwnKey
{
constexpr const char* optionalGain = "Optional_Gain";
constexpr const char* aesEbuChannel = "Input1_AES_EBUChannel";
constexpr const char* crossover = "CrossoverFrequency(Hz)";
constexpr const char* lowShelf = "LP_Shelve";
constexpr const char* highShelf = "HP_Shelve";
constexpr const char* notch = "Notch";
} // namespace OwnKey

bool validShelf (int index)
{
    return index >= 0 && index < TwowayGen2::kShelfCount;
}

bool validNotch (int index)
{
    return index >= 0 && index < TwowayGen2::kNotchCount;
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
    for (int id = 1; id <= kShelfCount; ++id)
        appendUserEqBand ("LPS", id, 100.0, 0.0, 1.0, kDesignRate);
    for (int id = 1; id <= kShelfCount; ++id)
        appendUserEqBand ("HPS", id, 6000.0, 0.0, 1.0, kDesignRate);
    for (int id = 1; id <= kNotchCount; ++id)
        appendUserEqBand ("NOTCH", id, 100.0 * id, 0.0, 1.0, kDesignRate);
}

void TwowayGen2::setDefaultFilters()
{
    lowShelves.fill ({ 100.0f, 0.0f, 1.0f, kDesignRate });
    highShelves.fill ({ 6000.0f, 0.0f, 1.0f, kDesignRate });
    notches.fill ({ 1000.0f, 0.0f, 1.0f, kDesignRate });
}

// ---- input, backup ----

void TwowayGen2::setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore)
{
    if (! noStore)
        inputMode = type;
    if (! send || ! isOnline())
        return;
    if (const uint8_t* routing = inputRouting (type, flagA, flagB))
    {
        hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::InputRouting,
                             { 0x00, routing[0], routing[1], routing[2] });
        (void) exchangeMessage();   // the setter reports no ACK
    }
}

void TwowayGen2::backupSettings()
{
    backupLevelAndDelay();
    backup = { optionalGain, crossoverFrequency, lowShelves, highShelves, notches };
}

void TwowayGen2::restoreSettings()
{
    restoreLevelAndDelay();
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
    beginGen2Resend();
    setTimeOfFlightCompensation (timeOfFlight, false);
    setLevelSensitivity (levelSensitivity, false);
    setOptionalGain ((float) optionalGain, false);
    sendEqualiser (false);
    setCrossoverFrequency (crossoverFrequency, false);
    endGen2Resend();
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
    sendEqualiser (true);
}

void TwowayGen2::sendEqualiser (bool flat)
{
    // Each setter takes copies: it writes its clamped values back, which the stored ones must
    // take only through the setter's own store (flat filters leave them as they are).
    const auto send = [this, flat] (int i, const BiquadBand& band, auto setter) {
        float freq = band.frequency, gain = flat ? 0.0f : band.gain;
        (this->*setter) (i, &freq, &gain, flat);
    };
    for (int i = 0; i < kShelfCount; ++i)
        send (i, lowShelves[(size_t) i], &TwowayGen2::setLowShelf);
    for (int i = 0; i < kShelfCount; ++i)
        send (i, highShelves[(size_t) i], &TwowayGen2::setHighShelf);
    for (int i = 0; i < kNotchCount; ++i)
    {
        const auto& notch = notches[(size_t) i];
        float freq = notch.frequency, gain = flat ? 0.0f : notch.gain, q = notch.q;
        setNotch (i, &freq, &gain, &q, flat);
    }
}

bool TwowayGen2::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                   bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency)
{
    if (! isOnline())
        return false;
    if (generator)
        setOptionalGain (0.0f, true);
    return sendOperatingMode ({ generator, pinkNoise, unused, sineTone, measurement, allDrivers, woofer, middle,
                                tweeter, level, frequency });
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
        (void) exchangeMessage();   // the measurement goes ahead whatever the reply
    }
    engine->setMasterLevel (masterLevelDb);
    setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0);
    return true;
}

bool TwowayGen2::setLevelCalibrationSignal (bool on)
{
    return setOperatingMode (false, on, false, false, false, false, false, false, false, kGeneratorLevel, 0);
}

// ---- level, delay, optional gain, crossover ----

bool TwowayGen2::setTimeOfFlightCompensation (double ms, bool noStore)
{
    return storeAndSendDelay (ms, noStore, kMaxDelayMs);
}

int TwowayGen2::getDelayHeadroom()
{
    return delayHeadroomMs (kMaxDelayMs);
}

bool TwowayGen2::setOptionalGain (float dB, bool noStore)
{
    return storeThenSend (optionalGain, wholeNumber (dB), noStore,
                          [dB] (HNetMessage& m, uint8_t a) { hnet::encodeOptionalGain (m, a, dB); });
}

bool TwowayGen2::setCrossoverFrequency (int value, bool noStore)
{
    return storeThenSend (crossoverFrequency, value, noStore,
                          [value] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz2 (m, a, value); });
}

// ---- status ----

bool TwowayGen2::isStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    return readStatus (status, &value) && ((status[3] & 0x01) != 0 || (status[0] & 0x80) != 0);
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
        (void) readGen2BandRate (index + kFirstNotchBand, unusedRate);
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
            case Key::Model:           // "[Model]", "[Shelf_Offset_dB]" and the rest are ignored
            case Key::ShelfOffsetDb:
            case Key::BassRollOff:
            case Key::Unknown: break;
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
    using devicerecord::formatInteger;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn, CommonKey::LevelSensitivity,
                                  CommonKey::CalibrationLevel });
    writeRecordValue (out, OwnKey::optionalGain, formatInteger (optionalGain));
    writeCommonRecordKeys (out, { CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                  CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input });
    writeRecordValue (out, OwnKey::aesEbuChannel, formatInteger (aesEbuChannel[0]));
    writeRecordValue (out, OwnKey::crossover, formatInteger (crossoverFrequency));
    writeBandBlocks (out, OwnKey::lowShelf, lowShelves.data(), kShelfCount, false);
    writeBandBlocks (out, OwnKey::highShelf, highShelves.data(), kShelfCount, false);
    writeBandBlocks (out, OwnKey::notch, notches.data(), kNotchCount, true);
    writeBlockEnd (out);
    return true;
}

bool TwowayGen2::readSetupRecord (juce::InputStream& in)
{
    using devicerecord::parseInteger;
    const CommonKeySet commonKeys { CommonKey::Serial,           CommonKey::LevelSensitivity, CommonKey::CalibrationLevel,
                                    CommonKey::TimeOfFlight,     CommonKey::VideoDelay,       CommonKey::GroupSensitivity,
                                    CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input,
                                    CommonKey::GroupOn };
    return readRecordBlock (in, commonKeys, [this] (const juce::String& key, const juce::String& value,
                                                    devicerecord::BlockReader& block) {
        if (key == OwnKey::optionalGain)
            optionalGain = parseInteger (value);
        else if (key == OwnKey::aesEbuChannel)
            aesEbuChannel[0] = parseInteger (value);
        else if (key == OwnKey::crossover)
            crossoverFrequency = parseInteger (value);
        else if (key == OwnKey::lowShelf)
            readBandBlock (value, block, lowShelves.data(), kShelfCount, false);
        else if (key == OwnKey::highShelf)
            readBandBlock (value, block, highShelves.data(), kShelfCount, false);
        else if (key == OwnKey::notch)
            readBandBlock (value, block, notches.data(), kNotchCount, true);
    });
}
