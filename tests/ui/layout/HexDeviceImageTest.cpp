/*
 * Checks how a device picture chooses its drawing, state icon, colours and opacity, and when it
 * draws itself again, together with the pure layout functions for the level meter, the pair
 * caption and the reference controller's state. The lookups are tested as tables of key and
 * resource name, and a further test loads the named resources to prove that they exist and can be
 * recoloured. Hover is driven by calling the mouse handlers directly with made-up events, so no
 * real pointer is involved.
 */
#include "GridTestSupport.h"

#include "node/NodeRecord.h"
#include "ui/layout/HexCellAppearance.h"
#include "ui/layout/HexCellShape.h"

#include <BinaryData.h>

#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using layouttest::GridFixture;
using P = juce::Point<float>;

// Builds an event without buttons or modifiers, with the component as both target and originator.
// The position also serves as the mouse-down position, so the event describes no drag.
juce::MouseEvent pointerAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             position, now, 1, false);
}

TEST (DevicePictures, PictureKeysMatchWhateverTheirCase)
{
    // A key must match as a whole, not by its beginning: ThreewayQ560 and ThreewayQ560CF have
    // their own drawings, but ThreewayQ560C, which lies between them, gets the fallback
    // _v810a_svg. The empty key and unknown keys get the same fallback, so the lookup gives a
    // usable name for them too.
    const std::pair<const char*, const char*> rows[] {
        { "DZ110", "_z110a_svg" },         { "DZ110B", "_z110b_svg" },        { "Adapter", "adapter_svg" },
        { "z120", "_z120_svg" },           { "SubwooferT000", "_t630a_svg" }, { "xT665", "_t665a_svg" },
        { "XQ580", "_q510c_svg" },         { "Y900", "y900_svg" },            { "TwowayV000", "_v810a_svg" },
        { "R715", "_r715_svg" },           { "ThreewayQ560CF", "_q560df_svg" }, { "ThreewayQ530", "_q530a_svg" },
        { "ThreewayQ540", "_q540a_svg" },  { "ThreewayQ560", "_q560a_svg" },  { "ThreewayQ500", "_q560a_svg" },
        { "ThreewayU750", "_u750a_svg" },  { "ThreewayV845", "_v845a_svg" },  { "woofersystem", "n920a_svg" },
        { "FSV870", "_v870_5_svg" },       { "XYZ", "_v810a_svg" },           { "", "_v810a_svg" },
        { "ThreewayQ560C", "_v810a_svg" },
    };
    for (const auto& [key, resource] : rows)
        EXPECT_STREQ (HexDeviceImageComponent::pictureResourceFor (key), resource) << key;

    EXPECT_STREQ (HexDeviceImageComponent::referenceControllerResourceFor ("z120"), "_z120_svg");
    EXPECT_STREQ (HexDeviceImageComponent::referenceControllerResourceFor ("adapter"), "adapter_svg");
}

TEST (DevicePictures, StateIcons)
{
    // The position in the array is the state number. States 6 and 8 share the normal icon with
    // state 0, and a negative state must fall back to it as well.
    const char* const expected[] { "normal_svg", "soloed_svg", "muted_svg", "offline_svg", "clipped_svg",
                                   "protected_svg", "normal_svg", "update_svg", "normal_svg" };
    for (int state = 0; state < 9; ++state)
        EXPECT_STREQ (HexDeviceImageComponent::stateIconResourceFor (state), expected[state]) << state;
    EXPECT_STREQ (HexDeviceImageComponent::stateIconResourceFor (-1), "normal_svg");
}

