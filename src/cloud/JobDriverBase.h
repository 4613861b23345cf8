#pragma once

#include "platform/Pause.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace cloud
{
// What every cloud job driver does around its steps, for a job client of type `Client` (one
// with cancelRequests and StopAndDestroySession): the stop checks and the status line, the
// running client that a cancel reaches, kept in the job kind's `instance` while the job runs,
// and the client's hand-over at the end.
template <typename Client>
class JobDriverBase
{
public:
    using ClientEnd = std::function<void (std::unique_ptr<Client> client)>;

    // Any thread: the job stops at its next step, and the request in flight ends at once.
    void cancel()
    {
        cancelled.store (true);
        const std::lock_guard<std::mutex> lock (cancelLock);
        if (cancellable != nullptr)
            cancellable->cancelRequests();
    }

protected:
    JobDriverBase (platform::ProgressReporter& progressReporter, std::atomic<Client*>& runningInstance,
                   ClientEnd clientEnd)
        : reporter (progressReporter), endClient (std::move (clientEnd)), instance (runningInstance)
    {
    }

    // Continue after a step unless the job was asked to stop.
    [[nodiscard]] bool goOn() const { return ! reporter.exitRequested() && ! cancelled.load(); }

    [[nodiscard]] bool pauseUnlessStopped (int milliseconds) const
    {
        return platform::pauseInterruptible (milliseconds) && goOn();
    }

    void status (const juce::String& text) { reporter.setStatusMessage (text); }

    // The new client becomes the running one (a null one changes nothing).
    void adopt (std::unique_ptr<Client> client)
    {
        if (client == nullptr)
            return;
        const std::lock_guard<std::mutex> lock (cancelLock);
        cancellable = client.get();
        // A cancel that came before the client still ends its first request.
        if (cancelled.load())
            client->cancelRequests();
        instance = client.release();
    }

    // The job ends: the session goes (unless `destroySession` is false), then the client, to
    // `endClient` or deleted. A cancel still ends the session's last request, so the worker
    // returns in time.
    void finish (bool destroySession)
    {
        std::unique_ptr<Client> client (instance.exchange (nullptr));
        if (client == nullptr)
            return;
        if (destroySession)
            client->StopAndDestroySession();
        {
            const std::lock_guard<std::mutex> lock (cancelLock);
            cancellable = nullptr;
        }
        if (endClient)
            endClient (std::move (client));
    }

    platform::ProgressReporter& reporter;
    const ClientEnd endClient;

private:
    std::atomic<Client*>& instance;
    std::mutex cancelLock;   // leaf lock: the running client while a cancel may reach it
    Client* cancellable = nullptr;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (JobDriverBase)
};
} // namespace cloud
