#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The master volume slider. The wheel moves it one interval per notch whatever the delta's
// size (four with Ctrl), and only a press near its thumb reaches it, so a stray click on the
// track never jumps the system level.
class MasterSlider : public juce::Slider
{
public:
    // Presses and wheel turns this far from the thumb's centre, or farther, miss the slider.
    static constexpr int kThumbReach = 30;
    static constexpr double kCtrlStepFactor = 4.0;

    explicit MasterSlider (const juce::String& name);

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override;
};
