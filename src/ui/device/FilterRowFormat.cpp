/*
 * Turns a model's class name and a band id, or a profile shelf's type, into the caption parts and
 * slider limits of one row. deviceRowFormat sorts the class into a group, and notchOnlyRow or
 * monitorRow picks the entry, built by shelf or notch on top of RowFormat's defaults. No state is
 * kept between calls. What has no entry comes back as the plain defaults with an empty word, which
 * captionOf turns into an empty caption.
 */
#include "FilterRowFormat.h"
#include "DeviceDialogValues.h"

#include "devices/ModelCatalogue.h"

namespace filterrows
{
namespace
{
constexpr double kLowFrequencyNotchMax = 1000.0;   // Hz: the first generation's LF notches
constexpr double kSubwooferNotchMax = 120.0;       // Hz
constexpr double kTeMonitorNotchMin = 20.0;        // Hz
constexpr double kTeMonitorNotchMax = 18000.0;     // Hz
constexpr double kBoostingLowShelfMax = 6.0;       // dB: Low Shelf 1 of the second generation
constexpr double kHighShelfMax = 3.0;              // dB: High Shelf 1 of every monitor, and the profile shelves
constexpr double kBoostingNotchMax = 6.0;          // dB: the second generation's first four notches
using devicedialog::kFirstNotchId;
constexpr int kBoostingNotchCount = 4;

bool isOneOf (const juce::String& className, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (className.equalsIgnoreCase (name))
            return true;
    return false;
}

// The frequency range keeps the defaults, 10 to 21000 Hz; a shelf has no Q to show.
RowFormat shelf (const char* word, int number, bool plus, double maxGain)
{
    RowFormat format;
    format.word = word;
    format.number = number;
    format.plus = plus;
    format.maxGain = maxGain;
    format.showsQ = false;
    return format;
}

// Starts as a band that can only cut: plus stays false and the gain ends at 0 dB until a caller
// raises it.
RowFormat notch (const char* word, int number, double maxFrequency)
{
    RowFormat format;
    format.word = word;
    format.number = number;
    format.maxFrequency = maxFrequency;
    return format;
}

RowFormat notchOnlyRow (const juce::String& className, int bandId)
{
    // Ids count from 0 and captions from 1, so id 0 reads "Notch 1".
    auto format = notch ("Notch", bandId + 1, kSubwooferNotchMax);
    if (className.equalsIgnoreCase (ModelCatalogue::kTEMonitorGen1))
    {
        format.minFrequency = kTeMonitorNotchMin;
        format.maxFrequency = kTeMonitorNotchMax;
    }
    return format;
}

RowFormat monitorRow (bool secondGeneration, int bandId)
{
    switch (bandId)
    {
        case 0: return secondGeneration ? shelf ("Low Shelf", 1, true, kBoostingLowShelfMax) : shelf ("Low Shelf", 1, false, 0.0);
        case 1: return shelf ("Low Shelf", 2, false, 0.0);
        case 2: return shelf ("High Shelf", 1, true, kHighShelfMax);
        case 3: return shelf ("High Shelf", 2, false, 0.0);
        default: break;
    }
    // Keeps an id below the notches, such as a negative one, from getting a notch number of zero
    // or less.
    if (bandId < kFirstNotchId)
        return {};
    if (secondGeneration)
    {
        // Id 4 becomes Notch 1 and id 7 Notch 4, the last that may boost, to +6 dB; id 8 becomes
        // Notch 5, which only cuts. Higher ids go on counting without an upper bound.
        auto format = notch ("Notch", bandId - 3, RowFormat().maxFrequency);
        if (bandId < kFirstNotchId + kBoostingNotchCount)
        {
            format.plus = true;
            format.maxGain = kBoostingNotchMax;
        }
        return format;
    }
    // The first generation's notches alternate: bands 4 and 6 are the HF notches, the rest LF.
    switch (bandId)
    {
        case 4: return notch ("HF Notch", 1, RowFormat().maxFrequency);
        case 6: return notch ("HF Notch", 2, RowFormat().maxFrequency);
        case 5: return notch ("LF Notch", 1, kLowFrequencyNotchMax);
        // The LF count goes on after id 5: ids 7, 8 and 9 give LF Notch 2, 3 and 4.
        case 7:
        case 8:
        case 9: return notch ("LF Notch", bandId - 5, kLowFrequencyNotchMax);
        default: return {};
    }
}
} // namespace

ClassGroup classGroupOf (const juce::String& className)
{
    using MC = ModelCatalogue;
    if (isOneOf (className, { MC::kTwowayGen1, MC::kThreewayGen1, MC::kThreewayGen1_1 }))
        return ClassGroup::firstGenerationMonitor;
    if (isOneOf (className, { MC::kTwowayGen2, MC::kThreewayGen2, MC::kWooferExtensionGen2 }))
        return ClassGroup::secondGenerationMonitor;
    if (isOneOf (className, { MC::kSubwooferGen1, MC::kTESubwooferGen1, MC::kSubwooferGen2, MC::kTEMonitorGen1 }))
        return ClassGroup::notchOnly;
    return ClassGroup::other;
}

bool isMonitor (ClassGroup group)
{
    return group == ClassGroup::firstGenerationMonitor || group == ClassGroup::secondGenerationMonitor;
}

RowFormat deviceRowFormat (const juce::String& className, int bandId)
{
    switch (classGroupOf (className))
    {
        case ClassGroup::notchOnly: return notchOnlyRow (className, bandId);
        case ClassGroup::firstGenerationMonitor: return monitorRow (false, bandId);
        case ClassGroup::secondGenerationMonitor: return monitorRow (true, bandId);
        case ClassGroup::other: break;
    }
    return {};
}

// Unlike class names, the type must match exactly, case included.
RowFormat profileRowFormat (const juce::String& bandType)
{
    if (bandType == "LOWSHELF")
        return shelf ("Low Shelf", 1, true, kHighShelfMax);
    if (bandType == "HISHELF")
        return shelf ("High Shelf", 1, true, kHighShelfMax);
    return {};
}

juce::String captionOf (const RowFormat& format)
{
    // Without this check an empty word would still give a caption made of a blank and a number.
    if (format.word.isEmpty())
        return {};
    // Only the word is translated; number and plus are added after it, as in "High Shelf 1+".
    return TRANS (format.word) + " " + juce::String (format.number) + (format.plus ? "+" : "");
}
} // namespace filterrows
