#include "DelayedCall.h"

#include <juce_events/juce_events.h>

namespace uicommon
{
namespace
{
DelayedCallRunner& installedRunner()   // message thread only
{
    static DelayedCallRunner runner;
    return runner;
}

// The calls still waiting belong to one list that the framework deletes when it shuts down, so
// a program (or test) that ends before a call is due leaves nothing behind.
class PendingCalls final : public juce::DeletedAtShutdown
{
public:
    static PendingCalls& get()   // message thread only
    {
        if (instance() == nullptr)
            instance() = new PendingCalls();
        return *instance();
    }

    ~PendingCalls() override { instance() = nullptr; }

    void add (int milliseconds, std::function<void()> call)
    {
        calls.add (new Call (*this, std::move (call)))->startTimer (juce::jmax (1, milliseconds));
    }

private:
    struct Call final : juce::Timer
    {
        Call (PendingCalls& list, std::function<void()> c) : owner (list), call (std::move (c)) {}

        void timerCallback() override
        {
            stopTimer();
            auto due = std::move (call);
            owner.calls.removeObject (this);   // deletes this
            if (due)
                due();
        }

        PendingCalls& owner;
        std::function<void()> call;
    };

    static PendingCalls*& instance()
    {
        static PendingCalls* list = nullptr;
        return list;
    }

    juce::OwnedArray<Call> calls;
};
} // namespace

void callAfterDelay (int milliseconds, std::function<void()> call)
{
    if (installedRunner())
        installedRunner() (milliseconds, std::move (call));
    else
        PendingCalls::get().add (milliseconds, std::move (call));
}

void setDelayedCallRunner (DelayedCallRunner runner)
{
    installedRunner() = std::move (runner);
}
} // namespace uicommon
