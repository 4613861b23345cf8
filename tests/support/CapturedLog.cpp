#include "CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace testsupport
{
namespace
{
// The one framework logger of a test process, installed before main and never replaced while
// threads may log: captures come and go in its list instead, and the newest one takes each line.
// Without a capture a line goes where the framework writes it without a logger.
class ProcessLogger : public juce::Logger
{
public:
    static ProcessLogger& instance()
    {
        static ProcessLogger* const logger = new ProcessLogger();   // lives as long as the process
        return *logger;
    }

    // Installs it unless it is the framework's logger already (a test of the program may have
    // set and cleared its own).
    void install()
    {
        if (juce::Logger::getCurrentLogger() != this)
            juce::Logger::setCurrentLogger (this);
    }

    void add (CapturedLog& capture)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        captures.push_back (&capture);
    }

    void remove (CapturedLog& capture)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        captures.erase (std::remove (captures.begin(), captures.end(), &capture), captures.end());
    }

    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (captures.empty())
            std::fprintf (stderr, "%s\n", message.toRawUTF8());
        else
            captures.back()->logMessage (message);
    }

private:
    std::mutex mutex;
    std::vector<CapturedLog*> captures;
};

const bool installedBeforeMain = [] {
    ProcessLogger::instance().install();
    return true;
}();
} // namespace

CapturedLog::CapturedLog()
{
    (void) installedBeforeMain;
    sendOutputAside();
    ProcessLogger::instance().install();
    ProcessLogger::instance().add (*this);
}

CapturedLog::~CapturedLog()
{
    ProcessLogger::instance().remove (*this);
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
