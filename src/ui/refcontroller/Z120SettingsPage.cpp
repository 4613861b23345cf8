/*
 * Ties a settings page to the group active at its construction and supplies the mutex that
 * putGroupRecord holds across its check and its store.
 */
#include "Z120SettingsPage.h"

#include "core/MainController.h"

Z120SettingsPage::Z120SettingsPage (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : adapter (adapterToUse), window (owner), controller (controllerToUse), openedGroup (controllerToUse)
{
}

void Z120SettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

NodeListLock& Z120SettingsPage::nodeListLock() const
{
    return controller.nodeListMutex;
}
