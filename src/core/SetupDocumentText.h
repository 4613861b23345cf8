#pragma once

#include "devices/DeviceRecord.h"

// Short names for the value formats of the setup document's writers.
namespace setupdocument
{
inline juce::String decimal (double value) { return devicerecord::formatDecimal (value); }
inline juce::String integer (int64_t value) { return devicerecord::formatInteger (value); }
inline juce::String flag (bool value) { return devicerecord::formatFlag (value); }

// What the stream holds past its position; 0 when its length is unknown.
inline juce::int64 bytesLeft (juce::InputStream& in)
{
    const juce::int64 total = in.getTotalLength();
    return total < 0 ? 0 : juce::jmax ((juce::int64) 0, total - in.getPosition());
}
} // namespace setupdocument
