/*
 * Gives the application its JUCE look: an embedded typeface, a dark or light set of colours, and
 * custom drawing for common controls, alert boxes, window title bars and tooltips. The constructor
 * prepares what the drawing relies on, loading the typeface before it picks a theme from the
 * scheme it was given. Small text is enlarged while painting, but only where the font resolves to
 * the embedded typeface, whose family name is shared by all instances. Tooltips are measured and
 * drawn through one layout function so that both agree. Title bar buttons carry their shapes with
 * them and look up the window's background each time they paint.
 */
#include "HovrinLookAndFeel.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
// The window background of the framework's dark scheme. The constructor recognises a dark scheme
// by this colour alone, so a scheme with any other background gets the light theme.
constexpr juce::uint32 kFrameworkDarkWindowBackground = 0xff323e44;

using UIColour = juce::LookAndFeel_V4::ColourScheme::UIColour;

// The family name of the embedded typeface, read from the font data when the first look and
// feel is built.
juce::String& embeddedFamily()
{
    // A static inside a function is built on first use, so it does not depend on the start-up
    // order of other globals. It stays empty until an embedded typeface has loaded, and
    // usesEmbeddedTypeface takes empty as no match.
    static juce::String family;
    return family;
}

struct ColourEntry
{
    int id;
    juce::uint32 argb;
};

// Colours are alpha, red, green, blue from the high byte down. The table is applied on top of the
// scheme, so any id not listed keeps the colour the scheme gave it.
const ColourEntry kDarkColours[] = {
    { juce::TextButton::buttonColourId, 0xff323232 },
    { juce::Label::textColourId, 0xffd7d7d7 },
    { juce::TextButton::textColourOffId, 0xffd7d7d7 },
    { juce::TextButton::textColourOnId, 0xffd7d7d7 },
    { juce::PopupMenu::textColourId, 0xffd7d7d7 },
    { juce::ComboBox::textColourId, 0xffd7d7d7 },
    { juce::ComboBox::outlineColourId, 0xff323232 },
    { juce::ComboBox::backgroundColourId, 0xff323232 },
    { juce::PopupMenu::backgroundColourId, 0xff323232 },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xff4b4b4b },
    { juce::AlertWindow::backgroundColourId, 0xff3c3c3c },
    { juce::TooltipWindow::backgroundColourId, 0xff3c3c3c },
    { juce::TooltipWindow::textColourId, 0xffd7d7d7 },
    { juce::ListBox::outlineColourId, 0xff323232 },
    { juce::ListBox::backgroundColourId, 0xff323232 },
    { juce::TextEditor::outlineColourId, 0xff323232 },
    { juce::TextEditor::backgroundColourId, 0xff323232 },
    { juce::TextEditor::textColourId, 0xffd7d7d7 },
    { juce::Slider::thumbColourId, 0xff808080 },
    { juce::Slider::trackColourId, 0xffffffff },
    { themeTextColourId, 0xffd7d7d7 },
    { themeBackgroundColourId, 0xff3c3c3c },
    { themeGreenColourId, 0xff007a53 },
    { themeRedColourId, 0xff6e1e00 },
};

// Not the same set of ids as the dark table: the slider thumb and the list box are left to the
// scheme here, while the slider background is set. A new theme colour needs an entry in both
// tables.
const ColourEntry kLightColours[] = {
    { juce::TextButton::buttonColourId, 0xff969696 },
    { juce::Label::textColourId, 0xff3c3c3c },
    { juce::TextButton::textColourOffId, 0xff3c3c3c },
    { juce::TextButton::textColourOnId, 0xffd7d7d7 },
    { juce::PopupMenu::textColourId, 0xff3c3c3c },
    { juce::ComboBox::textColourId, 0xff3c3c3c },
    { juce::ComboBox::outlineColourId, 0xffc8c8c8 },
    { juce::ComboBox::backgroundColourId, 0xffc8c8c8 },
    { juce::PopupMenu::backgroundColourId, 0xffebebeb },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xffc3c3c3 },
    { juce::AlertWindow::backgroundColourId, 0xffebebeb },
    { juce::TooltipWindow::backgroundColourId, 0xffebebeb },
    { juce::TooltipWindow::textColourId, 0xff3c3c3c },
    { juce::TextEditor::outlineColourId, 0xffffffff },
    { juce::TextEditor::backgroundColourId, 0xffffffff },
    { juce::TextEditor::textColourId, 0xff3c3c3c },
    { juce::Slider::backgroundColourId, 0xff3c3c3c },
    { juce::Slider::trackColourId, 0xffffffff },
    { themeTextColourId, 0xff3d3d3d },
    { themeBackgroundColourId, 0xffebebeb },
    { themeGreenColourId, 0xff007a53 },
    { themeRedColourId, 0xff6e1e00 },
};

