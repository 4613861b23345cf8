#pragma once

#include <functional>

namespace uicommon
{
// Runs `call` on the message thread after `milliseconds`. By default the framework's timer;
// tests install a queue they run themselves.
void callAfterDelay (int milliseconds, std::function<void()> call);

using DelayedCallRunner = std::function<void (int milliseconds, std::function<void()> call)>;
// An empty runner puts the framework's timer back.
void setDelayedCallRunner (DelayedCallRunner runner);
} // namespace uicommon
