// The reference controller's settings sections as the program sets them. Each setter keeps the
// record whatever the adapter is; the per-group sections go into the active group preset too.
#include "Adapter.h"

// The link takes the node-list lock: these setters hold none of the adapter's locks when they
// call it.
void Adapter::setUserEq (Z120UserEq settings, bool force)
{
    juce::ignoreUnused (force);
    ueq.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupUserEq (settings);
}

void Adapter::setAnalogOutLevels (Z120OutputSettings settings, bool force)
{
    juce::ignoreUnused (force);
    aout.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupAnalogOut (settings);
}

void Adapter::setDigitalOutLevels (Z120OutputSettings settings, bool force)
{
    juce::ignoreUnused (force);
    dout.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupDigitalOut (settings);
}

void Adapter::setUi (const Z120UiSettings& settings, bool force)
{
    juce::ignoreUnused (force);
    ui.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupUi (settings);
}

void Adapter::setDose (const Z120DoseSettings& settings, bool force)
{
    juce::ignoreUnused (force);
    dose.set (settings);
}
