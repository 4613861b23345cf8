#pragma once

#include "devices/DeviceRecord.h"

// Short names for the value formats of the setup document's writers.
namespace setupdocument
{
inline juce::String decimal (double value) { return devicerecord::formatDecimal (value); }
inline juce::String integer (int64_t value) { return devicerecord::formatInteger (value); }
inline juce::String flag (bool value) { return devicerecord::formatFlag (value); }
} // namespace setupdocument
