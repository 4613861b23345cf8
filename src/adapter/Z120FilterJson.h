#pragma once

#include "JsonSection.h"
#include "Z120Records.h"

// EQ bands and channels as the reference controller's sections and the settings files hold them.
namespace filterjson
{
// A band entry of a calibration or headphone EQ file over `band`: owner "DEVICE", and each of
// "type", "x", "fc", "g", "q" from the entry or, when absent, "NOTCH", `absentX`, 20, 0 and 1.
// The band's coefficients stay.
Z120Filter fileBand (const juce::var& entry, int absentX, Z120Filter band);

// A band entry of a reply over `band`: each of "owner", "type", "x", "fc", "g", "q" that is
// present; an absent one keeps the band's value.
void readReplyBand (const juce::var& entry, Z120Filter& band);

// A channel of a reply over `channel`: "id", "gaindb", "sr" when present, and "sos" entry i
// into band i. Entries past the channel's eight bands are ignored.
void readReplyChannel (const juce::var& element, Z120ChannelFilters& channel);

// A band as a set message carries it: "x", "owner", "type", "fc", "g", "q", all from the band.
jsonsection::Writer bandMembers (const Z120Filter& band);

// The "sos" array of a value when it is one; null otherwise.
const juce::Array<juce::var>* sosOf (const juce::var& object);
} // namespace filterjson
