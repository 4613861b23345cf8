/*
 * Keeps a monitor's shelves, notches, crossover and optional gain as stored values and turns
 * changes to them into device frames. Setters limit the values, store them unless noStore, and
 * send when online, so a temporary value can reach the device while the stored one stays. A band's
 * rate doubles as a marker: 0 makes a shelf getter query the device, and any valid set replaces it
 * with the class's design rate. The class differences come from traits, which must be in place
 * before the default bands are filled.
 */
#include "Gen2MonitorModel.h"

#include "DeviceRecord.h"
#include "hnet/Encoders.h"
#include "hnet/OperatingModeFrames.h"

#include <algorithm>

namespace
{
constexpr int kFirstHighShelfBand = 2;
// The notches follow the four shelf bands on the wire, so notch 0 is band 4.
constexpr int kGen2MonitorFirstNotchBand = 4;

constexpr float kGen2MonitorNotchGainLimit = 6.0f;
constexpr float kGen2MonitorMaxQ = 30.0f;
constexpr float kGen2MonitorQForNonPositive = 0.1f;

// The notch values the setter sends: gain up to its limit, Q within its range.
void holdGen2MonitorNotchValues (float& gainDb, float& q)
{
    // Only boosts are limited: 9 dB becomes 6 dB, while a cut of -20 dB passes unchanged.
    gainDb = std::min (gainDb, kGen2MonitorNotchGainLimit);
    // A Q of 40 becomes 30, and 0 or -1 becomes 0.1. A small positive Q such as 0.05 is kept as it
    // is.
    if (q > kGen2MonitorMaxQ)
        q = kGen2MonitorMaxQ;
    else if (q <= 0.0f)
        q = kGen2MonitorQForNonPositive;
}
constexpr int kGeneratorLevel = 6;                  // level of the level-calibration signal

// The keys of the device block the monitor classes share.
namespace SharedKey
{
// The same strings are written to the setup record and matched when it is read, so changing one
// makes that value in existing records go unrecognised.
constexpr const char* optionalGain = "Optional_Gain";
constexpr const char* aesEbuChannel = "Input1_AES_EBUChannel";
constexpr const char* crossover = "CrossoverFrequency(Hz)";
constexpr const char* lowShelf = "LP_Shelve";
constexpr const char* highShelf = "HP_Shelve";
constexpr const char* notch = "Notch";
} // namespace SharedKey

bool validGen2MonitorShelf (int index)
{
    // Both ends are checked because callers cast the index to size_t, where a negative value would
    // become a huge one.
    return index >= 0 && index < Gen2MonitorModel::kShelfCount;
}

bool validGen2MonitorNotch (int index)
{
    return index >= 0 && index < Gen2MonitorModel::kNotchCount;
}

// Payload bytes of the input frame [40 00 p1 p2 p3] per type and table; nullptr where the table
// has no entry.
const uint8_t* inputGen2MonitorRouting (int type, bool flagA, bool flagB, bool flagAFirst)
{
    // Marks an entry without a frame. Only the first byte is tested, so the other two bytes of
    // such an entry do not matter.
    static constexpr uint8_t none = 0xFF;
    static constexpr uint8_t tableN[8][3] { { 0, 0, 0 }, { 2, 0, 1 }, { 2, 0, 2 }, { 2, 0, 3 }, { 1, 2, 0 },
                                            { none }, { none }, { none } };
    static constexpr uint8_t tableA[8][3] { { 3, 0, 0 }, { 3, 2, 1 }, { 3, 2, 2 }, { 3, 2, 3 }, { 3, 2, 0 },
                                            { none }, { none }, { none } };
    static constexpr uint8_t tableB[8][3] { { 4, 0, 0 }, { 4, 0, 1 }, { 4, 0, 2 }, { 4, 0, 3 }, { 1, 2, 0 },
                                            { 4, 2, 1 }, { 4, 2, 2 }, { 4, 2, 3 } };
    // Must come before the lookup, as each table has exactly eight rows.
    if (type < 0 || type > 7)
        return nullptr;
    // With both flags set, flagAFirst decides the table. For type 1 that gives 3 2 1 when A wins
    // and 4 0 1 when B wins; with neither flag the bytes are 2 0 1.
    const bool useA = flagA && (flagAFirst || ! flagB);
    const bool useB = ! useA && flagB;
    const auto& table = useB ? tableB : (useA ? tableA : tableN);
    // Types 5 to 7 have bytes only in tableB. The tables are static, so the returned pointer stays
    // valid after the call.
    return table[type][0] == none ? nullptr : table[type];
}
} // namespace

