/*
 * Draws a coloured caption and starts a drag from it. The layer number, fixed at construction,
 * supplies the caption, the colour and the text the drag carries.
 */
#include "LayerSelectComponent.h"

LayerSelectComponent::LayerSelectComponent (int layer) : layerNumber (layer)
{
    text.setText (TRANS ("Layer ") + juce::String (layer), juce::dontSendNotification);
    text.setFont (juce::Font (15.0f));
    text.setJustificationType (juce::Justification::centredLeft);
    text.setColour (juce::Label::textColourId, colourFor (layer));
    // The chip itself takes the press and the drag.
    text.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (text);
}

juce::Colour LayerSelectComponent::colourFor (int layer)
{
    switch (layer)
    {
        case 1: return juce::Colour (0xFF0000CD);
        case 2: return juce::Colour (0xFFFFA500);
        case 3: return juce::Colour (0xFFFF0000);
        default: return juce::Colour (0xFF808080);
    }
}

void LayerSelectComponent::mouseDrag (const juce::MouseEvent&)
{
    // Drag events keep coming while the mouse moves, so a drag already running must not be started
    // again. Without a container among the parents there is nothing to run one.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;
    // The chip's own picture follows the mouse; ARGB gives it an alpha channel.
    const auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
    container->startDragging (juce::String (layerNumber), this, juce::ScaledImage (snapshot));
}
