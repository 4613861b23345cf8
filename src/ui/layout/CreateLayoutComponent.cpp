/*
 * Lets the user place devices on a grid, as a wizard step for a new setup or to edit an existing
 * one. Choosing a style replaces the grid through comboBoxChanged() and showGrid(), provided the
 * placed devices fit. updateDeviceLists() sorts the nodes into unplaced, not used and placed and
 * feeds the cells, counters and grid; it runs once at construction and again on each systemChanged
 * notice. Confirm saves the setup in edit mode, while in the wizard it sets the crossover and
 * moves on to the group page. Data of the setup is read and written under the node-list lock, in
 * short holds.
 */
#include "CreateLayoutComponent.h"

#include "CellPlacement.h"
#include "LayoutStyles.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/ButtonStyle.h"
#include "ui/common/HelpComponent.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kCreateLayoutPageWidth = 600;
constexpr int kCreateLayoutPageHeight = 400;
constexpr int kWizardCrossoverHz = 85;
// Passed as the crossover when the setup has no subwoofer.
constexpr int kFullBand = 1;

// Translates the text itself, so callers pass the plain English string.
void styleLabel (juce::Label& label, const char* text, float height, juce::Justification justification)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (height));
    label.setJustificationType (justification);
    label.setEditable (false);
}

// The style a name stands for, matched without regard to case; none for an unknown name.
const hexlayout::LayoutStyle* findStyle (const juce::String& name)
{
    for (const auto& style : hexlayout::layoutStyles())
        if (name.equalsIgnoreCase (style.name))
            return &style;
    return nullptr;
}

// Only asked in edit mode when the setup has no stored style. A size of 4 gives "Medium"; sizes
// other than 3, 4 and 5 give "Huge", and so does the 0 that initialStyle() starts from when there
// is no setup.
juce::String styleForGridSize (int gridSize)
{
    switch (gridSize)
    {
        case 3: return "Stereo";
        case 4: return "Medium";
        case 5: return "Large";
        default: return "Huge";
    }
}

// A top unit stands for its pair only while the network holds the bottom unit too.
bool hasLowerBox (const CreateLayoutComponent::NodeList& nodes, const NodeRecord& upper)
{
    // Uses the same serial number rule as the drop code, but on a list the caller has already
    // copied.
    const auto lowerSerial = ModelCatalogue::otherHalfSerialNumber (upper.modelCode(), upper.serialNumber());
    for (const auto& node : nodes)
        if (ModelCatalogue::isTwoBoxLowerHalf (node->modelCode()) && node->serialNumber() == lowerSerial)
            return true;
    return false;
}
} // namespace

// gridArea begins as an empty component, so that buildControls() has something to add and
// resized() something to lay out before the first style puts a real grid in its place.
CreateLayoutComponent::CreateLayoutComponent (MainController& mainController, bool isEditMode)
    : stepList (mainController, 1),
      headerIcons (*this, mainController),
      unplacedCell (mainController, kUnplacedRing, kUnplacedRing, false),
      notUsedCell (mainController, kNotUsedRing, kNotUsedRing, false),
      controller (mainController),
      editMode (isEditMode),
      gridArea (std::make_unique<juce::Component>())
{
    // Listening before the first read: a change notice sent while nobody listens is lost, and at
    // the program's start this page is the only listener.
    controller.systemChanged.addChangeListener (this);
    controller.onlineStateChanged.addChangeListener (this);

    // 1. The controls, the hidden ones and the pictures (those came with headerIcons).
    buildControls();
    // Runs resized() with the controls in place; a grid built later is laid out by showGrid().
    setSize (kCreateLayoutPageWidth, kCreateLayoutPageHeight);

    // 2. The initial style builds the grid at once.
    styleSelector.setText (initialStyle(), juce::sendNotificationSync);

    // 3. and 4.
    updateDeviceLists();
    // buildControls() makes all its children visible, so these are hidden again afterwards.
    for (juce::Component* hidden : std::initializer_list<juce::Component*> {
             &titleLabel, &helpButton, &layersCaption, &layerChip1, &layerChip2, &layerChip3 })
        hidden->setVisible (false);
    stepList.setCurrentStep (1);
    setComponentID ("CreateLayout");

    // 5. to 7.
    if (controller.getCurrentSetupPath().isEmpty())
        cancelButton.setVisible (false);
    updatePowerIcon (false);
    controller.checkInternetConnection();
    updateCloudIcon();

    // 8.
    silenceReferenceControllerOutput();
}

