#include "platform/QuitSignals.h"
#include "platform/SleepListener.h"
#include "platform/UserInstanceLock.h"
#include "support/CapturedLog.h"
#include "support/KeptQuitSignals.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace TAV_FILE_ID
{
namespace
{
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
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    Received received;
    {
        platform::UserInstanceLock first (name, folder);
        ASSERT_EQ (first.acquireOrHandOver ("first", [&] (const juce::String& c) { received.add (c); }),
                   platform::UserInstanceLock::Outcome::acquired);

        const juce::String lines[] = { "--simulate X720", "", juce::String::fromUTF8 ("na\xc3\xafve \"quoted\"") };
        for (const auto& commandLine : lines)
        {
            platform::UserInstanceLock second (name, folder);
            EXPECT_EQ (second.acquireOrHandOver (commandLine, [] (const juce::String&) {}),
                       platform::UserInstanceLock::Outcome::handedOver);
        }
        ASSERT_TRUE (received.waitFor (3));
        EXPECT_EQ (received.get(), juce::StringArray (lines, 3));
    }
    // Freed with its holder: the next launch is the instance.
    platform::UserInstanceLock later (name, folder);
    EXPECT_EQ (later.acquireOrHandOver ("", [] (const juce::String&) {}), platform::UserInstanceLock::Outcome::acquired);
}

// One program per settings folder: another folder (another HOME) starts its own, while another
// name of the same folder (a link) hands over.
TEST (UserInstanceLock, EachSettingsFolderHasItsOwnInstance)
{
    using Outcome = platform::UserInstanceLock::Outcome;
    const testsupport::TemporaryRoot temp;
    const juce::File first = temp.at ("home-a/.config/Hovrin");
    const juce::File second = temp.at ("home-b/.config/Hovrin");
    const juce::File linkToFirst = temp.at ("link-to-a");
    ASSERT_TRUE (first.createDirectory());
    ASSERT_TRUE (second.createDirectory());
    ASSERT_TRUE (first.createSymbolicLink (linkToFirst, true));

    const juce::String name = uniqueName();
    const auto ignore = [] (const juce::String&) {};
    platform::UserInstanceLock holderOfFirst (name, first);
    ASSERT_EQ (holderOfFirst.acquireOrHandOver ("", ignore), Outcome::acquired);
    platform::UserInstanceLock holderOfSecond (name, second);
    EXPECT_EQ (holderOfSecond.acquireOrHandOver ("", ignore), Outcome::acquired);
    platform::UserInstanceLock throughTheLink (name, linkToFirst);
    EXPECT_EQ (throughTheLink.acquireOrHandOver ("", ignore), Outcome::handedOver);
    platform::UserInstanceLock againOnSecond (name, second);
    EXPECT_EQ (againOnSecond.acquireOrHandOver ("", ignore), Outcome::handedOver);
}

// Each quit signal: kill, Ctrl+C, and the hang-up of the terminal the program runs in.
constexpr int kQuitSignals[] = { SIGTERM, SIGINT, SIGHUP };

TEST (QuitSignals, TermIntAndHupReachTheHandlerOffTheSignal)
{
    const testsupport::KeptQuitSignals testProcess;
    Received received;
    {
        platform::QuitSignals signals ([&] { received.add ("quit"); });
        int count = 0;
        for (const int quit : kQuitSignals)
        {
            ASSERT_EQ (::raise (quit), 0);
            ASSERT_TRUE (received.waitFor (++count)) << "signal " << quit;
        }
    }
    EXPECT_EQ (received.get().size(), 3);
}

// A hang-up (or SIGTERM) ignored when the program started, as under nohup, stays ignored: no
// quit, and the process lives on, while the object lives and after it has gone. A quit signal
// that came in with its default action is still taken.
TEST (QuitSignals, ASignalIgnoredAtTheStartStaysIgnored)
{
    for (const int ignoredAtStart : { SIGHUP, SIGTERM })
    {
        const testsupport::KeptQuitSignals testProcess;
        (void) std::signal (ignoredAtStart, SIG_IGN);
        const int taken = ignoredAtStart == SIGHUP ? SIGTERM : SIGHUP;
        Received received;
        {
            platform::QuitSignals signals ([&] { received.add ("quit"); });
            ASSERT_EQ (::raise (ignoredAtStart), 0);
            ASSERT_EQ (::raise (taken), 0);
            ASSERT_TRUE (received.waitFor (1)) << "signal " << taken;
        }   // joined: a quit from the ignored signal, raised first, would have been taken by now
        EXPECT_EQ (received.get().size(), 1) << "signal " << ignoredAtStart;
        ASSERT_EQ (::raise (ignoredAtStart), 0);
    }
}

// A program that has begun to shut down takes no further quit: neither the handler nor the
// signal's default action, which would end the process, and not after the object is gone.
TEST (QuitSignals, IgnoredFromNowForTheRestOfTheProcess)
{
    const testsupport::KeptQuitSignals testProcess;
    Received received;
    {
        platform::QuitSignals signals ([&] { received.add ("quit"); });
        signals.ignoreFromNow();
        for (const int quit : kQuitSignals)
            ASSERT_EQ (::raise (quit), 0);
    }   // joined: a signal taken before would have reached the handler by now
    EXPECT_EQ (received.get().size(), 0);
    for (const int quit : kQuitSignals)
        ASSERT_EQ (::raise (quit), 0);   // the process lives on
}

// A write to a pipe whose reader has gone (a terminal closed under `tee`) fails with EPIPE and
// does not end the process, while the program runs and while it shuts down.
TEST (QuitSignals, AWriteToAPipeWithoutReaderFailsWithoutEndingTheProcess)
{
    const testsupport::KeptQuitSignals testProcess;
    const auto writeToAClosedPipe = [] {
        int ends[2] = { -1, -1 };
        if (::pipe (ends) != 0)
            return 0;
        ::close (ends[0]);
        const char byte = 'x';
        const ssize_t written = ::write (ends[1], &byte, 1);
        const int error = written < 0 ? errno : 0;
        ::close (ends[1]);
        return error;
    };
    platform::QuitSignals signals ([] {});
    EXPECT_EQ (writeToAClosedPipe(), EPIPE);
    signals.ignoreFromNow();
    EXPECT_EQ (writeToAClosedPipe(), EPIPE);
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
        // The listener's thread finds no bus: waited for as long as a busy machine may take.
        for (int i = 0; i < 3000 && ! log.has ("No system bus: suspend and resume are not followed."); ++i)
            juce::Thread::sleep (10);
        listener.releaseSleepDelay();
    }
    EXPECT_EQ (log.count ("No system bus: suspend and resume are not followed."), 1);
    EXPECT_EQ (calls.load(), 0);
}
} // namespace
} // namespace TAV_FILE_ID
