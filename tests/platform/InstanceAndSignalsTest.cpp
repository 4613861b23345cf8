#include "platform/QuitSignals.h"
#include "platform/SleepListener.h"
#include "platform/UserInstanceLock.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

namespace
{
// What a handler running on another thread received, waited for with a bound.
class Received
{
public:
    void add (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        items.add (text);
        changed.notify_all();
    }
    bool waitFor (int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (10), [&] { return items.size() >= count; });
    }
    juce::StringArray get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return items;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    juce::StringArray items;
};

juce::String uniqueName()
{
    return "TAVv5-test-" + juce::String (juce::Random::getSystemRandom().nextInt64());
}
} // namespace

TEST (UserInstanceLock, SecondLaunchHandsItsCommandLineToTheFirst)
{
    const juce::String name = uniqueName();
    Received received;
    {
        platform::UserInstanceLock first (name);
        ASSERT_EQ (first.acquireOrHandOver ("first", [&] (const juce::String& c) { received.add (c); }),
                   platform::UserInstanceLock::Outcome::acquired);

        const juce::String lines[] = { "--simulate X720", "", juce::String::fromUTF8 ("na\xc3\xafve \"quoted\"") };
        for (const auto& commandLine : lines)
        {
            platform::UserInstanceLock second (name);
            EXPECT_EQ (second.acquireOrHandOver (commandLine, [] (const juce::String&) {}),
                       platform::UserInstanceLock::Outcome::handedOver);
        }
        ASSERT_TRUE (received.waitFor (3));
        EXPECT_EQ (received.get(), juce::StringArray (lines, 3));
    }
    // Freed with its holder: the next launch is the instance.
    platform::UserInstanceLock later (name);
    EXPECT_EQ (later.acquireOrHandOver ("", [] (const juce::String&) {}), platform::UserInstanceLock::Outcome::acquired);
}

TEST (QuitSignals, TermAndIntReachTheHandlerOffTheSignal)
{
    Received received;
    {
        platform::QuitSignals signals ([&] { received.add ("quit"); });
        ASSERT_EQ (::raise (SIGTERM), 0);
        ASSERT_TRUE (received.waitFor (1));
        ASSERT_EQ (::raise (SIGINT), 0);
        ASSERT_TRUE (received.waitFor (2));
    }
    EXPECT_EQ (received.get().size(), 2);
}

TEST (SleepListener, WithoutASystemBusItLogsOneLine)
{
    if (juce::File ("/run/dbus/system_bus_socket").exists()
        || juce::SystemStats::getEnvironmentVariable ("DBUS_SYSTEM_BUS_ADDRESS", {}).isNotEmpty())
        GTEST_SKIP() << "a system bus is there";
    testsupport::CapturedLog log;
    std::atomic<int> calls { 0 };
    {
        platform::SleepListener listener ([&] (bool) { ++calls; });
        for (int i = 0; i < 200 && ! log.has ("No system bus: suspend and resume are not followed."); ++i)
            juce::Thread::sleep (10);
        listener.releaseSleepDelay();
    }
    EXPECT_EQ (log.count ("No system bus: suspend and resume are not followed."), 1);
    EXPECT_EQ (calls.load(), 0);
}
