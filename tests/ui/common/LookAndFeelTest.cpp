/*
 * Compares the look and feel's colours, fonts, sizes and tooltips with fixed expectations, mostly
 * for both the dark and the light scheme. The tests get their object from the fixture's install,
 * which also makes it the framework's default, because fonts and new components turn to the
 * default for what they need. A reference returned by install is good until the next install,
 * which destroys the object behind it. Colours are compared as hex text, and typefaces by the
 * shape of their glyphs, which tells which embedded face really draws a letter.
 */
#include "BinaryData.h"
#include "support/ui/GuiFixture.h"
#include "ui/common/HovrinLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

// Each look and feel under test is the framework's default while it lives, as the program has it.
class LookAndFeelTest : public uitest::GuiFixture
{
protected:
    // The destructor body runs before the members are destroyed, so the default is cleared while
    // lookAndFeel still exists.
    ~LookAndFeelTest() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    // Replaces the look and feel under test and makes the new one the default. The fixture keeps
    // ownership, and a reference from an earlier call is dangling after this one.
    HovrinLookAndFeel& install (const juce::LookAndFeel_V4::ColourScheme& scheme)
    {
        // The assignment below destroys the previous object, which must not be the default at that
        // moment. On the first call there is no previous one and this changes nothing.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel = std::make_unique<HovrinLookAndFeel> (scheme);
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
        return *lookAndFeel;
    }

    std::unique_ptr<HovrinLookAndFeel> lookAndFeel;
};

// One expected colour: the id to look up and the opaque or translucent ARGB value it should give.
struct Entry
{
    int id;
    juce::uint32 argb;
};

juce::String hex (juce::Colour colour)
{
    // The 64-bit type holds the whole ARGB value as a positive number. Padding keeps the leading
    // zeros of a colour with little alpha, so 0x0000ff00 is not shortened to 0xff00.
    return "0x" + juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8);
}
} // namespace

