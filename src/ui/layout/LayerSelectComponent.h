#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A chip naming one layer ("Layer 2") in the layer's colour. Dragging it onto a cell gives the
// cell that layer: the drag carries the layer number as text.
class LayerSelectComponent : public juce::Component
{
public:
    explicit LayerSelectComponent (int layer);

    int layer() const { return layerNumber; }
    juce::Label& label() { return text; }
    // 1 blue, 2 orange, 3 red, any other grey.
    static juce::Colour colourFor (int layer);

    void mouseDrag (const juce::MouseEvent&) override;
    void resized() override { text.setBounds (getLocalBounds()); }

private:
    const int layerNumber;
    juce::Label text;
};
