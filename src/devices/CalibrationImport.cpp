/*
 * Reads speaker entries from a calibration result in JSON and writes their delay, level, shelves
 * and notches into a model's own settings. The path runs from readSpeakerObjects to one speaker
 * object, then through findPlacementRule for the model's class to applySpeakerResult, which parses
 * the object and fills the target. The placement rule decides which slot each notch takes and
 * whether unused slots are silenced. The bands are changed in place through the caller's arrays,
 * and the order of the filter list matters throughout.
 */
#include "CalibrationImport.h"

#include "DeviceRecord.h"
#include "ModelCatalogue.h"
#include "hnet/DeviceWord.h"
#include "platform/JsonText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace calibrationimport
{
namespace
{
constexpr int kCalibratedFromResult = 3;

// The number after each class name is added to the level in dB. A list limit of -1 means no limit,
// and the final flag asks for the gains of leftover notch slots to be zeroed.
const std::vector<PlacementRule>& placementRules()
{
    static const std::vector<PlacementRule> rules {
        { ModelCatalogue::kTwowayGen2, 0.0, true, NotchPlacement::FillPositiveFirst, {}, -1, true },
        { ModelCatalogue::kTwowayGen1, 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 0, 2 }, 4, false },
        { ModelCatalogue::kThreewayGen1, 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 4, 5, 0, 2 }, -1, false },
        { ModelCatalogue::kThreewayGen1_1, 0.0, true, NotchPlacement::SlotSequence, { 1, 3, 4, 5, 0, 2 }, -1, false },
        { ModelCatalogue::kSubwooferGen2, -3.0, false, NotchPlacement::ListPosition, {}, -1, true },
        { ModelCatalogue::kSubwooferGen1, -3.0, false, NotchPlacement::ListPosition, {}, -1, false },
        { ModelCatalogue::kTESubwooferGen1, -3.0, false, NotchPlacement::ListPosition, {}, -1, false },
        { ModelCatalogue::kTEMonitorGen1, 0.0, false, NotchPlacement::ListPosition, {}, -1, false },
        { ModelCatalogue::kThreewayGen2, 0.0, true, NotchPlacement::FillPositiveFirst, {}, -1, true },
    };
    return rules;
}

// A JSON text with parseLocaleFloat ("0,002" included), anything else as platform::readJsonNumber
// reads it; a missing key reads as 0.
double numberOf (const juce::var& object, const char* key)
{
    const juce::var value = object.getProperty (key, juce::var());
    // Text goes through the locale parser as it is, while a JSON number is first rounded to single
    // precision. A result that is not finite becomes 0, so it cannot spread into the settings.
    const double number = value.isString() ? devicerecord::parseLocaleFloat (value.toString())
                                           : (double) hnet::toSingle (platform::readJsonNumber (value).value);
    return std::isfinite (number) ? number : 0.0;
}

// The slot must lie within the array, which callers check first. The band's rate is left alone,
// and so is its q when withQ is false.
void setBand (const BandArrays& bands, int slot, const FilterEntry& entry, bool withQ)
{
    BiquadBand& band = bands.bands[slot];
    band.frequency = (float) entry.frequency;
    band.gain = (float) entry.gain;
    if (withQ)
        band.q = (float) entry.q;
}

// Swaps the fields one by one so that each slot keeps its own rate.
void swapBands (const BandArrays& bands, int a, int b)
{
    BiquadBand& first = bands.bands[a];
    BiquadBand& second = bands.bands[b];
    std::swap (first.frequency, second.frequency);
    std::swap (first.gain, second.gain);
    std::swap (first.q, second.q);
}

