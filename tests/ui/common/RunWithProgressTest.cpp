/*
 * Starts work through uicommon::runWithProgress and checks how its window, its cancel token and
 * its final callback behave when the work is cancelled, shut down or left to finish. The work runs
 * beside the message thread and reports through atomics in the fixture's Outcome, while the `done`
 * callback notes what it finds at the moment it is called. Since `done` needs the message loop,
 * the tests pump that loop before they read its notes. The shut-down tests pump only afterwards,
 * to show that nothing comes late.
 */
#include "platform/HttpClient.h"
#include "platform/Pause.h"
#include "sim/cloud/CloudServer.h"
#include "support/TemporaryRoot.h"
#include "support/ui/GuiFixture.h"
#include "ui/common/ProgressWindowList.h"
#include "ui/common/RunWithProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The progress window as the user meets it: the modal window on the screen.
juce::AlertWindow* shownProgressWindow()
{
    // The cast gives null both when nothing is modal and when the modal component is of another
    // kind. Null does not mean the window is deleted: one that has left its modal state can still
    // be on the desktop, which alertWindowsOnScreen() tells.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Counts alert windows whether modal or not, so a window that has left its modal state but is not
// yet deleted still counts as 1.
int alertWindowsOnScreen()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return count;
}

// Looks at direct children only and returns the first match in child order, or null; a class
// derived from Child matches too.
template <typename Child>
Child* childOf (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Child*> (child))
            return found;
    return nullptr;
}

// What the bar shows, read as assistive technology reads it.
double barValue (juce::ProgressBar& bar)
{
    // A bar without a handler or a value interface reads as -1.0, which fails the comparison with
    // the expected progress instead of dereferencing null.
    auto* handler = bar.getAccessibilityHandler();
    return handler != nullptr && handler->getValueInterface() != nullptr ? handler->getValueInterface()->getCurrentValue() : -1.0;
}

// What the work and `done` saw, kept beyond the window.
struct Outcome
{
    // Atomic because the worker stores it while the message thread may be reading it.
    std::atomic<bool> workReturned { false };
    std::atomic<bool> tokenTripped { false };
    // Written by `done` only.
    std::vector<bool> doneCalls;
    // These start at values the tests would reject, so a `done` that never ran cannot pass; -1
    // also differs from a true count of no windows.
    bool doneOnMessageThread = false;
    bool workHadReturnedAtDone = false;
    int windowsLeftAtDone = -1;
};

// The callbacks made here capture the fixture, so the work must have returned before a test's
// fixture is destroyed.
class RunWithProgress : public uitest::GuiFixture
{
protected:
    uicommon::ProgressDone recordDone()
    {
        // Everything is sampled inside the call, because the worker and the window could have
        // changed by the time the test looks. Each call appends to doneCalls, so a second one
        // shows as a longer vector.
        return [this] (bool cancelled) {
            outcome.doneCalls.push_back (cancelled);
            outcome.doneOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            outcome.workHadReturnedAtDone = outcome.workReturned.load();
            outcome.windowsLeftAtDone = alertWindowsOnScreen();
        };
    }

    // Work that waits until its token is tripped, as a Cancel or a shut-down trips it.
    uicommon::ProgressWork workUntilCancelled()
    {
        // The pause's result is dropped, so only a tripped token ends the loop; a pause that
        // returns early just leads to another look at the token. workReturned is stored last,
        // after the loop is over.
        return [this] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            while (! token->tripped())
                (void) platform::pauseInterruptible (1000);
            outcome.workReturned.store (true);
        };
    }

    ::testing::AssertionResult ended()
    {
        // The test occupies the message thread itself, so `done` can run only while the test
        // pumps.
        if (! uitest::pumpUntil ([this] { return ! outcome.doneCalls.empty(); }, 10000))
            return ::testing::AssertionFailure() << "done never ran";
        uitest::pump (300);   // a second call would come in this time
        return ::testing::AssertionSuccess();
    }

    Outcome outcome;
};

TEST_F (RunWithProgress, CancelTripsTheTokenOfTheHeldRequestAndDoneFollowsTheWorker)
{
    // The route is held before the work starts, so the request stays unanswered until the token is
    // tripped.
    testsupport::TemporaryRoot root;
    sim::CloudServer::Options options;
    options.caFolder = root.at ("ca");
    sim::CloudServer server (options);
    ASSERT_TRUE (server.start());
    sim::CloudRoute held;
    held.held = true;
    server.setRoute ("GET", "/archive", held);

    // Starts true, so the later check for false passes only if send() came back with a reply that
    // was not opened.
    std::atomic<bool> replyOpened { true };
    uicommon::runWithProgress (
        "Downloading", true,
        [&] (platform::ProgressReporter&, std::shared_ptr<platform::HttpCancelToken> token) {
            platform::HttpClient client (server.caFile());
            platform::HttpRequest request;
            request.address = "https://" + server.tlsHost() + "/archive";
            request.timeoutMs = 600000;   // only the token ends it
            request.cancel = token;
            // Both results are stored before workReturned, so whoever reads workReturned as true
            // finds them in place.
            replyOpened.store (client.send (request).opened);
            outcome.tokenTripped.store (token->tripped());
            outcome.workReturned.store (true);
        },
        recordDone());

    // Waiting for the server to list the request makes the Cancel meet a request under way, not
    // one still to be sent.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! server.requests().empty(); }));
    juce::AlertWindow* window = shownProgressWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Downloading");
    ASSERT_EQ (window->getNumButtons(), 1);
    ASSERT_NE (childOf<juce::Button> (*window), nullptr);
    EXPECT_EQ (childOf<juce::Button> (*window)->getButtonText(), "Cancel");
    // The click is posted as a message and not handled in this call; the pumping in ended()
    // delivers it.
    window->triggerButtonClick ("Cancel");
    ASSERT_TRUE (ended());

    // Comparing the whole vector checks two things at once: one call, and that call told of the
    // cancel.
    EXPECT_EQ (outcome.doneCalls, std::vector<bool> { true });
    EXPECT_TRUE (outcome.tokenTripped.load());
    EXPECT_FALSE (replyOpened.load());
    EXPECT_TRUE (outcome.doneOnMessageThread);
    EXPECT_TRUE (outcome.workHadReturnedAtDone);
    EXPECT_EQ (outcome.windowsLeftAtDone, 0);
    EXPECT_EQ (shownProgressWindow(), nullptr);
}

