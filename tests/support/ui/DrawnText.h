#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace uitest
{
// A software renderer that keeps the glyphs drawn through it, in order.
class GlyphRecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit GlyphRecordingRenderer (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        drawnGlyphs.push_back (glyphNumber);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    std::vector<int> drawnGlyphs;
};

// True when the label, painted by its look and feel, draws every character of its text: none
// cut off or given up for "..." because the text is wider than the label.
inline bool drawsWholeText (juce::Label& label)
{
    juce::Image canvas (juce::Image::ARGB, juce::jmax (1, label.getWidth()), juce::jmax (1, label.getHeight()), true);
    GlyphRecordingRenderer renderer (canvas);
    {
        juce::Graphics g (renderer);
        label.getLookAndFeel().drawLabel (g, label);
    }

    // Blanks draw no glyph; the glyph numbers do not depend on the font's height.
    juce::Array<int> expectedGlyphs;
    juce::Array<float> offsets;
    label.getLookAndFeel().getLabelFont (label).getGlyphPositions (label.getText().removeCharacters (" \t\r\n"),
                                                                   expectedGlyphs, offsets);
    return renderer.drawnGlyphs == std::vector<int> (expectedGlyphs.begin(), expectedGlyphs.end());
}
} // namespace uitest
