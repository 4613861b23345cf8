/*
 * Runs the window that edits one loudspeaker's level, gain, delay, phase and filters, with a
 * woofer unit's partner edited along. Opening records the active group, the model pointers and the
 * unit's bands; later edits go through ownModelOf, which yields null once the group or the model
 * has changed. Slider edits reach the devices unstored, filter rows report through filterChanged,
 * and both enable Confirm, whose enabled state is the record that something changed. Closing
 * settles the outcome once in decideOnChanges, and the destructor carries it out by storing,
 * taking back, or restoring just the bands of a group no longer active.
 */
#include "AcousticEditorComponent.h"

#include "FilterBandSend.h"
#include "FilterRowFormat.h"
#include "SettingsDialogFrame.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/DeviceWord.h"
#include "node/NodeRecord.h"
#include "ui/common/AskerWatch.h"
#include "ui/common/CalibrationPageView.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/ShellHost.h"
#include "ui/common/SystemStateView.h"

#include <mutex>

namespace
{
using EditorLock = std::lock_guard<NodeListLock>;

constexpr int kEditorWidth = 600;
constexpr int kEditorHeight = 400;
constexpr int kEditorNumberBoxWidth = 80;
constexpr int kEditorNumberBoxHeight = 25;
constexpr int kEditorColumnX = 8;
constexpr int kEditorColumnWidth = 184;   // 200 - 16
constexpr int kEditorColumnGap = 10;
constexpr int kEditorLabelHeight = 24;
constexpr int kEditorControlHeight = 25;
constexpr int kEditorBelowGraph = 8;
constexpr int kEditorViewportX = 208;
constexpr int kEditorViewportRightMargin = 216 - 208;
// Taken off the lower half for the button row. At the opening height of 400 the list is 400 - 200
// - 80 = 120 high and runs from 208 to 328, while the buttons start at 364.
constexpr int kEditorViewportBottomRoom = 80;
constexpr int kEditorButtonWidth = 150;
constexpr int kEditorButtonHeight = 32;
constexpr int kEditorButtonBottom = 36;
constexpr int kEditorCancelX = 10;
constexpr int kEditorConfirmRight = 160;
const char* const kEditorCalibrationPageId = "FitOra";
const char* const kEditorMonitorPanelId = "MonitorController";
const char* const kEditorResultFileName = "totav.json";
// Put before the serial text, so that the key of an editor cannot equal another kind of tool
// window's key that happens to be the bare serial.
const char* const kEditorWindowKeyPrefix = "AcousticEditor:";

// The classes whose phase the editor shows.
bool editorShowsPhase (const juce::String& className)
{
    // Compared with exact case, unlike the woofer test below. The result also decides whether the
    // phase is laid out, stored and taken back, because the row's visibility carries it to those
    // methods.
    return className == ModelCatalogue::kTESubwooferGen1 || className == ModelCatalogue::kSubwooferGen1
           || className == ModelCatalogue::kSubwooferGen2;
}

bool isEditedWooferUnit (const juce::String& className)
{
    return className.equalsIgnoreCase (ModelCatalogue::kWooferExtensionGen2);
}

// The page the main window shows; none without a main window.
juce::Component* editorShownPage()
{
    ShellHost* host = getMainComponent();
    return host != nullptr ? host->currentPage() : nullptr;
}
} // namespace