// A shut-down just after a Cancel, before the window's next timer tick has stopped the worker:
// the worker has returned once endProgressWork does, the window is gone, and `done` never runs.
TEST_F (RunWithProgress, ShutDownRightAfterACancelJoinsTheWorker)
{
    uicommon::runWithProgress (
        "Working", true,
        workUntilCancelled(),
        recordDone());
    // Nothing is pumped from here to endProgressWork(), so the window's timer gets no tick in
    // which to stop the worker first.
    juce::AlertWindow* window = shownProgressWindow();
    ASSERT_NE (window, nullptr);
    window->exitModalState (0);   // what its Cancel does, at once
    EXPECT_EQ (shownProgressWindow(), nullptr) << "no longer modal, still there";
    EXPECT_EQ (alertWindowsOnScreen(), 1);

    uicommon::endProgressWork();
    EXPECT_TRUE (outcome.workReturned.load());
    EXPECT_EQ (alertWindowsOnScreen(), 0);
    // Gives a `done` still waiting in the message queue its chance to run, without which the empty
    // list would prove little.
    uitest::pump (300);
    EXPECT_TRUE (outcome.doneCalls.empty());
}

// The shut-down stops a running worker as a Cancel does: once the worker has returned, what the
// Cancel gives back runs, on the message thread, and `done`, with its boxes, never does.
TEST_F (RunWithProgress, AStopAtShutDownGivesBackWhatACancelGivesBack)
{
    int givenBack = 0;
    bool givenBackOnMessageThread = false, workHadReturned = false;
    uicommon::runWithProgress (
        "Working", true,
        workUntilCancelled(),
        recordDone(),
        [&] {
            ++givenBack;
            givenBackOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            workHadReturned = outcome.workReturned.load();
        });
    ASSERT_NE (shownProgressWindow(), nullptr);

    // The checks after this call come before any pumping, so the worker must have returned and the
    // callback must have run inside the call itself.
    uicommon::stopProgressWindows();
    EXPECT_EQ (givenBack, 1);
    EXPECT_TRUE (givenBackOnMessageThread);
    EXPECT_TRUE (workHadReturned);
    EXPECT_EQ (alertWindowsOnScreen(), 0);
    // A late second callback or a stray `done` would be delivered during this pump.
    uitest::pump (300);
    EXPECT_TRUE (outcome.doneCalls.empty());
    EXPECT_EQ (givenBack, 1);
}

// The work is held open by a flag so that the window can be examined while it runs, and is then
// let go to end without a cancel.
TEST_F (RunWithProgress, FinishedWorkShowsItsStatusAndProgressThenDoneRunsOnce)
{
    std::atomic<bool> release { false };
    uicommon::runWithProgress (
        "Preparing files", false,
        [&] (platform::ProgressReporter& reporter, std::shared_ptr<platform::HttpCancelToken> token) {
            reporter.setStatusMessage ("Copying the takes");
            reporter.setProgress (0.25);
            while (! release.load())
                if (! platform::pauseInterruptible (5))
                    break;
            outcome.tokenTripped.store (token->tripped());
            outcome.workReturned.store (true);
        },
        recordDone());

    juce::AlertWindow* window = shownProgressWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Preparing files");
    EXPECT_EQ (window->getNumButtons(), 0) << "nothing to cancel with";
    juce::ProgressBar* bar = childOf<juce::ProgressBar> (*window);
    ASSERT_NE (bar, nullptr);
    // The worker sets the status and the window shows it some time later, hence the wait; endsWith
    // allows for other text before the message.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return window->getDescription().endsWith ("Copying the takes"); }))
        << window->getDescription();
    // 0.25 is exact in binary floating point, so testing with == is sound here.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return barValue (*bar) == 0.25; })) << barValue (*bar);
    EXPECT_TRUE (outcome.doneCalls.empty()) << "the work is still running";

    release.store (true);
    ASSERT_TRUE (ended());
    // One call, with false for "not cancelled".
    EXPECT_EQ (outcome.doneCalls, std::vector<bool> { false });
    EXPECT_FALSE (outcome.tokenTripped.load());
    EXPECT_TRUE (outcome.doneOnMessageThread);
    EXPECT_TRUE (outcome.workHadReturnedAtDone);
    EXPECT_EQ (outcome.windowsLeftAtDone, 0);
    EXPECT_EQ (shownProgressWindow(), nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
