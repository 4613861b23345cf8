/*
 * Applies the popups' fonts, colours and alignment to labels and prepares the two state toggles.
 * The label styles share one helper that turns editing off and sets the alignment, then add their
 * own font or background. Texts and toggle states are set silently, so filling a popup triggers no
 * listener.
 */
#include "InfoPopupStyle.h"

#include "ui/common/ThemeColours.h"

namespace infopopup
{
namespace
{
void makeFixed (juce::Label& label, juce::Justification justification)
{
    label.setEditable (false, false, false);
    label.setJustificationType (justification);
}
} // namespace

void styleTitle (juce::Label& label, juce::Justification justification)
{
    makeFixed (label, justification);
    label.setFont (juce::Font (15.0f, juce::Font::bold));
    // Alpha 0x82 is 130 of 255, so about half of what lies behind the title shows through.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x82575959));
}

void styleCaption (juce::Label& label, juce::Justification justification)
{
    makeFixed (label, justification);
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

void styleValue (juce::Label& label, juce::Justification justification, float height)
{
    makeFixed (label, justification);
    label.setFont (juce::Font (height, juce::Font::plain));
}

void styleSeparator (juce::Label& label, juce::Colour background)
{
    makeFixed (label, juce::Justification::centredLeft);
    label.setColour (juce::Label::backgroundColourId, background);
}

void setText (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void placeLabel (juce::Component& parent, juce::Label& label, juce::Rectangle<int> bounds)
{
    parent.addAndMakeVisible (label);
    label.setBounds (bounds);
}
void setUpSoloAndMute (juce::TextButton& solo, juce::TextButton& mute, const juce::Component& themed,
                       const juce::String& state)
{
    // The buttons flip themselves before their click callback runs, and soloClicked and
    // muteClicked read the state after that flip.
    solo.setClickingTogglesState (true);
    mute.setClickingTogglesState (true);
    solo.setColour (juce::TextButton::buttonOnColourId, themed.findColour (themeGreenColourId));
    mute.setColour (juce::TextButton::buttonOnColourId, themed.findColour (themeRedColourId));
    // Any other state text leaves both toggles off.
    solo.setToggleState (state == "soloed", juce::dontSendNotification);
    mute.setToggleState (state == "muted", juce::dontSendNotification);
}
} // namespace infopopup