// The graph is built from the member node, since nodeIn has been moved from by then. Members are
// initialised in declaration order, so node has to stay declared before graph.
AcousticEditorComponent::AcousticEditorComponent (MainController& controllerIn, std::shared_ptr<NodeRecord> nodeIn)
    : controller (controllerIn), node (std::move (nodeIn)), group (controllerIn), graph (node, &controllerIn)
{
    jassert (node != nullptr);
    {
        // One lock covers the key, the model pointer and the copies taken from the model, so they
        // all describe the same moment. A node without a model leaves unitAtOpening null: the
        // window still opens, but ownModelOf then refuses every edit to it.
        const EditorLock lock (controller.nodeListMutex);
        windowKey = kEditorWindowKeyPrefix + node->serialText();
        if (DeviceModel* model = node->model())
        {
            unitAtOpening = model;
            className = model->getClassName();
            bandSnapshot = model->getFilterList();
        }
    }
    // Needs the className read above, and has to come before the filter list, which is handed
    // partnerNode.
    findPartner();

    setUpButton (confirm, "Confirm", "Confirm changes and exit.");
    setUpButton (cancel, "Cancel", "Cancel changes and exit.");
    addAndMakeVisible (graph);
    setUpValueRow (level, "Level Compensation (dB)", -60.0, 0.0, 0.1);
    setUpValueRow (optionalGain, "Optional Gain (dB)", 0.0, 18.0, 6.0);
    setUpValueRow (timeOfFlight, "Time Of Flight Delay (ms)", 0.0, 80.0, 0.01);
    setUpValueRow (phase, "Phase (degrees)", -180.0, 180.0, 15.0);
    // The caption names the crossover after it ("... - Crossover Full Band"): squeezed, not cut.
    phase.label.setMinimumHorizontalScale (0.5f);

    filterList = std::make_unique<FilterContainerComponent> (controller, node, partnerNode);
    // False leaves ownership with filterList; with true the viewport would delete the rows as well
    // as the unique_ptr.
    viewport.setViewedComponent (filterList.get(), false);
    // The rows take the clicks; the viewport around them does not.
    viewport.setInterceptsMouseClicks (false, true);
    // The rows are as wide as the viewport: they scroll up and down only.
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);
    setSize (kEditorWidth, kEditorHeight);

    loadResponseCurves();
    graph.recalculate();
    graph.repaint();

    showCurrentValues();
    // Done after the controls are filled, because hasChanges() reads this button's enabled state:
    // the editor has to start as unedited, or closing it untouched would ask the save question.
    confirm.setEnabled (false);
    controller.filterSettingsChanged.addChangeListener (this);
    // The shown rows decide the column, and a measurement gave the graph a size of its own.
    resized();
}

AcousticEditorComponent::~AcousticEditorComponent()
{
    // Comes first, so that no filter broadcast can redraw the graph or the rows while the editor
    // is being taken apart.
    controller.filterSettingsChanged.removeChangeListener (this);
    (void) decideOnChanges (false);
    if (hasChanges())
    {
        // Tested ahead of keep: once another group is active even confirmed values are not stored,
        // since they would be sent to devices that now play for that other group.
        if (! ownGroupIsActive())
            putBandsBackInGroup();
        else if (keep)
            keepChanges();
        else
            takeBackChanges();
    }
    // The filter list is declared after the viewport and so is destroyed before it. Detaching it
    // here keeps the viewport from holding a component that is already gone.
    viewport.setViewedComponent (nullptr, false);
}

// ---- construction ----

void AcousticEditorComponent::findPartner()
{
    // An empty className, left by a node without a model, fails this test too, so no partner is
    // looked for.
    if (! isEditedWooferUnit (className))
        return;
    const EditorLock lock (controller.nodeListMutex);
    if (node->model() == nullptr)
        return;
    const juce::String partnerSerial = node->model()->getWooferSystemSerial();
    if (partnerSerial.isEmpty())
        return;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& each : controller.copyNodeList (nodes))
    {
        // The unit itself is skipped even if its own serial text were the one searched for. The
        // first other node with the serial is taken and the search ends there.
        if (each == node || each->serialText() != partnerSerial)
            continue;
        partnerNode = each;
        // A partner without a model is still recorded as partnerNode, but its null
        // partnerAtOpening makes ownModelOf refuse it, so nothing is sent to it.
        partnerAtOpening = each->model();
        if (partnerAtOpening != nullptr)
            partnerBandSnapshot = partnerAtOpening->getFilterList();
        return;
    }
}

void AcousticEditorComponent::setUpButton (juce::TextButton& button, const char* text, const char* tooltip)
{
    button.setButtonText (TRANS (text));
    button.setTooltip (TRANS (tooltip));
    button.addListener (this);
    addAndMakeVisible (button);
}

void AcousticEditorComponent::setUpValueRow (ValueRow& row, const char* caption, double minimum, double maximum,
                                             double step)
{
    settingsframe::setUpCaption (row.label, caption);
    addAndMakeVisible (row.label);
    row.control.setSliderStyle (juce::Slider::IncDecButtons);
    row.control.setTextBoxStyle (juce::Slider::TextBoxLeft, false, kEditorNumberBoxWidth, kEditorNumberBoxHeight);
    row.control.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    // The range is set before the editor listens, so fitting the slider's value to it cannot
    // arrive as a user's edit. The step limits what can be chosen: Optional Gain with 0 to 18 in
    // steps of 6 offers 0, 6, 12 and 18.
    row.control.setRange (minimum, maximum, step);
    row.control.addListener (this);
    addAndMakeVisible (row.control);
}