void applyShelves (const std::vector<FilterEntry>& filters, const ImportTarget& target)
{
    // All gains are cleared first, so a shelf that the result does not mention ends at 0 dB and
    // keeps its old frequency.
    for (const BandArrays* shelves : { &target.lowShelves, &target.highShelves })
        for (int i = 0; i < shelves->count; ++i)
            shelves->bands[i].gain = 0.0f;

    // The first entry of each kind sets shelf 2 (index 1); shelf 1 keeps its frequency.
    constexpr int kCalibratedShelf = 1;
    // Set at the first entry of a kind even when the model has no second shelf; later entries of
    // that kind are ignored.
    bool lowDone = false, highDone = false;
    for (const auto& entry : filters)
    {
        if (entry.type == "LPS" && ! lowDone)
        {
            lowDone = true;
            if (kCalibratedShelf < target.lowShelves.count)
                setBand (target.lowShelves, kCalibratedShelf, entry, false);
        }
        else if (entry.type == "HPS" && ! highDone)
        {
            highDone = true;
            if (kCalibratedShelf < target.highShelves.count)
                setBand (target.highShelves, kCalibratedShelf, entry, false);
        }
    }
}

// Places the notches; returns the first slot that no notch of the list used.
int applyNotches (const std::vector<FilterEntry>& filters, const PlacementRule& rule, const BandArrays& notches)
{
    const int capacity = notches.count;
    switch (rule.placement)
    {
        case NotchPlacement::FillPositiveFirst:
        {
            // Fills slots in list order and swaps each positive gain into slot 0. Gains -2, +3,
            // -1, +4 end as +4, -2, -1, +3: the last positive one holds slot 0 and the earlier one
            // moves to the slot it came from.
            int placed = 0;
            for (const auto& entry : filters)
            {
                if (entry.type != "NOTCH" || placed >= capacity)
                    continue;
                const int slot = placed++;
                setBand (notches, slot, entry, true);
                if (entry.gain > 0.0 && slot != 0)
                    swapBands (notches, slot, 0);
            }
            return placed;
        }
        case NotchPlacement::SlotSequence:
        {
            size_t n = 0;
            for (size_t position = 0; position < filters.size(); ++position)
            {
                // The limit counts list entries of every type, not notches. With limit 4 and the
                // sequence 1, 3, 0, 2, the list LPS, NOTCH, HPS, NOTCH, NOTCH fills slots 1 and 3
                // and stops before the fifth entry.
                if (rule.listPositionLimit >= 0 && (int) position >= rule.listPositionLimit)
                    break;
                if (filters[position].type != "NOTCH" || n >= rule.slotSequence.size())
                    continue;
                // The sequence advances even when the slot is beyond the array, so later notches
                // keep their intended slots.
                const int slot = rule.slotSequence[n++];
                if (slot >= 0 && slot < capacity)
                    setBand (notches, slot, filters[position], true);
            }
            // Answering the full capacity leaves the caller no leftover slots to zero; slots that
            // were not filled keep their values.
            return capacity;
        }
        case NotchPlacement::ListPosition:
        {
            // An entry's place in the list is its slot. For LPS, NOTCH, slot 0 is left as it was,
            // slot 1 is set and the answer is 2, so zeroing starts at slot 2.
            const int positions = (int) std::min (filters.size(), (size_t) capacity);
            for (int position = 0; position < positions; ++position)
                if (filters[(size_t) position].type == "NOTCH")
                    setBand (notches, position, filters[(size_t) position], true);
            return positions;
        }
    }
    return capacity;
}
} // namespace

juce::String uidText (const juce::var& uid)
{
    if (uid.isDouble())
    {
        const double value = (double) uid;
        // A whole number held as a double becomes plain digits, 1234.0 giving "1234", which the
        // digit scan in namesADevice needs. Below 9.0e15 a double holds every integer exactly, so
        // the cast changes nothing.
        if (std::isfinite (value) && value == std::floor (value) && std::abs (value) < 9.0e15)
            return juce::String ((juce::int64) value);
    }
    return uid.toString();
}

