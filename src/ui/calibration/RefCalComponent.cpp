/*
 * Lets the user choose a loudness standard, measures it on the group the page was opened for, and
 * stores or removes the result. Choosing a standard fills the two value boxes and decides whether
 * Confirm is available. Start clears the group's calibrated level and launches a run, after which
 * allowConfirm releases Confirm; that button then writes the setup and leaves the page. Both Start
 * and removal check twice that the page's group is still active, before and after their question.
 * The flag confirmAllowed holds the decision, and the button merely follows it.
 */
#include "RefCalComponent.h"

#include "CalibrationStartChecks.h"
#include "ReferenceLevelProgressWindow.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "ui/common/GroupNoLongerActive.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <vector>

namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Icon = juce::MessageBoxIconType;

constexpr int kRefCalPageWidth = 800;
constexpr int kRefCalPageHeight = 600;

// The step of 1.0 keeps the values whole, so the casts to int when Start is pressed lose nothing.
void setUpValueBox (juce::Slider& box, double lowest, double highest)
{
    box.setSliderStyle (juce::Slider::IncDecButtons);
    box.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 32);
    box.setRange (lowest, highest, 1.0);
}
} // namespace

namespace
{
void openRunWindow (MainController& controller, RefCalComponent& page, int signalLevel, int targetLevel)
{
    (new ReferenceLevelProgressWindow (controller, page, signalLevel, targetLevel))->launchThread();
}

// One launcher shared by all pages, created on first use with the function that opens the real
// progress window.
RefCalComponent::RunLauncher& runLauncher()
{
    static RefCalComponent::RunLauncher launcher = openRunWindow;
    return launcher;
}
} // namespace

void RefCalComponent::setRunLauncher (RunLauncher launcher)
{
    // The stored launcher must never be empty, because startCalibration calls it without a check.
    runLauncher() = launcher ? std::move (launcher) : RunLauncher (openRunWindow);
}

// The position is the combo item's ID minus 1, so the last two entries must stay at 7 and 8 to
// match kUserSpecifiedId and kRemoveCalibrationId. The first entry also supplies the starting
// values where a group's loudness is read.
const RefCalComponent::Standard RefCalComponent::kStandards[kStandardCount] = {
    { "EBU R128", -23, 73 },
    { "ATSC A/85 <1,499 ft3", -20, 76 },
    { "ATSC A/85 1,500 - 4,999 ft3", -20, 78 },
    { "ATSC A/85 5,000 - 9,999 ft3", -20, 80 },
    { "ATSC A/85 10,000 - 19,999 ft3", -20, 83 },
    { "ATSC A/85 >20,000 ft3", -20, 85 },
    { "User Specified", -23, 73 },
    { "Remove Calibration", -23, 73 },
};

RefCalComponent::RefCalComponent (MainController& controllerToUse) : controller (controllerToUse), pageGroup (controllerToUse)
{
    // Listening before the first read, so that a change notice sent while the page opens reaches it.
    controller.systemChanged.addChangeListener (this);
    setName ("RefCal");
    setComponentID ("RefCal");
    buildControls();

    // Without a setup the grid gets the largest ring count. The node list is locked only while the
    // grid size is read, not while the grid is built.
    int ringCount = HexLayoutComponent::kMaxRingCount;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            ringCount = setup->gridSize;
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    layoutGrid->setDevices (controller.copyNodeList (nodes), true);
    layoutGrid->refreshCells();

    // These hold the first standard's values and no calibrated level before the call, so they are
    // defined whatever it writes.
    int signalLevel = kStandards[0].signalLevel, targetLevel = kStandards[0].targetLevel;
    float calibrated = GroupRecord::kNoCalibratedLevel;
    controller.getActiveGroupLoudness (signalLevel, targetLevel, calibrated);
    signalLevelBox.setValue (signalLevel, juce::dontSendNotification);
    targetLevelBox.setValue (targetLevel, juce::dontSendNotification);

    setSize (kRefCalPageWidth, kRefCalPageHeight);
    confirmButton.setEnabled (false);
    // The page always opens on the first standard's values, whatever the group holds.
    standardCombo.setSelectedId (1, juce::sendNotificationAsync);
}

RefCalComponent::~RefCalComponent()
{
    controller.systemChanged.removeChangeListener (this);
}