// Taking the array by reference lets the compiler work out its length, so entries can be added
// without keeping a count. If an id is listed twice, the later entry wins.
template <size_t N>
void setColours (juce::LookAndFeel& lookAndFeel, const ColourEntry (&entries)[N])
{
    for (const auto& entry : entries)
        lookAndFeel.setColour (entry.id, juce::Colour (entry.argb));
}
} // namespace

HovrinLookAndFeel::HovrinLookAndFeel (juce::LookAndFeel_V4::ColourScheme scheme)
{
    // 1. The embedded font, straight from memory, is every default text's typeface; its bold
    //    and italic styles are picked by getTypefaceForFont.
    typefaces = uicommon::EmbeddedTypefaces::make();
    if (typefaces.regular != nullptr)
    {
        // If the regular face did not load, this block is skipped and getTypefaceForFont falls
        // back to the framework's own choice, so text still appears in a system font.
        embeddedFamily() = typefaces.regular->getName();
        setDefaultSansSerifTypeface (typefaces.regular);
    }
    // Faces looked up earlier may still be cached under the default name. Clearing the cache after
    // the new default is set makes the next lookup ask again.
    juce::Typeface::clearTypefaceCache();

    // 2. and 3.
    if (scheme.getUIColour (UIColour::windowBackground) == juce::Colour (kFrameworkDarkWindowBackground))
        buildDarkTheme (scheme);
    else
        buildLightTheme (scheme);
    // Must follow the theme set-up: installing a scheme resets the framework's component colours,
    // which would undo the scroll bar thumb set here. These colours are the same in both themes.
    setColour (themeAmberColourId, juce::Colour (0xffb47814));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffbebebe));
    // The framework's scheme leaves the tooltip outline transparent; a tip is filled with the
    // window background, so without a frame it would melt into the page under it.
    setColour (juce::TooltipWindow::outlineColourId, getCurrentColourScheme().getUIColour (UIColour::outline));
}

HovrinLookAndFeel::~HovrinLookAndFeel() = default;

void HovrinLookAndFeel::buildDarkTheme (juce::LookAndFeel_V4::ColourScheme scheme)
{
    // The scheme is a copy, so these changes count only once setColourScheme installs it. That
    // call also resets the component colours, which is why the table is applied after it and not
    // before.
    scheme.setUIColour (UIColour::windowBackground, juce::Colour (0xff3c3c3c));
    scheme.setUIColour (UIColour::outline, juce::Colour (0xffafafaf));
    setColourScheme (scheme);
    setColours (*this, kDarkColours);
}

void HovrinLookAndFeel::buildLightTheme (juce::LookAndFeel_V4::ColourScheme scheme)
{
    setColourScheme (scheme);
    // These edits reach the look only through the setColourScheme call after them, and the colour
    // table again has to come last. The highlight fill changes too, which the dark theme leaves as
    // the scheme has it.
    scheme.setUIColour (UIColour::windowBackground, juce::Colour (0xffebebeb));
    scheme.setUIColour (UIColour::outline, juce::Colour (0xff969696));
    scheme.setUIColour (UIColour::highlightedFill, juce::Colour (0xff62b097));
    setColourScheme (scheme);
    setColours (*this, kLightColours);
}

// ---- font rules ----

