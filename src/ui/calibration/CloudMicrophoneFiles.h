#pragma once

#include "core/CloudHook.h"
#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

#include <memory>

// The microphone files of the cloud as the calibration pages reach them: through the installed
// cloud hook, "" and false without one.
namespace calibrationpage
{
inline juce::String checkMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                         std::shared_ptr<platform::HttpCancelToken> token)
{
    CloudHook* hook = CloudHook::installed();
    return hook != nullptr ? hook->CheckMicFileInCloud (serial, kind, std::move (token)) : juce::String();
}

inline bool downloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                      std::shared_ptr<platform::HttpCancelToken> token)
{
    CloudHook* hook = CloudHook::installed();
    return hook != nullptr && hook->DownloadMicFileFromCloud (serial, kind, std::move (token));
}
} // namespace calibrationpage
