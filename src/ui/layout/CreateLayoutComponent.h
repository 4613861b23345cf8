#pragma once

#include "HexGridHost.h"
#include "HexLayoutComponent.h"
#include "LayerSelectComponent.h"
#include "PlacementHost.h"
#include "ui/common/PageHeaderIcons.h"
#include "ui/common/ShellHost.h"
#include "ui/common/TextProgressComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Adapter;
class MainController;
class NodeRecord;

// The layout page: the first page of the setup wizard (editMode false) and the page for
// editing the open setup's layout (editMode true). The user picks a layout style and drags the
// devices between the room grid and the page's two special cells, UnPlaced (ring -1) and Not
// Used (ring -10); the page is the drag-and-drop container of those drags and keeps the lists
// of placed and unplaced devices. Its component ID is "CreateLayout".
class CreateLayoutComponent : public juce::Component,
                              public juce::DragAndDropContainer,
                              public juce::ChangeListener,
                              public juce::ComboBox::Listener,
                              public juce::Button::Listener,
                              public HexGridHost,
                              public PlacementHost,
                              public PageContent
{
public:
    using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

    static constexpr int kUnplacedRing = -1;
    static constexpr int kNotUsedRing = -10;

    CreateLayoutComponent (MainController& controller, bool editMode);
    ~CreateLayoutComponent() override;

    CreateLayoutComponent (const CreateLayoutComponent&) = delete;
    CreateLayoutComponent& operator= (const CreateLayoutComponent&) = delete;

    bool isEditMode() const override { return editMode; }
    // Cancel reads the setup back: placements count once Confirm wrote them.
    bool cancelReadsSetupBack() const override { return true; }
    // Sorts a snapshot of the node list into the three lists, fills the grid and the special
    // cells and sets the counters. The cells call it after every drop.
    void updateDeviceLists() override;
    void noteDropTaken() override { dropTaken = true; }

    void updatePowerIcon (bool toggle) { headerIcons.updatePowerIcon (toggle); }
    void updateCloudIcon() { headerIcons.updateCloudIcon(); }

    const NodeList& unplaced() const { return unplacedNodes; }
    const NodeList& notUsed() const { return notUsedNodes; }
    const NodeList& placed() const { return placedNodes; }
    Adapter* unplacedReferenceController() const { return unplacedController; }
    // The room grid; null until a style has been applied.
    HexLayoutComponent* grid() const { return dynamic_cast<HexLayoutComponent*> (gridArea.get()); }

    Kind hexGridHostKind() const override { return Kind::layoutPage; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override { dropTaken = false; }
    // A drag released outside every cell: the dragged loudspeaker stops its signal.
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

    TextProgressComponent stepList;
    PageHeaderIcons headerIcons;
    juce::Label styleCaption;
    juce::ComboBox styleSelector;
    juce::Label devicesCaption;
    HexDeviceComponent unplacedCell;
    juce::Label unplacedCaption;
    juce::Label unplacedCounter;
    HexDeviceComponent notUsedCell;
    juce::Label notUsedCaption;
    juce::Label notUsedCounter;
    juce::TextButton resetButton;
    juce::TextButton cancelButton;
    juce::TextButton confirmButton;
    // Kept hidden for the page's whole life.
    juce::Label titleLabel;
    juce::TextButton helpButton;
    juce::Label layersCaption;
    LayerSelectComponent layerChip1 { 1 };
    LayerSelectComponent layerChip2 { 2 };
    LayerSelectComponent layerChip3 { 3 };

private:
    void buildControls();
    juce::String initialStyle();
    // True when every node and the reference controller lie inside a grid of that many rings.
    bool styleFits (int ringCount);
    void showGrid (const juce::String& style, int ringCount);
    void confirm();
    void confirmWizard();
    void resetLayout();
    void silenceReferenceControllerOutput();

    MainController& controller;
    const bool editMode;
    NodeList unplacedNodes;
    NodeList notUsedNodes;
    NodeList placedNodes;
    Adapter* unplacedController = nullptr;
    std::unique_ptr<juce::Component> gridArea;   // a placeholder until the first style
    bool dropTaken = false;
};