juce::Typeface::Ptr HovrinLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only fonts that ask for the default sans-serif name are redirected to the embedded faces; a
    // font that names another family goes to the framework.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() && typefaces.regular != nullptr)
        return typefaces.faceFor (font);
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

bool HovrinLookAndFeel::usesEmbeddedTypeface (const juce::Font& font)
{
    // Compares the typeface the font really resolves to, not the name it asks for, since a default
    // font carries only a placeholder name. The test for an empty family keeps a nameless typeface
    // from matching when nothing was embedded.
    const auto typeface = font.getTypefacePtr();
    return typeface != nullptr && embeddedFamily().isNotEmpty() && typeface->getName() == embeddedFamily();
}

float HovrinLookAndFeel::minimumTextHeight (const juce::Font& font)
{
    if (! usesEmbeddedTypeface (font))
        return font.getHeight();
    // With the embedded face, 15 becomes 20 and 22.7 becomes 22; heights in other typefaces pass
    // through unchanged.
    return juce::jmax (20.0f, std::floor (font.getHeight()));
}

void HovrinLookAndFeel::enlargeSmallFont (const juce::Font& font, juce::Graphics& g)
{
    // The passed font decides whether and how far to enlarge, but the change is made to the font
    // currently set in the graphics context. Callers must therefore set their font first. A height
    // of 15 is drawn at 19 and 18 at 22, while 18.5 is left alone.
    if (font.getHeight() <= 18.0f && usesEmbeddedTypeface (font))
        g.setFont (g.getCurrentFont().withHeight (font.getHeight() + 4.0f));
}

juce::TextLayout HovrinLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, juce::Font (18.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    // Lines wrap at 400 pixels at most and are evened out in length, so a long tip does not end in
    // a single short word. Measuring and drawing both come through here; a change made to only one
    // of them would cut the text or leave a gap.
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
    return layout;
}

// ---- sizes ----

int HovrinLookAndFeel::getDefaultScrollbarWidth()
{
    return 16;
}

// The framework uses this to leave room at the ends of the track, and drawLinearSlider uses the
// same number as the diameter of the round thumb.
int HovrinLookAndFeel::getSliderThumbRadius (juce::Slider&)
{
    return 16;
}

bool HovrinLookAndFeel::isProgressBarOpaque (juce::ProgressBar&)
{
    return false;
}

juce::Font HovrinLookAndFeel::getPopupMenuFont()
{
    return juce::Font (20.0f, juce::Font::plain);
}

// ---- buttons ----

void HovrinLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto local = button.getLocalBounds().toFloat();
    // Moving the edges in by half a pixel keeps the one-pixel outline inside the button. A 100 by
    // 30 button gives 99 by 29 with a corner radius of 14.5, so its ends are half circles. The
    // lower limit of 0 stops tiny buttons from getting a negative size.
    const juce::Rectangle<float> bounds (0.5f, 0.5f, juce::jmax (0.0f, local.getWidth() - 1.0f),
                                         juce::jmax (0.0f, local.getHeight() - 1.0f));
    const float cornerSize = bounds.getHeight() * 0.5f;

    auto fill = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Pressed is tested first because a pressed button is usually hovered as well. contrasting
    // moves away from the fill's own brightness, so the same amounts work in both themes.
    if (shouldDrawButtonAsDown)
        fill = fill.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.contrasting (0.05f);
    g.setColour (fill);

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    // A corner stays round only if neither of its two edges is joined to a neighbour: joined on
    // the left means both left corners are square. Joined buttons are stroked in the fill colour,
    // still set from above, so they show no outline between them.
    if (left || right || top || bottom)
    {
        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize, cornerSize,
                                  ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.fillPath (path);
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
    }
}

void HovrinLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const juce::Font font (getTextButtonFont (button, button.getHeight()));
    g.setFont (font);
    // This size stands when enlargeSmallFont changes nothing, that is for a font above 18 or one
    // outside the embedded family. An embedded font of 15 ends up at 19 instead.
    g.setFont (18.0f);
    enlargeSmallFont (font, g);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // At most 4 pixels above and below, less on low buttons: a height of 10 gives 3.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A joined side needs less room because its corners are square. For a 100 by 32 button and a
    // font height of 16, a free side gets 10 pixels and a joined one 2 + 16 / 4 = 6.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // On a very narrow button the indents can use up the whole width, and then no text is drawn.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

// ---- text editors, labels, slider text boxes ----

void HovrinLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Editors inside an alert box and disabled editors get neither an outline nor the height
    // correction below.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    const juce::Font font = editor.getFont();
    // minimumTextHeight must return its own result unchanged, as 15 gives 20 and 20 gives 20
    // again. Otherwise each paint would apply yet another font and cause a further repaint.
    const float height20 = minimumTextHeight (font);
    if (height20 != font.getHeight())
        editor.applyFontToAllText (font.withHeight (height20));   // once: the next paint finds it applied

    // Passing true also counts focus held by a child component. The thicker outline appears only
    // where typing has an effect, so a focused read-only editor keeps the thin one.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height);
    }
}

void HovrinLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited its editor shows the text, so only the background and
    // outline are painted here.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const juce::Font font (getLabelFont (label));

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // Enlarges only what is drawn; the label keeps its own font, so repeated paints do not
        // make the text grow.
        enlargeSmallFont (font, g);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line limit is how many font heights fit into the area: 40 pixels with a font of 15
        // allow 2 lines. An area lower than the font still gets one.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        // Must come after the text, because the frame drawn at the end uses whichever colour was
        // set last.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::Label* HovrinLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The framework's box is kept as it is apart from its font, which is raised to the minimum
    // height and made plain once, at creation.
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    box->setFont (juce::Font (minimumTextHeight (box->getFont()), juce::Font::plain));
    return box;
}

// ---- alert box ----

void HovrinLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    const float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // Drawn before the fill, which is one pixel smaller on each side and so covers the inner part
    // of this line.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    // The icon starts above and to the left of the box; this clip cuts it off at the inner edge so
    // that it does not paint over the frame.
    g.reduceClipRegion (bounds);

    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int iconSpaceUsed = 0;
    const int iconWidth = 80;
    // In a box 200 high inside the frame the icon is 130 wide and starts at -13, -13. With extra
    // components or more than two buttons it also follows the text height: text 40 high gives 90,
    // starting at -9, -9.
    int iconSize = juce::jmin (iconWidth + 50, bounds.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        iconSize = juce::jmin (iconSize, textArea.getHeight() + 50);

    const juce::Rectangle<int> iconRect (iconSize / -10, iconSize / -10, iconSize, iconSize);

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character;
        juce::Colour colour;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle ((float) iconRect.getX() + (float) iconRect.getWidth() * 0.5f, (float) iconRect.getY(),
                              (float) iconRect.getRight(), (float) iconRect.getBottom(), (float) iconRect.getX(),
                              (float) iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = findColour (themeRedColourId).withAlpha ((juce::uint8) 128);
        }
        else
        {
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect.toFloat());
            colour = findColour (themeGreenColourId).withAlpha ((juce::uint8) 128);
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText ({ (float) iconRect.getHeight() * 0.9f, juce::Font::bold },
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character), (float) iconRect.getX(),
                              (float) iconRect.getY(), (float) iconRect.getWidth(), (float) iconRect.getHeight(),
                              juce::Justification::centred, false);
        // Adds the outline of the character to the same path as the triangle or circle. With the
        // even-odd rule set next, the doubly covered area counts as outside, so the character is a
        // hole through which the box background shows.
        glyphs.createPath (icon);

        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);

        iconSpaceUsed = iconWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // Text starts at x 1 without an icon and at 81 with one. The height leaves out the button row
    // at the bottom.
    const juce::Rectangle<int> alertBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, alertBounds.toFloat());
}

// ---- menu bar ----

void HovrinLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void HovrinLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                                         bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    // Tested first so that a disabled menu bar does not light up under the mouse.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::TextButton::textColourOnId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::TextButton::textColourOffId));
    }

    // The text height is fixed at 20, whatever height the menu bar's font or the bar itself has.
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText).withHeight (20.0f));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