TEST_F (LookAndFeelTest, SchemesAfterConstruction)
{
    struct Row
    {
        const char* what;
        juce::LookAndFeel_V4::ColourScheme given;
        std::vector<juce::uint32> expected;   // window, widget, menu, outline, text, fill, highlighted text and fill, menu text
    };
    auto nearlyDark = juce::LookAndFeel_V4::getDarkColourScheme();
    // Differs from the framework's dark background, 0xff323e44, by one step of blue. That shows
    // the theme is chosen by an exact match and not by how dark the colour is.
    nearlyDark.setUIColour (UIColour::windowBackground, juce::Colour (0xff323e45));
    const Row rows[] = {
        { "dark", juce::LookAndFeel_V4::getDarkColourScheme(),
          { 0xff3c3c3c, 0xff263238, 0xff323e44, 0xffafafaf, 0xffffffff, 0xff42a2c8, 0xffffffff, 0xff181f22, 0xffffffff } },
        { "light", juce::LookAndFeel_V4::getLightColourScheme(),
          { 0xffebebeb, 0xffffffff, 0xffffffff, 0xff969696, 0xff000000, 0xffa9a9a9, 0xffffffff, 0xff62b097, 0xff000000 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto scheme = install (row.given).getCurrentColourScheme();
        // The loop index serves both as the framework's colour number and as the position in
        // expected, so each row needs numColours values, nine, in the framework's order.
        for (int i = 0; i < UIColour::numColours; ++i)
            EXPECT_EQ (hex (scheme.getUIColour ((UIColour) i)), hex (juce::Colour (row.expected[(size_t) i]))) << "colour " << i;
    }

    // One step off the framework's dark window background is the light theme.
    EXPECT_EQ (hex (install (nearlyDark).getCurrentColourScheme().getUIColour (UIColour::windowBackground)), "0xffebebeb");
    // lookAndFeel is the object installed by the statement above, so this checks that the text
    // colours went to the light theme together with the window background.
    EXPECT_EQ (hex (lookAndFeel->findColour (juce::Label::textColourId)), "0xff3c3c3c");
}

TEST_F (LookAndFeelTest, ColourTablesThroughTheDefaultLookAndFeel)
{
    const std::vector<Entry> dark = {
        { juce::TextButton::buttonColourId, 0xff323232 },   { juce::Label::textColourId, 0xffd7d7d7 },
        { juce::TextButton::textColourOffId, 0xffd7d7d7 },  { juce::TextButton::textColourOnId, 0xffd7d7d7 },
        { juce::PopupMenu::textColourId, 0xffd7d7d7 },      { juce::ComboBox::textColourId, 0xffd7d7d7 },
        { juce::ComboBox::outlineColourId, 0xff323232 },    { juce::ComboBox::backgroundColourId, 0xff323232 },
        { juce::PopupMenu::backgroundColourId, 0xff323232 }, { juce::PopupMenu::highlightedBackgroundColourId, 0xff4b4b4b },
        { juce::AlertWindow::backgroundColourId, 0xff3c3c3c }, { juce::TooltipWindow::backgroundColourId, 0xff3c3c3c },
        { juce::TooltipWindow::textColourId, 0xffd7d7d7 },  { juce::ListBox::outlineColourId, 0xff323232 },
        { juce::ListBox::backgroundColourId, 0xff323232 },  { juce::TextEditor::outlineColourId, 0xff323232 },
        { juce::TextEditor::backgroundColourId, 0xff323232 }, { juce::TextEditor::textColourId, 0xffd7d7d7 },
        { juce::Slider::thumbColourId, 0xff808080 },        { juce::Slider::trackColourId, 0xffffffff },
        { 254, 0xffd7d7d7 }, { 255, 0xff3c3c3c }, { 262, 0xff007a53 }, { 261, 0xff6e1e00 }, { 263, 0xffb47814 },
        { juce::ScrollBar::thumbColourId, 0xffbebebe },
    };
    // The two tables do not cover the same ids: the list box and slider thumb colours are listed
    // for dark alone, the slider background for light alone.
    const std::vector<Entry> light = {
        { juce::TextButton::buttonColourId, 0xff969696 },   { juce::Label::textColourId, 0xff3c3c3c },
        { juce::TextButton::textColourOffId, 0xff3c3c3c },  { juce::TextButton::textColourOnId, 0xffd7d7d7 },
        { juce::PopupMenu::textColourId, 0xff3c3c3c },      { juce::ComboBox::textColourId, 0xff3c3c3c },
        { juce::ComboBox::outlineColourId, 0xffc8c8c8 },    { juce::ComboBox::backgroundColourId, 0xffc8c8c8 },
        { juce::PopupMenu::backgroundColourId, 0xffebebeb }, { juce::PopupMenu::highlightedBackgroundColourId, 0xffc3c3c3 },
        { juce::AlertWindow::backgroundColourId, 0xffebebeb }, { juce::TooltipWindow::backgroundColourId, 0xffebebeb },
        { juce::TooltipWindow::textColourId, 0xff3c3c3c },  { juce::TextEditor::outlineColourId, 0xffffffff },
        { juce::TextEditor::backgroundColourId, 0xffffffff }, { juce::TextEditor::textColourId, 0xff3c3c3c },
        { juce::Slider::backgroundColourId, 0xff3c3c3c },   { juce::Slider::trackColourId, 0xffffffff },
        { 254, 0xff3d3d3d }, { 255, 0xffebebeb }, { 262, 0xff007a53 }, { 261, 0xff6e1e00 }, { 263, 0xffb47814 },
        { juce::ScrollBar::thumbColourId, 0xffbebebe },
    };
    for (const bool isDark : { true, false })
    {
        SCOPED_TRACE (isDark ? "dark" : "light");
        install (isDark ? juce::LookAndFeel_V4::getDarkColourScheme() : juce::LookAndFeel_V4::getLightColourScheme());
        // Asking through the framework's default, and not through the reference install returns,
        // also proves that the object was registered.
        auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
        for (const auto& entry : isDark ? dark : light)
            EXPECT_EQ (hex (defaultLookAndFeel.findColour (entry.id)), hex (juce::Colour (entry.argb))) << "id " << entry.id;
    }
}

TEST_F (LookAndFeelTest, DefaultFontIsTheEmbeddedTypeface)
{
    // Loaded separately from the look and feel, to have a name to compare with that does not
    // depend on the code under test.
    auto embedded = juce::Typeface::createSystemTypefaceFor (BinaryData::Arial_Unicode_ttf,
                                                             (size_t) BinaryData::Arial_Unicode_ttfSize);
    ASSERT_NE (embedded, nullptr);
    install (juce::LookAndFeel_V4::getDarkColourScheme());
    // Names no typeface, so the framework asks the default look and feel to supply one. That is
    // why install has to come first.
    const juce::Font font (14.0f);
    ASSERT_NE (font.getTypefacePtr(), nullptr);
    EXPECT_EQ (font.getTypefacePtr()->getName(), embedded->getName());
}

// The shape of a glyph whatever its scale: its bounds' width over height, and its outline's
// point count.
juce::String shapeOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // A character that does not give exactly one glyph with an outline is reported as "none". Two
    // faces that both lack a character therefore compare as equal.
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    juce::Path outline;
    if (glyphs.size() != 1 || ! typeface.getOutlineForGlyph (glyphs[0], outline) || outline.isEmpty())
        return "none";
    const auto bounds = outline.getBounds();
    int points = 0;
    for (juce::Path::Iterator i (outline); i.next();)
        ++points;
    // Dividing width by height cancels the scale: a glyph of 6 by 12 and the same glyph at 3 by 6
    // both give 0.500. The point count then separates different outlines that happen to have the
    // same proportions.
    return juce::String (bounds.getWidth() / bounds.getHeight(), 3) + " " + juce::String (points);
}

TEST_F (LookAndFeelTest, BoldAndItalicDefaultFontsResolveToTheEmbeddedStyles)
{
    auto unicode = juce::Typeface::createSystemTypefaceFor (BinaryData::Arial_Unicode_ttf, (size_t) BinaryData::Arial_Unicode_ttfSize);
    auto bold = juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSans_Bold_ttf, (size_t) BinaryData::OpenSans_Bold_ttfSize);
    auto italic = juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSans_Italic_ttf, (size_t) BinaryData::OpenSans_Italic_ttfSize);
    // The rows below dereference all three typefaces, so the test stops here if one failed to
    // load.
    ASSERT_TRUE (unicode != nullptr && bold != nullptr && italic != nullptr);
    install (juce::LookAndFeel_V4::getDarkColourScheme());

    struct Row
    {
        const char* what;
        juce::Font font;
        // Not owned: it points into one of the three typeface references above, which outlive the
        // rows.
        juce::Typeface* latinFace;   // draws the Latin letters
        const char* style;
    };
    // Bold wins over italic: the row with both flags expects the bold face and the style name
    // "Bold". The last row asks for bold by style name instead of by flag and should end up at the
    // same face.
    const Row rows[] = {
        { "plain", juce::Font (15.0f), unicode.get(), "Regular" },
        { "bold", juce::Font (16.0f, juce::Font::bold), bold.get(), "Bold" },
        { "italic", juce::Font (15.0f, juce::Font::italic), italic.get(), "Italic" },
        { "bold italic", juce::Font (15.0f, juce::Font::bold | juce::Font::italic), bold.get(), "Bold" },
        { "named bold style", juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 36.0f), bold.get(), "Bold" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto resolved = row.font.getTypefacePtr();
        ASSERT_NE (resolved, nullptr);
        // One family for every style, so the small-font rules apply to styled texts too.
        EXPECT_EQ (resolved->getName(), unicode->getName());
        // Checked separately from the family name, because this is the look and feel's own answer
        // about the font.
        EXPECT_TRUE (HovrinLookAndFeel::usesEmbeddedTypeface (row.font));
        EXPECT_EQ (resolved->getStyle(), row.style);
        // 0xE9 is an e with an acute accent, so the Latin face is also checked for a letter
        // outside ASCII.
        for (const juce::juce_wchar letter : { (juce::juce_wchar) 'H', (juce::juce_wchar) 'a', (juce::juce_wchar) 'g', (juce::juce_wchar) 0xE9 })
            EXPECT_EQ (shapeOf (*resolved, letter), shapeOf (*row.latinFace, letter)) << (int) letter;
        // The Latin faces have no CJK: those come from the Unicode font in every style.
        for (const juce::juce_wchar cjk : { (juce::juce_wchar) 0x4E2D, (juce::juce_wchar) 0x3042, (juce::juce_wchar) 0xD55C })
            EXPECT_EQ (shapeOf (*resolved, cjk), shapeOf (*unicode, cjk)) << (int) cjk;
    }

    // A styled capital is as high as a regular one.
    const auto capitalHeight = [] (const juce::Font& font) {
        // Laying out a line gives the outline at the font's real height. shapeOf cancels the scale
        // and so could not notice a styled face that is drawn too large or too small.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds().getHeight();
    };
    const float regularCapital = capitalHeight (juce::Font (30.0f));
    // The faces come from different font files with their own proportions, so equal font heights
    // alone would not make the capitals match. The tolerance is 0.05 at a font height of 30.
    EXPECT_NEAR (capitalHeight (juce::Font (30.0f, juce::Font::bold)), regularCapital, 0.05f);
    EXPECT_NEAR (capitalHeight (juce::Font (30.0f, juce::Font::italic)), regularCapital, 0.05f);
}

