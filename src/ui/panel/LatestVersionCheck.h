#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <thread>

class CloudHook;

namespace platform
{
class HttpCancelToken;
}

// The cloud's latest-version question, asked on a thread of its own so the page never waits for
// the network. The owner's destructor ends the question (its request is cancelled) and joins the
// thread, so nothing it was handed is used after the owner has gone.
class LatestVersionCheck
{
public:
    // Asks `cloud` (none: nothing is asked); when it knows a newer version, `onNewer` is posted to
    // the message thread, where it must itself check that its page still exists.
    LatestVersionCheck (CloudHook* cloud, std::function<void()> onNewer);
    ~LatestVersionCheck();

    LatestVersionCheck (const LatestVersionCheck&) = delete;
    LatestVersionCheck& operator= (const LatestVersionCheck&) = delete;

private:
    std::shared_ptr<platform::HttpCancelToken> cancel;
    std::thread worker;
};
