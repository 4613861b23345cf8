#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

namespace benchsupport
{
// Takes the framework's log for as long as it lives, so that the lines the engine and the
// simulated adapter write (connections opened and closed with every rig) stay out of the
// benchmark's table. They are dropped: nothing reads them, and a long run would pile them up.
class QuietLog : public juce::Logger
{
public:
    QuietLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~QuietLog() override { juce::Logger::setCurrentLogger (previous); }

    QuietLog (const QuietLog&) = delete;
    QuietLog& operator= (const QuietLog&) = delete;

    void logMessage (const juce::String&) override {}

private:
    juce::Logger* previous;
};
} // namespace benchsupport

// The benchmark library's own main, run with the log taken; used without a semicolon after it,
// as it defines a function.
#define TAV_BENCHMARK_MAIN()                                             \
    int main (int argc, char** argv)                                     \
    {                                                                    \
        benchsupport::QuietLog quietLog;                                 \
        ::benchmark::Initialize (&argc, argv);                           \
        if (::benchmark::ReportUnrecognizedArguments (argc, argv))       \
            return 1;                                                    \
        ::benchmark::RunSpecifiedBenchmarks();                           \
        ::benchmark::Shutdown();                                         \
        return 0;                                                        \
    }
