/*
 * Tests the vertical level slider, the bracket-shaped link bar and the parser for typed levels.
 * The slider tests share a fixture that puts a 60 by 486 pixel slider into a parent component and
 * calls mouseWheelMove and hitTest directly with hand-made input. The link bar is painted into an
 * image whose single pixels are then compared with the line and background colours. The parser
 * runs through a table of accepted and refused texts.
 */
#include "support/ui/GuiFixture.h"
#include "ui/panel/LinkComponent.h"
#include "ui/panel/MasterSlider.h"
#include "ui/panel/TypedLevel.h"

#include <gtest/gtest.h>

#include <optional>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The event carries neither a position nor modifier keys. A held ctrl therefore reaches the slider
// only through juce::ModifierKeys::currentModifiers, which HeldKeys sets.
juce::MouseEvent eventOn (juce::Component& on)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, {}, now, 0, false);
}

juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    return details;
}

// Held modifier keys for one scope.
struct HeldKeys
{
    explicit HeldKeys (juce::ModifierKeys keys) : previous (juce::ModifierKeys::currentModifiers)
    {
        // currentModifiers is one static value for the whole process, so the destructor has to put
        // the old keys back. Otherwise a ctrl held here would still count in later tests.
        juce::ModifierKeys::currentModifiers = keys;
    }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = previous; }
    juce::ModifierKeys previous;
};

class MasterSliderTest : public uitest::GuiFixture
{
protected:
    void SetUp() override
    {
        parent.addAndMakeVisible (slider);
        slider.setBounds (0, 0, 60, 486);
        range (0.0);
    }

    void range (double limit) { slider.setRange (-100.0, limit, 0.5); }

    double afterWheel (double from, float deltaY, bool ctrl)
    {
        // Programmatic changes work on a disabled slider too, so an ignored wheel shows as the
        // unchanged start value. The start value is clipped to the current range, which is why a
        // new limit must be set before this call.
        slider.setValue (from, juce::dontSendNotification);
        const HeldKeys keys (ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys());
        slider.mouseWheelMove (eventOn (slider), wheel (deltaY));
        return slider.getValue();
    }

    // Declared before the slider so that it is destroyed after it: the slider can still detach
    // itself from a living parent.
    juce::Component parent;
    MasterSlider slider { "MainVolumeSlider" };
};

TEST_F (MasterSliderTest, WheelStepsByTheIntervalWhateverTheDelta)
{
    // The delta gives only the direction: 0.1 and 5 both move one interval of 0.5, and 0 moves
    // nothing. With ctrl the step is four intervals, so -20 becomes -18, while -99 going down
    // would reach -101 and stops at -100.
    const struct
    {
        double from;
        float deltaY;
        bool ctrl;
        double limit;
        double expected;
    } rows[] {
        { -20.0, 1.0f, false, 0.0, -19.5 },   { -20.0, 1.0f, true, 0.0, -18.0 },  { -99.0, -1.0f, true, 0.0, -100.0 },
        { -10.0, 1.0f, false, -10.0, -10.0 }, { -20.0, 0.1f, false, 0.0, -19.5 }, { -20.0, 5.0f, false, 0.0, -19.5 },
        { -20.0, -5.0f, false, 0.0, -20.5 },  { -20.0, 0.0f, true, 0.0, -20.0 },
    };
    for (const auto& row : rows)
    {
        range (row.limit);
        EXPECT_DOUBLE_EQ (afterWheel (row.from, row.deltaY, row.ctrl), row.expected)
            << row.from << " delta " << row.deltaY << (row.ctrl ? " ctrl" : "");
    }
}

TEST_F (MasterSliderTest, DisabledSliderOrParentIgnoresTheWheel)
{
    slider.setEnabled (false);
    EXPECT_DOUBLE_EQ (afterWheel (-20.0, 1.0f, false), -20.0);
    slider.setEnabled (true);
    // The slider itself is enabled again here, so only the parent's state can block the wheel;
    // JUCE reports a component as enabled only when its parents are too.
    parent.setEnabled (false);
    EXPECT_DOUBLE_EQ (afterWheel (-20.0, 1.0f, true), -20.0);
}

TEST_F (MasterSliderTest, OnlyPointsNearTheThumbHit)
{
    // At the bottom of the range the hit area begins 29 px above the lower edge, at y 457 of 486,
    // and y 456 already misses. The whole width counts, hence the three x positions.
    slider.setValue (-100.0, juce::dontSendNotification);
    const int h = slider.getHeight();
    for (int x : { 0, 30, 59 })
    {
        EXPECT_TRUE (slider.hitTest (x, h - 29)) << x;
        EXPECT_FALSE (slider.hitTest (x, h - 30)) << x;
    }
    // At the top of the range the thumb stands at y 0.
    slider.setValue (0.0, juce::dontSendNotification);
    EXPECT_TRUE (slider.hitTest (10, 29));
    EXPECT_FALSE (slider.hitTest (10, 30));
    EXPECT_FALSE (slider.hitTest (10, h - 1));
}

TEST_F (MasterSliderTest, LinkBarIsABracketOpenToTheLeft)
{
    LinkComponent link;
    EXPECT_EQ (link.getWidth(), 30);
    EXPECT_EQ (link.getHeight(), 100);
    link.setSize (16, 57);
    link.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::black);
    // The scale of 1.0 makes image pixels equal component pixels, so the coordinates below can be
    // read straight from the 16 by 57 bounds.
    const auto image = link.createComponentSnapshot (link.getLocalBounds(), true, 1.0f);
    const juce::Colour background (juce::Colours::black);
    const juce::Colour line = link.findColour (juce::Label::textColourId);
    // The vertical bar (x 12..14), the arms at y 13 and h - 13, nothing left of the bar between them.
    EXPECT_EQ (image.getPixelAt (12, 30), line);
    EXPECT_EQ (image.getPixelAt (5, 13), line);
    EXPECT_EQ (image.getPixelAt (5, 57 - 12), line);
    EXPECT_EQ (image.getPixelAt (5, 30), background);
    EXPECT_EQ (image.getPixelAt (15, 30), background);
}

TEST (TypedLevel, OnlyAWellFormedNumberIsTaken)
{
    // The whole text has to be a number: a minus may lead, and a point needs digits on both sides.
    // Nothing is trimmed, so a space or a unit refuses the text. An empty optional keeps a refused
    // text apart from a typed 0.
    const struct
    {
        const char* text;
        std::optional<double> expected;
    } rows[] {
        { "20", 20.0 },       { "-20", -20.0 },        { "-20.5", -20.5 },      { "0", 0.0 },
        { "20dB", std::nullopt }, { "", std::nullopt }, { "-", std::nullopt },  { ".", std::nullopt },
        { "1-2", std::nullopt },  { "--3", std::nullopt }, { "1.", std::nullopt }, { ".5", std::nullopt },
        { "1.2.3", std::nullopt }, { " 20", std::nullopt }, { "20 ", std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ (panel::parseTypedLevel (row.text), row.expected) << "'" << row.text << "'";

    // A number too long to be finite.
    EXPECT_EQ (panel::parseTypedLevel (juce::String::repeatedString ("9", 400)), std::nullopt);
    // Digits of other scripts are not decimal digits here.
    EXPECT_EQ (panel::parseTypedLevel (juce::String (juce::CharPointer_UTF8 ("\xd9\xa2\xd9\xa0"))), std::nullopt);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