CreateLayoutComponent::~CreateLayoutComponent()
{
    // The broadcasters belong to the controller and outlive the page, so they must not keep a
    // pointer to it.
    controller.systemChanged.removeChangeListener (this);
    controller.onlineStateChanged.removeChangeListener (this);
}

void CreateLayoutComponent::buildControls()
{
    styleLabel (styleCaption, "Layout Style", 15.0f, juce::Justification::centredLeft);
    styleSelector.setEditableText (false);
    styleSelector.setJustificationType (juce::Justification::centredLeft);
    styleSelector.setTextWhenNothingSelected ({});
    styleSelector.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    styleSelector.setTooltip (TRANS ("Change and select a placement template."));
    // The item text is the style's own name, untranslated, because findStyle() looks the style up
    // by the text shown in the box.
    for (const auto& style : hexlayout::layoutStyles())
        styleSelector.addItem (style.name, style.itemId);

    styleLabel (devicesCaption, "Devices", 15.0f, juce::Justification::centredLeft);
    styleLabel (unplacedCaption, "UnPlaced", 10.0f, juce::Justification::centred);
    styleLabel (unplacedCounter, "0", 15.0f, juce::Justification::centred);
    styleLabel (notUsedCaption, "Not Used", 10.0f, juce::Justification::centred);
    styleLabel (notUsedCounter, "0", 15.0f, juce::Justification::centred);
    uicommon::styleTextButton (resetButton, "Reset Layout",
                               "Clear the layout grid and send all the monitors and subwoofers back to the UnPlaced cell.");
    uicommon::styleTextButton (cancelButton, "Cancel", "Cancel the system layout definition.");
    uicommon::styleTextButton (confirmButton, "Confirm Layout", "Confirm the system layout and continue to the next phase.");

    styleLabel (titleLabel, "Edit Layout", 32.0f, juce::Justification::centredLeft);
    helpButton.setButtonText (TRANS ("Help"));
    styleLabel (layersCaption, "Layers", 15.0f, juce::Justification::centredLeft);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &stepList, &styleCaption, &styleSelector, &devicesCaption, &unplacedCell, &unplacedCaption,
             &unplacedCounter, &notUsedCell, &notUsedCaption, &notUsedCounter, &resetButton, &cancelButton,
             &confirmButton, &titleLabel, &helpButton, &layersCaption, &layerChip1, &layerChip2, &layerChip3 })
        addAndMakeVisible (child);
    addAndMakeVisible (*gridArea);

    // Must be registered before the constructor sets the first style, since it is this callback
    // that builds the grid.
    styleSelector.addListener (this);
    for (auto* button : { &resetButton, &cancelButton, &confirmButton, &helpButton })
        button->addListener (this);
}

// A stored style wins in both modes. Without one, edit mode derives the style from the grid size
// and the wizard starts with "Stereo". The two values are copied under the lock and judged after
// it is released.
juce::String CreateLayoutComponent::initialStyle()
{
    juce::String stored;
    int gridSize = 0;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            stored = setup->layoutStyle;
            gridSize = setup->gridSize;
        }
    }
    if (stored.isNotEmpty())
        return hexlayout::readStoredStyle (stored);
    return editMode ? styleForGridSize (gridSize) : juce::String ("Stereo");
}