void RefCalComponent::buildControls()
{
    const auto label = [this] (juce::Label& l, const juce::String& text) {
        l.setText (text, juce::dontSendNotification);
        addAndMakeVisible (l);
    };
    const auto button = [this] (juce::TextButton& b, const juce::String& text) {
        b.setButtonText (text);
        b.addListener (this);
        addAndMakeVisible (b);
    };

    button (cancelButton, TRANS ("Cancel"));
    label (explanationLabel, TRANS ("Calibrate the listening SPL level to standard loudness. The calibrated monitoring level will be set to Level Preset1. "));
    explanationLabel.setJustificationType (juce::Justification::topLeft);
    label (standardLabel, TRANS ("Standard"));
    // Item IDs start at 1 because a combo box uses 0 for no selection.
    for (int id = 1; id <= kStandardCount; ++id)
        standardCombo.addItem (TRANS (kStandards[id - 1].name), id);
    standardCombo.setTextWhenNothingSelected (TRANS ("EBU R128"));
    standardCombo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    standardCombo.addListener (this);
    addAndMakeVisible (standardCombo);
    label (signalLevelLabel, TRANS ("Standard Loudness Level (LUFS):"));
    setUpValueBox (signalLevelBox, -30.0, 0.0);
    signalLevelBox.addListener (this);
    addAndMakeVisible (signalLevelBox);
    label (targetLevelLabel, TRANS ("SPL at Standard Level (dB SPL):"));
    setUpValueBox (targetLevelBox, 70.0, 100.0);
    targetLevelBox.addListener (this);
    addAndMakeVisible (targetLevelBox);
    button (startButton, TRANS ("Start Calibration"));
    button (confirmButton, TRANS ("Confirm"));
}

void RefCalComponent::paint (juce::Graphics& g)
{
    // Brings the button in line with the flag on each repaint too; when they already agree, the
    // call does nothing.
    showConfirmAllowed();
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void RefCalComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    cancelButton.setBounds (10, h - 40, 150, 32);
    explanationLabel.setBounds (w - 150, 88, 140, 408);
    standardLabel.setBounds (10, 83, 150, 24);
    standardCombo.setBounds (10, 111, 150, 24);
    signalLevelLabel.setBounds (10, 151, 150, 40);
    signalLevelBox.setBounds (10, 188, 152, 32);
    targetLevelLabel.setBounds (10, 228, 150, 40);
    targetLevelBox.setBounds (10, 266, 152, 32);
    startButton.setBounds (10, 376, 150, 32);
    confirmButton.setBounds (w - 160, h - 40, 150, 32);

    if (layoutGrid != nullptr)
    {
        // The largest square between the two columns, below the header.
        const auto area = getLocalBounds().withTrimmedLeft (150).withTrimmedRight (150).withTrimmedTop (40);
        // At 800 by 600 the area is 500 wide and 560 high, so the side is 500 and the square
        // starts at 150, 70. The lower bound of 0 stops the side from going negative on a page
        // narrower than its two columns.
        const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));
        layoutGrid->setBounds (area.withSizeKeepingCentre (side, side));
    }
}

void RefCalComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.systemChanged)
        layoutGrid->refreshCells();
}

void RefCalComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &standardCombo)
        return;
    const int id = standardCombo.getSelectedId();
    // ID 0, nothing selected, must not reach the table, where it would index entry -1.
    if (id < 1 || id > kStandardCount)
        return;
    // ID 5, for example, reads entry 4 and sets -20 LUFS and 83 dB SPL. What the user had typed is
    // overwritten, also when "User Specified" is chosen.
    signalLevelBox.setValue (kStandards[id - 1].signalLevel, juce::dontSendNotification);
    targetLevelBox.setValue (kStandards[id - 1].targetLevel, juce::dontSendNotification);
    // Choosing a standard withdraws the permission an earlier run gave, since that run measured
    // other values. Removal needs no run, so Confirm is available for it at once.
    confirmAllowed = id == kRemoveCalibrationId;
    showConfirmAllowed();
    repaint();
}

// Start does nothing while removal is chosen. In the Cancel and Confirm branches the page may be
// deleted by the time the call returns, so nothing may be added after them that uses a member.
void RefCalComponent::buttonClicked (juce::Button* button)
{
    const bool removing = standardCombo.getSelectedId() == kRemoveCalibrationId;
    if (button == &cancelButton)
    {
        showMonitorControlPanel();
    }
    else if (button == &startButton)
    {
        if (! removing)
            startCalibration ((int) signalLevelBox.getValue(), (int) targetLevelBox.getValue());
    }
    else if (button == &confirmButton)
    {
        if (removing)
            removeCalibration();
        else if (writeSetup())
            showMonitorControlPanel();
    }
}

