#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The date and time texts a setup document carries ("18 Jul 2024", "3:07pm"), in English
// whatever the user's language, from a clock tests can set.
namespace setupstamp
{
using Clock = std::function<juce::Time()>;

// Replaces the clock; an empty one puts the system clock back.
void setClock (Clock clock);
juce::Time now();

// Day of month without leading zero, English three-letter month, four-digit year: "5 Jan 2025".
juce::String dateText (const juce::Time& time);
// Hour on a 12-hour clock (12 for 0 and 12), ':', two-digit minutes, "am" or "pm": "12:05am".
juce::String timeText (const juce::Time& time);
} // namespace setupstamp