void AcousticEditorComponent::showCurrentValues()
{
    double levelDb = 0.0, delayMs = 0.0;
    float gainDb = 0.0f;
    int phaseDegrees = 0, crossoverHz = 0;
    const bool withGain = node->hasOptionalGain();
    const bool withPhase = editorShowsPhase (className);
    {
        // The values are copied into locals under the lock and shown after it is released. If the
        // model is no longer the one of the opening, the zeros set above are what the controls
        // show.
        const EditorLock lock (controller.nodeListMutex);
        if (DeviceModel* model = ownModelOf (node, unitAtOpening))
        {
            levelDb = model->getLevelSensitivity();
            delayMs = model->getTimeOfFlightCompensation();
            if (withGain)
                (void) model->getOptionalGain (&gainDb);
            if (withPhase)
            {
                phaseDegrees = model->getPhase (nullptr);
                crossoverHz = model->getCrossoverFrequency (nullptr);
            }
        }
    }
    // Silent on purpose: a notification would run sliderValueChanged, which sends the value back
    // to the devices and enables Confirm.
    timeOfFlight.control.setValue (delayMs, juce::dontSendNotification);
    level.control.setValue (levelDb, juce::dontSendNotification);
    // Visibility doubles as the flag for whether the value applies: resized, keepChanges and
    // takeBackChanges all read it from the label, so label and control have to be switched
    // together.
    for (auto* part : { (juce::Component*) &optionalGain.label, (juce::Component*) &optionalGain.control })
        part->setVisible (withGain);
    if (withGain)
        optionalGain.control.setValue (gainDb, juce::dontSendNotification);
    for (auto* part : { (juce::Component*) &phase.label, (juce::Component*) &phase.control })
        part->setVisible (withPhase);
    if (withPhase)
    {
        phase.control.setValue (phaseDegrees, juce::dontSendNotification);
        // Crossover 1 is no frequency but the full band, as the crossover lists name it.
        const juce::String crossoverText = crossoverHz == settingsframe::kFullBand ? TRANS ("Full Band")
                                                                                   : juce::String (crossoverHz) + "Hz";
        // A crossover of 85 gives "Phase (degrees) - Crossover 85Hz". The text is built once here
        // and does not follow a later crossover change.
        phase.label.setText (TRANS ("Phase (degrees) - Crossover ") + crossoverText, juce::dontSendNotification);
    }
}

void AcousticEditorComponent::loadResponseCurves()
{
    juce::Component* page = editorShownPage();
    const bool onCalibrationPage = page != nullptr && page->getComponentID() == kEditorCalibrationPageId;
    bool calibrated = false;
    if (onCalibrationPage)
        if (const auto* view = dynamic_cast<const CalibrationPageView*> (page))
            calibrated = view->isCalibrationConfirmed();

    std::vector<MeasurementPoint> curves;
    try
    {
        juce::String title;
        // The group folder picks the source. Without a folder the text curves are read, with a
        // null node on the calibration page; an absolute folder holding the result file gives the
        // result curves, except for a woofer unit; in the remaining cases the text curves of this
        // node are read.
        const juce::String folder = controller.getCurrentGroupFolder();
        if (folder.isEmpty())
            curves = controller.readFitOraTextCurves (onCalibrationPage ? nullptr : node.get(), title, calibrated);
        else if (juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile (kEditorResultFileName).existsAsFile()
                 && ! isEditedWooferUnit (className))
            curves = controller.readFitOraResultCurves (node.get(), calibrated);
        else
            curves = controller.readFitOraTextCurves (node.get(), title, calibrated);
    }
    catch (...)
    {
        // Nothing is rethrown, since this runs in the constructor. The curves are still empty at
        // this point, so a failed read ends in the same message box as missing data, and the
        // editor opens without a measurement.
        juce::Logger::writeToLog ("Catched an error in reading response data for the acoustic editor.");
    }

    if (curves.empty())
    {
        // Asynchronous, so the constructor can finish and the window can open while the box is
        // showing.
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error"),
                                                 TRANS ("Calibration data not found!"), nullptr);
        juce::Logger::writeToLog ("Response data not found for the acoustic editor..");
        return;
    }
    graph.setMeasurement (std::move (curves));
}

