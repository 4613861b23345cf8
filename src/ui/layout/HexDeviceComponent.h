#pragma once

#include "HexCellAppearance.h"
#include "HexCellShape.h"
#include "HexDeviceImageComponent.h"
#include "HexPairCaptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Adapter;
class MainController;
class NodeRecord;

// One hexagonal cell of the room grid. It shows at most one device, a node or the reference
// controller, as a picture with an optional caption line under it; an empty cell shows its
// name (the channel label the layout page gives it). A cell of the grid's border ring is
// disabled and draws one fading piece of the map's frame instead of a hexagon.
//
// The cell holds its node as a shared pointer, so a cell still showing a node of a replaced
// setup reads a live record. It acts by the page it lies on (`HexGridHost`).
class HexDeviceComponent : public juce::Component,
                           public juce::DragAndDropTarget,
                           public juce::SettableTooltipClient,
                           public juce::Button::Listener
{
public:
    HexDeviceComponent (MainController& controller, int ring, int index, bool isBorder);
    ~HexDeviceComponent() override;

    // Shows the node (or nothing): a new picture and the node's model code as caption.
    void setDevice (std::shared_ptr<NodeRecord> node);
    // Shows the reference controller (or nothing).
    void setReferenceController (Adapter* adapter);
    // Drops the node, the picture and the caption text without touching the node: the grid's
    // way to empty a cell whose node the page does not show.
    void clearDevice();
    // Brings picture and caption up to date with the device and the page: the picture red
    // while a node of the active group clips or protects itself, and on the calibration pages
    // and the store-settings dialog the caption line.
    void refresh();

    // What paint draws over the hexagon, from the device's values read once. For the upper box
    // of a two-box loudspeaker it also pairs the two boxes' models with each other.
    hexlayout::CellAppearance appearance();

    // Stores the layer and its tag colour (1 blue, 2 orange, 0 and 3 red; other layers keep
    // the colour) and repaints.
    void setLayer (int layer);
    void setClickMode (const juce::String& mode) { clickMode_ = mode; }
    void setShowLevelMeter (bool show) { showLevelMeter_ = show; }

    int ring() const { return ring_; }
    int index() const { return index_; }
    bool isBorder() const { return isBorder_; }
    const std::shared_ptr<NodeRecord>& node() const { return node_; }
    Adapter* referenceController() const { return referenceController_; }
    HexDeviceImageComponent* picture() const { return picture_.get(); }
    juce::Label& caption() { return caption_; }
    const juce::String& clickMode() const { return clickMode_; }
    bool showLevelMeter() const { return showLevelMeter_; }
    bool showCaption() const { return showCaption_; }
    bool dragHover() const { return dragHover_; }
    int layer() const { return layer_; }
    juce::Colour layerColour() const { return layerColour_; }
    juce::Colour cellColour() const { return cellColour_; }
    const hexlayout::HexCellShape& shape() const { return shape_; }

    // ---- what a click does (HexDeviceComponentActions.cpp) ----
    // The items of the cell menu, by their result ids.
    enum MenuItem
    {
        menuSolo = 1,
        menuMute = 2,
        menuPlayAll = 3,
        menuShowInfo = 4,
        menuShowLevelMeters = 5,
        menuAcousticEditor = 6,
        menuTestControls = 7,
    };
    // The cell menu of a node on the monitor control panel, shown synchronously, then applied.
    void showPopupMenu();
    juce::PopupMenu buildPopupMenu();
    // 0 (dismissed) and unknown ids do nothing.
    void applyPopupMenuResult (int result);
    // Shows the content in an asynchronous call-out box that owns it, inside the main component
    // against its right edge; nothing for no content.
    void showInCallOutBox (std::unique_ptr<juce::Component> content);
    // The acoustic editor of the node (or of its woofer unit in the group) in a tool window.
    void openAcousticEditor();
    void openTestControls();
    // Solo or mute by the node's state; `exclusive` decides whether every other member takes
    // the opposite state or only those still normal. On the monitor control panel a muted
    // system is unmuted first.
    void toggleSolo (bool exclusive);
    void toggleMute (bool exclusive);

    // ---- Component ----
    // Acts by the page the cell lies on (HexDeviceComponentActions.cpp).
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // On the layout page: starts moving the node or the reference controller to another cell.
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    // The wheel and pinch stop at the cell: they do not scroll or zoom the page.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}
    void parentHierarchyChanged() override;
    bool hitTest (int x, int y) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // ---- DragAndDropTarget ----
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails& details) override;

    // ---- SettableTooltipClient ----
    void setTooltip (const juce::String& text) override;

    // ---- Button::Listener ----
    void buttonClicked (juce::Button*) override {}

