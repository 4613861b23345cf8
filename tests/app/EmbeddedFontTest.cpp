// The program's one typeface must draw every offered language: the framework has no glyph fallback.
#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
juce::String outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    if (glyphs.size() != 1)
        return {};
    juce::Path outline;
    if (! typeface.getOutlineForGlyph (glyphs[0], outline))
        return {};
    return outline.toString();
}
} // namespace

TEST (EmbeddedFont, HasGlyphsForLatinAndTheCjkLanguages)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::Arial_Unicode_ttf,
                                                             static_cast<size_t> (BinaryData::Arial_Unicode_ttfSize));
    ASSERT_NE (typeface, nullptr);

    // A code point no font has: whatever the font draws for a missing character.
    const auto missing = outlineOf (*typeface, 0x10FFFD);

    struct Row
    {
        const char* what;
        juce::juce_wchar character;
    };
    const Row rows[] = {
        { "A", 0x41 },
        { "e acute", 0xE9 },
        { "CJK ideograph zhong", 0x4E2D },
        { "hiragana a", 0x3042 },
        { "hangul han", 0xD55C },
    };
    for (const auto& row : rows)
    {
        const auto outline = outlineOf (*typeface, row.character);
        EXPECT_TRUE (outline.isNotEmpty()) << row.what;
        EXPECT_NE (outline, missing) << row.what;
    }
}
} // namespace
} // namespace TAV_FILE_ID
