#pragma once

#include "FilterRowFormat.h"

#include <juce_core/juce_core.h>

class DeviceModel;

namespace filterrows
{
// Sends one band of a loudspeaker's filter list (type and id as getFilterList gives them)
// through the model's setter for its type, as the filter rows address it: a notch-only class
// takes its notches by id; a monitor its low shelves by id, high shelves by id - 2 and notches
// by id - 4, and a woofer extension's partner (`toPartner`) the unit's notch n as its notch
// n + 12 (id + 8). Other classes and types send nothing. The setter gets copies of the values
// to clamp. The caller holds the node-list lock.
void sendBand (DeviceModel& model, ClassGroup group, const juce::String& type, int id, bool toPartner, float frequencyHz,
               float gainDb, float q, bool noStore);
} // namespace filterrows
