#include "Z120SettingsPage.h"

Z120SettingsPage::Z120SettingsPage (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : adapter (adapterToUse), window (owner), controller (controllerToUse)
{
}

void Z120SettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
