#pragma once

#include "ProgressWindowList.h"
#include "platform/HttpClient.h"
#include "platform/ProgressReporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace uicommon
{
// The framework's thread with a modal progress window, whose worker reports through
// platform::ProgressReporter: status texts under the window's own lock, progress through a
// relay, a cancel as the thread's exit request. The concrete windows add run and threadComplete.
class ReportingProgressWindow : public juce::Component,
                                public juce::ThreadWithProgressWindow,
                                public platform::ProgressReporter
{
public:
    // The cancel button, when there is one, has the framework's text.
    ReportingProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton, int cancellingTimeOutMs,
                             juce::Component* componentToCentreAround = nullptr)
        : juce::ThreadWithProgressWindow (title, hasProgressBar, hasCancelButton, cancellingTimeOutMs, {},
                                          componentToCentreAround)
    {
    }

    void setProgress (double newProgress) override { progressRelay.set (newProgress); }
    void setStatusMessage (const juce::String& newMessage) override
    {
        juce::ThreadWithProgressWindow::setStatusMessage (newMessage);
    }
    bool exitRequested() const override { return threadShouldExit(); }

private:
    // The bar reads the framework's plain double on the message thread; the worker leaves its
    // latest value here and the relay copies it over there, at the bar's own rate.
    class ProgressRelay : private juce::Timer
    {
    public:
        explicit ProgressRelay (juce::ThreadWithProgressWindow& progressWindow) : window (progressWindow)
        {
            startTimer (kRelayMs);
        }
        ~ProgressRelay() override { stopTimer(); }
        void set (double progress) { latest.store (progress); }

    private:
        static constexpr int kRelayMs = 30;
        void timerCallback() override { window.setProgress (latest.load()); }

        juce::ThreadWithProgressWindow& window;
        std::atomic<double> latest { 0.0 };
    };

    ProgressRelay progressRelay { *this };
    ListedProgressWindow listed { *this };   // so that a shut-down can stop the worker

    JUCE_DECLARE_NON_COPYABLE (ReportingProgressWindow)
};

// A progress window whose worker's requests carry `cancel`, tripped as soon as the framework asks
// the worker to stop, so the request in flight ends within the cancel time-out and counts as
// failed. The concrete window still stops its worker in its own destructor, before its members go.
class CancelTokenProgressWindow : public ReportingProgressWindow, private juce::Thread::Listener
{
public:
    CancelTokenProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton, int cancellingTimeOutMs)
        : ReportingProgressWindow (title, hasProgressBar, hasCancelButton, cancellingTimeOutMs)
    {
        addListener (this);
    }
    ~CancelTokenProgressWindow() override { removeListener (this); }

protected:
    const std::shared_ptr<platform::HttpCancelToken> cancel = std::make_shared<platform::HttpCancelToken>();

private:
    void exitSignalSent() override { cancel->trip(); }

    JUCE_DECLARE_NON_COPYABLE (CancelTokenProgressWindow)
};
} // namespace uicommon
