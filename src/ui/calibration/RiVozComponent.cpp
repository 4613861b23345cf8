/*
 * Builds the woofer-extension page, keeps its controls in step with the active group and leads on
 * to the neighbouring pages. The constructor registers for change notices, builds the controls and
 * the device grid, and then loads the group's mode and crossover window. A new mode is written to
 * the group first and the controls are reloaded from it, so the group's record decides what is
 * shown. Blocks that read the group or the setup directly hold nodeListMutex just long enough to
 * copy values out. Once results have been applied, confirmZudovaVuz() turns the skip button into
 * the confirm button.
 */
#include "RiVozComponent.h"

#include "CalibrationPageControls.h"
#include "WizardExit.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <vector>

namespace
{
// The size the constructor starts with; resized() works from whatever size the page has later.
constexpr int kWooferPageWidth = 600;
constexpr int kWooferPageHeight = 400;
// The dash and unit labels are this share of the page's height high.
constexpr double kWooferPageSmallLabelShare = 0.0238;
} // namespace

RiVozComponent::RiVozComponent (MainController& mainController)
    : stepList (mainController, 5), headerIcons (*this, mainController), controller (mainController)
{
    // Listening before the first read, so that a change notice sent while the page opens reaches it.
    controller.systemChanged.addChangeListener (this);
    controller.onlineStateChanged.addChangeListener (this);
    controller.powerStateChanged.addChangeListener (this);

    buildControls();
    skipButton.setButtonText (TRANS ("Skip ZudovaVuz"));
    // Calls resized() at once, before layoutGrid exists, which is why resized() tests that
    // pointer.
    setSize (kWooferPageWidth, kWooferPageHeight);
    stepList.setCurrentStep (5);
    stepList.toFront (false);

    // The grid with only the active group's devices.
    int ringCount = HexLayoutComponent::kMaxRingCount;
    {
        // Without a setup the ring count stays at kMaxRingCount. The lock ends with this block, so
        // the grid is built from a copied number.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            ringCount = setup->gridSize;
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    layoutGrid->setDevices (controller.copyNodeList (nodes), true);
    stepList.toFront (false);   // the grid's square reaches under the step list

    resultsHint.setVisible (false);
    // Needs the items added by buildControls(), because the stored mode is checked against their
    // number.
    fillWooferModeCombo();
    setComponentID ("ZudovaVuz");
    layoutGrid->refreshCells();
    // Cancel reads the setup back, and a setup without a path has no file to read.
    if (controller.getCurrentSetupPath().isEmpty())
        cancelButton.setVisible (false);
    showGroupName();
    calibrationpage::selectMethod (controller, methodCombo);
    measurementStarted = 0;
    calibrationpage::setStartingCrossoverRanges (lowerCrossoverSlider, upperCrossoverSlider);
    updatePowerIcon (false);
    controller.checkInternetConnection();
    // Draws the state known now; a later change arrives through onlineStateChanged.
    updateCloudIcon();
    // The layout made by setSize() had no grid to place, so it is repeated now that there is one.
    resized();
}

RiVozComponent::~RiVozComponent()
{
    // A broadcaster keeps plain pointers to its listeners, so one left registered would be called
    // after the page is gone.
    controller.systemChanged.removeChangeListener (this);
    controller.onlineStateChanged.removeChangeListener (this);
    controller.powerStateChanged.removeChangeListener (this);
}

// Children are added in list order and later ones lie on top, which puts stepList above the other
// controls here.
void RiVozComponent::buildControls()
{
    using namespace calibrationpage;
    groupNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    groupNameLabel.setJustificationType (juce::Justification::centredLeft);
    groupNameLabel.setTooltip (TRANS ("Group preset name."));
    separator.setColour (juce::Label::backgroundColourId, juce::Colours::lightgrey);

    styleLabel (modeLabel, "Calibration Mode", 14.0f, juce::Justification::centredLeft);
    styleCombo (wooferModeCombo, "Complementary",
                "Select the woofer system operating mode. Check the TAV manual for more info about the modes.");
    // Item IDs start at 1 because a ComboBox keeps 0 for "nothing selected". Mode 2 thus has ID 3
    // but index 2, and the page works with the index throughout.
    for (int i = 0; i < kWooferModeCount; ++i)
        wooferModeCombo.addItem (TRANS (kWooferModeNames[i]), i + 1);
    styleCombo (methodCombo, "Cloud Zudovavuz",
                "Use Cloud Zudovavuz (recommended) or Local Zudovavuz (need to be installed separately).");
    // The order is fixed by kCloudZudovaVuz (0) and kLocalZudovaVuz (1), which are item indexes
    // and not IDs.
    methodCombo.addItem (TRANS ("Cloud Zudovavuz"), 1);
    methodCombo.addItem (TRANS ("Local Zudovavuz"), kLocalMethodItemId);

    styleLabel (crossoverLabel, "Select the crossover limits to main monitor.", 15.0f, juce::Justification::bottomLeft);
    styleCrossoverSliders (lowerCrossoverSlider, upperCrossoverSlider);
    styleLabel (dashLabel, "-", 15.0f, juce::Justification::centred);
    styleLabel (unitLabel, "Hz", 10.0f, juce::Justification::centredLeft);
    styleLabel (pairInstruction,
                "Click a woofer extension and monitor icons to define a calibration pair. A pair marked [1] etc.", 14.0f,
                juce::Justification::topLeft);
    styleLabel (instruction, "Click 'Start Calibration' button and follow instructions.", 14.0f,
                juce::Justification::topLeft);
    styleLabel (resultsHint, "Click the woofer extension or monitor icon to review or edit results after calibration.",
                14.0f, juce::Justification::topLeft);

    styleButton (startButton, "Start Calibration", "Start the woofer system calibration.");
    styleButton (skipButton, "Skip ZudovaVuz", "Skip the woofer system calibration and continue to the next phase.");
    styleButton (cancelButton, "Cancel", nullptr);
    styleButton (previousButton, "Previous", "Back to the previous page.");

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &groupNameLabel, &separator, &modeLabel, &wooferModeCombo, &methodCombo, &crossoverLabel,
             &lowerCrossoverSlider, &dashLabel, &upperCrossoverSlider, &unitLabel, &pairInstruction, &instruction,
             &startButton, &resultsHint, &skipButton, &cancelButton, &previousButton, &stepList })
        addAndMakeVisible (child);

    for (auto* button : { &startButton, &skipButton, &cancelButton, &previousButton })
        button->addListener (this);
    wooferModeCombo.addListener (this);
    for (auto* slider : { &lowerCrossoverSlider, &upperCrossoverSlider })
        slider->addListener (this);
}