// ---- the models of the editor's group ----

bool AcousticEditorComponent::ownGroupIsActive() const
{
    return group.isActive();
}

DeviceModel* AcousticEditorComponent::ownModelOf (const std::shared_ptr<NodeRecord>& target, DeviceModel* atOpening) const
{
    // The pointer from the opening is compared, not dereferenced, so a model that has since been
    // replaced or deleted is simply not matched. Callers have to test for null and hold the
    // node-list lock for as long as they use the result.
    if (target == nullptr || atOpening == nullptr || ! group.isActive())
        return nullptr;
    return target->model() == atOpening ? atOpening : nullptr;
}

DeviceModel* AcousticEditorComponent::modelToEdit (const NodeRecord& target)
{
    // Records are matched by address, so a row can edit just this node or its partner; a different
    // record gets null.
    if (&target == node.get())
        return ownModelOf (node, unitAtOpening);
    if (&target == partnerNode.get())
        return ownModelOf (partnerNode, partnerAtOpening);
    return nullptr;
}

DeviceModel* AcousticEditorComponent::groupModel (DeviceModel* atOpening) const
{
    // Unlike ownModelOf this does not need the group to be active. The old pointer is searched for
    // among the group's members and handed back only when found there, which proves that the model
    // still exists before it is used.
    const GroupRecord* each = group.lockedGroup();
    if (each == nullptr || atOpening == nullptr)
        return nullptr;
    for (const auto& member : each->getMembers())
        if (member.get() == atOpening)
            return atOpening;
    return nullptr;
}

// ---- editing ----

void AcousticEditorComponent::sliderValueChanged (juce::Slider* control)
{
    // Marks the editor as changed, even when no model accepts the value below.
    confirm.setEnabled (true);
    const double value = control->getValue();
    // The same value goes to the unit and then to the partner. Without a partner the second pair
    // is null and ownModelOf skips it. The lock is taken anew in each pass, so it is released
    // between the two nodes.
    for (const auto& [target, atOpening] : { std::pair { node, unitAtOpening }, std::pair { partnerNode, partnerAtOpening } })
    {
        const EditorLock lock (controller.nodeListMutex);
        if (DeviceModel* model = ownModelOf (target, atOpening))
            sendValue (*model, *control, value, true);
    }
}

// The control's address selects the operation, so one method serves live edits (noStore true) as
// well as storing on confirmation (noStore false). The gain is narrowed to a float and the phase
// made a whole number, as their setters take them.
void AcousticEditorComponent::sendValue (DeviceModel& model, const juce::Slider& control, double value, bool noStore)
{
    if (&control == &level.control)
        model.setLevelSensitivity (value, noStore);
    else if (&control == &optionalGain.control)
        (void) model.setOptionalGain (hnet::toSingle (value), noStore);
    else if (&control == &timeOfFlight.control)
        (void) model.setTimeOfFlightCompensation (value, noStore);
    else if (&control == &phase.control)
        model.setPhase (DeviceModel::wholeNumber (value), noStore);
}

void AcousticEditorComponent::filterChanged()
{
    // The row has already sent and stored its band, so the change cannot be undone by dropping it:
    // taking it back relies on bandSnapshot.
    confirm.setEnabled (true);
    graph.recalculate();
    graph.repaint();
}

void AcousticEditorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A broadcast redraws the graph and the rows but leaves Confirm as it is, so a filter change
    // made elsewhere does not count as an edit of this window.
    if (source != &controller.filterSettingsChanged)
        return;
    graph.recalculate();
    graph.repaint();
    filterList->repaint();
}

// ---- closing ----

void AcousticEditorComponent::buttonClicked (juce::Button* button)
{
    if (button != &confirm && button != &cancel)
        return;
    // Recorded before decideOnChanges, which skips the question for Confirm. A false result means
    // this object is already deleted, so no member may be touched after it; the same holds once
    // closeWindow returns.
    confirmed = button == &confirm;
    // Asked while the tool window is still whole.
    if (decideOnChanges (true))
        closeWindow();
}

