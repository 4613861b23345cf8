#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The text styles the two information popups share. No label is editable, and every text is
// set without a change notification.
namespace infopopup
{
void styleTitle (juce::Label& label, juce::Justification justification);
void styleCaption (juce::Label& label, juce::Justification justification);
void styleValue (juce::Label& label, juce::Justification justification, float height = 12.0f);
void styleSeparator (juce::Label& label, juce::Colour background);
void setText (juce::Label& label, const juce::String& text);
// The SOLO and MUTE toggles, coloured from `themed`'s theme and set from the node's state text
// ("soloed", "muted").
void setUpSoloAndMute (juce::TextButton& solo, juce::TextButton& mute, const juce::Component& themed,
                       const juce::String& state);
// A caption or value label placed once, at construction.
void placeLabel (juce::Component& parent, juce::Label& label, juce::Rectangle<int> bounds);
} // namespace infopopup
