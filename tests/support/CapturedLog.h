#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <mutex>

namespace testsupport
{
// The framework log, captured for as long as the object lives, with the standard output sent
// aside meanwhile: a passing test prints nothing. When the running test has failed by the time
// the capture ends, what it held is written out after all (the output as it was, the log lines
// to the standard error, where the framework writes them when no logger is set).
//
// Install it before any thread that logs starts and let it go after that thread stopped: a rig
// holds it ahead of its engine for that reason. Captures nest; each puts back what it found.
class CapturedLog : public juce::Logger
{
public:
    CapturedLog();
    ~CapturedLog() override;

    CapturedLog (const CapturedLog&) = delete;
    CapturedLog& operator= (const CapturedLog&) = delete;

    void logMessage (const juce::String& message) override;

    bool has (const juce::String& line) const;
    int count (const juce::String& line) const;
    juce::StringArray lines() const;

private:
    void sendOutputAside();
    void takeOutputBack (bool replay);

    mutable std::mutex mutex;
    juce::StringArray captured;
    juce::Logger* previousLogger = nullptr;
    int savedOutput = -1;         // the standard output's descriptor while it is sent aside
    std::FILE* aside = nullptr;   // where it goes meanwhile
};
} // namespace testsupport
