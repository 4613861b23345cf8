#include "HexDeviceComponent.h"

#include "HexGridHost.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "ui/common/ThemeColours.h"

#include <algorithm>
#include <type_traits>

namespace
{
constexpr int kCellSize = 100;
constexpr int kMaxCaptionHeight = 24;
const juce::Colour kDragHoverFill (0x80FFFF00);

// A text the adapter keeps either plainly or as a record read whole.
template <typename Field>
juce::String copyText (const Field& field)
{
    if constexpr (std::is_convertible_v<const Field&, juce::String>)
        return field;
    else
        return field.get();
}

juce::Colour colourOf (const juce::Component& component, int colourId)
{
    auto& lookAndFeel = component.getLookAndFeel();
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : juce::Colours::black;
}
} // namespace

HexDeviceComponent::HexDeviceComponent (MainController& mainController, int ring, int index, bool isBorder)
    : controller (mainController), ring_ (ring), index_ (index), isBorder_ (isBorder)
{
    setSize (kCellSize, kCellSize);
    caption_.setFont (juce::Font (12.0f).withTypefaceStyle ("Regular"));
    caption_.setJustificationType (juce::Justification::centred);
    caption_.setEditable (false);
    addChildComponent (caption_);
    cellColour_ = colourOf (*this, themeTextColourId);
}

HexDeviceComponent::~HexDeviceComponent() = default;

void HexDeviceComponent::showPicture (std::unique_ptr<HexDeviceImageComponent> newPicture)
{
    picture_ = std::move (newPicture);
    picture_->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*picture_);
}

void HexDeviceComponent::setDevice (std::shared_ptr<NodeRecord> node)
{
    node_ = std::move (node);
    if (node_ == nullptr)
    {
        picture_.reset();
        caption_.setText ({}, juce::dontSendNotification);
    }
    else
    {
        showPicture (std::make_unique<HexDeviceImageComponent> (node_));
        caption_.setText (node_->modelCode(), juce::dontSendNotification);
    }
    resized();
    repaint();
}

void HexDeviceComponent::setReferenceController (Adapter* adapter)
{
    referenceController_ = adapter;
    if (adapter == nullptr)
    {
        picture_.reset();
        caption_.setText ({}, juce::dontSendNotification);
    }
    else
    {
        // The reference controller always goes by its product name.
        if (adapter->generation() == 6)
            (void) adapter->displayName();
        showPicture (std::make_unique<HexDeviceImageComponent> (*adapter));
        caption_.setText (copyText (adapter->model), juce::dontSendNotification);
    }
    resized();
}

void HexDeviceComponent::clearDevice()
{
    node_.reset();
    picture_.reset();
    caption_.setText ({}, juce::dontSendNotification);
    repaint();
}

void HexDeviceComponent::refresh()
{
    repaint();
}

void HexDeviceComponent::setLayer (int layer)
{
    layer_ = layer;
    switch (layer)
    {
        case 1: layerColour_ = juce::Colour (0xFF0000CD); break;
        case 2: layerColour_ = juce::Colour (0xFFFFA500); break;
        case 0:
        case 3: layerColour_ = juce::Colour (0xFFFF0000); break;
        default: break;
    }
    repaint();
}

void HexDeviceComponent::parentHierarchyChanged()
{
    updatePageFlags();
}

void HexDeviceComponent::updatePageFlags()
{
    const auto* host = HexGridHost::findFor (*this);
    if (host == nullptr)
    {
        showLevelMeter_ = false;
        return;
    }
    using Kind = HexGridHost::Kind;
    const auto kind = host->hexGridHostKind();
    showLevelMeter_ = kind == Kind::monitorControlPanel && appProperties != nullptr
                      && appProperties->getBoolValue ("ShowLevelMeter", false);
    if (kind == Kind::syncora || kind == Kind::wooferExtension || kind == Kind::calibration
        || kind == Kind::storeSettingsDialog)
        showCaption_ = true;
    else if (kind == Kind::layoutPage)
        showCaption_ = false;
}

bool HexDeviceComponent::hitTest (int x, int y)
{
    return shape_.outline.contains ((float) x, (float) y);
}

void HexDeviceComponent::lookAndFeelChanged()
{
    cellColour_ = colourOf (*this, themeTextColourId);
}

void HexDeviceComponent::resized()
{
    shape_ = hexlayout::makeCellShape (getWidth(), getHeight(), isBorder_, getName());
    if (picture_ == nullptr)
        return;
    auto content = shape_.contentArea;
    if (showCaption_)
        caption_.setBounds (content.removeFromBottom (std::min (kMaxCaptionHeight, content.getHeight())));
    picture_->setBounds (content);
}

void HexDeviceComponent::paint (juce::Graphics& g)
{
    const auto* adapter = controller.getAdapter();
    if (adapter != nullptr && adapter->busy.load())
        return;

    if (isBorder_)
    {
        g.setGradientFill (juce::ColourGradient (cellColour_, shape_.gradientStart.toFloat(), cellColour_.withAlpha (0.0f),
                                                 shape_.gradientEnd.toFloat(), false));
        g.strokePath (shape_.outline, juce::PathStrokeType (1.0f));
        return;
    }

    if (dragHover_)
    {
        g.setColour (kDragHoverFill);
        g.fillPath (shape_.outline);
    }

    g.setColour (cellColour_);
    g.strokePath (shape_.outline, juce::PathStrokeType (1.0f));

    if (node_ == nullptr)
    {
        g.setColour (colourOf (*this, juce::Label::textColourId));
        g.drawText (getName(), getLocalBounds(), juce::Justification::centred);
        if (referenceController_ == nullptr)
            setTooltip ({});
    }
}

bool HexDeviceComponent::isInterestedInDragSource (const SourceDetails&)
{
    return isEnabled();
}

void HexDeviceComponent::itemDragEnter (const SourceDetails&)
{
    dragHover_ = true;
    repaint();
}

void HexDeviceComponent::itemDragExit (const SourceDetails&)
{
    dragHover_ = false;
    repaint();
}

void HexDeviceComponent::setTooltip (const juce::String& text)
{
    SettableTooltipClient::setTooltip (text);
}
