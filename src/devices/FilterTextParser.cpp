/*
 * Splits filter text lines into key and value and maps the key to an enum value with a number.
 * Reading and tokenizing are left to shared helpers; a caller passes the key from readLine or
 * splitLine on to classifyKey unchanged.
 */
#include "FilterTextParser.h"

#include "DeviceRecord.h"

#include "platform/TextDecoding.h"

#include <utility>
#include <vector>

namespace filtertext
{
void splitLine (const juce::String& line, juce::String& key, juce::String& value)
{
    // Tokenizing drops the "]", so the suffix restores it for the table comparison: "[Level_dB"
    // becomes "[Level_dB]".
    devicerecord::splitTokens (line, "]", " ", "]", key, value);
}

void readLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    splitLine (platform::readExternalLine (in), key, value);
}

namespace
{
using KeyTable = std::vector<std::pair<juce::String, KeyInfo>>;

KeyTable makeKeyTable()
{
    KeyTable table {
        { "[Model]", { Key::Model, 0 } },
        { "[Time_of_Flight_s]", { Key::TimeOfFlightS, 0 } },
        { "[Level_dB]", { Key::LevelDb, 0 } },
        { "[Shelf_Offset_dB]", { Key::ShelfOffsetDb, 0 } },
        { "[Bass_Roll_Off]", { Key::BassRollOff, 0 } },
    };
    for (int n = 1; n <= kShelfKeyCount; ++n)
    {
        const juce::String prefix = "[Shelf_" + juce::String (n);
        table.push_back ({ prefix + "_Frequency_Hz]", { Key::ShelfFrequencyHz, n } });
        table.push_back ({ prefix + "_Gain_dB]", { Key::ShelfGainDb, n } });
    }
    for (int n = 1; n <= kNotchKeyCount; ++n)
    {
        const juce::String prefix = "[Notch_" + juce::String (n);
        table.push_back ({ prefix + "_Frequency_Hz]", { Key::NotchFrequencyHz, n } });
        table.push_back ({ prefix + "_Gain_dB]", { Key::NotchGainDb, n } });
        table.push_back ({ prefix + "_Q]", { Key::NotchQ, n } });
    }
    return table;
}
} // namespace

KeyInfo classifyKey (const juce::String& key)
{
    // Built on the first call and then kept; the scan covers up to 5 + 4 * 2 + 12 * 3 = 49
    // entries.
    static const KeyTable table = makeKeyTable();
    for (const auto& [text, info] : table)
        if (key == text)   // exact, case-sensitive
            return info;
    // Also the result for the " " key of a line without "]".
    return {};
}
} // namespace filtertext