// Every device drawing must hold both role colours, or the theme cannot recolour it.
TEST_F (GridFixture, EveryDrawingUsesBothRoleColours)
{
    // A contact sheet that draws the collected pictures in rows of six, each in a 100 pixel square
    // at a pitch of 110, so that they can be looked at in the saved screenshot.
    struct Sheet : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xFF323E44));
            // The row comes from the integer division i / 6 before the cast to float. Drawing 7,
            // for instance, goes to column 1, row 1, at (110, 110).
            for (size_t i = 0; i < drawings.size(); ++i)
                drawings[i]->drawWithin (g, juce::Rectangle<float> ((float) (i % 6) * 110.0f, (float) (i / 6) * 110.0f, 100.0f, 100.0f),
                                         juce::RectanglePlacement::centred, 1.0f);
        }
        std::vector<std::unique_ptr<juce::Drawable>> drawings;
    } sheet;

    const char* const drawings[] { "_z110a_svg", "_z110b_svg", "adapter_svg", "_z120_svg", "_t630a_svg", "_t665a_svg",
                                   "_q510c_svg", "y900_svg",   "_v810a_svg",  "_r715_svg", "_q560df_svg", "_q530a_svg",
                                   "_q540a_svg", "_q560a_svg", "_u750a_svg",  "_v845a_svg", "n920a_svg", "_v870_5_svg" };
    for (const auto* name : drawings)
    {
        SCOPED_TRACE (name);
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr);
        auto drawing = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (drawing, nullptr);
        // replaceColour returns true if it found the colour in the drawing, so a drawing that
        // lacks one of the two role colours fails here under its own name.
        EXPECT_TRUE (drawing->replaceColour (juce::Colour (0xFF3C3C3C), juce::Colours::red));
        EXPECT_TRUE (drawing->replaceColour (juce::Colour (0xFFD7D7D7), juce::Colours::blue));
        // The checks above have turned this drawing red and blue, so the sheet gets a fresh copy
        // with the original colours.
        sheet.drawings.push_back (juce::Drawable::createFromImageData (data, (size_t) size));
    }
    // The state icons are checked for presence but not for role colours.
    for (const auto* icon : { "normal_svg", "soloed_svg", "muted_svg", "offline_svg", "clipped_svg", "protected_svg", "update_svg" })
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (icon, size);
        ASSERT_NE (data, nullptr) << icon;
        sheet.drawings.push_back (juce::Drawable::createFromImageData (data, (size_t) size));
    }
    // 18 drawings and 7 icons make 25 pictures: six columns of 110 give 660, and five rows of 110
    // give 550.
    sheet.setSize (660, 550);
    EXPECT_TRUE (uitest::saveScreenshot (sheet, "device-pictures"));
}

TEST (DevicePictures, HoverColourIsASixthTowardsWhiteOrDarker)
{
    // Per channel, 0x3C is 60, and a sixth of the way to 255 adds 32, which gives 92 or 0x5C. In
    // the light theme 0xEB is 235, and five sixths of it is 195 or 0xC3. The last case shows that
    // alpha stays at 0x80 while black rises by 255 / 6 = 42, or 0x2A.
    EXPECT_EQ (HexDeviceImageComponent::hoverColourFor (juce::Colour (0xFF3C3C3C), true), juce::Colour (0xFF5C5C5C));
    EXPECT_EQ (HexDeviceImageComponent::hoverColourFor (juce::Colour (0xFFEBEBEB), false), juce::Colour (0xFFC3C3C3));
    EXPECT_EQ (HexDeviceImageComponent::hoverColourFor (juce::Colour (0x80000000), true), juce::Colour (0x802A2A2A));
}

TEST_F (GridFixture, PictureTakesTheThemeAndHighlightsOnHover)
{
    const auto node = std::make_shared<NodeRecord>();
    // The cell passes the pointer's entry and exit to its picture.
    HexDeviceComponent cell (rig.controller(), 1, 0, false);
    cell.setDevice (node);
    auto& dark = *cell.picture();
    EXPECT_EQ (dark.getBackgroundColour(), juce::Colour (0xFF3C3C3C));
    EXPECT_EQ (dark.getForegroundColour(), juce::Colour (0xFFD7D7D7));
    cell.mouseEnter (pointerAt (cell, { 50, 50 }));
    EXPECT_EQ (dark.getBackgroundColour(), juce::Colour (0xFF5C5C5C));
    // The cell is 100 wide by default, so x = 150 lies outside it, as for a pointer that has
    // really left.
    cell.mouseExit (pointerAt (cell, { 150, 50 }));
    EXPECT_EQ (dark.getBackgroundColour(), juce::Colour (0xFF3C3C3C));
    const auto none = pointerAt (cell, { 0, 0 });

    rig.properties.setValue ("theme", "light");
    // Declared before the picture that uses it, so it is destroyed after it. The picture also lets
    // go of it at the end of the test, as JUCE expects before a look-and-feel is deleted.
    HovrinLookAndFeel light (juce::LookAndFeel_V4::getLightColourScheme());
    HexDeviceImageComponent lit (node);
    lit.setLookAndFeel (&light);
    EXPECT_EQ (lit.getBackgroundColour(), juce::Colour (0xFFEBEBEB));
    EXPECT_EQ (lit.getForegroundColour(), juce::Colour (0xFF3D3D3D));
    lit.mouseEnter (none);
    EXPECT_EQ (lit.getBackgroundColour(), juce::Colour (0xFFC3C3C3));
    lit.mouseExit (none);
    EXPECT_EQ (lit.getBackgroundColour(), juce::Colour (0xFFEBEBEB));

    // A red picture has no background to highlight.
    lit.setPictureColour (juce::Colour (0xFFFF0000));
    lit.mouseEnter (none);
    EXPECT_EQ (lit.getBackgroundColour(), juce::Colour (0xFFFF0000));
    lit.setLookAndFeel (nullptr);
}