void CreateLayoutComponent::updateDeviceLists()
{
    NodeList nodes;
    controller.copyNodeList (nodes);

    // The cells are emptied before the lists are rebuilt, so they do not go on showing a device
    // that has since moved or gone.
    unplacedCell.setReferenceController (nullptr);
    unplacedCell.setDevice (nullptr);
    unplacedController = nullptr;
    unplacedNodes.clear();
    notUsedNodes.clear();
    placedNodes.clear();

    for (const auto& node : nodes)
    {
        const auto code = node->modelCode();
        // A pair is represented by its upper box alone, so the lower one is neither listed nor
        // counted.
        if (ModelCatalogue::isTwoBoxLowerHalf (code))
            continue;
        const int ring = node->ring();
        if (ring == kUnplacedRing)
        {
            // An upper box whose partner is absent does not appear among the unplaced devices and
            // cannot be dragged from there. The test applies to this list only; one already placed
            // stays on the grid.
            if (! ModelCatalogue::isTwoBoxUpperHalf (code) || hasLowerBox (nodes, *node))
                unplacedNodes.push_back (node);
        }
        else if (ring == kNotUsedRing)
            notUsedNodes.push_back (node);
        else
            placedNodes.push_back (node);
    }

    if (auto* layoutGrid = grid())
    {
        layoutGrid->setDevices (placedNodes, false);
        layoutGrid->refreshCells();
    }

    Adapter* adapter = controller.getAdapter();
    // The UnPlaced cell shows one thing at a time, and an unplaced reference controller goes
    // before the nodes. The first node appears once the controller has been placed.
    if (adapter != nullptr && adapter->xPos == kUnplacedRing)
    {
        unplacedController = adapter;
        unplacedCell.setReferenceController (adapter);
    }
    else
    {
        unplacedCell.setDevice (unplacedNodes.empty() ? nullptr : unplacedNodes.front());
    }
    notUsedCell.setDevice (notUsedNodes.empty() ? nullptr : notUsedNodes.front());
    unplacedCell.refresh();
    notUsedCell.refresh();

    // The reference controller is not in unplacedNodes and is added here: three nodes and the
    // controller show as 4.
    const size_t unplacedCount = unplacedNodes.size() + (unplacedController != nullptr ? 1 : 0);
    unplacedCounter.setText (juce::String ((int) unplacedCount), juce::dontSendNotification);
    notUsedCounter.setText (juce::String ((int) notUsedNodes.size()), juce::dontSendNotification);
}

// Rings count from 0, so a grid of 3 rings holds rings 0 to 2 and a device on ring 3 does not fit.
// Unplaced and not used devices have negative rings and fit every grid. The reference controller
// is tested as well, because it occupies a cell without being in the node list.
bool CreateLayoutComponent::styleFits (int ringCount)
{
    NodeList nodes;
    for (const auto& node : controller.copyNodeList (nodes))
        if (node->ring() >= ringCount)
            return false;
    const Adapter* adapter = controller.getAdapter();
    return adapter == nullptr || adapter->xPos < ringCount;
}

// Expects a style that styleFits() has accepted, as it moves no device. The setup is fetched anew
// for each of the two holds, and the grid is built between them with the lock free.
void CreateLayoutComponent::showGrid (const juce::String& style, int ringCount)
{
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            setup->setLayoutStyle (style);
    }
    auto fresh = std::make_unique<HexLayoutComponent> (controller, ringCount, true);
    // The old grid leaves the page before the assignment below deletes it.
    removeChildComponent (gridArea.get());
    gridArea = std::move (fresh);
    addAndMakeVisible (*gridArea);
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            setup->gridSize = ringCount;
    }
    // The page's size has not changed, so nothing else would give the new grid its bounds.
    resized();
}

void CreateLayoutComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &styleSelector)
        return;

    // Read before showGrid() stores the new style, because the way back after a refusal needs the
    // old one.
    juce::String previousStyle;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            previousStyle = setup->layoutStyle;
    }

    if (const auto* style = findStyle (styleSelector.getText()))
    {
        if (styleFits (style->ringCount))
        {
            showGrid (style->name, style->ringCount);
        }
        else
        {
            uicommon::prompts().showMessageBoxAsync (
                juce::MessageBoxIconType::InfoIcon, TRANS ("Devices outside of grid"),
                TRANS ("Current setup doesn't fit inside the selected layout style. Please select a compatible layout or rearrange your devices."));
            // Back to the style the setup keeps; a kept style that does not fit either stops here.
            if (findStyle (previousStyle) != nullptr && ! previousStyle.equalsIgnoreCase (styleSelector.getText()))
            {
                // The synchronous notification enters this method again, and that inner call shows
                // the previous style's grid. The outer call returns at once, since the remaining
                // steps have then been done. Example: the setup keeps "Large", the user picks
                // "Stereo" while a device sits outside the smaller grid, and the box goes back to
                // "Large".
                styleSelector.setText (previousStyle, juce::sendNotificationSync);
                return;
            }
        }
    }

    // The nodes are those of the last updateDeviceLists(). During construction the list is still
    // empty, and the constructor fills the grid right afterwards.
    if (auto* layoutGrid = grid())
        layoutGrid->setDevices (placedNodes, false);
    // A newly added child lies in front of its siblings. On the 600 by 400 page the grid starts at
    // x 150 while the UnPlaced cell reaches to 181, so the grid would lie over part of that cell.
    gridArea->toBack();
}

void CreateLayoutComponent::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        confirm();
    else if (button == &resetButton)
        resetLayout();
    else if (button == &helpButton)
        openInToolWindow (new HelpComponent(), TRANS ("TAV Help"), 0, 800, 600);
    else if (button == &cancelButton)
    {
        if (auto* host = getMainComponent())
            host->showMainView();
    }
}

// In edit mode the placements are already in the setup, since each drop stores them; what is left
// is to sort and save.
void CreateLayoutComponent::confirm()
{
    if (! editMode)
    {
        confirmWizard();
        return;
    }
    {
        // Sorted before writing, so the saved setup has the new order, and in its own block, so
        // the lock is free again during the write.
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            setup->sortNodesByLayout();
    }
    // The edits stay on the page when they could not be saved.
    if (! controller.WriteSetup (controller.getCurrentSetupPath(), false))
    {
        uicommon::prompts().showMessageBox (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                            TRANS ("The setup could not be saved."));
        return;
    }
    if (auto* host = getMainComponent())
        host->showMainView();
}

// Having no node placed while some wait is refused outright; having some placed and some waiting
// needs a Yes. Only unplacedNodes is looked at, so a reference controller left in the UnPlaced
// cell, though counted on the page, does not raise the question.
void CreateLayoutComponent::confirmWizard()
{
    if (! unplacedNodes.empty())
    {
        if (placedNodes.empty())
        {
            uicommon::prompts().showMessageBoxAsync (
                juce::MessageBoxIconType::InfoIcon, TRANS ("Monitors need to be placed!"),
                TRANS ("Monitors on the left side need to be placed in the grid before continuing. Drag the monitor icon to the grid cell that matches its location in the room, then drop it."));
            return;
        }
        if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Notification"),
                                               TRANS ("There are unplaced devices, are you sure you want to proceed?"),
                                               TRANS ("Yes"), TRANS ("No")))
            return;
    }

    // One step per hold of the node-list lock.
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        // With a subwoofer the group crosses over at 85, otherwise it gets kFullBand. This settles
        // the value for the final set of devices, whatever the single drops have set before.
        if (GroupRecord* group = controller.getActiveGroup(); group != nullptr && setup != nullptr)
            group->setCrossover (setup->hasSubwoofer() ? kWizardCrossoverHz : kFullBand, true);
    }
    // The crossover is already set when the bass management is refreshed. The setup is fetched
    // again in each round because the lock was released in between.
    for (const auto step : { &SetupModel::refreshBassManagement, &SetupModel::sortNodesByLayout })
    {
        const Lock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
            (setup->*step)();
    }

    // Made before the host is asked, so if either is missing this page simply stays. Once the host
    // has taken the new page, no member may be touched any more.
    auto groupPage = uicommon::makePage (uicommon::PageKind::group, controller);
    if (groupPage != nullptr)
        if (auto* host = getMainComponent())
            host->setContentComponent (groupPage.release());   // deletes this page
}

