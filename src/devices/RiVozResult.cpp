#include "RiVozResult.h"

#include "DeviceModel.h"
#include "hnet/DeviceWord.h"
#include "platform/JsonText.h"

#include <cmath>

namespace rivoz
{
namespace
{
// A JSON number's value; anything else, and a value that is not finite, reads 0.
double numberOf (const juce::var& object, const char* key)
{
    const juce::var value = object.getProperty (key, juce::var());
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return 0.0;
    const double number = (double) value;
    return std::isfinite (number) ? number : 0.0;
}

float singleOf (const juce::var& object, const char* key)
{
    const float number = hnet::toSingle (numberOf (object, key));
    return std::isfinite (number) ? number : 0.0f;
}

juce::String textOf (const juce::var& object, const char* key)
{
    const juce::var value = object.getProperty (key, juce::var());
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

bool readResult (juce::InputStream& in, Result& result)
{
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    juce::var document;
    // The result is one object; empty text parses, but is no result.
    if (platform::parseExternalJson (bytes, document).failed() || ! document.isObject() || document.isArray())
        return false;

    Result read;
    read.targetUid = textOf (document, "targetuid");
    read.calibrationMode = textOf (document, "cal_mode");
    read.crossoverToMain = DeviceModel::wholeNumber (numberOf (document, "XO_to_main"));
    read.rateFlatness = singleOf (document, "RateFlatness");
    read.rateCorrelated = singleOf (document, "RateCorrelated");
    result = read;
    return true;
}
} // namespace rivoz
