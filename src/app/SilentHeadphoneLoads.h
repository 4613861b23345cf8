#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class GroupRecord;
class MainController;

namespace platform
{
class HttpCancelToken;
}

// The headphone corrections a group activation asks for without telling the user. A missing file
// is downloaded on this object's worker, so neither the message thread nor the poll waits for
// the cloud; it is loaded afterwards on the message thread, and only while the group that asked
// (the object, not its number) is still the active one.
class SilentHeadphoneLoads
{
public:
    SilentHeadphoneLoads();
    ~SilentHeadphoneLoads();

    SilentHeadphoneLoads (const SilentHeadphoneLoads&) = delete;
    SilentHeadphoneLoads& operator= (const SilentHeadphoneLoads&) = delete;

    // From any thread not holding the node-list lock: loads the correction at once when the System
    // folder holds it, otherwise queues its download for the controller's active group.
    void load (MainController& controller, const juce::String& serial);

    // Cancels the download in flight, drops the queued ones and joins the worker; loads posted
    // to the message thread and not yet run are dropped. Call it on the message thread before
    // the controller goes. Later loads do nothing.
    void stop();

private:
    struct Job
    {
        MainController* controller = nullptr;
        juce::String serial;
        const GroupRecord* group = nullptr;
    };

    void run();
    void loadOnMessageThread (const Job& job);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::shared_ptr<platform::HttpCancelToken> current;
    bool stopping = false;
    // Read by the loads posted to the message thread, which may run after this object has gone.
    std::shared_ptr<std::atomic<bool>> alive;
    std::thread worker;
};
