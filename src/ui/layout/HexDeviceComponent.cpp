/*
 * Shows one grid cell and turns page changes and drags into what it displays. A device set on the
 * cell gets a picture child and a caption text; when both a node and a reference controller are
 * set, the node decides. resized() builds the shape that painting, hit testing and child layout
 * share, so it has to run after the size, the name or the picture changes. Painting a cell inside
 * the border asks appearance() for the device's current values, and also updates the picture's
 * icon and the tooltip. A drag leaves its device in the source cell, where the receiving cell's
 * itemDropped() picks it up before cellplacement decides the placement.
 */
#include "HexDeviceComponent.h"

#include "CellPlacement.h"
#include "HexGridHost.h"
#include "LayerSelectComponent.h"
#include "PlacementHost.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/ThemeColours.h"

#include <algorithm>
#include <mutex>
#include <type_traits>
#include <vector>

namespace
{
constexpr int kCellSize = 100;
// An upper limit: resized() gives the caption less when the cell itself is lower than this.
constexpr int kMaxCaptionHeight = 24;
const juce::Colour kDragHoverFill (0x80FFFF00);
const juce::Colour kAlarmPictureColour (0xFFFF0000);
// A device reporting this operating mode is shown as offline.
constexpr int kOfflineOperatingMode = 2;

// A text the adapter keeps either plainly or as a record read whole.
template <typename Field>
juce::String copyText (const Field& field)
{
    // The branch is chosen at compile time, so a plain text type needs no get() and a record type
    // needs no conversion to juce::String.
    if constexpr (std::is_convertible_v<const Field&, juce::String>)
        return field;
    else
        return field.get();
}

juce::Colour colourOf (const juce::Component& component, int colourId)
{
    return hexlayout::themeColour (component, colourId);
}

bool isOffline (const NodeRecord& node)
{
    // The operating mode is looked at only for a node that is online; one that is not counts as
    // offline whatever mode it last reported.
    return ! node.online() || node.statusMode() == kOfflineOperatingMode;
}

// The layout page the component lies on; null on every other page.
PlacementHost* layoutPageOf (const juce::Component& component)
{
    // The cast gives null both when no host is found and when the host is not a PlacementHost, so
    // callers need a single null test.
    return dynamic_cast<PlacementHost*> (HexGridHost::findFor (component));
}

// The copy holds shared pointers, so the records in it stay alive for the caller's loop. The
// callers here take the node-list lock first and keep it while they use the copy.
std::vector<std::shared_ptr<NodeRecord>> snapshotOf (MainController& controller)
{
    std::vector<std::shared_ptr<NodeRecord>> list;
    controller.copyNodeList (list);
    return list;
}
} // namespace

HexDeviceComponent::HexDeviceComponent (MainController& mainController, int ring, int index, bool isBorder)
    : controller (mainController), ring_ (ring), index_ (index), isBorder_ (isBorder)
{
    // The size change runs resized(), which builds the first shape. The cell has no name yet, and
    // the shape of a border cell depends on it, so a name given later shows in the frame only
    // after another resized().
    setSize (kCellSize, kCellSize);
    caption_.setFont (juce::Font (12.0f).withTypefaceStyle ("Regular"));
    caption_.setJustificationType (juce::Justification::centred);
    caption_.setEditable (false);
    // Added without being made visible: the caption appears only through showCaptionText().
    addChildComponent (caption_);
    cellColour_ = colourOf (*this, themeTextColourId);
}

HexDeviceComponent::~HexDeviceComponent() = default;

// Takes ownership and deletes the picture shown before. The new picture must not be null, and it
// has no bounds yet, so the caller runs resized() afterwards.
void HexDeviceComponent::showPicture (std::unique_ptr<HexDeviceImageComponent> newPicture)
{
    picture_ = std::move (newPicture);
    // Mouse events go to the cell, not to the picture: the cell's hexagon decides what is hit, and
    // drags start on the cell.
    picture_->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*picture_);
}

// Null empties the cell. The reference controller pointer is left alone in either case.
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
    // Needed after every change of picture, since a fresh one has no place in the cell until the
    // layout runs.
    resized();
    repaint();
}

// Leaves node_ as it is. While a node is set, refresh() and appearance() go by the node and not by
// the adapter given here.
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

