#pragma once

#include <juce_graphics/juce_graphics.h>

namespace uicommon
{
// The faces of the program's default font, made from the embedded fonts: the Unicode font (every
// offered language, one weight) and its bold and italic styles. A styled face draws the letters
// of its own Latin font, scaled to the Unicode font's letter size, and takes every character that
// font lacks (CJK) from the Unicode font; it carries the Unicode font's family name, so the look
// and feel's font rules treat all three alike.
struct EmbeddedTypefaces
{
    // Reads the embedded fonts; a face whose font cannot be read stays null.
    static EmbeddedTypefaces make();

    // The face for a default-typeface font: bold (italic or not) the bold face, italic the italic
    // face, anything else the regular one; the regular one too when the styled one is missing.
    juce::Typeface::Ptr faceFor (const juce::Font& font) const;

    juce::Typeface::Ptr regular;
    juce::Typeface::Ptr bold;
    juce::Typeface::Ptr italic;
};
} // namespace uicommon