// ---- construction ----

Gen2MonitorModel::Gen2MonitorModel (const Traits& classTraits) : traits (classTraits)
{
    crossoverFrequency = 85;   // Hz; 1 is full band
    setDefaultFilters();
}

Gen2MonitorModel::Gen2MonitorModel (const Gen2MonitorModel& source, bool withCalibration)
    : Gen2DeviceModel (source, withCalibration), traits (source.traits)
{
    // With calibration the bands bring their rates along, so a shelf whose rate is 0 in the source
    // is still queried by the copy. Without it they start flat at the design rate.
    if (withCalibration)
    {
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        notches = source.notches;
    }
    else
    {
        setDefaultFilters();
    }
    optionalGain = 0;   // never taken from the source
}

// Zero gain makes every band neutral whatever its frequency, and the rate comes from traits.
void Gen2MonitorModel::setDefaultFilters()
{
    lowShelves.fill ({ 100.0f, 0.0f, 1.0f, traits.designRate });
    highShelves.fill ({ 6000.0f, 0.0f, 1.0f, traits.designRate });
    notches.fill ({ 1000.0f, 0.0f, 1.0f, traits.designRate });
}

Gen2MonitorModel::EqualiserValues Gen2MonitorModel::currentEqualiser() const
{
    // Filled by position, so this order must follow the members of EqualiserValues.
    return { optionalGain, crossoverFrequency, lowShelves, highShelves, notches };
}

// ---- input, backup ----

void Gen2MonitorModel::setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore)
{
    // Storing and sending are independent: offline the type is still remembered, and noStore with
    // send changes the device alone.
    if (! noStore)
        inputMode = type;
    if (! send || ! isOnline())
        return;
    // A type without a table entry, such as 5 with neither flag set, sends nothing though it may
    // have been stored above.
    if (const uint8_t* routing = inputGen2MonitorRouting (type, flagA, flagB, traits.flagAFirst))
    {
        // Type 2 with neither flag set goes out as 40 00 02 00 02.
        hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::InputRouting,
                             { 0x00, routing[0], routing[1], routing[2] });
        (void) exchangeMessage();   // the setter reports no ACK
    }
}

void Gen2MonitorModel::backupSettings()
{
    backupLevelAndDelay();
    backup = currentEqualiser();
}

void Gen2MonitorModel::restoreSettings()
{
    restoreLevelAndDelay();
    // Optional gain and crossover return to their fields without a frame, so the device keeps its
    // present values until they are sent again.
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;
    restoreBandValues (lowShelves.data(), backup.lowShelves.data(), kShelfCount);
    restoreBandValues (highShelves.data(), backup.highShelves.data(), kShelfCount);
    restoreBandValues (notches.data(), backup.notches.data(), kNotchCount);
}

// ---- whole-device steps ----

void Gen2MonitorModel::sendEqualiser (bool flat)
{
    // Going through the setters gives a resend the same limits and band numbers as a single
    // change.
    sendShelvesThroughSetters (lowShelves.data(), highShelves.data(), kShelfCount, flat);
    sendNotchesThroughSetter (notches.data(), kNotchCount, flat);
}

bool Gen2MonitorModel::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                         bool allDrivers, bool woofer, bool middle, bool tweeter, int level,
                                         int frequency)
{
    if (! isOnline())
        return false;
    // Puts the device at 0 dB optional gain before the mode frame and leaves the stored gain
    // alone. Nothing here sends the stored gain again, so a caller that wants it back on the
    // device must send it.
    if (generator)
        setOptionalGain (0.0f, true);
    return sendOperatingMode ({ generator, pinkNoise, unused, sineTone, measurement, allDrivers, woofer, middle,
                                tweeter, level, frequency });
}