// Accepts an id of digits alone, or digits, "_TE_", digits and a final A or B. For "123_TE_45A"
// idEnd is 3, the second scan runs from 7 to 9, and 9 is the last position, which holds the A.
// "123_TE_A" fails because the second run of digits is empty.
bool namesADevice (const juce::var& speaker)
{
    if (! speaker.isObject())
        return false;
    const juce::var uid = speaker.getProperty ("uid", juce::var());
    // Other kinds, such as a bool or a missing uid, are refused before they are turned into text.
    if (! (uid.isString() || uid.isInt() || uid.isInt64() || uid.isDouble()))
        return false;

    const juce::String text = uidText (uid);
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    const auto digitsFrom = [&text, &isDigit] (int at) {
        int end = at;
        while (end < text.length() && isDigit (text[end]))
            ++end;
        return end;
    };
    const int idEnd = digitsFrom (0);
    if (idEnd == 0)
        return false;
    if (idEnd == text.length())
        return true;
    if (text.substring (idEnd, idEnd + 4) != "_TE_")
        return false;
    const int pairEnd = digitsFrom (idEnd + 4);
    return pairEnd > idEnd + 4 && pairEnd == text.length() - 1 && (text.getLastCharacter() == 'A' || text.getLastCharacter() == 'B');
}

juce::Result readSpeakerObjects (const char* bytes, size_t size, juce::Array<juce::var>& speakers)
{
    // Cleared before parsing, so a failed parse leaves an empty list and not the previous one.
    speakers.clear();
    juce::var document;
    const juce::Result parsed = platform::parseExternalJson (bytes, size, document);
    if (parsed.failed())
        return parsed;
    // Either an array of speakers or a single object is accepted. Anything else gives success with
    // an empty list, so callers must look at the list as well as the result. Array elements are
    // taken over unchecked; namesADevice can test them.
    const juce::var speaker = document.getProperty ("speaker", juce::var());
    if (const auto* list = speaker.getArray())
        speakers = *list;
    else if (speaker.getDynamicObject() != nullptr)
        speakers.add (speaker);
    return parsed;
}

SpeakerResult readSpeakerResult (const juce::var& speaker)
{
    SpeakerResult result;
    result.delaySeconds = numberOf (speaker, "delayrel");
    result.levelCorrectionDb = numberOf (speaker, "levelcorrdb");

    const juce::var filter = speaker.getProperty ("filter", juce::var());
    // Without usable filters the delay and level still count, and the filter list stays empty.
    if (! filter.isObject())
        return result;
    const juce::var sos = filter.getProperty ("sos", juce::var());
    if (! sos.isArray())
        return result;

    for (const auto& item : *sos.getArray())
    {
        FilterEntry entry;
        entry.type = item.getProperty ("type", juce::var()).toString();
        entry.frequency = numberOf (item, "fc");
        entry.gain = numberOf (item, "g");
        if (entry.type == "NOTCH")
            entry.q = numberOf (item, "q");
        // Entries of unknown type are kept too, because two of the notch placements count
        // positions in the whole list.
        result.filters.push_back (entry);
    }
    return result;
}

// Answers a pointer into the static rule list, which the caller does not own, or null for a class
// without a rule. Test it before calling applySpeakerResult, which takes a reference.
const PlacementRule* findPlacementRule (const juce::String& className)
{
    for (const auto& rule : placementRules())
        if (className == rule.className)
            return &rule;
    return nullptr;
}

void applySpeakerResult (const juce::var& speaker, const PlacementRule& rule, const ImportTarget& target)
{
    const SpeakerResult result = readSpeakerResult (speaker);

    // Seconds become milliseconds: 0.0025 gives 2.5. A null pointer in the target means that the
    // model takes no such value.
    if (target.timeOfFlightMs != nullptr)
        *target.timeOfFlightMs = result.delaySeconds * 1000.0;
    // The correction is negated before the class offset is added: a correction of 2 dB with an
    // offset of -3 gives -5 dB.
    if (target.levelSensitivityDb != nullptr)
        *target.levelSensitivityDb = -result.levelCorrectionDb + rule.levelOffsetDb;

    if (rule.hasShelves)
        applyShelves (result.filters, target);

    const int firstUnused = applyNotches (result.filters, rule, target.notches);
    // Only the gain is zeroed; frequency and q stay. With an empty filter list the first unused
    // slot is 0 under the filling and list-position placements, so every notch gain is cleared.
    if (rule.zeroLeftoverGains)
        for (int slot = firstUnused; slot < target.notches.count; ++slot)
            target.notches.bands[slot].gain = 0.0f;

    if (target.calibrationStatusFlag != nullptr)
        *target.calibrationStatusFlag = kCalibratedFromResult;
}
} // namespace calibrationimport
