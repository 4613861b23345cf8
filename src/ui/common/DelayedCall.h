#pragma once

#include <functional>

namespace uicommon
{
// Runs `call` on the message thread after `milliseconds`. By default the framework's timer;
// tests install a queue they run themselves.
void callAfterDelay (int milliseconds, std::function<void()> call);

// Drops every call still waiting on the framework's timer: a program that shuts down deletes
// what those calls would reach.
void cancelDelayedCalls();

using DelayedCallRunner = std::function<void (int milliseconds, std::function<void()> call)>;
// An empty runner puts the framework's timer back.
void setDelayedCallRunner (DelayedCallRunner runner);
} // namespace uicommon
