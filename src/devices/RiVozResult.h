#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

// The result file of the woofer-system calibration: one JSON object per device ("_WS.txt" for
// the woofer unit, "_Main.txt" for its main loudspeaker). Property names are matched exactly;
// a missing property, or one that is no finite JSON number, reads as 0 or empty text.
namespace rivoz
{
// One filter of a group; only filters with exactly five "coeffs" are kept.
struct Filter
{
    int ndx = 0;                          // truncated toward zero
    float frequency = 0.0f;               // "fx", Hz
    float gain = 0.0f;                    // "db"
    float q = 0.0f;                       // "q"
    std::array<float, 5> coefficients {}; // b0, b1, b2, -a1, -a2 as given (a value too large for a float stays infinite)
};

struct FilterGroup
{
    juce::String name;                    // as given; the reader of the groups compares it
    std::vector<Filter> filters;          // "filters": a list, or one object in its place
};

// The highest "XO_to_main" taken: half the devices' 48 kHz filter rate.
constexpr int kHighestCrossoverToMainHz = 24000;

struct Result
{
    juce::String targetUid;       // "targetuid": read, not used
    juce::String calibrationMode; // "cal_mode": read, not used
    // "XO_to_main", Hz, truncated toward zero (0 when missing); empty when the value is no
    // crossover a device can be given (below 0 or above kHighestCrossoverToMainHz): the model
    // then keeps its own.
    std::optional<int> crossoverToMain = 0;
    float rateFlatness = 0.0f;    // "RateFlatness"
    float rateCorrelated = 0.0f;  // "RateCorrelated"
    std::vector<FilterGroup> filterGroups; // "filtergroups", when it is a list
};

// Reads the stream to its end and parses it as all JSON from outside is
// (platform::parseExternalJson). False, with `result` untouched, when the text is no JSON object
// (empty text included).
[[nodiscard]] bool readResult (juce::InputStream& in, Result& result);
} // namespace rivoz
