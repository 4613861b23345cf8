#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bracket that leads from the reference-level button down to the preset-level buttons
// while the active group has a calibrated reference level. Only the right part of an outlined
// rectangle shows: a top arm, a vertical bar and a bottom arm, open to the left.
class LinkComponent : public juce::Component
{
public:
    LinkComponent();

    void paint (juce::Graphics& g) override;
    void resized() override {}
};
