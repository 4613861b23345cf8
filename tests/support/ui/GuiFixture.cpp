#include "GuiFixture.h"

#include <dlfcn.h>

#include <atomic>
#include <memory>

namespace uitest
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
} // namespace

void keepGuiForTheSuite()
{
    keptGui() = std::make_unique<KeptGui>();
}

void endGuiForTheSuite()
{
    keptGui().reset();
}

void deliverWaitingMessages()
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        pump (0);
}

bool pumpUntil (const std::function<bool()>& done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, limitMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pump (int ms)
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

bool cancelProgressWindow (juce::AlertWindow& window, int limitMs)
{
    juce::Button* cancel = nullptr;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cancel = button;
    if (cancel == nullptr)
        return false;
    juce::Component::SafePointer<juce::AlertWindow> shown (&window);
    cancel->triggerClick();
    return pumpUntil ([&shown] { return shown == nullptr; }, limitMs);
}

ForegroundWindow::ForegroundWindow()
{
    setBounds (0, 0, 800, 600);
    setWantsKeyboardFocus (true);
    addToDesktop (0);
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    // The focus arrives as an event from the display; a test that needs it fails on its own box.
    (void) pumpUntil ([] { return juce::Process::isForegroundProcess(); });
}

bool saveScreenshot (juce::Component& component, const juce::String& name)
{
    const juce::File folder (TAV_SCREENSHOTS_DIR);
    if (! folder.createDirectory())
        return false;
    const juce::File file = folder.getChildFile (name + ".png");
    (void) file.deleteFile();
    const juce::Image image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace uitest
