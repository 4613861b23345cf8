#pragma once

#include <juce_core/juce_core.h>

class Adapter;

namespace optimiserinput
{
// The adapter at address 1 as the optimiser input files describe it: model, name, serial,
// firmware and hardware texts, in that order.
juce::var adapterIdentity (Adapter& adapter);
} // namespace optimiserinput
