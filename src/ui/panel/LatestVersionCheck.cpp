/*
 * Puts one question to the cloud on a worker thread and passes a "yes" on to the message thread.
 */
#include "LatestVersionCheck.h"

#include "core/CloudHook.h"
#include "platform/HttpClient.h"

#include <juce_events/juce_events.h>

LatestVersionCheck::LatestVersionCheck (CloudHook* cloud, std::function<void()> whenNewer)
    : cancel (std::make_shared<platform::HttpCancelToken>())
{
    if (cloud == nullptr)
        return;
    // Captures the shared token by value instead of `this`, so the worker reads no member.
    worker = std::thread ([cloud, token = cancel, onNewer = std::move (whenNewer)] {
        if (cloud->checkLatestVersion (token) == "yes" && ! token->tripped() && onNewer)
            juce::MessageManager::callAsync (onNewer);
    });
}

LatestVersionCheck::~LatestVersionCheck()
{
    cancel->trip();
    if (worker.joinable())
        worker.join();
}
