#pragma once

#include "platform/HttpClient.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace uicommon
{
// The job of a progress window's worker: it reports to the window and hands the token to its
// requests. It waits only in steps that the token or the thread's stop request ends, since the
// framework kills a worker still running a second after the cancel.
using ProgressWork = std::function<void (platform::ProgressReporter& reporter, std::shared_ptr<platform::HttpCancelToken> token)>;
// Runs on the message thread once the worker has returned; `cancelled` when the user cancelled.
using ProgressDone = std::function<void (bool cancelled)>;
// What a Cancel gives back besides the window (no box, no next window): run in place of `done`
// when the shut-down stops the worker.
using ProgressStopped = std::function<void()>;

// Runs `work` on the worker of a modal progress window titled `title`, with a progress bar and,
// when `cancellable`, a Cancel button that trips the work's token as the worker is asked to stop.
// Returns at once; the window deletes itself before `done` runs. Message thread only.
void runWithProgress (const juce::String& title, bool cancellable, ProgressWork work, ProgressDone done,
                      ProgressStopped stopped = {});

// For shut-down, before what the workers use goes: deletes every window of runWithProgress still
// there (a cancelled one stays until its next timer tick), each joining its worker; their `done`
// does not run. Message thread only.
void endProgressWork();
} // namespace uicommon