bool Gen2MonitorModel::setLevelCalibrationSignal (bool on)
{
    // The signal is selected by the pinkNoise argument, with generator false, so the optional gain
    // is not touched. Switching off sends the same frame set-up with every flag false.
    return setOperatingMode (false, on, false, false, false, false, false, false, false, kGeneratorLevel, 0);
}

// ---- level, delay, optional gain, crossover ----

bool Gen2MonitorModel::setTimeOfFlightCompensation (double ms, bool noStore)
{
    return storeAndSendDelay (ms, noStore, traits.maxDelayMs);
}

int Gen2MonitorModel::getDelayHeadroom()
{
    // Uses the same limit as the delay setter, so the headroom reported matches the range that
    // setter works with.
    return delayHeadroomMs (traits.maxDelayMs);
}

bool Gen2MonitorModel::setCrossoverFrequency (int value, bool noStore)
{
    // The frame is built from the value passed in, not from the field, so with noStore the device
    // gets the temporary crossover.
    return storeThenSend (crossoverFrequency, value, noStore,
                          [value] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz2 (m, a, value); });
}

// ---- status ----

bool Gen2MonitorModel::isStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    // Either bit is enough: bit 0 of byte 3 or bit 7 of byte 0. A failed read gives false without
    // looking at the bytes.
    return readStatus (status, &value) && ((status[3] & 0x01) != 0 || (status[0] & 0x80) != 0);
}

// ---- filters ----

void Gen2MonitorModel::setShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore)
{
    // The shared shelf setter dereferences both pointers and trusts the index, so a bad argument
    // must stop here, before anything is stored or sent.
    if (! validGen2MonitorShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    storeAndSendShelf ((low ? lowShelves : highShelves)[(size_t) index], low, index, freqHz, gainDb, noStore,
                       traits.designRate, traits.highShelfSlopeDivisor);
}

void Gen2MonitorModel::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    setShelf (true, index, freqHz, gainDb, noStore);
}

void Gen2MonitorModel::setHighShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    setShelf (false, index, freqHz, gainDb, noStore);
}

void Gen2MonitorModel::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    if (! validGen2MonitorNotch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    // Works through the caller's pointers, so the caller sees the limited values, and the same
    // ones are stored and sent.
    holdGen2MonitorNotchValues (*gainDb, *q);
    auto& notch = notches[(size_t) index];
    if (! noStore)
        notch = { *freqHz, *gainDb, *q, notch.rate };
    // Replaced even with noStore, to match the rate the biquad below is designed for.
    notch.rate = traits.designRate;
    if (isOnline())
        sendGen2Biquad (index + kGen2MonitorFirstNotchBand, biquad::peaking (*freqHz, *gainDb, *q, (float) traits.designRate));
}

void Gen2MonitorModel::getShelf (BiquadBand& shelf, int band, float* freqHz, float* gainDb)
{
    // A rate of 0 came from a setup record: ask the device on every get until the rate is set.
    if (shelf.rate == 0 && isOnline())
    {
        int32_t rate = 0;
        // The read comes first in the condition, so the query goes out even for classes that
        // discard its answer. For those, only a set ends the querying.
        if (readGen2BandRate (band, rate) && traits.shelfReadbackKeepsRate)
            shelf.rate = rate;
    }
    copyBandValues (shelf, freqHz, gainDb);
}

void Gen2MonitorModel::getLowShelf (int index, float* freqHz, float* gainDb)
{
    if (validGen2MonitorShelf (index))
        getShelf (lowShelves[(size_t) index], index, freqHz, gainDb);
}

void Gen2MonitorModel::getHighShelf (int index, float* freqHz, float* gainDb)
{
    // The array index and the wire band differ here: high shelf 1 is read from band 3.
    if (validGen2MonitorShelf (index))
        getShelf (highShelves[(size_t) index], index + kFirstHighShelfBand, freqHz, gainDb);
}

void Gen2MonitorModel::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validGen2MonitorNotch (index))
        return;
    auto& notch = notches[(size_t) index];
    // A notch is asked once, whatever the reply; its data is not used.
    readGen2BandOnce (notch, index + kGen2MonitorFirstNotchBand, traits.designRate);
    copyBandValues (notch, freqHz, gainDb, q);
}