TEST_F (GridFixture, PictureIsHalfTransparentOutsideTheGroup)
{
    const auto node = std::make_shared<NodeRecord>();   // no model: outside every group
    HexDeviceImageComponent picture (node);
    EXPECT_EQ (picture.pictureOpacity(), 0.5f);
    // A record without a model gets the fallback drawing, just like an unknown key.
    EXPECT_EQ (picture.pictureResource(), "_v810a_svg");
    EXPECT_EQ (picture.stateIconResource(), "normal_svg");
    picture.setState (6);
    EXPECT_EQ (picture.stateIconResource(), "normal_svg");
    picture.setState (5);
    EXPECT_EQ (picture.stateIconResource(), "protected_svg");

    HexDeviceImageComponent controller (rig.controllerRig.adapter());
    // A controller's picture is drawn at full strength, unlike the node's picture above.
    EXPECT_EQ (controller.pictureOpacity(), 1.0f);
    EXPECT_EQ (controller.pictureResource(), "adapter_svg");
}

// The picture keeps what it drew: painting its cell again does not draw the drawings again,
// while a new icon, a new colour or a hover does; setting the colour it has changes nothing.
TEST_F (GridFixture, PictureDrawsAgainOnlyWhenWhatItShowsChanges)
{
    // Counts the real calls of paint. When the component is shown from its stored image, paint is
    // not called and the count stays the same.
    struct CountingPicture : HexDeviceImageComponent
    {
        using HexDeviceImageComponent::HexDeviceImageComponent;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            HexDeviceImageComponent::paint (g);
        }
        int paints = 0;
    };
    juce::Component cell;
    cell.setSize (80, 80);
    CountingPicture picture (std::make_shared<NodeRecord>());
    cell.addAndMakeVisible (picture);
    picture.setBounds (10, 10, 60, 60);
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    // Paints the parent into an image, as a repaint of the cell would, and returns the picture's
    // total so far. The expected numbers below are therefore running totals, and a step inserted
    // between them shifts the ones after it.
    const auto paintCell = [&]
    {
        juce::Graphics g (image);
        cell.paintEntireComponent (g, false);
        return picture.paints;
    };

    EXPECT_EQ (paintCell(), 1);
    EXPECT_EQ (paintCell(), 1);
    // This is the state the picture already has, so what it stored must remain valid.
    picture.setState (hexlayout::stateNormal);
    EXPECT_EQ (paintCell(), 1);
    picture.setState (5);
    EXPECT_EQ (picture.stateIconResource(), "protected_svg");
    EXPECT_EQ (paintCell(), 2);
    picture.setPictureColour (picture.getBackgroundColour());
    EXPECT_EQ (paintCell(), 2);
    picture.setPictureColour (juce::Colours::red);
    EXPECT_EQ (paintCell(), 3);
    // The exit alone must cause a new drawing, even though no entry came before it.
    picture.mouseExit (pointerAt (picture, { 0, 0 }));
    EXPECT_EQ (paintCell(), 4);
}

