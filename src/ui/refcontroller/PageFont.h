#pragma once

#include <juce_graphics/juce_graphics.h>

namespace refcontroller
{
// The settings pages' label font: the default typeface at `height` px, style "Bold" or "Regular".
juce::Font pageFont (float height, bool bold);
} // namespace refcontroller