// ---- slider ----

void HovrinLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // sliderPos is a pixel position, not the slider's value. A horizontal bar fills from its left
    // edge to it, a vertical one from it down to the bottom: with y 0, height 100 and position 30,
    // the filled part is 70 high.
    if (slider.isBar())
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillRect (slider.isHorizontal()
                        ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                        : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f,
                                                  (float) y + ((float) height - sliderPos)));
        return;
    }

    const bool horizontal = slider.isHorizontal();
    const bool isTwoVal = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const bool isThreeVal = style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    // The track is 6 pixels thick, or a quarter of the slider's narrow side if that is less: a
    // horizontal slider 16 high gets 4.
    const float trackWidth = juce::jmin (6.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);
    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // A vertical track starts at the bottom and ends at the top, so the filled part grows upwards.
    const juce::Point<float> startPoint (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                         horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const juce::Point<float> endPoint (horizontal ? (float) (width + x) : startPoint.x, horizontal ? startPoint.y : (float) y);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.strokePath (backgroundTrack, trackStroke);

    juce::Point<float> minPoint, maxPoint, thumbPoint;
    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : minSliderPos };
        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : sliderPos };
        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        minPoint = startPoint;
        maxPoint = { horizontal ? sliderPos : (float) x + (float) width * 0.5f,
                     horizontal ? (float) y + (float) height * 0.5f : sliderPos };
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // The filled part runs from the minimum to the thumb with three values, from the minimum to
    // the maximum with two, and from the start of the track to the current position with one.
    valueTrack.lineTo (isThreeVal ? thumbPoint : maxPoint);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, trackStroke);

    if (isTwoVal)
        return;

    // The special knob depends on this component name; a slider renamed elsewhere gets the round
    // thumb instead. When disabled, this slider shows its track without a knob.
    if (slider.getName() == "MainVolumeSlider")
    {
        if (! slider.isEnabled())
            return;
        // The image is parsed on the first paint that needs it and kept for later ones. If that
        // fails, the pointer stays null, no knob is drawn, and the next paint tries again.
        if (sliderKnob == nullptr)
            sliderKnob = juce::Drawable::createFromImageData (BinaryData::slider_knob_svg, (size_t) BinaryData::slider_knob_svgSize);
        if (sliderKnob != nullptr)
        {
            // The knob is a square as wide as the slider, and sliderPos is used as its vertical
            // centre, so this branch expects an upright slider.
            const float side = (float) slider.getWidth();
            const auto square = juce::Rectangle<float> (side, side).withCentre ({ side * 0.5f, sliderPos });
            sliderKnob->drawWithin (g, square, juce::RectanglePlacement::centred, 1.0f);
        }
        return;
    }

    const float thumbWidth = (float) getSliderThumbRadius (slider);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (thumbWidth, thumbWidth).withCentre (isThreeVal ? thumbPoint : maxPoint));
}

// ---- document window ----

void HovrinLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                    bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    g.setColour (getCurrentColourScheme().getUIColour (UIColour::windowBackground));
    g.fillAll();

    const juce::Font font ((float) h * 0.65f, juce::Font::plain);
    g.setFont (font);

    int textW = (int) std::ceil (font.getStringWidthFloat (window.getName()));
    int iconW = 0;
    int iconH = 0;
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = (int) font.getHeight();
        // The icon is scaled to the text height in proportion, plus 10 pixels that become the gap
        // before the title because the image is placed at the left. Multiplying before dividing
        // matters with whole numbers: 64 by 64 at a height of 19 gives 29, while dividing first
        // would give 10.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 10;
    }

    // From here textW covers icon and title together, so both are centred as one unit and cannot
    // exceed the title space.
    textW = juce::jmin (titleSpaceW, textW + iconW);
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);
    // Centring uses the whole window width, so the title can run past its space and is then moved
    // left. With w 400, a space from 10 to 310 and a width of 250, it would start at 75 and end at
    // 325, so it starts at 60.
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (icon != nullptr && icon->getHeight() > 0)
    {
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, false);
        textX += iconW;
        textW -= iconW;
    }

    // A title colour set on the window or on this look wins over the scheme's default text colour.
    if (window.isColourSpecified (juce::DocumentWindow::textColourId) || isColourSpecified (juce::DocumentWindow::textColourId))
        g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    else
        g.setColour (getCurrentColourScheme().getUIColour (UIColour::defaultText));

    g.drawText (window.getName(), textX, 0, textW, h, juce::Justification::centredLeft, true);
}