bool AcousticEditorComponent::decideOnChanges (bool windowWhole)
{
    if (decided)
        return true;
    // Set before the box opens. If the editor is destroyed while the question shows, its
    // destructor finds the decision made, with keep still false, and takes the edits back without
    // asking a second time.
    decided = true;
    keep = confirmed;
    if (confirmed || ! hasChanges() || ! ownGroupIsActive())
        return true;
    const auto answer = uicommon::askQuestionFor (*this, juce::MessageBoxIconType::QuestionIcon, TRANS ("Save settings"),
                                                  TRANS ("Settings have changed. Do you want to save changes before exiting?"),
                                                  TRANS ("Yes"), TRANS ("No"), windowWhole ? this : nullptr);
    // Closed meanwhile (a group change, the USB link's return): its edits were taken back as it closed.
    if (answer == uicommon::Answer::askerGone)
        return false;
    keep = answer == uicommon::Answer::first;
    return true;
}

void AcousticEditorComponent::takeBackUnconfirmedEdits()
{
    // With the decision already made, the destructor skips the question and goes by keep, which is
    // true only if Confirm was pressed.
    decided = true;
    keep = confirmed;
}

void AcousticEditorComponent::closeWindow()
{
    // The parent is the tool window, which owns this editor, so the delete runs the editor's
    // destructor and with it the storing or taking back. It has to be the last thing a caller
    // does.
    delete getParentComponent();
}

void AcousticEditorComponent::keepChanges()
{
    const bool withGain = optionalGain.label.isVisible();
    const bool withPhase = phase.label.isVisible();
    bool stored = false;
    for (const auto& [target, atOpening] : { std::pair { node, unitAtOpening }, std::pair { partnerNode, partnerAtOpening } })
    {
        const EditorLock lock (controller.nodeListMutex);
        DeviceModel* model = ownModelOf (target, atOpening);
        if (model == nullptr)
            continue;
        // Sent again with noStore false, because the slider edits were sent without storing. The
        // filter bands are not repeated here, as their rows stored them while editing.
        sendValue (*model, level.control, level.control.getValue(), false);
        sendValue (*model, timeOfFlight.control, timeOfFlight.control.getValue(), false);
        if (withGain)
            sendValue (*model, optionalGain.control, optionalGain.control.getValue(), false);
        if (withPhase)
            sendValue (*model, phase.control, phase.control.getValue(), false);
        // Marked before the setup is written, so the file tells the calibration was edited.
        if (target == node)
        {
            model->markCalibrationModified();
            stored = true;
        }
    }
    // If the unit's own model could not be reached there is nothing new to write, whatever
    // happened with the partner.
    if (! stored)
        return;

    // A setup without a file yet is saved by the user's own Save As later.
    const juce::String path = controller.getCurrentSetupPath();
    // Reached after the loop has released its locks, so neither the file write nor the box holds
    // up the node list. An empty path skips both.
    if (path.isNotEmpty() && ! controller.WriteSetup (path, false))
        uicommon::showSetupNotSavedBoxAsync();
    refreshPanelTooltip();
}

void AcousticEditorComponent::takeBackChanges()
{
    const bool withGain = optionalGain.label.isVisible();
    const bool withPhase = phase.label.isVisible();
    // A woofer unit's partner gets the unit's stored gain and phase.
    float gainDb = 0.0f;
    int phaseDegrees = 0;
    {
        const EditorLock lock (controller.nodeListMutex);
        if (DeviceModel* model = ownModelOf (node, unitAtOpening))
        {
            // The live edits were not stored, so the getter still gives the value from before
            // them. Example: stored -3 dB, slider moved to -10 dB; the getter returns -3 and
            // sending it sets the device back.
            model->setLevelSensitivity (model->getLevelSensitivity(), false);
            (void) model->setTimeOfFlightCompensation (model->getTimeOfFlightCompensation(), false);
            if (withGain)
            {
                (void) model->getOptionalGain (&gainDb);
                (void) model->setOptionalGain (gainDb, false);
            }
            if (withPhase)
            {
                phaseDegrees = model->getPhase (nullptr);
                model->setPhase (phaseDegrees, false);
            }
            sendBands (*model, false);
        }
    }
    // The first lock ended with its block, so the partner gets one of its own.
    const EditorLock lock (controller.nodeListMutex);
    if (DeviceModel* model = ownModelOf (partnerNode, partnerAtOpening))
    {
        model->setLevelSensitivity (model->getLevelSensitivity(), false);
        (void) model->setTimeOfFlightCompensation (model->getTimeOfFlightCompensation(), false);
        if (withGain)
            (void) model->setOptionalGain (gainDb, false);
        if (withPhase)
            model->setPhase (phaseDegrees, false);
        sendBands (*model, true);
    }
}

