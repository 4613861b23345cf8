#pragma once

#include <juce_core/juce_core.h>

// How a filter band row looks for one band: its caption and the ranges of its controls, by the
// class of the device model (compared without regard to case) and the band's id, or by the
// type of a group's profile shelf.
namespace filterrows
{
enum class ClassGroup
{
    firstGenerationMonitor,    // TwowayGen1, ThreewayGen1, ThreewayGen1_1
    secondGenerationMonitor,   // TwowayGen2, ThreewayGen2, WooferExtensionGen2
    notchOnly,                 // SubwooferGen1, TESubwooferGen1, SubwooferGen2, TEMonitorGen1
    other,                     // no filter rows of its own
};

ClassGroup classGroupOf (const juce::String& className);
// Monitors carry two low shelves (ids 0, 1), two high shelves (2, 3), then notches (from 4).
bool isMonitor (ClassGroup group);

struct RowFormat
{
    juce::String word;        // untranslated; empty: the row keeps an empty caption
    int number = 0;
    bool plus = false;        // a band that can boost
    double minFrequency = 10.0;     // Hz
    double maxFrequency = 21000.0;  // Hz
    double maxGain = 0.0;           // dB; the minimum is always -20
    bool showsQ = true;
};

// The row of a device band. A band the table has no row for keeps the defaults and no caption.
RowFormat deviceRowFormat (const juce::String& className, int bandId);
// The row of a group's profile shelf ("LOWSHELF" or "HISHELF"): number 1 with the plus, up to
// +3 dB, no Q.
RowFormat profileRowFormat (const juce::String& bandType);

// The translated word, a blank, the number and, for a band that can boost, "+"; empty without a word.
juce::String captionOf (const RowFormat& format);
} // namespace filterrows
