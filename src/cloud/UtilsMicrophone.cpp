#include "Utils.h"

#include "core/CloudHook.h"
#include "platform/HttpClient.h"

juce::String Utils::CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                         std::shared_ptr<platform::HttpCancelToken> cancel)
{
    CloudHook* hook = CloudHook::installed();
    return hook != nullptr ? hook->CheckMicFileInCloud (serial, kind, std::move (cancel)) : juce::String();
}

bool Utils::DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                      std::shared_ptr<platform::HttpCancelToken> cancel)
{
    CloudHook* hook = CloudHook::installed();
    return hook != nullptr && hook->DownloadMicFileFromCloud (serial, kind, std::move (cancel));
}
