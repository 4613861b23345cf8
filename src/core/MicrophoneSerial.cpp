/*
 * Builds the microphone's file names from its serial: the filter file's prefix depends on the
 * serial's numeric value, the correction file's does not.
 */
#include "MicrophoneSerial.h"

#include "platform/TextDecoding.h"

namespace
{
constexpr int kFirstNewModelSerial = 200000;
constexpr const char* kOlderModelPrefix = "HovrinU720A";
constexpr const char* kNewerModelPrefix = "HovrinV800A";
} // namespace

namespace microphoneserial
{
juce::String workingForm (const juce::String& serial)
{
    if (serial == "0")
        return "000000";
    if (serial == "1")
        return "000001";
    return serial;
}

juce::String filterFilePrefix (const juce::String& serial)
{
    return platform::leadingInteger (serial) >= kFirstNewModelSerial ? kNewerModelPrefix : kOlderModelPrefix;
}

// The serial is not normalised here; "0" yields a name ending in "0_filter.json" unless the caller
// applies workingForm first.
juce::String filterFileName (const juce::String& serial)
{
    return filterFilePrefix (serial) + serial + "_filter.json";
}

juce::String correctionFileName (const juce::String& serial)
{
    return kOlderModelPrefix + serial + ".txt";
}
} // namespace microphoneserial
