#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A 30 x 30 state icon with a tooltip: slightly see-through until the mouse is over it, and
// painting its drawable (when it owns one) fitted and centred. The page that owns it places it
// and receives its clicks as its mouse listener.
class ComponentDrawableIcon : public juce::Component, public juce::SettableTooltipClient
{
public:
    ComponentDrawableIcon();

    // Takes ownership; none paints nothing.
    void setDrawable (std::unique_ptr<juce::Drawable> picture);
    juce::Drawable* getDrawable() const { return drawable.get(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void setOpacity (float alpha);

    std::unique_ptr<juce::Drawable> drawable;
};
