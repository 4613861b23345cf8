#pragma once

#include <juce_core/juce_core.h>

// The result file of the woofer-system calibration: one JSON object per device ("_WS.txt" for
// the woofer unit, "_Main.txt" for its main loudspeaker). Property names are matched exactly;
// a missing property, or one that is no finite JSON number, reads as 0 or empty text.
namespace rivoz
{
struct Result
{
    juce::String targetUid;       // "targetuid": read, not used
    juce::String calibrationMode; // "cal_mode": read, not used
    int crossoverToMain = 0;      // "XO_to_main", Hz, truncated toward zero
    float rateFlatness = 0.0f;    // "RateFlatness"
    float rateCorrelated = 0.0f;  // "RateCorrelated"
};

// Reads the stream to its end and parses it as all JSON from outside is
// (platform::parseExternalJson). False, with `result` untouched, when the text is no JSON object
// (empty text included).
[[nodiscard]] bool readResult (juce::InputStream& in, Result& result);
} // namespace rivoz