juce::Button* HovrinLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Relative to shapes drawn in a square of side 1. paintButton scales them to the button, so
    // only proportions count here, not pixels.
    const float thickness = 0.15f;
    const juce::Colour colour = findColour (juce::Label::textColourId);
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new H_DocumentWindowButton ("close", colour, shape, shape);
    }
    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new H_DocumentWindowButton ("minimise", colour, shape, shape);
    }
    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);

        // Shown while the button is toggled on. It is drawn in units of 100, which is fine beside
        // the plus sign's units of 1 because each shape is scaled separately.
        juce::Path fullScreen;
        fullScreen.startNewSubPath (45.0f, 100.0f);
        fullScreen.lineTo (0.0f, 100.0f);
        fullScreen.lineTo (0.0f, 0.0f);
        fullScreen.lineTo (100.0f, 0.0f);
        fullScreen.lineTo (100.0f, 45.0f);
        fullScreen.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
        // paintButton only fills paths, so the lines are first turned into a solid outline 30
        // units thick.
        juce::PathStrokeType (30.0f).createStrokedPath (fullScreen, fullScreen);
        return new H_DocumentWindowButton ("maximise", colour, shape, fullScreen);
    }
    return nullptr;
}

H_DocumentWindowButton::H_DocumentWindowButton (const juce::String& name, juce::Colour c, const juce::Path& normal,
                                                const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

void H_DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Grey remains only if the button is not inside a resizable window or that window's look is
    // not based on LookAndFeel_V4. Asking on each paint lets the button follow a change of scheme.
    juce::Colour background (0xff808080);
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* windowLook = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            background = windowLook->getCurrentColourScheme().getUIColour (UIColour::windowBackground);

    g.fillAll (background);
    g.setColour ((! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha ((juce::uint8) 0x99) : colour);

    // Hovering swaps the two colours: fillAll without an argument uses the colour just set, then
    // the shape is drawn in the background colour. A pressed button under the mouse still differs,
    // since its fill is the more transparent version.
    if (shouldDrawButtonAsHighlighted)
    {
        g.fillAll();
        g.setColour (background);
    }

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    // A square as high as the button, centred and reduced by 30 percent on each side: at a height
    // of 30, the shape gets 12 by 12.
    const auto area = juce::Justification (juce::Justification::centred)
                          .appliedToRectangle (juce::Rectangle<int> (getHeight(), getHeight()), getLocalBounds())
                          .toFloat()
                          .reduced ((float) getHeight() * 0.3f);
    g.fillPath (shape, shape.getTransformToScaleToFit (area, true));
}

// ---- tooltip ----

juce::Rectangle<int> HovrinLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    // Only the size is needed, so the colour does not matter here. The added 14 and 6 pixels leave
    // a margin around the text, which drawTooltip starts at 3, 1.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const int w = (int) (layout.getWidth() + 14.0f);
    const int h = (int) (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the area, so it rarely has to be pushed back inside. In
    // an area of 1000 by 800, a tip of 200 by 40 for a pointer at 900, 700 goes to 688, 654.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void HovrinLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The fill comes from the scheme, not from the tooltip background id in the colour tables;
    // changing only that table entry has no effect on this drawing.
    g.fillAll (getCurrentColourScheme().getUIColour (UIColour::windowBackground));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const auto layout = layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId));
    layout.draw (g, { 3.0f, 1.0f, layout.getWidth(), layout.getHeight() });
}
