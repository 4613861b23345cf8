#include "CapturedLog.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace testsupport
{
CapturedLog::CapturedLog() : previousLogger (juce::Logger::getCurrentLogger())
{
    sendOutputAside();
    juce::Logger::setCurrentLogger (this);
}

CapturedLog::~CapturedLog()
{
    juce::Logger::setCurrentLogger (previousLogger);
    const bool failed = ::testing::Test::HasFailure();
    takeOutputBack (failed);
    if (failed)
        for (const auto& line : lines())
            std::fprintf (stderr, "%s\n", line.toRawUTF8());
}

void CapturedLog::logMessage (const juce::String& message)
{
    std::lock_guard<std::mutex> lock (mutex);
    captured.add (message);
}

bool CapturedLog::has (const juce::String& line) const
{
    std::lock_guard<std::mutex> lock (mutex);
    return captured.contains (line);
}

int CapturedLog::count (const juce::String& line) const
{
    std::lock_guard<std::mutex> lock (mutex);
    int n = 0;
    for (const auto& l : captured)
        n += l == line ? 1 : 0;
    return n;
}

juce::StringArray CapturedLog::lines() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return captured;
}

void CapturedLog::sendOutputAside()
{
    std::fflush (stdout);
    aside = std::tmpfile();
    if (aside == nullptr)
        return;
    savedOutput = ::dup (STDOUT_FILENO);
    if (savedOutput < 0 || ::dup2 (::fileno (aside), STDOUT_FILENO) < 0)
    {
        if (savedOutput >= 0)
            ::close (savedOutput);
        savedOutput = -1;
        std::fclose (aside);
        aside = nullptr;
    }
}

void CapturedLog::takeOutputBack (bool replay)
{
    if (aside == nullptr)
        return;
    std::fflush (stdout);
    ::dup2 (savedOutput, STDOUT_FILENO);
    ::close (savedOutput);
    if (replay)
    {
        std::rewind (aside);
        char buffer[4096];
        size_t n;
        while ((n = std::fread (buffer, 1, sizeof (buffer), aside)) > 0)
            std::fwrite (buffer, 1, n, stdout);
        std::fflush (stdout);
    }
    std::fclose (aside);
    aside = nullptr;
    savedOutput = -1;
}
} // namespace testsupport