TEST_F (LookAndFeelTest, FontRulesAndSizes)
{
    auto& laf = install (juce::LookAndFeel_V4::getDarkColourScheme());

    struct EditorRow
    {
        const char* family;   // empty: the default typeface
        float height;
        float expected;
    };
    // With the default typeface the expected height is the whole part of the size, but at least
    // 20: 15.7 and 20.9 both give 20, and 23.6 gives 23. A font of another family keeps its 12.
    const EditorRow editors[] = { { "", 12.0f, 20.0f }, { "", 15.7f, 20.0f }, { "", 20.9f, 20.0f },
                                  { "", 23.6f, 23.0f }, { "DejaVu Sans", 12.0f, 12.0f } };
    for (const auto& row : editors)
    {
        SCOPED_TRACE (juce::String (row.family) + " " + juce::String (row.height));
        juce::TextEditor editor;
        editor.setSize (200, 40);
        const juce::Font font = juce::String (row.family).isEmpty() ? juce::Font (row.height)
                                                                    : juce::Font (row.family, row.height, juce::Font::plain);
        editor.setFont (font);
        editor.setText ("Text");
        (void) editor.createComponentSnapshot (editor.getLocalBounds());
        // setFont gave the editor row.height, so another value here was set by the look and feel.
        // The snapshot makes the editor draw itself without a window, and the height is read after
        // that.
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), row.expected);
    }

    struct SmallRow
    {
        float height;
        float expected;
    };
    // Sizes up to 18 grow by 4, so 15 becomes 19 and 18 becomes 22. At 18.5 the font is no longer
    // small and the graphics context keeps the 11 it was given beforehand.
    const SmallRow smallFonts[] = { { 15.0f, 19.0f }, { 16.0f, 20.0f }, { 18.0f, 22.0f }, { 18.5f, 11.0f } };
    for (const auto& row : smallFonts)
    {
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        // A height that none of the enlarged fonts has, so that a call which leaves the context
        // alone can be told from one that sets a font.
        g.setFont (juce::Font (11.0f));
        HovrinLookAndFeel::enlargeSmallFont (juce::Font (row.height), g);
        EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), row.expected) << row.height;
    }

    juce::Slider slider;
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 16);
    EXPECT_EQ (laf.getSliderThumbRadius (slider), 16);
    EXPECT_FALSE (laf.isProgressBarOpaque (bar));
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 20.0f);

    const struct
    {
        int type;
        // The numbers are the framework's own flags for title bar buttons, each with a single bit
        // set.
        const char* name;
    } buttons[] = { { 4, "close" }, { 1, "minimise" }, { 2, "maximise" } };
    for (const auto& row : buttons)
    {
        // The look and feel returns a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<juce::Button> button (laf.createDocumentWindowButton (row.type));
        ASSERT_NE (button, nullptr) << row.name;
        EXPECT_EQ (button->getName(), row.name);
        EXPECT_NE (dynamic_cast<H_DocumentWindowButton*> (button.get()), nullptr);
    }
    // 3 is the minimise and maximise flags combined, which is no single button, so the answer is
    // null and there is nothing to delete.
    EXPECT_EQ (laf.createDocumentWindowButton (3), nullptr);
}

