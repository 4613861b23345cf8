#include "LinkComponent.h"

LinkComponent::LinkComponent()
{
    setSize (30, 100);
}

void LinkComponent::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    g.fillAll (background);

    // Starts left of the component, so its left side stays outside.
    const juce::Rectangle<int> bracket (-18, 13, 32, getHeight() - 24);
    g.setColour (background);
    g.fillRect (bracket);
    g.setColour (findColour (juce::Label::textColourId));
    g.drawRect (bracket, 2);
}