void CreateLayoutComponent::resetLayout()
{
    if (! uicommon::prompts().askQuestion (
            juce::MessageBoxIconType::QuestionIcon, TRANS ("Notification"),
            TRANS ("Placements of all devices will be cleared and moved to the Unplaced cell, are you sure you want to proceed?"),
            TRANS ("Yes"), TRANS ("No")))
        return;
    // The lists on this page are not rebuilt here; that happens in changeListenerCallback() when
    // systemChanged is signalled.
    controller.unplaceAllDevices();
}

void CreateLayoutComponent::silenceReferenceControllerOutput()
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || adapter->generation() != Adapter::kReferenceControllerGeneration)
        return;
    // The current settings are read first and sent back with just the output changed, so the other
    // connectors keep theirs.
    auto connectors = adapter->connectorSettings();
    connectors.out = "NONE";
    adapter->setConnectors (connectors, false);
}

// The drag's description carries the serial number of the device. If no target took the drop, the
// identification signal is still playing and is stopped here; this holds the caller for the 200 ms
// settle time. A serial number that is no longer found does nothing.
void CreateLayoutComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (dropTaken)
        return;
    if (auto node = controller.findNodeBySerialNumber (details.description.toString()))
        cellplacement::stopIdentification (controller, *node);
}

void CreateLayoutComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.systemChanged)
    {
        // Rebuilt in full, because the notice does not say what has changed.
        updateDeviceLists();
        stepList.setCurrentStep (1);
    }
    else if (source == &controller.onlineStateChanged)
    {
        updateCloudIcon();
    }
}

void CreateLayoutComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    headerIcons.paintPictures (g);
}

void CreateLayoutComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    headerIcons.placeWizardHeader (stepList, w);
    styleCaption.setBounds (10, 50, 150, 24);
    styleSelector.setBounds (10, 74, 150, 24);
    devicesCaption.setBounds (10, 106, 150, 24);
    // This cell and the Not Used cell are staggered: their rectangles share 23 pixels across (84
    // to 107) and 42 down (172 to 214).
    unplacedCell.setBounds (84, 130, 97, 84);
    unplacedCaption.setBounds (84, 216, 96, 15);
    unplacedCounter.setBounds (84, 235, 96, 15);
    notUsedCell.setBounds (10, 172, 97, 84);
    notUsedCaption.setBounds (10, 260, 96, 15);
    notUsedCounter.setBounds (10, 279, 96, 15);
    resetButton.setBounds (10, 336, 150, 32);
    cancelButton.setBounds (10, h - 40, 150, 32);
    confirmButton.setBounds (w - 160, h - 40, 150, 32);
    titleLabel.setBounds (10, 0, 300, 40);
    layersCaption.setBounds (w - 158, 64, 150, 24);
    layerChip1.setBounds (w - 158, 88, 150, 40);
    layerChip2.setBounds (w - 158, 136, 150, 40);
    layerChip3.setBounds (w - 158, 184, 150, 40);

    if (gridArea != nullptr)
    {
        // The grid is the largest centred square between the side columns. At 600 by 400, taking
        // off 150 on each side and 40 at the top leaves 300 by 360, so the side is 300 and the
        // square sits at x 150, y 70. The jmin calls keep the strips no larger than what is left
        // on a very small page.
        auto area = getLocalBounds();
        area.removeFromLeft (juce::jmin (150, area.getWidth()));
        area.removeFromRight (juce::jmin (150, area.getWidth()));
        area.removeFromTop (juce::jmin (40, area.getHeight()));
        const int side = juce::jmin (area.getWidth(), area.getHeight());
        gridArea->setBounds (area.getX() + (area.getWidth() - side) / 2, area.getY() + (area.getHeight() - side) / 2, side, side);
    }
}
