/*
 * Shows the calibration step of the setup wizard: the active group's devices on a hexagonal grid,
 * with the measurement settings and wizard buttons around it. The constructor builds the controls
 * and fills them from the adapter and the active group; later changes of equalisation and woofer
 * mode are written back to that group at once. A measurement goes through a replaceable launcher
 * that receives this page as its owner. confirmFitOra marks the result as calibrated, and that
 * flag decides whether leaving the page saves the setup. Shared model data is read and written
 * under the node-list lock.
 */
#include "CalibrateComponent.h"

#include "CalibrationPageControls.h"

#include "core/MicrophoneSerial.h"
#include "WizardExit.h"
#include "adapter/Adapter.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/PartnerChecks.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <vector>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

constexpr int kCalibratePageWidth = 600;
constexpr int kCalibratePageHeight = 400;
// Upper limit for the serial number field, which also accepts digits only.
constexpr int kSerialLength = 6;

using calibrationpage::kWooferModeNames;
using calibrationpage::styleButton;
using calibrationpage::styleCombo;
using calibrationpage::styleLabel;

// The node's model when it is a member of the active group; the caller holds the lock.
const DeviceModel* groupMember (const NodeRecord& node)
{
    const DeviceModel* model = node.model();
    return model != nullptr && model->getGroupOn() ? model : nullptr;
}
} // namespace