// Goes by the node first and by the reference controller only without one; a cell with neither is
// left untouched. The picture may be missing in both cases, so it is tested before its colour is
// set.
void HexDeviceComponent::refresh()
{
    if (node_ == nullptr)
    {
        if (referenceController_ == nullptr)
            return;
        if (picture_ != nullptr)
        {
            caption_.setVisible (false);
            picture_->setPictureColour (colourOf (*this, themeBackgroundColourId));
        }
        caption_.setText (referenceController_->displayName(), juce::dontSendNotification);
        repaint();
        return;
    }

    // Hidden first because updateCaptionForPage() can only show the caption: on a page without a
    // caption line it has to stay hidden.
    caption_.setVisible (false);
    if (picture_ != nullptr)
    {
        // The alarm needs the group as well as the fault: a node that clips outside the active
        // group keeps the background colour.
        const bool alarm = node_->inGroup() && (node_->isClipOn() || node_->isProtectionOn());
        picture_->setPictureColour (alarm ? kAlarmPictureColour : colourOf (*this, themeBackgroundColourId));
    }
    // showPicture() adds the picture after the caption and thus above it, so the caption is raised
    // again. The false keeps it from taking the keyboard focus.
    caption_.toFront (false);
    updateCaptionForPage();
    repaint();
}

// Needs a node, which it and its helpers use without a test; refresh() calls it only after
// checking for one.
void HexDeviceComponent::updateCaptionForPage()
{
    const auto* host = HexGridHost::findFor (*this);
    if (host == nullptr)
        return;
    using Kind = HexGridHost::Kind;
    switch (host->hexGridHostKind())
    {
        case Kind::syncora:
            showCaptionText (pairCaption (hexlayout::PairKind::syncora));
            break;
        case Kind::wooferExtension:
        case Kind::calibration:
            // The two-box loudspeaker is a woofer system of its own: no partner numbers.
            if (! ModelCatalogue::isTwoBoxSystem (node_->modelCode()))
                showCaptionText (pairCaption (hexlayout::PairKind::wooferSystem));
            break;
        case Kind::storeSettingsDialog:
            showCaptionText (storedSwitchText());
            break;
        // On these pages the caption stays hidden, as refresh() left it.
        case Kind::monitorControlPanel:
        case Kind::layoutPage:
        case Kind::groupPage:
        case Kind::referenceLevel:
            break;
    }
}

void HexDeviceComponent::showCaptionText (const juce::String& text)
{
    caption_.setText (text, juce::dontSendNotification);
    caption_.setVisible (true);
}

juce::String HexDeviceComponent::pairCaption (hexlayout::PairKind kind)
{
    // Held until the text is built, so that the list copy and the counting over its nodes happen
    // under one lock.
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    return hexlayout::pairCaptionText (hexlayout::pairCounts (snapshotOf (controller), *node_, kind));
}

juce::String HexDeviceComponent::storedSwitchText()
{
    if (! node_->hasStoredSwitch())
        return TRANS ("N/A");
    // Stays false when the node has no model, so such a node reads "Off"; "N/A" is kept for nodes
    // without a stored switch and is answered without the lock.
    bool on = false;
    {
        // Asks the device; the node-list lock covers this one node's exchange.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (auto* model = node_->model())
            on = model->isStoredSwitchOn();
    }
    return TRANS (on ? "On" : "Off");
}

void HexDeviceComponent::setLayer (int layer)
{
    // The number is stored even when it has no colour of its own: after layer 3 and then layer 9,
    // layer_ is 9 and the tag is still red.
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

// Runs whenever the cell's chain of parents changes, because the page type is found by walking up
// from the cell. Off a page the meter is switched off, while showCaption_ keeps its value.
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
    // The user's setting is read here and not in paint(), and counts only on the monitor control
    // panel. Without application properties the meter is off.
    showLevelMeter_ = kind == Kind::monitorControlPanel && appProperties != nullptr
                      && appProperties->getBoolValue ("ShowLevelMeter", false);
    // Page types named in neither branch keep the earlier value. The flag decides whether
    // resized() reserves the caption line, so a change shows at the next layout.
    if (kind == Kind::syncora || kind == Kind::wooferExtension || kind == Kind::calibration
        || kind == Kind::storeSettingsDialog)
        showCaption_ = true;
    else if (kind == Kind::layoutPage)
        showCaption_ = false;
}

bool HexDeviceComponent::hitTest (int x, int y)
{
    // Keeps the square's corners from reacting. In a 100 by 100 cell the left edge runs from
    // (25,0) to (0,50), so (5,5) is outside and (50,5) is inside.
    return shape_.outline.contains ((float) x, (float) y);
}

void HexDeviceComponent::lookAndFeelChanged()
{
    // cellColour_ is a stored copy used by paint(); without this it would keep the colour of the
    // previous theme.
    cellColour_ = colourOf (*this, themeTextColourId);
}

