#include "SuiteGui.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace testsupport
{
StandaloneProcess::StandaloneProcess() : previous (juce::JUCEApplicationBase::createInstance)
{
    // The framework loads the X libraries itself and unloads them at shut-down; what they keep
    // for the whole process would then look leaked at exit. Kept loaded instead.
    static void* const keptX11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
    (void) keptX11;

    if (previous == nullptr)
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
}

StandaloneProcess::~StandaloneProcess()
{
    juce::JUCEApplicationBase::createInstance = previous;
}

namespace
{
struct KeptGui
{
    StandaloneProcess standalone;
    juce::ScopedJuceInitialiser_GUI gui;
};

std::unique_ptr<KeptGui>& keptGui()
{
    static std::unique_ptr<KeptGui> kept;
    return kept;
}

class EndKeptGuiWithTheSuite final : public ::testing::EmptyTestEventListener
{
    void OnTestSuiteEnd (const ::testing::TestSuite&) override { endKeptGui(); }
};
} // namespace

void runMessagesFor (int ms)
{
    // A click or change posted before this call must have arrived when it returns, however long a
    // loaded machine keeps the queue from it: the queue is first in, first out, so a marker posted
    // now arrives after them.
    auto* messages = juce::MessageManager::getInstance();
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    messages->runDispatchLoopUntil (ms);
    constexpr juce::uint32 kQueueLimitMs = 10000;
    const auto end = juce::Time::getMillisecondCounter() + kQueueLimitMs;
    while (! arrived->load() && ! messages->hasStopMessageBeenSent() && juce::Time::getMillisecondCounter() < end)
        messages->runDispatchLoopUntil (5);
}

void keepGuiUntilTheSuiteEnds()
{
    if (keptGui() != nullptr || ::testing::UnitTest::GetInstance()->current_test_suite() == nullptr)
        return;
    static const bool listening = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append (new EndKeptGuiWithTheSuite());
        return true;
    }();
    (void) listening;
    keptGui() = std::make_unique<KeptGui>();
}

void endKeptGui()
{
    keptGui().reset();
}

SuiteGui::~SuiteGui()
{
    if (keptGui() != nullptr)
        runMessagesFor (0);
}
} // namespace testsupport