// replaces is the page this one takes over from, or null for a fresh start. It is read only during
// construction, to keep its measurement files and its calibrated state, and is not stored.
CalibrateComponent::CalibrateComponent (MainController& mainController, const CalibrateComponent* replaces)
    : stepList (mainController, 3), headerIcons (*this, mainController), controller (mainController)
{
    // Listening before the first read, so that a change notice sent while the page opens reaches it.
    controller.systemChanged.addChangeListener (this);
    controller.onlineStateChanged.addChangeListener (this);

    // 1. and 2.
    buildControls();
    // buildControls makes every child visible, so the hint has to be hidden after it.
    // confirmFitOra shows it again.
    resultsHint.setVisible (false);
    skipButton.setButtonText (TRANS ("Skip FitOra"));
    // This already calls resized, at a point where layoutGrid does not exist yet; resized
    // therefore checks for null.
    setSize (kCalibratePageWidth, kCalibratePageHeight);

    // 3. The grid with only the active group's devices.
    int ringCount = HexLayoutComponent::kMaxRingCount;
    {
        // Only the grid size is read under the lock. Without a setup the grid gets the maximum
        // ring count.
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            ringCount = setup->gridSize;
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    NodeList nodes;
    layoutGrid->setDevices (controller.copyNodeList (nodes), true);

    // 4. to 9.
    stepList.setCurrentStep (3);
    // The grid was added after the step list and would lie above it. The false argument raises the
    // list without giving it keyboard focus.
    stepList.toFront (false);
    initMicSerial();
    serialEditor.setInputRestrictions (kSerialLength, "0123456789");
    setComponentID ("FitOra");
    calibrationModeCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    // Without a current setup path Cancel is not offered.
    if (controller.getCurrentSetupPath().isEmpty())
        cancelButton.setVisible (false);
    {
        const Lock lock (controller.nodeListMutex);
        // Index 0 is individual and 1 symmetrical equalisation, the same indices comboBoxChanged
        // stores. No notification is sent, because the handler would only write the value just
        // read back to the group.
        if (const GroupRecord* group = controller.getActiveGroup())
            eqCombo.setSelectedItemIndex (group->getSymmetricalEq() != 0 ? 1 : 0, juce::dontSendNotification);
    }

    // 10. The working folder starts empty, unless this page takes over a run in a new language.
    if (replaces == nullptr)
    {
        controller.clearResultFiles();
        controller.clearMeasurementFolder();
    }

    // 11. to 16.
    selectMethod();
    showGroupName();
    updatePowerIcon (false);
    controller.checkInternetConnection();
    updateCloudIcon();
    fillWooferModeCombo();
    calibrationpage::setStartingCrossoverRanges (lowerCrossoverSlider, upperCrossoverSlider);
    layoutGrid->refreshCells();
    // The old page's confirmed result carries over, so the button reads as confirmed and leaving
    // still saves.
    if (replaces != nullptr && replaces->calibrated)
        confirmFitOra();
    // The grid missed the layout pass made by setSize, so this second one gives it its bounds.
    resized();
}

CalibrateComponent::~CalibrateComponent()
{
    // The broadcasters belong to the controller and not to this page; if the page stayed
    // registered, they would call a destroyed listener.
    controller.systemChanged.removeChangeListener (this);
    controller.onlineStateChanged.removeChangeListener (this);
}

// Called once, from the constructor. It sets texts, items and listeners but no positions, which
// are left to resized.
void CalibrateComponent::buildControls()
{
    groupNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    groupNameLabel.setJustificationType (juce::Justification::centredLeft);
    separator.setColour (juce::Label::backgroundColourId, juce::Colours::lightgrey);

    styleLabel (microphoneLabel, "Mic Serial", 14.0f, juce::Justification::centredLeft);
    serialEditor.setMultiLine (false);
    serialEditor.setTooltip (TRANS ("Measurement microphone serial number used to calibrate."));

    styleLabel (modeLabel, "Calibration Mode", 14.0f, juce::Justification::centredLeft);
    styleCombo (calibrationModeCombo, "SinglePoint",
                "SinglePoint: Primary listening position. MultiPoint: Primary position + optional positions within 0.5m recommended radius.");
    calibrationModeCombo.addItem (TRANS ("SinglePoint"), 1);
    calibrationModeCombo.addItem (TRANS ("MultiPoint"), 2);

    styleCombo (eqCombo, "Symmetrical EQ",
                "Symmetrical EQ: Left/Right pair of monitors will have the same calibration filters (Symmetrical rooms and layouts). Individual EQ: Left/Right pair of monitors will have individual calibration filters (Non-symmetrical rooms and layouts).");
    eqCombo.addItem (TRANS ("Individual EQ"), 1);
    eqCombo.addItem (TRANS ("Symmetrical EQ"), 2);

    styleCombo (wooferModeCombo, "Complementary",
                "Select the woofer system operating mode. Check the TAV manual for more info about the modes.");
    // Item ids start at 1 because a JUCE combo box reserves id 0 for "nothing selected". The
    // handlers work with the item index, which starts at 0.
    for (int i = 0; i < (int) std::size (kWooferModeNames); ++i)
        wooferModeCombo.addItem (TRANS (kWooferModeNames[i]), i + 1);

    styleCombo (methodCombo, "Cloud FitOra 2",
                "Use Cloud Fitora 2 (recommended) or Local Fitora (needs to be installed separately).");
    methodCombo.addItem (TRANS ("Cloud FitOra 2"), 1);
    methodCombo.addItem (TRANS ("Local Fitora"), calibrationpage::kLocalMethodItemId);

    styleLabel (crossoverLabel, "Select the crossover limits to main monitor.", 15.0f, juce::Justification::bottomLeft);
    calibrationpage::styleCrossoverSliders (lowerCrossoverSlider, upperCrossoverSlider);
    styleLabel (dashLabel, "-", 15.0f, juce::Justification::centred);
    styleLabel (unitLabel, "Hz", 10.0f, juce::Justification::centredLeft);

    styleLabel (pairInstruction,
                "Click a woofer extension and monitor icons to define a calibration pair. A pair marked [1] etc.", 14.0f,
                juce::Justification::topLeft);
    styleLabel (instruction, "Click Start Calibration button and follow instructions.", 14.0f,
                juce::Justification::centredLeft);
    styleLabel (resultsHint, "Click the monitor or subwoofer icon to review or edit results after calibration.", 14.0f,
                juce::Justification::topLeft);

    styleButton (startButton, "Start Calibration", "Start the system Fitora calibration.");
    styleButton (skipButton, "Skip FitOra", "Skip the system calibration and continue to the next phase.");
    styleButton (previousButton, "Previous", "Back to the previous page.");
    styleButton (cancelButton, "Cancel", nullptr);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &groupNameLabel, &separator, &microphoneLabel, &serialEditor, &modeLabel, &calibrationModeCombo, &eqCombo,
             &wooferModeCombo, &methodCombo, &crossoverLabel, &lowerCrossoverSlider, &dashLabel, &upperCrossoverSlider,
             &unitLabel, &pairInstruction, &instruction, &resultsHint, &startButton, &skipButton, &previousButton,
             &cancelButton, &stepList })
        addAndMakeVisible (child);

    // Listeners are added last, once the texts, items and styles are in place.
    for (auto* button : { &startButton, &skipButton, &previousButton, &cancelButton })
        button->addListener (this);
    for (auto* combo : { &calibrationModeCombo, &eqCombo, &wooferModeCombo, &methodCombo })
        combo->addListener (this);
    for (auto* slider : { &lowerCrossoverSlider, &upperCrossoverSlider })
        slider->addListener (this);
}