void AcousticEditorComponent::sendBands (DeviceModel& model, bool toPartner) const
{
    // The bands are those of the unit, also when the model is the partner's, since each filter
    // edit goes to both. The class group is likewise the unit's, and toPartner tells sendBand
    // which of the two it is serving.
    const auto classGroup = filterrows::classGroupOf (className);
    for (const auto& band : bandSnapshot)
        filterrows::sendBand (model, classGroup, band.type, band.id, toPartner, hnet::toSingle (band.frequency),
                              hnet::toSingle (band.gain), hnet::toSingle (band.q), false);
}

void AcousticEditorComponent::putBandsBackInGroup()
{
    // Reached when the editor's group is not the active one. The level, gain, delay and phase need
    // no repair, because their edits were not stored; the bands were.
    for (const auto& [atOpening, toPartner] : { std::pair { unitAtOpening, false }, std::pair { partnerAtOpening, true } })
    {
        const EditorLock lock (controller.nodeListMutex);
        // Wrapped so that the bands change in the model's stored values without being sent to a
        // loudspeaker that now serves another group. toPartner is captured by a copy of its own
        // because a structured binding cannot be captured directly before C++20.
        if (DeviceModel* model = groupModel (atOpening))
            model->changeStoredValuesOnly ([this, model, toPartner = toPartner] { sendBands (*model, toPartner); });
    }
}

void AcousticEditorComponent::refreshPanelTooltip()
{
    juce::Component* page = editorShownPage();
    // With a different page showing there is no preset tooltip to refresh, so this does nothing.
    if (page == nullptr || page->getComponentID() != kEditorMonitorPanelId)
        return;
    if (auto* view = dynamic_cast<SystemStateView*> (page))
        view->refreshCurrentPresetTooltip();
}

// ---- layout ----

void AcousticEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    graph.setBounds (0, 0, w, h / 2);

    int y = h / 2 + kEditorBelowGraph;
    // Puts the next part under the previous one and cuts it at the window's bottom edge; a part
    // starting below that edge gets height 0, not a negative one.
    const auto place = [&y, h] (juce::Component& part, int height) {
        const int cut = juce::jlimit (0, height, h - y);
        part.setBounds (kEditorColumnX, y, kEditorColumnWidth, cut);
        y += cut;
    };
    const auto placeRow = [&place] (ValueRow& row) {
        place (row.label, kEditorLabelHeight);
        place (row.control, kEditorControlHeight);
    };
    placeRow (level);
    // The gap is added together with the row, so a hidden row leaves no hole. With gain hidden at
    // height 400, level takes 208 to 257 and the delay row follows at 267.
    if (optionalGain.label.isVisible())
    {
        y += kEditorColumnGap;
        placeRow (optionalGain);
    }
    y += kEditorColumnGap;
    placeRow (timeOfFlight);
    if (phase.label.isVisible())
    {
        y += kEditorColumnGap;
        placeRow (phase);
    }

    // At the opening width of 600 this is 600 - 208 - 8 = 384. The list gets the same width but
    // keeps its own height, which is what makes the viewport scroll.
    const int listWidth = w - kEditorViewportX - kEditorViewportRightMargin;
    viewport.setBounds (kEditorViewportX, h / 2 + kEditorBelowGraph, listWidth, h - h / 2 - kEditorViewportBottomRoom);
    if (filterList != nullptr)
        filterList->setSize (listWidth, filterList->getHeight());

    // The two buttons mirror each other: at width 600 Cancel spans 10 to 160 and Confirm 440 to
    // 590.
    cancel.setBounds (kEditorCancelX, h - kEditorButtonBottom, kEditorButtonWidth, kEditorButtonHeight);
    confirm.setBounds (w - kEditorConfirmRight, h - kEditorButtonBottom, kEditorButtonWidth, kEditorButtonHeight);
}

void AcousticEditorComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