TEST_F (LookAndFeelTest, TooltipBoundsFollowTheMouseAndStayInside)
{
    auto& laf = install (juce::LookAndFeel_V4::getDarkColourScheme());
    const juce::String tip = "Power up system";
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // In the upper left quarter of the parent the tip goes right of and below the mouse, by 24 and
    // 6: (100, 100) gives (124, 106).
    const auto leftAbove = laf.getTooltipBounds (tip, { 100, 100 }, parent);
    EXPECT_EQ (leftAbove.getPosition(), juce::Point<int> (124, 106));

    const auto rightBelow = laf.getTooltipBounds (tip, { 900, 700 }, parent);
    // Past the middle the tip changes sides, so its far edges are what stay fixed: the right edge
    // is 12 left of the mouse, 900 - 12 = 888, and the bottom 6 above it, 700 - 6 = 694.
    EXPECT_EQ (rightBelow.getRight(), 888);
    EXPECT_EQ (rightBelow.getBottom(), 694);
    EXPECT_EQ (rightBelow.getWidth(), leftAbove.getWidth());

    const juce::Rectangle<int> small (0, 0, 400, 300);
    // 190 is still left of the middle at 200, so the tip would start at 214 and have 186 pixels
    // before the edge. A wider one has to be moved back inside.
    const auto nearEdge = laf.getTooltipBounds ("A tooltip long enough to pass the edge", { 190, 10 }, small);
    EXPECT_TRUE (small.contains (nearEdge)) << nearEdge.toString();

    // The parent is 3000 wide, so the limit on the width has to come from the tooltip's own layout
    // and not from the space available.
    const auto long1000 = laf.getTooltipBounds (juce::String::repeatedString ("word ", 200), { 10, 10 }, { 0, 0, 3000, 3000 });
    EXPECT_LE (long1000.getWidth(), 414);
    EXPECT_GT (long1000.getHeight(), 100) << "wrapped into many lines";
}
// A tip is filled with the page's own background, so only its frame sets it apart from the page.
TEST_F (LookAndFeelTest, TooltipHasAFrameInBothThemes)
{
    const struct
    {
        const char* what;
        juce::LookAndFeel_V4::ColourScheme scheme;
    } themes[] { { "dark", juce::LookAndFeel_V4::getDarkColourScheme() }, { "light", juce::LookAndFeel_V4::getLightColourScheme() } };
    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.what);
        auto& laf = install (theme.scheme);
        const juce::Colour page = laf.getCurrentColourScheme().getUIColour (UIColour::windowBackground);
        juce::Image tip (juce::Image::ARGB, 120, 30, true);
        {
            // The inner scope ends the graphics context before the pixels are read.
            juce::Graphics g (tip);
            g.fillAll (page);   // the page the tip lies over
            laf.drawTooltip (g, "Tip", tip.getWidth(), tip.getHeight());
        }
        // The middle of each side of the 120 by 30 tip, whose last column is 119 and last row 29.
        for (const auto edge : { juce::Point<int> (0, 15), juce::Point<int> (60, 0), juce::Point<int> (119, 15), juce::Point<int> (60, 29) })
        {
            const juce::Colour drawn = tip.getPixelAt (edge.x, edge.y);
            EXPECT_EQ (drawn.getAlpha(), 0xff) << edge.toString();
            // The absolute difference lets one threshold serve both themes, whether the frame is
            // lighter or darker than the page.
            EXPECT_GT (std::abs (drawn.getPerceivedBrightness() - page.getPerceivedBrightness()), 0.15f)
                << edge.toString() << " " << hex (drawn) << " on " << hex (page);
        }
        // Without this check a tip filled entirely with the frame's colour would pass the loop
        // above.
        EXPECT_EQ (hex (tip.getPixelAt (110, 15)), hex (page)) << "inside the frame, the page's background";
    }
}
} // namespace
} // namespace TAV_FILE_ID
