// The catalogue's tables for the optimiser input files.
#include "ModelCatalogue.h"

#include <initializer_list>

namespace
{
struct ModelAlias
{
    // An initializer_list refers to its elements without owning them, so a copied row still points
    // at the codes of the table it came from.
    std::initializer_list<const char*> codes;
    const char* name;
};

// Tried in order; the first row that lists the code exactly decides.
const ModelAlias kReferenceModels[] = {
    { { "T610A", "T660A", "T665A" }, "T620A" },
    { { ModelCatalogue::kTeChannelCode }, "U710A" },
    { { "Q560AC" }, "Q560A" },
    { { "Q560DF" }, "Q560CF" },
    { { "Q530AC" }, "Q530A" },
    { { "X610A" }, "V820A" },
    { { "Q510C", "Q520A", "Q580A", "V856A" }, "Q550A" },
    { { "Y900A" }, "Q550A" },
    { { "V845B", "V855A" }, "V845A" },
    { { "V825A" }, "V835A" },
    { { "R715B", "R715R", "R715" }, "V830A" },
};

struct FallbackLatency
{
    std::initializer_list<const char*> codes;
    double seconds;
};

const FallbackLatency kFallbackLatencies[] = {
    { { "U730A", "U740A" }, -0.0003 },
    { { "U750A", "Q560CF" }, 0.0001 },
    { { ModelCatalogue::kTeChannelCode }, -0.0003 },
};

const ModelAlias kOptimiserModelNames[] = {
    { { "R715R", "R715" }, "R715B" },
};

// Takes the array by reference so that N is deduced and rows can be added without a count. The
// match is case-sensitive, and a code in no row comes back as it went in: with kReferenceModels
// "T610A" gives "T620A", while "T620A" gives itself.
template <size_t N>
juce::String lookUp (const ModelAlias (&table)[N], const juce::String& modelCode)
{
    for (const auto& row : table)
        for (const char* code : row.codes)
            if (modelCode == code)
                return row.name;
    return modelCode;
}
} // namespace

juce::String ModelCatalogue::optimiserModelName (const juce::String& modelCode)
{
    return lookUp (kOptimiserModelNames, modelCode);
}

juce::String ModelCatalogue::referenceModel (const juce::String& modelCode)
{
    return lookUp (kReferenceModels, modelCode);
}

// Leaves `seconds` untouched when it returns false, so the result must be checked before the value
// is used. The code is matched as given, without the aliases above: "Q560CF" gives 0.0001, but
// "Q560DF" has no row here.
bool ModelCatalogue::fallbackLatency (const juce::String& modelCode, double& seconds)
{
    for (const auto& row : kFallbackLatencies)
        for (const char* code : row.codes)
            if (modelCode == code)
            {
                seconds = row.seconds;
                return true;
            }
    return false;
}