void CalibrateComponent::selectMethod()
{
    calibrationpage::selectMethod (controller, methodCombo);
}

void CalibrateComponent::showGroupName()
{
    const Lock lock (controller.nodeListMutex);
    // Without an active group the label keeps its present text.
    if (const GroupRecord* group = controller.getActiveGroup())
        groupNameLabel.setText (group->name(), juce::dontSendNotification);
}

void CalibrateComponent::initMicSerial()
{
    // Shown as the adapter reads it; only the group keeps the working form.
    Adapter* adapter = controller.getAdapter();
    // Without an adapter the serial is empty, and that empty value is still passed through to the
    // group below.
    micSerial = adapter != nullptr ? adapter->readMicrophoneSerial() : juce::String();
    serialEditor.setText (micSerial, false);
    // From here micSerial holds the working form, while the editor goes on showing the text as
    // read. The group receives the working form.
    micSerial = microphoneserial::workingForm (serialEditor.getText());

    const Lock lock (controller.nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        group->setMicrophoneSerial (micSerial);
}

// Reads the stored mode and crossover range from the active group and brings the combo, the
// sliders and their visibility into line. Without a group, mode 0 and the page's present limits
// are used. Runs at construction and again after each woofer mode change.
void CalibrateComponent::fillWooferModeCombo()
{
    NodeList nodes;
    controller.copyNodeList (nodes);
    int mode = 0, min = crossoverMinHz, max = crossoverMaxHz;
    bool hasWooferSystemUnit = false;
    {
        const Lock lock (controller.nodeListMutex);
        // groupMember reads the model, so the loop stays inside the lock. One active-group member
        // from the woofer system family is enough.
        for (const auto& node : nodes)
            if (groupMember (*node) != nullptr && ModelCatalogue::namesWooferSystemFamily (node->modelCode().toUpperCase()))
                hasWooferSystemUnit = true;
        if (const GroupRecord* group = controller.getActiveGroup())
            group->getBassExtensionRange (mode, min, max);
    }

    // Without such a unit the list is cut down to the first two modes.
    if (! hasWooferSystemUnit)
    {
        wooferModeCombo.clear (juce::dontSendNotification);
        wooferModeCombo.addItem (TRANS (kWooferModeNames[0]), 1);
        wooferModeCombo.addItem (TRANS (kWooferModeNames[1]), 2);
    }

    crossoverMinHz = min;
    crossoverMaxHz = max;
    // A stored mode that the list doesn't offer falls back to 0: mode 3 with only two items
    // selects the first one. This has to follow the shortening of the list above.
    wooferMode = mode < 0 || mode >= wooferModeCombo.getNumItems() ? 0 : mode;
    // Silent, because comboBoxChanged would store the mode and call this method again.
    wooferModeCombo.setSelectedItemIndex (wooferMode, juce::dontSendNotification);

    // Continuous directivity uses no crossover window, so the sliders are left at their old values
    // and hidden along with their labels.
    const bool windowChosen = wooferMode != kContinuousDirectivity;
    if (windowChosen)
    {
        lowerCrossoverSlider.setValue (crossoverMinHz, juce::dontSendNotification);
        upperCrossoverSlider.setValue (crossoverMaxHz, juce::dontSendNotification);
    }
    setCrossoverControlsVisible (windowChosen);
}

void CalibrateComponent::setCrossoverControlsVisible (bool visible)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &lowerCrossoverSlider, &upperCrossoverSlider, &crossoverLabel, &dashLabel, &unitLabel })
        control->setVisible (visible);
}

void CalibrateComponent::updateCrossoverLimits()
{
    calibrationpage::updateCrossoverLimits (controller, wooferMode, lowerCrossoverSlider, upperCrossoverSlider, crossoverMinHz,
                                            crossoverMaxHz);
}

