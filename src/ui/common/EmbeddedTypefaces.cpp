#include "EmbeddedTypefaces.h"

#include "BinaryData.h"

#include <vector>

namespace uicommon
{
namespace
{
// A code point that no font draws: what a face shows for it is its missing-character glyph.
constexpr juce::juce_wchar kNoCharacter = 0x10FFFD;

struct Glyph
{
    bool found = false;
    juce::Path outline;   // in the face's units: height 1, baseline at 0
    float advance = 0.0f;

    bool sameAs (const Glyph& other) const { return found == other.found && advance == other.advance && outline == other.outline; }
};

Glyph glyphOf (juce::Typeface& face, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    Glyph glyph;
    if (glyphs.size() != 1 || offsets.size() < 2)
        return glyph;
    glyph.found = true;
    glyph.advance = offsets[1];
    (void) face.getOutlineForGlyph (glyphs[0], glyph.outline);   // a space has no outline
    return glyph;
}

float capitalHeightOf (juce::Typeface& face)
{
    return glyphOf (face, 'H').outline.getBounds().getHeight();
}

// One style of the default font: the styled Latin face's letters, scaled to the Unicode face's
// capital height, and the Unicode face's glyph for any character the styled face lacks.
class StyledTypeface : public juce::CustomTypeface
{
public:
    StyledTypeface (juce::Typeface::Ptr styledFace, juce::Typeface::Ptr unicodeFace, const juce::String& styleName)
        : styled (std::move (styledFace)), unicode (std::move (unicodeFace)), missing (glyphOf (*styled, kNoCharacter))
    {
        const float styledCapital = capitalHeightOf (*styled);
        const float unicodeCapital = capitalHeightOf (*unicode);
        if (styledCapital > 0.0f && unicodeCapital > 0.0f)
            scale = unicodeCapital / styledCapital;
        // The Unicode face's ascent, so a styled text sits on the same line as a regular one.
        setCharacteristics (unicode->getName(), styleName, unicode->getAscent(), L' ');
    }

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        Glyph glyph = glyphOf (*styled, character);
        const bool fromStyled = glyph.found && ! glyph.sameAs (missing);
        if (fromStyled)
        {
            glyph.outline.applyTransform (juce::AffineTransform::scale (scale));
            glyph.advance *= scale;
        }
        else
        {
            glyph = glyphOf (*unicode, character);
            if (! glyph.found)
                return false;
        }

        addGlyph (character, glyph.outline, glyph.advance);
        if (fromStyled)
            addKerningWithEarlierLetters (character, glyph.advance);
        return true;
    }

private:
    // The styled face's kerning between this letter and each styled letter loaded before it.
    void addKerningWithEarlierLetters (juce::juce_wchar character, float advance)
    {
        for (const auto& earlier : styledLetters)
        {
            addKerningPair (character, earlier.character, pairAdvance (character, earlier.character) - advance);
            addKerningPair (earlier.character, character, pairAdvance (earlier.character, character) - earlier.advance);
        }
        styledLetters.push_back ({ character, advance });
    }

    float pairAdvance (juce::juce_wchar first, juce::juce_wchar second)
    {
        juce::Array<int> pairGlyphs;
        juce::Array<float> offsets;
        styled->getGlyphPositions (juce::String::charToString (first) + juce::String::charToString (second), pairGlyphs, offsets);
        return offsets.size() > 1 ? offsets[1] * scale : 0.0f;
    }

    struct Letter
    {
        juce::juce_wchar character;
        float advance;
    };

    juce::Typeface::Ptr styled, unicode;
    Glyph missing;
    float scale = 1.0f;
    std::vector<Letter> styledLetters;
};

juce::Typeface::Ptr faceFromMemory (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

juce::Typeface::Ptr styledFace (const char* data, int size, const juce::Typeface::Ptr& unicode, const juce::String& style)
{
    auto face = faceFromMemory (data, size);
    if (face == nullptr || unicode == nullptr)
        return nullptr;
    return new StyledTypeface (face, unicode, style);
}
} // namespace

EmbeddedTypefaces EmbeddedTypefaces::make()
{
    EmbeddedTypefaces faces;
    faces.regular = faceFromMemory (BinaryData::Arial_Unicode_ttf, BinaryData::Arial_Unicode_ttfSize);
    faces.bold = styledFace (BinaryData::OpenSans_Bold_ttf, BinaryData::OpenSans_Bold_ttfSize, faces.regular, "Bold");
    faces.italic = styledFace (BinaryData::OpenSans_Italic_ttf, BinaryData::OpenSans_Italic_ttfSize, faces.regular, "Italic");
    return faces;
}

juce::Typeface::Ptr EmbeddedTypefaces::faceFor (const juce::Font& font) const
{
    if (font.isBold() && bold != nullptr)
        return bold;
    if (font.isItalic() && italic != nullptr)
        return italic;
    return regular;
}
} // namespace uicommon