TEST (LevelMeter, PolygonBelowTheLevelLine)
{
    const auto shape = hexlayout::makeCellShape (68, 60, false, {});

    // 0 dBFS counts as -1: the line at 60/80 from the top, with the side corners.
    const auto full = hexlayout::levelMeterPolygon (shape, 68, 60, 0);
    ASSERT_EQ (full.size(), 6u);
    // The line's height is the level's share of 80 dB over the cell's height: 1 / 80 of 60 is
    // 0.75. At that height the slanted edges are a little outside the top corners, hence x below
    // 17 and above 51.
    EXPECT_FLOAT_EQ (full[0].y, 0.75f);
    EXPECT_FLOAT_EQ (full[1].y, 0.75f);
    EXPECT_LT (full[0].x, 17.0f);
    EXPECT_GT (full[1].x, 51.0f);
    // After the two ends of the level line the points go clockwise: right corner, bottom right,
    // bottom left, left corner.
    EXPECT_EQ (full[2], P (68, 30));
    EXPECT_EQ (full[3], P (51, 60));
    EXPECT_EQ (full[4], P (17, 60));
    EXPECT_EQ (full[5], P (0, 30));
    // Levels above 0 are held at the same line as 0.
    EXPECT_EQ (hexlayout::levelMeterPolygon (shape, 68, 60, 12), full);

    // -40 dBFS and below leave out V2 and V5.
    const auto half = hexlayout::levelMeterPolygon (shape, 68, 60, -40);
    ASSERT_EQ (half.size(), 4u);
    // 40 / 80 of 60 is 30, exactly the height of the side corners, so the ends of the line take
    // their place. At -39 the line is at 29.25, still above them, and all six points are needed.
    EXPECT_FLOAT_EQ (half[0].y, 30.0f);
    EXPECT_EQ (half[2], P (51, 60));
    EXPECT_EQ (half[3], P (17, 60));
    EXPECT_EQ (hexlayout::levelMeterPolygon (shape, 68, 60, -39).size(), 6u);

    // At -79 the line is at 59.25 and a thin strip remains. Below -80 it would fall under the
    // bottom edge, so there is no polygon to fill.
    EXPECT_EQ (hexlayout::levelMeterPolygon (shape, 68, 60, -79).size(), 4u);
    EXPECT_TRUE (hexlayout::levelMeterPolygon (shape, 68, 60, -999).empty());
    EXPECT_TRUE (hexlayout::levelMeterPolygon (shape, 68, 60, -81).empty());
}

TEST (PairCaption, BracketsAndCommas)
{
    // No pairs give a single space, not an empty string. Otherwise the numbers keep their order
    // and are joined without spaces.
    EXPECT_EQ (hexlayout::pairCaptionText ({}), " ");
    EXPECT_EQ (hexlayout::pairCaptionText ({ 2 }), "[2]");
    EXPECT_EQ (hexlayout::pairCaptionText ({ 1, 3 }), "[1,3]");
    EXPECT_EQ (hexlayout::pairCaptionText ({ 1, 2, 10 }), "[1,2,10]");
}

TEST (ReferenceControllerState, RowsInOrder)
{
    const auto noUpdate = [] { return 0; };
    const auto update = [] { return 1; };
    using Mark = hexlayout::StateRow::Mark;
    // The arguments are online, input clipped, output clipped and the update check. Each call
    // below drops the condition that won before it, which proves the order: offline, input,
    // output, update, then online. The icon numbers 3, 4, 7 and 0 are indices into the state icon
    // table tested above.
    const auto offline = hexlayout::referenceControllerRow (false, true, true, update);
    EXPECT_EQ (offline, (hexlayout::StateRow { Mark::fill, juce::Colour (0x66000000), 3, "Adapter is offline!" }));
    EXPECT_EQ (hexlayout::referenceControllerRow (true, true, true, update).tooltip, "Input clipped!");
    EXPECT_EQ (hexlayout::referenceControllerRow (true, false, true, update).tooltip, "Output clipped!");
    EXPECT_EQ (hexlayout::referenceControllerRow (true, false, true, update).icon, 4);
    EXPECT_EQ (hexlayout::referenceControllerRow (true, false, false, update).icon, 7);
    EXPECT_EQ (hexlayout::referenceControllerRow (true, false, false, noUpdate),
               (hexlayout::StateRow { Mark::none, {}, 0, "Online" }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