// The checks go from the equipment to the group to the user, and the first that fails ends the
// attempt with the stored calibration untouched. Only after the last of them is the group changed.
void RefCalComponent::startCalibration (int signalLevel, int targetLevel)
{
    auto& prompts = uicommon::prompts();
    const Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isMicrophonePresent())
    {
        calibrationpage::tellMicrophoneNotConnected();
        return;
    }
    if (! calibrationpage::microphoneLevelAccepted (controller.getMeasurementLevelState()))
        return;

    const juce::String title = TRANS ("Standard Loudness SPL Calibration");
    const juce::String notStarted = "its loudness calibration was not started.";
    if (! pageGroupStillActive (title, notStarted))
        return;
    const juce::String question = TRANS ("The system will automatically calibrate the standard loudness SPL") + " ("
                                  + juce::String (targetLevel) + "dBSPL @" + juce::String (signalLevel) + "LUFS. " + ") "
                                  + TRANS ("Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring.");
    if (! prompts.askQuestion (Icon::QuestionIcon, title, question, TRANS ("Start"), TRANS ("Cancel")))
        return;
    // Asked again: another group may have become active while the question was open.
    if (! pageGroupStillActive (title, notStarted))
        return;

    // Uncalibrated from here on until a run succeeds; the run calibrates the active group, this one.
    pageGroup.with ([signalLevel, targetLevel] (GroupRecord& group) {
        // The new pair of levels is stored together with the cleared calibration, so a run that is
        // cancelled or fails leaves the group holding the chosen values but uncalibrated.
        group.setLoudness (signalLevel, targetLevel, GroupRecord::kNoCalibratedLevel);
    });
    // The program's launcher returns as soon as the worker is started, so the run is still going
    // on when this method ends.
    runLauncher() (controller, *this, signalLevel, targetLevel);
}

// Asks first, then clears the calibrated level in the group and writes the setup. The group is
// checked again after the question, as another one may have become active while it was open.
void RefCalComponent::removeCalibration()
{
    const juce::String title = TRANS ("Remove Standard Loudness SPL Calibration");
    const juce::String notRemoved = "its loudness calibration was not removed.";
    if (! pageGroupStillActive (title, notRemoved))
        return;
    if (! uicommon::prompts().askQuestion (Icon::QuestionIcon, title,
                                           TRANS ("The standard loudness SPL calibration will be removed, are you sure?"),
                                           TRANS ("Yes"), TRANS ("No")))
        return;
    if (! pageGroupStillActive (title, notRemoved))
        return;

    pageGroup.with ([] (GroupRecord& group) {
        int signalLevel = kStandards[0].signalLevel, targetLevel = kStandards[0].targetLevel;
        float calibrated = GroupRecord::kNoCalibratedLevel;
        // The group's own levels are read and written back, so only the calibrated level is lost:
        // a group at -20 and 83 keeps both, whatever the two boxes show.
        group.getLoudness (signalLevel, targetLevel, calibrated);
        group.setLoudness (signalLevel, targetLevel, GroupRecord::kNoCalibratedLevel);
    });
    // If the write fails, the level is already cleared in the group but not on disk; the page
    // stays, and Confirm can be pressed again.
    if (writeSetup())
        showMonitorControlPanel();
}

bool RefCalComponent::pageGroupStillActive (const juce::String& title, const juce::String& notDone)
{
    return uicommon::groupStillActive (pageGroup, title, notDone, this);
}

// Must be called on the message thread, since it changes a button and repaints.
void RefCalComponent::allowConfirm()
{
    confirmAllowed = true;
    showConfirmAllowed();
    repaint();
}

void RefCalComponent::showConfirmAllowed()
{
    if (confirmButton.isEnabled() != confirmAllowed)
        confirmButton.setEnabled (confirmAllowed);
}

bool RefCalComponent::writeSetup()
{
    if (controller.WriteSetup (controller.getCurrentSetupPath(), false))
        return true;
    uicommon::showSetupNotSavedBox (this);
    return false;
}

// The host deletes this page inside the call: nothing of it may be touched afterwards.
void RefCalComponent::showMonitorControlPanel()
{
    auto page = uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller);
    // The new page is made while this one still exists, and release hands it to the host. Without
    // a host, or if no page was made, this page stays and an unused new one is freed on return.
    if (auto* host = getMainComponent(); host != nullptr && page != nullptr)
        host->setContentComponent (page.release());
}
