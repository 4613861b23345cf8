#pragma once

#include <juce_events/juce_events.h>

namespace testsupport
{
// The framework treats the process as a program (X error handling, threads) only when it knows
// how to make an application; without that an X error the virtual display raises for a new
// window ends the process. Set while the framework starts and runs.
struct StandaloneProcess
{
    StandaloneProcess();
    ~StandaloneProcess();
    StandaloneProcess (const StandaloneProcess&) = delete;
    StandaloneProcess& operator= (const StandaloneProcess&) = delete;

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

// Runs the message loop for `ms`, and on until what was posted before the call has arrived.
void runMessagesFor (int ms);

// Starts the framework's GUI, as a program's, unless it runs already, and keeps it running until
// the test suite that is running ends (CTest runs each suite as a process of its own). Outside a
// suite it starts nothing.
void keepGuiUntilTheSuiteEnds();
// Shuts the kept GUI down now; the suite's end does so too.
void endKeptGui();

// The framework's GUI for a rig: the framework's start and shut-down (the display connection,
// the desktop with its dark-mode probe, the font list) cost more than most of the tests that
// build a rig, so it starts with the suite's first rig and stays until the suite ends. What a
// test posted and left waiting is delivered when its rig goes, while it is still the running
// test, not in the next one.
class SuiteGui
{
public:
    SuiteGui() = default;
    ~SuiteGui();
    SuiteGui (const SuiteGui&) = delete;
    SuiteGui& operator= (const SuiteGui&) = delete;

private:
    struct KeepForTheSuite
    {
        KeepForTheSuite() { keepGuiUntilTheSuiteEnds(); }
    };

    KeepForTheSuite keep;                  // first: the framework starts kept
    juce::ScopedJuceInitialiser_GUI gui;   // then only counts up and down
};
} // namespace testsupport
