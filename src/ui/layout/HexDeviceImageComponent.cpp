/*
 * Draws a device's embedded drawing in the theme's colours, with a state icon over it, and keeps
 * the result as an image. Colours are changed by searching for the one last put in, so
 * backgroundColour and foregroundColour track the two roles, which must differ or a replacement
 * would hit both. A constructor loads the picture before setUp colours it, and a later reload
 * starts again from the drawing's own colours. After that the cell drives it through setState
 * before each paint, the pages through setPictureColour, and the pointer through the hover
 * methods.
 */
#include "HexDeviceImageComponent.h"

#include "HexCellAppearance.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "node/NodeRecord.h"
#include "ui/common/ThemeColours.h"

#include <BinaryData.h>

#include <cmath>
#include <iterator>

const juce::Colour HexDeviceImageComponent::kDrawingBackground (0xFF3C3C3C);
const juce::Colour HexDeviceImageComponent::kDrawingForeground (0xFFD7D7D7);

namespace
{
struct PictureRow
{
    const char* key;
    const char* resource;
};

// Keys as node records make them; the first equal one (any letter case) decides.
constexpr PictureRow kPictures[] {
    { "dZ110", "_z110a_svg" },
    { "dZ110b", "_z110b_svg" },
    { "adapter", "adapter_svg" },
    { "Z120", "_z120_svg" },
    { "subwooferT000", "_t630a_svg" },
    { "xT665", "_t665a_svg" },
    { "xQ580", "_q510c_svg" },
    { "y900", "y900_svg" },
    { "twowayV000", "_v810a_svg" },
    { "R715", "_r715_svg" },
    { "threewayQ560cf", "_q560df_svg" },
    { "threewayQ530", "_q530a_svg" },
    { "threewayQ540", "_q540a_svg" },
    { "threewayQ560", "_q560a_svg" },
    { "threewayQ500", "_q560a_svg" },
    { "threewayU750", "_u750a_svg" },
    { "threewayV845", "_v845a_svg" },
    { "woofersystem", "n920a_svg" },
    { "fsV870", "_v870_5_svg" },
};
constexpr const char* kGenericPicture = "_v810a_svg";
constexpr const char* kReferenceControllerPicture = "_z120_svg";
constexpr const char* kAdapterPicture = "adapter_svg";

// Indexed by state number; 6 has no icon of its own.
constexpr const char* kStateIcons[] {
    "normal_svg", "soloed_svg", "muted_svg", "offline_svg", "clipped_svg", "protected_svg", "normal_svg", "update_svg",
};

constexpr float kPictureScale = 0.8f;
constexpr float kOutOfGroupOpacity = 0.5f;
constexpr float kHoverFactor = 0.8333333f;

// Null for a name BinaryData does not know, for empty data and for data that cannot be parsed;
// paint and the colour methods check for it.
std::unique_ptr<juce::Drawable> loadDrawable (const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

bool isDarkTheme()
{
    return appProperties == nullptr || appProperties->getValue ("theme", "dark").equalsIgnoreCase ("dark");
}
} // namespace

// A null node is allowed and gives the generic picture at reduced opacity.
HexDeviceImageComponent::HexDeviceImageComponent (std::shared_ptr<NodeRecord> pictured) : node (std::move (pictured))
{
    loadPicture (node != nullptr ? pictureResourceFor (node->pictureKey()) : kGenericPicture);
    setUp();
}

// Only a pointer is kept, so the adapter must outlive this component.
HexDeviceImageComponent::HexDeviceImageComponent (Adapter& referenceController) : adapter (&referenceController)
{
    loadPicture (referenceControllerResourceFor (adapter->modelName()));
    setUp();
}

HexDeviceImageComponent::~HexDeviceImageComponent() = default;

void HexDeviceImageComponent::setUp()
{
    setSize (600, 400);
    setInterceptsMouseClicks (false, false);
    setState (hexlayout::stateNormal);
    // Called by hand to put the theme's colours into the freshly loaded picture. Buffering is
    // switched on last, so until then redrawKeptImage finds no image and does nothing.
    lookAndFeelChanged();
    setRepaintsOnMouseActivity (true);
    setBufferedToImage (true);
}

const char* HexDeviceImageComponent::pictureResourceFor (const juce::String& pictureKey)
{
    for (const auto& row : kPictures)
        if (pictureKey.equalsIgnoreCase (row.key))
            return row.resource;
    return kGenericPicture;
}

const char* HexDeviceImageComponent::referenceControllerResourceFor (const juce::String& modelName)
{
    return modelName.equalsIgnoreCase (Adapter::kReferenceControllerKind) ? kReferenceControllerPicture : kAdapterPicture;
}

const char* HexDeviceImageComponent::stateIconResourceFor (int state)
{
    // With eight icons in the table, -1 and 8 both give the normal one.
    if (state < 0 || state >= (int) std::size (kStateIcons))
        return kStateIcons[hexlayout::stateNormal];
    return kStateIcons[state];
}

juce::Colour HexDeviceImageComponent::hoverColourFor (juce::Colour background, bool darkTheme)
{
    const auto channel = [darkTheme] (juce::uint8 x)
    {
        // In the dark theme 60 gives 255 - 195 * 5/6 = 92.5, cut to 92; otherwise 100 gives 83.3,
        // cut to 83. Neither formula leaves the range 0 to 255, so the cast drops only the
        // fraction.
        const float value = darkTheme ? 255.0f - (float) (255 - x) * kHoverFactor : (float) x * kHoverFactor;
        return (juce::uint8) (int) value;
    };
    return juce::Colour (channel (background.getRed()), channel (background.getGreen()), channel (background.getBlue()),
                         background.getAlpha());
}

void HexDeviceImageComponent::loadPicture (const char* resourceName)
{
    devicePicture = loadDrawable (resourceName);
    // The name is kept even when loading failed, so setState does not try the same resource again
    // on every paint.
    pictureName = resourceName;
    pictureAsLoaded = true;
    // A fresh drawing has its own colours again.
    backgroundColour = kDrawingBackground;
    foregroundColour = kDrawingForeground;
}

bool HexDeviceImageComponent::replacePictureColour (juce::Colour from, juce::Colour to)
{
    if (devicePicture == nullptr)
        return false;
    // Cleared even if the colour is not found; for the reference controller this makes the next
    // setState load the picture again.
    pictureAsLoaded = false;
    return devicePicture->replaceColour (from, to);
}

void HexDeviceImageComponent::redrawKeptImage()
{
    // Marks the image as stale without asking for another paint as repaint() would, since setState
    // runs inside the cell's paint.
    if (auto* kept = getCachedComponentImage())
        kept->invalidateAll();
}

void HexDeviceImageComponent::setState (int state)
{
    // The cell asks on every paint: parsing a drawing only when it changes keeps the paint cheap.
    bool changed = false;
    const char* iconName = stateIconResourceFor (state);
    if (stateIcon == nullptr || stateIconName != iconName)
    {
        stateIcon = loadDrawable (iconName);
        stateIconName = iconName;
        changed = true;
    }
    if (adapter != nullptr)
    {
        const char* pictureResource = referenceControllerResourceFor (adapter->modelName());
        if (! pictureAsLoaded || pictureName != pictureResource)
        {
            loadPicture (pictureResource);
            changed = true;
        }
    }
    // Group membership can change without a call here, so the opacity is compared with the one
    // last painted.
    if (changed || pictureOpacity() != paintedOpacity)
        redrawKeptImage();
}

void HexDeviceImageComponent::setPictureColour (juce::Colour colour)
{
    // The pages set the colour on every refresh; an unchanged one keeps the image drawn.
    if (colour == backgroundColour)
        return;
    replacePictureColour (backgroundColour, colour);
    repaint();
    backgroundColour = colour;
}

juce::Colour HexDeviceImageComponent::themeBackground() const
{
    return hexlayout::themeColour (*this, themeBackgroundColourId);
}

juce::Colour HexDeviceImageComponent::hoverColour() const
{
    return hoverColourFor (themeBackground(), isDarkTheme());
}

void HexDeviceImageComponent::lookAndFeelChanged()
{
    const auto foreground = hexlayout::themeColour (*this, themeTextColourId);
    replacePictureColour (foregroundColour, foreground);
    foregroundColour = foreground;
    // setPictureColour returns early when the background is unchanged, so the repaint below covers
    // a change of the lines' colour alone.
    setPictureColour (themeBackground());
    repaint();
}

void HexDeviceImageComponent::mouseEnter (const juce::MouseEvent&)
{
    if (node == nullptr || devicePicture == nullptr)
        return;
    const auto hover = hoverColour();
    // The field follows only if the drawing held the theme's background; otherwise it goes on
    // naming the colour a page has set.
    if (replacePictureColour (themeBackground(), hover))
        backgroundColour = hover;
    repaint();
}

void HexDeviceImageComponent::mouseExit (const juce::MouseEvent&)
{
    if (devicePicture == nullptr)
        return;
    const auto background = themeBackground();
    if (replacePictureColour (hoverColour(), background))
        backgroundColour = background;
    repaint();
}

float HexDeviceImageComponent::pictureOpacity() const
{
    if (adapter != nullptr || (node != nullptr && node->inGroup()))
        return 1.0f;
    return kOutOfGroupOpacity;
}

void HexDeviceImageComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    paintedOpacity = pictureOpacity();
    if (devicePicture != nullptr)
    {
        // At 600 by 400 the box is 480 by 320 at (60, 40).
        const int boxWidth = juce::roundToInt (kPictureScale * (float) w);
        const int boxHeight = juce::roundToInt (kPictureScale * (float) h);
        const juce::Rectangle<int> box (w / 2 - boxWidth / 2, h / 2 - boxHeight / 2, boxWidth, boxHeight);
        devicePicture->drawWithin (g, box.toFloat(), juce::RectanglePlacement::centred, paintedOpacity);
    }
    if (stateIcon != nullptr)
    {
        // At 600 by 400 the icon gets the lower half, 600 by 198 from y 200, and sits at its right
        // and bottom, two pixels above the edge.
        const juce::Rectangle<int> iconBox (0, h / 2, w, h / 2 - 2);
        stateIcon->drawWithin (g, iconBox.toFloat(), juce::RectanglePlacement::xRight | juce::RectanglePlacement::yBottom,
                               1.0f);
    }
}
