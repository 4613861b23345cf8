#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Adapter;
class NodeRecord;

// The picture of the device inside a layout cell: a node's model or the reference controller,
// with a small state icon at the lower right. It takes no mouse clicks; the cell under it does,
// and passes it the pointer's entry and exit for a hover highlight.
//
// The device drawings use two colours, the body 0xFF3C3C3C and the lines 0xFFD7D7D7; the
// picture swaps them for the theme's by colour replacement and remembers which colour each role
// has now. A colour that is not in the drawing is not replaced, so a picture that is red for a
// clip takes no hover highlight.
//
// Drawing the pictures (their texts above all) is most of a grid's paint, and the cells repaint
// often while the pictures seldom change, so the picture keeps what it drew as an image. Every
// change of what it shows goes through repaint() or setState, which redraw that image.
class HexDeviceImageComponent : public juce::Component
{
public:
    static const juce::Colour kDrawingBackground;
    static const juce::Colour kDrawingForeground;

    explicit HexDeviceImageComponent (std::shared_ptr<NodeRecord> node);
    // The reference controller's picture.
    explicit HexDeviceImageComponent (Adapter& adapter);
    ~HexDeviceImageComponent() override;

    const std::shared_ptr<NodeRecord>& getNode() const { return node; }
    Adapter* getAdapter() const { return adapter; }

    // The embedded drawing for a node's picture key (any letter case); the generic two-way
    // picture for a key it does not know.
    static const char* pictureResourceFor (const juce::String& pictureKey);
    // The embedded drawing for the reference controller's model name.
    static const char* referenceControllerResourceFor (const juce::String& modelName);
    // The embedded state icon; the normal icon for a state it does not know.
    static const char* stateIconResourceFor (int state);
    // The hover background made from the theme's background: a sixth of the way towards white
    // in the dark theme, a sixth darker in any other.
    static juce::Colour hoverColourFor (juce::Colour background, bool darkTheme);

    // Takes the state icon; the reference controller's picture is loaded again as well. The
    // cell calls it on each of its paints, before the picture paints: a changed icon or group
    // membership redraws the kept image.
    void setState (int state);
    // Replaces the background role's colour in the drawing.
    void setPictureColour (juce::Colour colour);

    const juce::String& pictureResource() const { return pictureName; }
    const juce::String& stateIconResource() const { return stateIconName; }
    juce::Colour getBackgroundColour() const { return backgroundColour; }
    juce::Colour getForegroundColour() const { return foregroundColour; }
    // 1 for a node of the active group and for the reference controller, else one half.
    float pictureOpacity() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void setUp();
    void loadPicture (const char* resourceName);
    // Replaces a colour in the drawing; a picture no longer as loaded is told apart this way.
    bool replacePictureColour (juce::Colour from, juce::Colour to);
    void redrawKeptImage();
    juce::Colour themeBackground() const;
    juce::Colour hoverColour() const;

    std::shared_ptr<NodeRecord> node;
    Adapter* adapter = nullptr;
    juce::Colour backgroundColour = kDrawingBackground;
    juce::Colour foregroundColour = kDrawingForeground;
    std::unique_ptr<juce::Drawable> devicePicture;
    std::unique_ptr<juce::Drawable> stateIcon;
    juce::String pictureName;
    juce::String stateIconName;
    bool pictureAsLoaded = false;
    float paintedOpacity = 1.0f;
};