void HexDeviceComponent::resized()
{
    shape_ = hexlayout::makeCellShape (getWidth(), getHeight(), isBorder_, getName());
    if (picture_ == nullptr)
        return;
    // At 100 by 100 the content area is 50 wide from x = 25. With a caption line, the caption
    // takes y 76 to 100 and the picture the 76 pixels above; without one the picture gets the full
    // height. In a cell 20 high the caption would take all 20.
    auto content = shape_.contentArea;
    if (showCaption_)
        caption_.setBounds (content.removeFromBottom (std::min (kMaxCaptionHeight, content.getHeight())));
    picture_->setBounds (content);
}

// Not a pure query: for the upper box of a two-box loudspeaker, nodeState() also writes to both
// boxes' models. A border cell returns the empty default before any device is read.
hexlayout::CellAppearance HexDeviceComponent::appearance()
{
    hexlayout::CellAppearance result;
    if (isBorder_)
        return result;
    if (node_ != nullptr)
    {
        if (showLevelMeter_)
            result.meter = hexlayout::levelMeterPolygon (shape_, getWidth(), getHeight(), node_->outputLevel());
        result.state = nodeState (*node_);
        return result;
    }
    if (referenceController_ != nullptr && picture_ != nullptr)
        result.state = referenceControllerState (*referenceController_);
    // Reached by a cell without a node, so the name is drawn for a reference controller too. Only
    // a cell with neither device has its tooltip cleared.
    result.drawsName = true;
    result.clearsTooltip = referenceController_ == nullptr;
    return result;
}

std::optional<hexlayout::StateRow> HexDeviceComponent::nodeState (NodeRecord& node)
{
    hexlayout::NodeStatusReading reading;
    reading.state = node.state();
    reading.offline = isOffline (node);
    reading.clip = node.isClipOn();
    reading.protection = node.isProtectionOn();
    if (ModelCatalogue::isTwoBoxUpperHalf (node.modelCode()))
    {
        // The pair is judged as one, and offline only while its lower box is known.
        const auto lower = pairWithLowerBox (node);
        // Without a known lower box this is false even if the upper box itself is offline; with
        // one, either box being offline is enough.
        reading.offline = lower != nullptr && (reading.offline || isOffline (*lower));
        if (lower != nullptr)
        {
            reading.clip = reading.clip || lower->isClipOn();
            reading.protection = reading.protection || lower->isProtectionOn();
        }
        reading.quieterRowsApply = picture_ != nullptr;
    }
    // The order follows StateColours, mute before solo: red marks mute and green marks solo. Both
    // are plain colours, so a swap would still compile.
    const hexlayout::StateColours colours { colourOf (*this, themeRedColourId), colourOf (*this, themeGreenColourId) };
    return hexlayout::nodeStateRow (reading, colours,
                                    [&node]
                                    {
                                        // Only the numeric state is used; the text is dropped
                                        // because the resulting row carries its own tooltip.
                                        juce::String statusText;
                                        return node.getFirmwareUpdateState (statusText);
                                    });
}

hexlayout::StateRow HexDeviceComponent::referenceControllerState (Adapter& adapter)
{
    // Read once, so both clip flags come from the same set of values.
    const auto monitor = adapter.monitorValues();
    return hexlayout::referenceControllerRow (adapter.isUsbLinkUp(), monitor.inClip, monitor.outClip,
                                              [&adapter]
                                              {
                                                  juce::String statusText;
                                                  return adapter.firmwareStatus (statusText);
                                              });
}

std::shared_ptr<NodeRecord> HexDeviceComponent::pairWithLowerBox (NodeRecord& upper)
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    const auto lowerSerial = ModelCatalogue::otherHalfSerialNumber (upper.modelCode(), upper.serialNumber());
    if (lowerSerial.isEmpty())
        return nullptr;
    for (const auto& candidate : snapshotOf (controller))
    {
        // Skips empty entries, the upper box itself, models that are no lower half and lower
        // halves of another pair. The first match ends the search.
        if (candidate == nullptr || candidate.get() == &upper || ! ModelCatalogue::isTwoBoxLowerHalf (candidate->modelCode())
            || candidate->serialNumber() != lowerSerial)
            continue;
        auto* upperModel = upper.model();
        auto* lowerModel = candidate->model();
        // The models are linked only when both exist, but the lower box is returned either way, so
        // its status still counts for the pair.
        if (upperModel != nullptr && lowerModel != nullptr)
        {
            upperModel->setWooferSystemSerial (lowerModel->getSerialText());
            lowerModel->setWooferSystemSerial (upperModel->getSerialText());
        }
        // The shared pointer keeps the record alive after the list copy is gone and the lock
        // released.
        return candidate;
    }
    return nullptr;
}

