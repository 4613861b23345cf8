/*
 * Draws an icon whose hover effect lies in the component's alpha, not the drawable's: 0.8 at rest,
 * 1.0 under the mouse.
 */
#include "ComponentDrawableIcon.h"

namespace
{
constexpr float kRestingAlpha = 0.8f;
}

ComponentDrawableIcon::ComponentDrawableIcon()
{
    setSize (30, 30);
    setAlpha (kRestingAlpha);
}

void ComponentDrawableIcon::setDrawable (std::unique_ptr<juce::Drawable> picture)
{
    // The previous drawable is deleted here, so a pointer got earlier from getDrawable() must not
    // be used afterwards.
    drawable = std::move (picture);
    repaint();
}

void ComponentDrawableIcon::mouseEnter (const juce::MouseEvent&)
{
    setOpacity (1.0f);
}

void ComponentDrawableIcon::mouseExit (const juce::MouseEvent&)
{
    setOpacity (kRestingAlpha);
}

void ComponentDrawableIcon::setOpacity (float alpha)
{
    if (getAlpha() != alpha)
    {
        setAlpha (alpha);
        repaint();
    }
}

void ComponentDrawableIcon::paint (juce::Graphics& g)
{
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
