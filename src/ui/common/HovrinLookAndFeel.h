#pragma once

#include "EmbeddedTypefaces.h"
#include "ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's look and feel, dark or light by the scheme it is built from: the embedded
// Unicode font as the default typeface (with embedded bold and italic styles), small texts enlarged, pill-shaped buttons, a flat menu
// bar and title bar, bold tooltips, alert icons and the master volume knob in the theme's own
// colours. What it does not draw itself is the framework's.
class HovrinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The dark theme is built when the scheme's window background is exactly the framework's
    // dark one (0xff323e44); any other scheme gives the light theme.
    explicit HovrinLookAndFeel (juce::LookAndFeel_V4::ColourScheme scheme);
    ~HovrinLookAndFeel() override;

    // Small-font rule for labels and button texts: a default-typeface font of height 18 or less
    // is drawn 4 higher (the graphics context's current font takes that height).
    static void enlargeSmallFont (const juce::Font& font, juce::Graphics& g);
    // Minimum-height rule for text editors and slider text boxes: a default-typeface font gets
    // the larger of 20 and its whole-number height; other fonts keep theirs.
    static float minimumTextHeight (const juce::Font& font);
    // True when the font resolves to the embedded typeface's family.
    static bool usesEmbeddedTypeface (const juce::Font& font);
    // The text layout both tooltip methods use: bold 18, left, wrapped into balanced lines of
    // at most 400 pixels.
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    // A default-typeface font gets the embedded face of its style; any other font the framework's.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    bool isProgressBarOpaque (juce::ProgressBar&) override;

private:
    void buildDarkTheme (juce::LookAndFeel_V4::ColourScheme scheme);
    void buildLightTheme (juce::LookAndFeel_V4::ColourScheme scheme);

    uicommon::EmbeddedTypefaces typefaces;
    std::unique_ptr<juce::Drawable> sliderKnob;   // made on first use
};

// A title-bar button: a shape (another one while toggled) in one colour over the window's
// background, inverted while the mouse is over it.
class H_DocumentWindowButton : public juce::Button
{
public:
    H_DocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normal, const juce::Path& toggled);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;
};
