/*
 * Loads a headphone correction from the System folder, fetching it from the cloud first when it is
 * missing. load() either finishes on the calling thread or queues a job; run() takes the jobs one
 * at a time, and after a successful download posts the loading to the message thread. The mutex
 * guards the queue, the stop flag and the current cancel token.
 */
#include "SilentHeadphoneLoads.h"

#include "cloud/Utils.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "platform/HttpClient.h"
#include "platform/SafeName.h"

#include <juce_events/juce_events.h>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

const GroupRecord* activeGroupOf (MainController& controller)
{
    const Lock lock (controller.nodeListMutex);
    return controller.getActiveGroup();
}

bool hasFile (const MainController& controller, const juce::String& serial)
{
    const juce::String name = serial + ".json";
    // Checked before the path is built; a refused name counts as a missing file.
    if (! platform::isSafeFileName (name.toStdString()))
        return false;
    const auto file = platform::childInside (controller.systemFolder, name);
    return file.has_value() && file->existsAsFile();
}
} // namespace

SilentHeadphoneLoads::SilentHeadphoneLoads() : alive (std::make_shared<std::atomic<bool>> (true)) {}

SilentHeadphoneLoads::~SilentHeadphoneLoads()
{
    stop();
}

void SilentHeadphoneLoads::load (MainController& controller, const juce::String& serial)
{
    if (hasFile (controller, serial))
    {
        (void) Utils::LoadHeadphoneEqFile (controller, serial);
        return;
    }
    // The active group is read before the mutex is taken, so the node-list lock and this mutex are
    // not held together.
    const Job job { &controller, serial, activeGroupOf (controller) };
    const std::lock_guard<std::mutex> lock (mutex);
    if (stopping)
        return;
    jobs.push_back (job);
    if (! worker.joinable())
        worker = std::thread ([this] { run(); });
    wake.notify_one();
}

void SilentHeadphoneLoads::stop()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
        jobs.clear();
        if (current != nullptr)
            current->trip();
    }
    // Calls already posted read this flag through their own shared copy and then do nothing.
    alive->store (false);
    wake.notify_one();
    if (worker.joinable())
        worker.join();
}

void SilentHeadphoneLoads::run()
{
    for (;;)
    {
        Job job;
        std::shared_ptr<platform::HttpCancelToken> token;
        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return stopping || ! jobs.empty(); });
            if (stopping)
                return;
            job = jobs.front();
            jobs.pop_front();
            // Made under the same lock that takes the job off the queue, so stop() finds either a
            // queued job to drop or a token to trip.
            token = current = std::make_shared<platform::HttpCancelToken>();
        }
        // Runs without the mutex, so load() and stop() need not wait for the network to get it.
        const bool downloaded = Utils::DownloadHPFileFromCloud (*job.controller, job.serial, token);
        {
            const std::lock_guard<std::mutex> lock (mutex);
            current.reset();
        }
        if (downloaded)
            juce::MessageManager::callAsync ([this, job, stillAlive = alive] {
                if (stillAlive->load())
                    loadOnMessageThread (job);
            });
    }
}

void SilentHeadphoneLoads::loadOnMessageThread (const Job& job)
{
    // The correction belongs to the group that asked; once another is active it is not sent.
    if (job.group != nullptr && activeGroupOf (*job.controller) == job.group)
        (void) Utils::LoadHeadphoneEqFile (*job.controller, job.serial);
}