// Changes more than the drawing: the picture's icon and the tooltip follow the state as it is
// painted. With Mark::none nothing is filled, yet both are still set.
void HexDeviceComponent::paintState (juce::Graphics& g, const hexlayout::StateRow& state)
{
    using Mark = hexlayout::StateRow::Mark;
    g.setColour (state.colour);
    if (state.mark == Mark::fill)
        g.fillPath (shape_.outline);
    else if (state.mark == Mark::ring)
        g.fillPath (shape_.stateRing);
    if (picture_ != nullptr)
        picture_->setState (state.icon);
    setTooltip (TRANS (state.tooltip));
}

void HexDeviceComponent::mouseEnter (const juce::MouseEvent& event)
{
    // The picture lets mouse events through to the cell, so its hover handling is called by hand.
    // The event's position stays relative to the cell.
    if (picture_ != nullptr)
        picture_->mouseEnter (event);
}

void HexDeviceComponent::mouseExit (const juce::MouseEvent& event)
{
    if (picture_ != nullptr)
        picture_->mouseExit (event);
    const auto* host = HexGridHost::findFor (*this);
    // Leaving the hexagon into a corner of the square also counts as an exit. At such a point, for
    // example (5,5), the position is still within the local bounds and no repaint follows.
    if (host != nullptr && host->hexGridHostKind() == HexGridHost::Kind::monitorControlPanel
        && ! getLocalBounds().contains (event.getEventRelativeTo (this).getPosition()))
        repaint();
    // Editing a layout, leaving a cell ends the signal a dragged loudspeaker plays.
    if (const auto* page = layoutPageOf (*this); page != nullptr && page->isEditMode() && node_ != nullptr)
        cellplacement::stopIdentification (controller, *node_);
}

juce::ScaledImage HexDeviceComponent::pictureSnapshot() const
{
    // With an empty image, startDragging() takes its own snapshot of the source component.
    if (picture_ == nullptr)
        return {};
    return juce::ScaledImage (
        picture_->createComponentSnapshot (picture_->getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB));
}

void HexDeviceComponent::mouseDrag (const juce::MouseEvent&)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // mouseDrag() arrives again with every movement, so a running drag must not be started anew.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    if (node_ != nullptr)
    {
        const auto node = node_;   // a drop may replace the cell's node
        // Set before the drag starts, since the receiving cell reads it on the drop. It also keeps
        // the node alive until this cell's next drag, even if the setup drops it.
        dragged_ = { node, nullptr };
        container->startDragging (node->serialNumber(), this, pictureSnapshot());
        cellplacement::startIdentification (controller, *node);
    }
    else if (referenceController_ != nullptr && picture_ != nullptr)
    {
        dragged_ = { nullptr, referenceController_ };
        container->startDragging (copyText (referenceController_->barcode), this, pictureSnapshot());
    }
}

void HexDeviceComponent::paint (juce::Graphics& g)
{
    const auto* adapter = controller.getAdapter();
    // While the adapter is busy the cell draws nothing and reads no device values; its content
    // returns with a later repaint.
    if (adapter != nullptr && adapter->busy.load())
        return;

    if (isBorder_)
    {
        // Fades the line to full transparency along the shape's gradient. For piece "1/6" at 100
        // by 100 it runs from corner (25,100) to the centre (50,50).
        g.setGradientFill (juce::ColourGradient (cellColour_, shape_.gradientStart.toFloat(), cellColour_.withAlpha (0.0f),
                                                 shape_.gradientEnd.toFloat(), false));
        g.fillPath (shape_.outlineStroke);
        return;
    }

    if (dragHover_)
    {
        // Filled first, so that meter, outline and state mark are drawn over the hover colour.
        g.setColour (kDragHoverFill);
        g.fillPath (shape_.outline);
    }

    const auto look = appearance();
    if (! look.meter.empty())
    {
        juce::Path meter;
        meter.startNewSubPath (look.meter.front());
        for (size_t i = 1; i < look.meter.size(); ++i)
            meter.lineTo (look.meter[i]);
        meter.closeSubPath();
        g.setColour (hexlayout::meterColour (cellColour_));
        g.fillPath (meter);
    }

    g.setColour (cellColour_);
    g.fillPath (shape_.outlineStroke);

    // Comes after the outline, so a fill covers it. The picture and the caption are child
    // components, painted after this method and thus on top of the mark.
    if (look.state.has_value())
        paintState (g, *look.state);

    if (look.drawsName)
    {
        g.setColour (colourOf (*this, juce::Label::textColourId));
        g.drawText (getName(), getLocalBounds(), juce::Justification::centred);
    }
    // Removes the tooltip that a device shown here earlier may have left.
    if (look.clearsTooltip)
        setTooltip ({});
}

