#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// How a long job on a worker thread shows its progress and learns that the user cancelled it.
// A progress window implements it; the job never knows which window it reports to.
class ProgressReporter
{
public:
    virtual ~ProgressReporter() = default;

    // 0 to 1; a negative value shows an endless bar.
    virtual void setProgress (double progress) = 0;
    virtual void setStatusMessage (const juce::String& message) = 0;
    // True once the user cancelled: the job returns as soon as it can.
    [[nodiscard]] virtual bool exitRequested() const = 0;
};
} // namespace platform
