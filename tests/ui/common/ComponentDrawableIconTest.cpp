/*
 * Drives a drawable icon component by hand, with no window on screen: one test calls its hover
 * handlers and reads the alpha, the other renders its paint method into an image and reads the
 * pixels.
 */
#include "support/ui/GuiFixture.h"
#include "ui/common/ComponentDrawableIcon.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class DrawableIcon : public uitest::GuiFixture
{
protected:
    static juce::MouseEvent mouseOver (juce::Component& component)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        return juce::MouseEvent (source, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(),
                                 {}, juce::Time::getCurrentTime(), 0, false);
    }

    static juce::Image paintedImage (juce::Component& component)
    {
        // The image starts fully transparent, so a pixel with any alpha afterwards was drawn by
        // paint.
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        // Calling paint directly leaves out the component's own alpha, so the resting 0.8 does not
        // dim the result and red can be compared exactly.
        component.paint (g);
        return image;
    }

    static bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
};
} // namespace

TEST_F (DrawableIcon, OpaqueOnlyWhileTheMouseIsOver)
{
    ComponentDrawableIcon icon;
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_FLOAT_EQ (icon.getAlpha(), 0.8f);
    icon.mouseEnter (mouseOver (icon));
    EXPECT_FLOAT_EQ (icon.getAlpha(), 1.0f);
    icon.mouseExit (mouseOver (icon));
    EXPECT_FLOAT_EQ (icon.getAlpha(), 0.8f);
}

TEST_F (DrawableIcon, PaintsItsDrawableFittedOrNothing)
{
    ComponentDrawableIcon icon;
    icon.setTooltip ("Power up system");
    EXPECT_TRUE (isBlank (paintedImage (icon)));
    EXPECT_EQ (icon.getTooltip(), "Power up system");

    // A 10 x 10 square fitted into the 30 x 30 icon fills it.
    auto square = std::make_unique<juce::DrawableRectangle>();
    square->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    square->setFill (juce::Colours::red);
    icon.setDrawable (std::move (square));
    const auto image = paintedImage (icon);
    // Fitting scales the square by 3, so pixel 28 falls at about 9.3 of its 10 units. Drawn
    // unscaled, the square would miss at least one of these two opposite corners.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (28, 28), juce::Colours::red);
}
} // namespace
} // namespace TAV_FILE_ID
