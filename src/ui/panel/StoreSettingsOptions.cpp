/*
 * Converts between the setup's option values and positions in the store dialog's combo boxes. The
 * item lists fix the positions, so adding or moving an item means changing its list and both of
 * its conversions together. Positions out of range, such as the -1 JUCE gives for no selection,
 * yield the first item's value.
 */
#include "StoreSettingsOptions.h"

#include <array>

namespace storeoptions
{
namespace
{
constexpr int kNeverSleep = -1;
// Minutes of the sleep-delay items after "Never Sleep".
constexpr std::array<int, 7> kDelayMinutes { 2, 10, 30, 60, 120, 180, 240 };
constexpr int kAnalog = 1;
constexpr int kDigital = 2;
constexpr int kAutomatic = 3;
} // namespace

juce::StringArray zpsDelayItems()
{
    return { TRANS ("Never Sleep"), TRANS ("2 min"), TRANS ("10 min"), TRANS ("30 min"),
             TRANS ("1 hour"), TRANS ("2 hour"), TRANS ("3 hour"), TRANS ("4 hour") };
}

juce::StringArray zpsSensitivityItems()
{
    return { TRANS ("High"), TRANS ("Medium"), TRANS ("Low") };
}

juce::StringArray ledItems()
{
    return { TRANS ("LEDs On"), TRANS ("LEDs Off") };
}

juce::StringArray inputItems()
{
    return { TRANS ("Automatic"), TRANS ("Analog"), TRANS ("Digital") };
}

int zpsDelayPosition (int minutes)
{
    // The + 1 skips "Never Sleep": 30 minutes is at index 2, so position 3, and zpsDelayMinutes
    // (3) reads index 2 again.
    for (size_t i = 0; i < kDelayMinutes.size(); ++i)
        if (kDelayMinutes[i] == minutes)
            return (int) i + 1;
    return 0;
}

int zpsSensitivityPosition (int sensitivity)
{
    return sensitivity == 1 || sensitivity == 2 ? sensitivity : 0;
}

int ledPosition (int ledDisable)
{
    return ledDisable == 1 ? 1 : 0;
}

int inputPosition (int inputMode)
{
    return inputMode == kAnalog || inputMode == kDigital ? inputMode : 0;
}

int zpsDelayMinutes (int position)
{
    return position >= 1 && position <= (int) kDelayMinutes.size() ? kDelayMinutes[(size_t) position - 1] : kNeverSleep;
}

int zpsSensitivityValue (int position)
{
    return position == 1 || position == 2 ? position : 0;
}

int ledDisableValue (int position)
{
    return position == 1 ? 1 : 0;
}

int inputModeValue (int position)
{
    // Analog and Digital have equal positions and values; Automatic is position 0 but value 3.
    return position == 1 || position == 2 ? position : kAutomatic;
}
} // namespace storeoptions
