/*
 * Drives the message loop for tests that wait on windows, workers or display events. The waits
 * poll a condition between short runs of the loop, so they must be called where the loop may be
 * run.
 */
#include "GuiFixture.h"

namespace uitest
{
void keepGuiForTheSuite()
{
    testsupport::keepGuiUntilTheSuiteEnds();
}

void endGuiForTheSuite()
{
    testsupport::endKeptGui();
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
        // Asked once more at the deadline, so a limit of 0 or less still checks the condition,
        // without running the loop.
        if (juce::Time::getMillisecondCounter() >= end)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

void pump (int ms)
{
    testsupport::runMessagesFor (ms);
}

bool cancelProgressWindow (juce::AlertWindow& window, int limitMs)
{
    juce::Button* cancel = nullptr;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cancel = button;
    if (cancel == nullptr)
        return false;
    // Becomes null once the window is deleted, so the wait never touches a window that has gone.
    juce::Component::SafePointer<juce::AlertWindow> shown (&window);
    cancel->triggerClick();
    return pumpUntil ([&shown] { return shown == nullptr; }, limitMs);
}

ForegroundWindow::ForegroundWindow()
{
    setBounds (0, 0, 800, 600);
    setWantsKeyboardFocus (true);
    // On the desktop and visible before it asks for the focus, which a component that is not
    // showing cannot take.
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
    // An existing file is deleted first because FileOutputStream appends, which would leave the
    // old picture at the front.
    const juce::File file = folder.getChildFile (name + ".png");
    (void) file.deleteFile();
    const juce::Image image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace uitest