void CalibrateComponent::showWooferControls()
{
    bool wooferExtension = false;
    NodeList nodes;
    controller.copyNodeList (nodes);
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            wooferExtension = setup->hasWooferExtension();
    }
    // This branch only hides. Showing the controls is left to fillWooferModeCombo; doing it here,
    // on each layout pass, would bring back sliders that the selected mode hides.
    if (! wooferExtension)
    {
        wooferModeCombo.setVisible (false);
        setCrossoverControlsVisible (false);
    }
    pairInstruction.setVisible (wooferExtension && hasWooferSystemOnline (nodes));
    // The method combo normally sits one 31-pixel row below the woofer mode combo at 242. When
    // that combo is hidden, this one moves up into its place.
    methodCombo.setBounds (10, wooferExtension ? 273 : 242, 150, 24);
}

void CalibrateComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &calibrationModeCombo)
    {
        // 0 is a single point and 1 several points; the launcher receives this index with the next
        // measurement.
        calibrationModeIndex = calibrationModeCombo.getSelectedItemIndex();
    }
    else if (combo == &eqCombo)
    {
        const Lock lock (controller.nodeListMutex);
        if (GroupRecord* group = controller.getActiveGroup())
            group->setSymmetricalEq (eqCombo.getSelectedItemIndex());
    }
    else if (combo == &wooferModeCombo)
    {
        wooferMode = wooferModeCombo.getSelectedItemIndex();
        {
            // The inner scope releases the lock before fillWooferModeCombo, which copies the node
            // list and takes the lock itself.
            const Lock lock (controller.nodeListMutex);
            if (GroupRecord* group = controller.getActiveGroup())
                group->setBassExtensionRange (wooferMode, crossoverMinHz, crossoverMaxHz);
        }
        // Reads back what was just stored, so the sliders follow the new mode. Without an active
        // group nothing was stored, and the combo returns to the first mode.
        fillWooferModeCombo();
    }
}

void CalibrateComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &lowerCrossoverSlider || slider == &upperCrossoverSlider)
        updateCrossoverLimits();
}

void CalibrateComponent::startMeasurement()
{
    // Cleared before the launch, so that a run that ends without confirmation does not leave an
    // earlier result marked as confirmed.
    calibrated = false;
    launchMeasurementWindow();
}

namespace
{
void openMeasurementWindow (MainController& controller, calibration::CalibrationOwner& owner, int positionIndex,
                            int multiPoint, int method)
{
    // The window deletes itself once its pass and what follows it have ended.
    (new MeasurementProgressWindow (controller, owner, positionIndex, multiPoint, method))->launchThread();
}

// One launcher shared by all pages, created on first use. It is returned by reference so that
// setMeasurementLauncher can replace it in place.
CalibrateComponent::MeasurementLauncher& measurementLauncher()
{
    static CalibrateComponent::MeasurementLauncher launcher = openMeasurementWindow;
    return launcher;
}
} // namespace

void CalibrateComponent::setMeasurementLauncher (MeasurementLauncher launcher)
{
    // An empty launcher restores the standard window; storing it as it is would make the next
    // launch throw.
    measurementLauncher() = launcher ? std::move (launcher) : MeasurementLauncher (openMeasurementWindow);
}

void CalibrateComponent::launchMeasurementWindow()
{
    juce::Logger::writeToLog ("FitOra measurement: position 0, mode " + juce::String (calibrationModeIndex) + ", method "
                              + juce::String (methodIndex));
    // The page passes itself as the owner of the calibration. The position is 0 here, as in the
    // log line above.
    measurementLauncher() (controller, *this, 0, calibrationModeIndex, methodIndex);
}

// Changes only the flag, the texts and the hint. The skip button still runs leaveForward, which
// now sees a calibrated page. The constructor also calls this when it takes over a calibrated
// page.
void CalibrateComponent::confirmFitOra()
{
    calibrated = true;
    skipButton.setButtonText (TRANS ("Confirm FitOra"));
    skipButton.setTooltip (TRANS ("Confirm the system calibration and continue to the next phase."));
    resultsHint.setVisible (true);
}

