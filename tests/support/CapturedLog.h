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
// The framework's logger is one object for the whole test process, installed before main; a
// capture only joins and leaves its list, so a second rig's capture never swaps the logger while
// the first rig's transport thread logs. Captures nest: the newest one takes the lines. Start it
// before the threads whose lines it is to hold (a rig holds it ahead of its engine).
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
    int savedOutput = -1;         // the standard output's descriptor while it is sent aside
    std::FILE* aside = nullptr;   // where it goes meanwhile
};
} // namespace testsupport