bool HexDeviceComponent::isInterestedInDragSource (const SourceDetails&)
{
    // The source is not examined: an enabled cell takes part in any drag, and itemDropped() sorts
    // out what it carries.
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

void HexDeviceComponent::itemDropped (const SourceDetails& details)
{
    referenceController_ = nullptr;
    // A drop is not followed by itemDragExit(), so the hover colour has to be ended here.
    dragHover_ = false;
    auto* page = layoutPageOf (*this);
    if (page != nullptr)
        page->noteDropTaken();

    const auto description = details.description.toString();
    if (dynamic_cast<LayerSelectComponent*> (details.sourceComponent.get()) != nullptr)
    {
        // A text that does not start with a number gives 0, which setLayer() shows in red.
        setLayer (description.getIntValue());
        return;
    }
    // A drag from a cell is known by what the cell started it with: a reference controller
    // whose barcode was never read, or a node without a serial number, describes itself with
    // an empty text, which must not pass for the other.
    const auto* sourceCell = dynamic_cast<const HexDeviceComponent*> (details.sourceComponent.get());
    // If the source component was deleted during the drag, the pointer is null and the description
    // alone decides.
    const bool dropped = sourceCell != nullptr ? dropDragged (sourceCell->dragged_) : dropDescribed (description);
    if (dropped && page != nullptr)
        page->updateDeviceLists();
    repaint();
}

bool HexDeviceComponent::dropDragged (const DraggedDevice& dragged)
{
    if (dragged.referenceController != nullptr)
    {
        // The stored pointer does not keep the adapter alive, so it is compared with the
        // controller's current adapter before it is used.
        if (dragged.referenceController != controller.getAdapter())
            return false;
        dropReferenceControllerHere (*dragged.referenceController);
        return true;
    }
    if (dragged.node == nullptr)
        return false;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    const auto& current = controller.copyNodeList (nodes);
    // Compares the records themselves and not their serial numbers, so nodes with equal or empty
    // serial numbers are still told apart.
    if (std::find (current.begin(), current.end(), dragged.node) == current.end())
        return false;   // the setup was replaced while the device was in the user's hand
    dropNodeHere (dragged.node);
    return true;
}

bool HexDeviceComponent::dropDescribed (const juce::String& description)
{
    // An empty text would equal a barcode that was never read and so be taken for the reference
    // controller.
    if (description.isEmpty())
        return false;
    Adapter* adapter = controller.getAdapter();
    if (adapter != nullptr && description == copyText (adapter->barcode))
    {
        dropReferenceControllerHere (*adapter);
        return true;
    }
    // Asked only after the barcode: a text matching the adapter's barcode is never looked up as a
    // serial number.
    auto dropped = controller.findNodeBySerialNumber (description);
    if (dropped == nullptr)
        return false;
    dropNodeHere (dropped);
    return true;
}

void HexDeviceComponent::dropReferenceControllerHere (Adapter& adapter)
{
    // The pointer is stored only when the placement succeeds; itemDropped() has already cleared
    // the earlier one.
    if (cellplacement::dropReferenceController (controller, adapter, ring_, index_))
        referenceController_ = &adapter;
}

void HexDeviceComponent::dropNodeHere (const std::shared_ptr<NodeRecord>& dropped)
{
    // Built before node_ changes, because it has to carry the node the cell held until now.
    const cellplacement::DropCell cell { ring_, index_, getName(), node_ };
    node_ = dropped;
    // The cell already holds the dropped node while the placement runs. Unless the outcome is
    // replaced, setDevice() then gives the cell the matching picture and caption.
    if (cellplacement::dropNode (controller, dropped, cell, isEditingLayout()) != cellplacement::DropOutcome::replaced)
        setDevice (dropped);
}

bool HexDeviceComponent::isEditingLayout() const
{
    const auto* page = layoutPageOf (*this);
    return page != nullptr && page->isEditMode();
}

void HexDeviceComponent::setTooltip (const juce::String& text)
{
    // The class name in front is needed: a plain setTooltip() would call this override again
    // without end.
    SettableTooltipClient::setTooltip (text);
}
