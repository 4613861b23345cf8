#pragma once

#include "platform/ProgressReporter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace testsupport
{
// Keeps every progress value and status message a job reports; `requestExit` plays the user's
// cancel. Safe to report to from the job's thread while the test reads.
class RecordingProgressReporter : public platform::ProgressReporter
{
public:
    void setProgress (double progress) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        progressValues.push_back (progress);
    }
    void setStatusMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.add (message);
    }
    bool exitRequested() const override { return exit.load(); }

    void requestExit() { exit.store (true); }
    std::vector<double> progress() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return progressValues;
    }
    juce::StringArray statusMessages() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return messages;
    }

private:
    mutable std::mutex mutex;
    std::vector<double> progressValues;
    juce::StringArray messages;
    std::atomic<bool> exit { false };
};
} // namespace testsupport
