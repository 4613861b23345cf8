#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

// Per-unit exceptions that the node record applies to individual devices, recognised by
// their printed serial number and/or unique id. The built-in lists are empty; the mechanism
// stays so that units can be listed without touching the code that applies them.
struct NodeUnitLists
{
    // readSerial sends the settings fix-up frames to a unit whose serial number is in the
    // first list and whose unique id is in the second.
    juce::StringArray fixUpSerialNumbers;
    std::vector<int64_t> fixUpUniqueIds;

    // V870A units: a listed unique id gets the fixed serial text given with it ...
    std::map<int64_t, juce::String> v870FixedSerialTexts;
    // ... and these units get the [57 01 01] frame.
    std::vector<int64_t> v870ResendUniqueIds;

    // First-generation flashing writes this serial text instead of the serial number.
    std::map<int64_t, juce::String> gen1FlashSerialTexts;

    static const NodeUnitLists& builtIn()
    {
        static const NodeUnitLists lists;
        return lists;
    }
};