void CalibrateComponent::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
        startCalibration();
    else if (button == &skipButton)
        leaveForward();
    else if (button == &previousButton)
    {
        // When the setup can't be saved, the page stays open and the calibrated flag is kept, so
        // the user can try again.
        if (! keepConfirmedCalibration())
            return;
        if (auto groupPage = uicommon::makePage (uicommon::PageKind::group, controller))
            showPage (std::move (groupPage));
    }
    else if (button == &cancelButton)
    {
        if (keepConfirmedCalibration())
            wizardexit::showMainView();
    }
}

// Returns true when the page may be left. Without a confirmed calibration that is the case at
// once, and nothing is saved.
bool CalibrateComponent::keepConfirmedCalibration()
{
    return ! calibrated || wizardexit::saveSetup (controller);
}

// A setup with a bass-managed subwoofer goes on to one more page and is saved here first.
// Otherwise finishWizard ends the wizard and is told whether there is a calibration to keep.
void CalibrateComponent::leaveForward()
{
    bool bassManaged = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            bassManaged = setup->hasBassManagedSubwoofer();
    }
    if (bassManaged)
    {
        if (! keepConfirmedCalibration())
            return;
        if (auto syncoraPage = uicommon::makePage (uicommon::PageKind::syncora, controller))
            showPage (std::move (syncoraPage));
        // Returns even when no page could be made, so the wizard is not finished with that step
        // left out.
        return;
    }
    wizardexit::finishWizard (controller, calibrated);
}

// Ownership passes to the host through release. Without a host the unique_ptr deletes the new page
// and the present one stays. The callers touch no members afterwards, since the host may by then
// have dropped this page.
void CalibrateComponent::showPage (std::unique_ptr<juce::Component> page)
{
    if (auto* host = getMainComponent())
        host->setContentComponent (page.release());
}

void CalibrateComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.systemChanged)
        layoutGrid->refreshCells();
    else if (source == &controller.onlineStateChanged)
        updateCloudIcon();
}

void CalibrateComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    headerIcons.paintPictures (g);
}

// The left column has fixed positions from the top, except for its two buttons, which hang from
// the bottom edge. The right column is placed from the right edge.
void CalibrateComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    headerIcons.placeWizardHeader (stepList, w);

    groupNameLabel.setBounds (10, 53, 150, 24);
    separator.setBounds (10, 77, 150, 2);
    microphoneLabel.setBounds (10, 84, 150, 24);
    serialEditor.setBounds (10, 108, 150, 24);
    modeLabel.setBounds (10, 156, 150, 24);
    calibrationModeCombo.setBounds (10, 180, 150, 24);
    eqCombo.setBounds (10, 211, 150, 24);
    wooferModeCombo.setBounds (10, 242, 150, 24);
    crossoverLabel.setBounds (10, 306, 164, 40);
    lowerCrossoverSlider.setBounds (10, 361, 64, 55);
    upperCrossoverSlider.setBounds (82, 361, 64, 55);
    // The heights of these two labels scale with the page: at 400 pixels they are 12 and 7.
    dashLabel.setBounds (70, 363, 24, juce::roundToInt (h * 0.0312));
    unitLabel.setBounds (140, 367, 24, juce::roundToInt (h * 0.0181));
    pairInstruction.setBounds (10, 426, 164, 70);
    resultsHint.setBounds (w - 160, 91, 150, 130);
    instruction.setBounds (w - 160, h - 170, 150, 75);
    startButton.setBounds (w - 160, h - 87, 150, 32);
    skipButton.setBounds (w - 160, h - 40, 150, 32);
    cancelButton.setBounds (10, h - 87, 150, 32);
    previousButton.setBounds (10, h - 40, 150, 32);
    // methodCombo gets no bounds above because its place depends on the woofer extension, so it is
    // set here on every layout pass.
    showWooferControls();

    // Null during the constructor's setSize call.
    if (layoutGrid != nullptr)
    {
        // The largest square right of the left column, left of the right column, below the header.
        const auto area = getLocalBounds().withTrimmedLeft (160).withTrimmedRight (150).withTrimmedTop (40);
        // At 600 by 400 the free area is 290 by 360, so the side is 290 and the grid is centred
        // vertically. A page too small for the columns gives side 0.
        const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));
        layoutGrid->setBounds (area.withSizeKeepingCentre (side, side));
    }
}
