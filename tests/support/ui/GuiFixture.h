#pragma once

#include "support/SuiteGui.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace uitest
{
// Runs the message loop until `done` answers true or `limitMs` passed; true when done. The
// default bound is generous: on a busy machine a worker or a display event may take seconds.
[[nodiscard]] bool pumpUntil (const std::function<bool()>& done, int limitMs = 30000);
// Runs the message loop for `ms`, and on until what was posted before the call has arrived.
void pump (int ms = 20);

using testsupport::StandaloneProcess;

// A test with the framework's GUI running (under a virtual display), started and shut down for this
// test alone: for a suite that needs the framework's start or shut-down in each test.
class GuiStartedPerTest : public ::testing::Test
{
protected:
    StandaloneProcess standalone;
    juce::ScopedJuceInitialiser_GUI gui;
};

// Keeps the framework's GUI running from the first to the last test of a suite (the fixture's
// SetUpTestSuite and TearDownTestSuite); the test's own initialisers then only count up and down.
void keepGuiForTheSuite();
void endGuiForTheSuite();
// Delivers what was posted and is still waiting; nothing without a message manager.
void deliverWaitingMessages();

// A fixture for a suite whose tests open windows, with or without a rig: the framework's start
// and shut-down cost more than most of its tests, so the suite starts it once (as a rig's
// `testsupport::SuiteGui` does). What a test posted and left waiting is delivered when its fixture
// goes, while it is still the running test, not in the next one.
template <typename Base = ::testing::Test>
class GuiKeptForTheSuite : public Base
{
public:
    static void SetUpTestSuite()
    {
        Base::SetUpTestSuite();
        keepGuiForTheSuite();
    }

    static void TearDownTestSuite()
    {
        endGuiForTheSuite();
        Base::TearDownTestSuite();
    }

protected:
    ~GuiKeptForTheSuite() override { deliverWaitingMessages(); }
};

// A test with the framework's GUI running (under a virtual display), kept for its suite as above.
class GuiFixture : public GuiKeptForTheSuite<GuiStartedPerTest>
{
};

// Clicks a progress window's Cancel (its only button) and waits until the window has gone: the
// framework stops the worker, and the window goes, only on the window's next timer tick, which a
// test must not end before. True when it had the button and went within `limitMs`.
[[nodiscard]] bool cancelProgressWindow (juce::AlertWindow& window, int limitMs = 10000);

// A window of the test's own, shown and holding the keyboard focus, so that the program counts as
// the one in front while it lives: a call-out box closes itself within 200 ms when the program is
// not, which a loaded machine lets happen before a test has looked at the box.
class ForegroundWindow : public juce::Component
{
public:
    ForegroundWindow();
    ForegroundWindow (const ForegroundWindow&) = delete;
    ForegroundWindow& operator= (const ForegroundWindow&) = delete;
};

// Writes the component as it paints to <build>/screenshots/<name>.png, for people to look at;
// true when the file was written.
[[nodiscard]] bool saveScreenshot (juce::Component& component, const juce::String& name);
} // namespace uitest
