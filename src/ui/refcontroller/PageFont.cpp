/*
 * Builds a label font from a height and a named typeface style.
 */
#include "PageFont.h"

namespace refcontroller
{
juce::Font pageFont (float height, bool bold)
{
    juce::Font font (height);
    font.setTypefaceStyle (bold ? "Bold" : "Regular");
    return font;
}
} // namespace refcontroller
