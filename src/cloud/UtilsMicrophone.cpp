#include "Utils.h"

#include "core/CloudHook.h"

juce::String Utils::CheckMicFileInCloud (const juce::String& serial, const juce::String& kind)
{
    CloudHook* hook = CloudHook::installed();
    return hook != nullptr ? hook->CheckMicFileInCloud (serial, kind) : juce::String();
}

bool Utils::DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind)
{
    CloudHook* hook = CloudHook::installed();
    return hook != nullptr && hook->DownloadMicFileFromCloud (serial, kind);
}
