/*
 * Reads a calibration result from JSON into a Result. readResult fills a local value through the
 * small readers below and assigns it to the caller's at the end, so a failed read changes nothing.
 * Missing or wrongly typed properties turn into 0, empty text or an empty list; what makes the
 * read fail is a document that is not a single object.
 */
#include "RiVozResult.h"

#include "DeviceModel.h"
#include "hnet/DeviceWord.h"
#include "platform/JsonText.h"

#include <cmath>
#include <utility>

namespace rivoz
{
namespace
{
// A JSON number's value; anything else, and a value that is not finite, reads 0.
double resultNumber (const juce::var& object, const char* key)
{
    const juce::var value = object.getProperty (key, juce::var());
    // Tests the type before converting, so a number in quotes such as "5" reads 0 and is not
    // parsed.
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return 0.0;
    const double number = (double) value;
    return std::isfinite (number) ? number : 0.0;
}

float singleOf (const juce::var& object, const char* key)
{
    const float number = hnet::toSingle (resultNumber (object, key));
    // Checked again after narrowing, because a finite double such as 1e39 is beyond the range of a
    // float.
    return std::isfinite (number) ? number : 0.0f;
}

juce::String textOf (const juce::var& object, const char* key)
{
    const juce::var value = object.getProperty (key, juce::var());
    return value.isString() ? value.toString() : juce::String();
}
float coefficientOf (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble() ? hnet::toSingle ((double) value) : 0.0f;
}

// Returns false before touching `filter` when the coefficient count is wrong. With the right
// count, an entry that is not a number becomes 0 and keeps its place, so the others do not shift.
bool readFilter (const juce::var& object, Filter& filter)
{
    const juce::var coefficients = object.getProperty ("coeffs", juce::var());
    if (! coefficients.isArray() || coefficients.size() != (int) filter.coefficients.size())
        return false;
    filter.ndx = DeviceModel::wholeNumber (resultNumber (object, "ndx"));
    filter.frequency = singleOf (object, "fx");
    filter.gain = singleOf (object, "db");
    filter.q = singleOf (object, "q");
    for (int i = 0; i < coefficients.size(); ++i)
        filter.coefficients[(size_t) i] = coefficientOf (coefficients[i]);
    return true;
}

std::vector<FilterGroup> readFilterGroups (const juce::var& document)
{
    std::vector<FilterGroup> groups;
    const juce::var list = document.getProperty ("filtergroups", juce::var());
    // A missing list is not an error; the result just has no groups.
    if (! list.isArray())
        return groups;
    for (const auto& groupObject : *list.getArray())
    {
        FilterGroup group;
        group.name = textOf (groupObject, "name");
        const juce::var filters = groupObject.getProperty ("filters", juce::var());
        // Shared by the list and the single-object form. A missing "filters" also comes through
        // here and is dropped by readFilter, as it has no coefficients.
        const auto take = [&group] (const juce::var& object) {
            Filter filter;
            if (readFilter (object, filter))
                group.filters.push_back (filter);
        };
        if (filters.isArray())
            for (const auto& object : *filters.getArray())
                take (object);
        else
            take (filters);
        // The group is kept even if all its filters were dropped, so the groups stay in step with
        // the file's list.
        groups.push_back (std::move (group));
    }
    return groups;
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
    const int crossover = DeviceModel::wholeNumber (resultNumber (document, "XO_to_main"));
    // The range is checked after truncation, so -0.5 counts as 0 and 24000.9 as 24000, while 24001
    // is refused. The refusal needs the explicit reset, because the field starts at 0 and not
    // empty.
    if (crossover >= 0 && crossover <= kHighestCrossoverToMainHz)
        read.crossoverToMain = crossover;
    else
        read.crossoverToMain.reset();
    read.rateFlatness = singleOf (document, "RateFlatness");
    read.rateCorrelated = singleOf (document, "RateCorrelated");
    read.filterGroups = readFilterGroups (document);
    result = read;
    return true;
}
} // namespace rivoz
