#pragma once

#include "BiquadDesign.h"

#include <juce_core/juce_core.h>

#include <vector>

// Applying one loudspeaker object of the cloud calibration result (totav.json) to a model's
// stored values. Every model class reads the same keys; the classes differ only in where the
// notches land, whether they have shelves and the level offset, which is one placement rule per
// class in a table. Nothing is sent: the caller sends the settings afterwards.
namespace calibrationimport
{
// The loudspeaker objects of a result document: its "speaker" list, or the single object given
// in its place. The bytes are parsed as all JSON from outside is (platform::parseExternalJson);
// a failed result (text refused or no JSON) leaves `speakers` empty.
[[nodiscard]] juce::Result readSpeakerObjects (const char* bytes, size_t size, juce::Array<juce::var>& speakers);

// A loudspeaker object's "uid" as the text a node's serial text is compared with: a text as it
// is, a whole number in decimal without a fraction.
juce::String uidText (const juce::var& uid);

// True for a loudspeaker object whose "uid" can be a device's serial text: a whole number, or a
// text of decimal digits (for a TE channel followed by "_TE_", the pair's digits and "A" or "B").
[[nodiscard]] bool namesADevice (const juce::var& speaker);

// One entry of "filter"."sos". A JSON number is taken by its value, a JSON text with
// parseLocaleFloat ("0,002" included); both have single precision, and a missing key or a value
// that is not finite in single precision reads 0.
struct FilterEntry
{
    juce::String type;    // "NOTCH", "LPS", "HPS"; other texts are ignored
    double frequency = 0.0;
    double gain = 0.0;
    double q = 0.0;       // read for "NOTCH" only
};

struct SpeakerResult
{
    double delaySeconds = 0.0;        // "delayrel"
    double levelCorrectionDb = 0.0;   // "levelcorrdb"
    std::vector<FilterEntry> filters; // empty when "filter" is no object or "sos" no list
};

// Reads the keys of one loudspeaker object; a missing key gives 0.
SpeakerResult readSpeakerResult (const juce::var& speaker);

// Where the notches of the list go.
enum class NotchPlacement
{
    // Notches fill slots 0, 1, 2 ... in list order; a notch with a gain above 0 that lands in a
    // slot other than 0 changes places with slot 0.
    FillPositiveFirst,
    // The n-th notch goes to slotSequence[n]; only list positions below listPositionLimit count
    // (every entry counts as a position, whatever its type).
    SlotSequence,
    // The entry at list position p addresses slot p; only "NOTCH" entries write it.
    ListPosition,
};

struct PlacementRule
{
    const char* className;
    double levelOffsetDb;          // added to -"levelcorrdb"
    bool hasShelves;               // shelf gains to 0, first "LPS"/"HPS" sets shelf index 1
    NotchPlacement placement;
    std::vector<int> slotSequence; // SlotSequence only
    int listPositionLimit;         // SlotSequence only; -1 for no limit
    bool zeroLeftoverGains;        // gains of the slots after the last one used become 0
};

// The placement rule of a model class; nullptr for classes that ignore the object.
const PlacementRule* findPlacementRule (const juce::String& className);

// The stored bands an import may change, as a view into the model's own fields. Frequency and
// gain are written, Q for notches only; rates stay.
struct BandArrays
{
    BiquadBand* bands = nullptr;
    int count = 0;
};

struct ImportTarget
{
    double* timeOfFlightMs = nullptr;
    double* levelSensitivityDb = nullptr;
    int* calibrationStatusFlag = nullptr;
    BandArrays lowShelves;
    BandArrays highShelves;
    BandArrays notches;
};

// Applies one loudspeaker object by the rule: time of flight = "delayrel" x 1000 ms, level =
// offset - "levelcorrdb", shelves and notches as the rule places them, calibration status flag 3.
// Slots outside the target's arrays are never written; entries beyond them are ignored.
void applySpeakerResult (const juce::var& speaker, const PlacementRule& rule, const ImportTarget& target);
} // namespace calibrationimport
