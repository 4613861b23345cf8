/*
 * Maps combo box items to variant suffixes and back through one table, so that a correction name
 * can be built from a typed serial or reduced to a serial for display.
 */
#include "HeadphoneEqNames.h"

#include <array>

namespace
{
constexpr std::array<const char*, 4> kSuffixes { "_LL", "_LR", "_VL", "_VR" };
}

namespace headphoneeq
{
juce::String suffixOfItem (int itemIndex)
{
    // Items count from 1 and the table from 0, so item 3 gives kSuffixes[2], "_VL".
    return itemIndex >= 1 && itemIndex <= (int) kSuffixes.size() ? juce::String (kSuffixes[(size_t) itemIndex - 1]) : juce::String();
}

int itemOfSuffix (const juce::String& sn)
{
    for (size_t i = 0; i < kSuffixes.size(); ++i)
        if (sn.containsIgnoreCase (kSuffixes[i]))
            return (int) i + 1;
    return 0;
}

juce::String shownSerial (const juce::String& sn)
{
    const int item = itemOfSuffix (sn);
    if (item == 0)
        return sn;
    return sn.removeCharacters ("_" + suffixOfItem (item).substring (1));
}

juce::String correctionName (const juce::String& typedSerial, int itemIndex)
{
    return (typedSerial + suffixOfItem (itemIndex)).toUpperCase();
}
} // namespace headphoneeq