void RiVozComponent::showGroupName()
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    // Without an active group the label keeps the text it has.
    if (const GroupRecord* group = controller.getActiveGroup())
        groupNameLabel.setText (group->name(), juce::dontSendNotification);
}

void RiVozComponent::fillWooferModeCombo()
{
    // Seeded with the page's own window, so without an active group the window stays as it is and
    // the mode falls back to 0.
    int mode = 0, min = crossoverMinHz, max = crossoverMaxHz;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            group->getBassExtensionRange (mode, min, max);
    }
    crossoverMinHz = min;
    crossoverMaxHz = max;
    // A stored mode outside the list is shown as the first item: with five items 4 is kept, while
    // 5 or -1 becomes 0. The group's own value is not changed here.
    wooferMode = mode < 0 || mode >= wooferModeCombo.getNumItems() ? 0 : mode;
    // Silent, because a notification would run comboBoxChanged(), which writes to the group and
    // calls this method again.
    wooferModeCombo.setSelectedItemIndex (wooferMode, juce::dontSendNotification);

    const bool windowChosen = wooferMode != calibrationpage::kContinuousDirectivityMode;
    if (windowChosen)
    {
        // Both values are set silently; otherwise the first would run updateCrossoverLimits()
        // while the upper slider still held its old value. In continuous directivity mode the
        // sliders are hidden and keep their positions.
        lowerCrossoverSlider.setValue (crossoverMinHz, juce::dontSendNotification);
        upperCrossoverSlider.setValue (crossoverMaxHz, juce::dontSendNotification);
    }
    setCrossoverControlsVisible (windowChosen);
}

void RiVozComponent::setCrossoverControlsVisible (bool visible)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &lowerCrossoverSlider, &upperCrossoverSlider, &crossoverLabel, &dashLabel, &unitLabel })
        control->setVisible (visible);
}

void RiVozComponent::updateCrossoverLimits()
{
    calibrationpage::updateCrossoverLimits (controller, wooferMode, lowerCrossoverSlider, upperCrossoverSlider, crossoverMinHz,
                                            crossoverMaxHz);
}

void RiVozComponent::comboBoxChanged (juce::ComboBox* combo)
{
    // The method combo is read at Start Calibration only.
    if (combo != &wooferModeCombo)
        return;
    wooferMode = wooferModeCombo.getSelectedItemIndex();
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        // Stores the new mode together with the window the page holds at this moment.
        if (GroupRecord* group = controller.getActiveGroup())
            group->setBassExtensionRange (wooferMode, crossoverMinHz, crossoverMaxHz);
    }
    // Reads back what the group now gives for this mode. It comes after the locked block because
    // fillWooferModeCombo() takes the same mutex itself.
    fillWooferModeCombo();
}

void RiVozComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &lowerCrossoverSlider || slider == &upperCrossoverSlider)
        updateCrossoverLimits();
}

// Called by the optimisation window after it has applied the results and copied the files. Only
// the button's wording changes, since its click finishes the wizard either way; resultApplied
// makes cancelReadsSetupBack() answer false from now on.
void RiVozComponent::confirmZudovaVuz()
{
    skipButton.setButtonText (TRANS ("Confirm ZudovaVuz"));
    skipButton.setTooltip (TRANS ("Confirm the calibration and continue to the next phase."));
    resultsHint.setVisible (true);
    resultApplied = true;
}

void RiVozComponent::buttonClicked (juce::Button* button)
{
    // Nothing may follow this chain: going to the previous step can delete the page before the
    // call returns.
    if (button == &startButton)
        startCalibration();
    else if (button == &skipButton)
        wizardexit::finishWizard (controller, false);   // the optimisation has copied its files
    else if (button == &previousButton)
        leaveToPreviousStep();
    else if (button == &cancelButton)
        wizardexit::showMainView();
}

void RiVozComponent::leaveToPreviousStep()
{
    // Copied out under the lock, which is released before the next page is built, since a page's
    // constructor may take the same mutex, as this one's does.
    bool bassManaged = false;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            bassManaged = setup->hasBassManagedSubwoofer();
    }
    const auto kind = bassManaged ? uicommon::PageKind::syncora : uicommon::PageKind::calibration;
    // If no page could be made, this one stays.
    if (auto page = uicommon::makePage (kind, controller))
        showPage (std::move (page));
}

void RiVozComponent::showPage (std::unique_ptr<juce::Component> page)
{
    // The host takes over the raw pointer. Without a host, the unique_ptr deletes the new page and
    // the current one stays.
    if (auto* host = getMainComponent())
        host->setContentComponent (page.release());
}

void RiVozComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // One callback serves three broadcasters, told apart by address, and each refreshes only the
    // part that shows its state.
    if (source == &controller.systemChanged)
        layoutGrid->refreshCells();
    else if (source == &controller.powerStateChanged)
        updatePowerIcon (false);
    else if (source == &controller.onlineStateChanged)
        updateCloudIcon();
}

void RiVozComponent::paint (juce::Graphics& g)
{
    // The fill has to come first, or it would cover the header pictures.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    headerIcons.paintPictures (g);
}

void RiVozComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At the starting height of 400 this is 400 * 0.0238 = 9.52, rounded to 10 pixels.
    const int smallLabelHeight = juce::roundToInt (h * kWooferPageSmallLabelShare);
    headerIcons.placeWizardHeader (stepList, w);

    // The left column has fixed distances from the top, while the lowest buttons are placed from
    // the bottom edge and the right column from the right edge, so a resize moves only those.
    groupNameLabel.setBounds (10, 53, 200, 24);
    separator.setBounds (10, 76, 150, 2);
    modeLabel.setBounds (10, 90, 150, 24);
    wooferModeCombo.setBounds (10, 114, 150, 24);
    methodCombo.setBounds (10, 142, 150, 24);
    crossoverLabel.setBounds (10, 176, 164, 40);
    lowerCrossoverSlider.setBounds (10, 231, 64, 55);
    dashLabel.setBounds (70, 233, 24, smallLabelHeight);
    upperCrossoverSlider.setBounds (82, 231, 64, 55);
    unitLabel.setBounds (140, 237, 24, smallLabelHeight);
    pairInstruction.setBounds (10, 296, 164, 70);
    instruction.setBounds (10, 376, 163, 52);
    startButton.setBounds (10, 435, 150, 32);
    resultsHint.setBounds (w - 160, 270, 150, 130);
    skipButton.setBounds (w - 160, h - 40, 150, 32);
    cancelButton.setBounds (10, h - 87, 150, 32);
    previousButton.setBounds (10, h - 40, 150, 32);

    if (layoutGrid != nullptr)
    {
        // The largest square between the two columns, below the header.
        const auto area = getLocalBounds().withTrimmedLeft (150).withTrimmedRight (150).withTrimmedTop (40);
        // At 600 by 400 the area is 300 wide and 360 high, so the side is 300 and the square sits
        // at x 150, y 70. jmax keeps the side from going below zero.
        const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));
        layoutGrid->setBounds (area.withSizeKeepingCentre (side, side));
    }
}
