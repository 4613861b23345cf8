/*
 * Scales wheel turns by the slider's interval and limits mouse hits to a band that moves with the
 * thumb.
 */
#include "MasterSlider.h"

MasterSlider::MasterSlider (const juce::String& name) : juce::Slider (name) {}

void MasterSlider::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const double interval = getInterval();
    double step = wheel.deltaY > 0.0f ? interval : (wheel.deltaY < 0.0f ? -interval : 0.0);
    if (juce::ModifierKeys::currentModifiers.isCtrlDown())
        step *= kCtrlStepFactor;
    if (isEnabled())   // false also while a parent is disabled
        setValue (getValue() + step, juce::sendNotificationAsync);
}

bool MasterSlider::hitTest (int, int y)
{
    const int h = getHeight();
    // At height 200 a proportion of 0.75 gives y = 50, so hits run from 21 to 79.
    const int thumbY = (int) (h - valueToProportionOfLength (getValue()) * h);
    return std::abs (y - thumbY) < kThumbReach;
}