std::vector<FilterBand> Gen2MonitorModel::getFilterList()
{
    // Shelves are drawn with Q 0.5; the slope the device gets differs (see the shelf divisors).
    constexpr float kDrawnShelfQ = 0.5f;
    // Takes the stored bands directly instead of through the getters, so a shelf with rate 0 is
    // not queried for drawing.
    std::vector<FilterBand> list;
    list.reserve (2 * kShelfCount + kNotchCount);
    for (const auto& shelf : lowShelves)
        appendDrawnBand (list, "LOWSHELF", shelf.frequency, shelf.gain, kDrawnShelfQ, shelf.rate);
    for (const auto& shelf : highShelves)
        appendDrawnBand (list, "HISHELF", shelf.frequency, shelf.gain, kDrawnShelfQ, shelf.rate);
    for (const auto& notch : notches)
        appendDrawnBand (list, "NOTCH", notch.frequency, notch.gain, notch.q, notch.rate);
    return list;
}

// ---- imports ----

bool Gen2MonitorModel::importFilterText (juce::InputStream& in)
{
    // The shelf limit function and the notch lambda hold imported values to the same bounds as the
    // setters.
    importMonitorFilterText (in, lowShelves.data(), highShelves.data(), kShelfCount, biquad::gen2ShelfGainLimit,
                             notches.data(), kFilterTextNotchCount,
                             [] (BiquadBand& notch) { holdGen2MonitorNotchValues (notch.gain, notch.q); });
    // Notches the text cannot set are switched off.
    for (size_t i = (size_t) kFilterTextNotchCount; i < (size_t) kNotchCount; ++i)
        notches[i].gain = 0.0f;
    // Returned whatever the text held, so it does not tell the caller that the bands are
    // unchanged.
    return false;
}

bool Gen2MonitorModel::importCalibrationJson (juce::var speaker)
{
    importShelfAndNotchCalibration (speaker, lowShelves.data(), highShelves.data(), kShelfCount, notches.data(),
                                    kNotchCount);
    // As with the text import, the result does not show whether values were taken.
    return false;
}

// ---- setup record ----

void Gen2MonitorModel::writeOptionalGain (juce::OutputStream& out)
{
    writeRecordValue (out, SharedKey::optionalGain, devicerecord::formatInteger (optionalGain));
}

void Gen2MonitorModel::writeChannelAndCrossover (juce::OutputStream& out)
{
    // Only the first selector is recorded, as these classes use a single one.
    writeRecordValue (out, SharedKey::aesEbuChannel, devicerecord::formatInteger (aesEbuChannel[0]));
    writeRecordValue (out, SharedKey::crossover, devicerecord::formatInteger (crossoverFrequency));
}

void Gen2MonitorModel::writeBandBlocksOfAll (juce::OutputStream& out)
{
    // The last argument is true for the notches alone and must agree with readSharedRecordKey, so
    // that a block is read in the form it was written.
    writeBandBlocks (out, SharedKey::lowShelf, lowShelves.data(), kShelfCount, false);
    writeBandBlocks (out, SharedKey::highShelf, highShelves.data(), kShelfCount, false);
    writeBandBlocks (out, SharedKey::notch, notches.data(), kNotchCount, true);
}

// True means the key was recognised, not that its value was sound. False leaves the key to the
// caller, which can then try the keys of its own class.
bool Gen2MonitorModel::readSharedRecordKey (const juce::String& key, const juce::String& value,
                                            devicerecord::BlockReader& block)
{
    using devicerecord::parseInteger;
    if (key == SharedKey::optionalGain)
        optionalGain = parseInteger (value);
    else if (key == SharedKey::aesEbuChannel)
        aesEbuChannel[0] = parseInteger (value);
    else if (key == SharedKey::crossover)
        crossoverFrequency = parseInteger (value);
    else if (key == SharedKey::lowShelf)
        readBandBlock (value, block, lowShelves.data(), kShelfCount, false);
    else if (key == SharedKey::highShelf)
        readBandBlock (value, block, highShelves.data(), kShelfCount, false);
    else if (key == SharedKey::notch)
        readBandBlock (value, block, notches.data(), kNotchCount, true);
    else
        return false;
    return true;
}
