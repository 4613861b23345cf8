#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace uicommon
{
// A progress window's bar reads the framework's plain double on the message thread; a worker
// leaves its latest value here and the relay copies it over there, at the bar's own rate.
class ProgressRelay : private juce::Timer
{
public:
    explicit ProgressRelay (juce::ThreadWithProgressWindow& progressWindow) : window (progressWindow)
    {
        startTimer (kRelayMs);
    }
    ~ProgressRelay() override { stopTimer(); }

    // Any thread.
    void set (double progress) { latest.store (progress); }

private:
    static constexpr int kRelayMs = 30;

    void timerCallback() override { window.setProgress (latest.load()); }

    juce::ThreadWithProgressWindow& window;
    std::atomic<double> latest { 0.0 };

    JUCE_DECLARE_NON_COPYABLE (ProgressRelay)
};
} // namespace uicommon
