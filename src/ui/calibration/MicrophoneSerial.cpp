/*
 * Maps a microphone's serial text to its working form and to its filter file's prefix, with no
 * state kept.
 */
#include "MicrophoneSerial.h"

#include "platform/TextDecoding.h"

namespace
{
constexpr int kFirstNewModelSerial = 200000;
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
    // 199999 gives the second prefix, 200000 the first.
    return platform::leadingInteger (serial) >= kFirstNewModelSerial ? "HovrinV800A" : "HovrinU720A";
}
} // namespace microphoneserial