private:
    void showPicture (std::unique_ptr<HexDeviceImageComponent> newPicture);
    void updatePageFlags();
    std::optional<hexlayout::StateRow> nodeState (NodeRecord& node);
    hexlayout::StateRow referenceControllerState (Adapter& adapter);
    // The lower box of the two-box loudspeaker whose upper box is `upper`; null when the
    // network has none. Found, and both boxes' models told of each other, under the node-list lock.
    std::shared_ptr<NodeRecord> pairWithLowerBox (NodeRecord& upper);
    void updateCaptionForPage();
    void showCaptionText (const juce::String& text);
    juce::String storedSwitchText();
    juce::String pairCaption (hexlayout::PairKind kind);
    void paintState (juce::Graphics& g, const hexlayout::StateRow& state);
    juce::ScaledImage pictureSnapshot() const;
    // The device a drag started on a cell carries: the node or the reference controller it
    // showed when the drag began, whatever its serial number or barcode reads.
    struct DraggedDevice
    {
        std::shared_ptr<NodeRecord> node;
        Adapter* referenceController = nullptr;
    };
    // The drop of the device a cell's drag carries; false when it carries none or its node has
    // left the setup.
    bool dropDragged (const DraggedDevice& dragged);
    // The drop of a drag from elsewhere, by its description: the reference controller's barcode
    // or a node's serial number; false when the description names neither.
    bool dropDescribed (const juce::String& description);
    void dropReferenceControllerHere (Adapter& adapter);
    void dropNodeHere (const std::shared_ptr<NodeRecord>& dropped);
    bool isEditingLayout() const;

    // ---- click actions by page ----
    // The one rule of toggleSolo and toggleMute.
    void toggleNodeState (bool solo, bool exclusive);
    void actOnMonitorControlPanel (const juce::MouseEvent& event);
    void actOnGroupPage (const juce::MouseEvent& event);
    void actOnReferenceLevelPage();
    // Woofer-system pick; a refused tile is told in a message box.
    void pickWooferSystemPartner();
    void toggleInActiveGroup();
    void openInformationPopup();
    void openReferenceControllerPopup();
    // Step one of every solo and mute: the panel's muted system is unmuted and shown so.
    void unmuteSystemOnPanel();
    bool liesInMainComponent() const;
    bool isSystemMuted() const;
    // The node the acoustic editor opens for: the woofer unit paired with the node when that
    // unit is in the group, else the node.
    std::shared_ptr<NodeRecord> acousticEditorNode();

    MainController& controller;
    const int ring_;
    const int index_;
    const bool isBorder_;
    std::shared_ptr<NodeRecord> node_;
    Adapter* referenceController_ = nullptr;   // owned by the controller
    DraggedDevice dragged_;                    // what this cell's latest drag carries
    std::unique_ptr<HexDeviceImageComponent> picture_;
    juce::Label caption_;
    juce::String clickMode_ { "select" };
    bool showLevelMeter_ = false;
    bool showCaption_ = false;
    bool dragHover_ = false;
    int layer_ = 0;
    juce::Colour layerColour_ { 0xFF696969 };
    juce::Colour cellColour_;
    hexlayout::HexCellShape shape_;
};
