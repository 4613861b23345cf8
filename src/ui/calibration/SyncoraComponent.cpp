#include "SyncoraComponent.h"

#include "CalibrationStartChecks.h"
#include "SyncoraProgressWindow.h"
#include "WizardExit.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/PartnerChecks.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/ButtonStyle.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <vector>

namespace
{
using SyncoraPageLock = std::lock_guard<NodeListLock>;
using SyncoraNodeList = std::vector<std::shared_ptr<NodeRecord>>;
using Icon = juce::MessageBoxIconType;

constexpr int kSyncoraPageWidth = 600;
constexpr int kSyncoraPageHeight = 400;
constexpr int kSyncoraColumnWidth = 150;
constexpr int kSyncoraPairInstructionTop = 76;
constexpr int kSyncoraPairInstructionHeight = 96;
constexpr int kSyncoraInstructionGap = 24;
constexpr int kSyncoraInstructionHeight = 75;

void styleSyncoraLabel (juce::Label& label, const char* text)
{
    label.setText (TRANS (text), juce::dontSendNotification);
    label.setFont (juce::Font (14.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::topLeft);
    label.setEditable (false);
}

void openSweepWindow (MainController& controller, SyncoraComponent& page)
{
    // The window deletes itself once the sweep has ended.
    (new SyncoraProgressWindow (controller, page))->launchThread();
}

SyncoraComponent::SweepLauncher& sweepLauncher()
{
    static SyncoraComponent::SweepLauncher launcher = openSweepWindow;
    return launcher;
}
} // namespace

void SyncoraComponent::setSweepLauncher (SweepLauncher launcher)
{
    sweepLauncher() = launcher ? std::move (launcher) : SweepLauncher (openSweepWindow);
}

SyncoraComponent::SyncoraComponent (MainController& mainController)
    : stepList (mainController, 4), headerIcons (*this, mainController), controller (mainController)
{
    // Listening before the first read, so that a change notice sent while the page opens reaches it.
    controller.systemChanged.addChangeListener (this);
    controller.onlineStateChanged.addChangeListener (this);
    controller.powerStateChanged.addChangeListener (this);

    buildControls();
    skipButton.setButtonText (TRANS ("Skip Syncora"));
    setSize (kSyncoraPageWidth, kSyncoraPageHeight);

    int ringCount = HexLayoutComponent::kMaxRingCount;
    {
        const SyncoraPageLock lock (controller.nodeListMutex);
        if (SetupModel* setup = controller.getSetupModel())
        {
            setup->refreshBassManagement();
            ringCount = setup->gridSize;
        }
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    SyncoraNodeList nodes;
    layoutGrid->setDevices (controller.copyNodeList (nodes), true);

    stepList.setCurrentStep (4);
    stepList.toFront (false);
    setComponentID ("Syncora");
    layoutGrid->refreshCells();
    if (controller.getCurrentSetupPath().isEmpty())
        cancelButton.setVisible (false);
    {
        const SyncoraPageLock lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
            groupNameLabel.setText (group->name(), juce::dontSendNotification);
    }
    headerIcons.updatePowerIcon (false);
    controller.checkInternetConnection();
    headerIcons.updateCloudIcon();
    resized();
}

SyncoraComponent::~SyncoraComponent()
{
    controller.systemChanged.removeChangeListener (this);
    controller.onlineStateChanged.removeChangeListener (this);
    controller.powerStateChanged.removeChangeListener (this);
}

void SyncoraComponent::buildControls()
{
    uicommon::styleTextButton (skipButton, "Skip Syncora", "Skip the Syncora calibration and continue to the next phase.");
    styleSyncoraLabel (instruction, "Click Start Calibration -button and follow instructions.");
    uicommon::styleTextButton (previousButton, "Previous", "Back to the previous page.");
    uicommon::styleTextButton (startButton, "Start Calibration", "Start the subwoofer Syncora calibration.");
    uicommon::styleTextButton (cancelButton, "Cancel", nullptr);
    styleSyncoraLabel (pairInstruction,
                       "Click subwoofer and monitor icons to define a calibration pair. A pair marked [1] etc.");
    groupNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    groupNameLabel.setJustificationType (juce::Justification::centredLeft);
    separator.setColour (juce::Label::backgroundColourId, juce::Colours::lightgrey);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &skipButton, &instruction, &previousButton, &startButton, &stepList, &cancelButton, &pairInstruction,
             &groupNameLabel, &separator })
        addAndMakeVisible (child);
    for (auto* button : { &skipButton, &previousButton, &startButton, &cancelButton })
        button->addListener (this);
}

void SyncoraComponent::confirmSyncora()
{
    skipButton.setButtonText (TRANS ("Confirm Syncora"));
    skipButton.setTooltip (TRANS ("Confirm the calibration and continue to the next phase."));
}

void SyncoraComponent::buttonClicked (juce::Button* button)
{
    // Each way out replaces this page, which the host deletes inside the call.
    if (button == &skipButton)
    {
        // Leaving copies the calibration files whether or not a sweep ran.
        wizardexit::finishWizard (controller, true);
    }
    else if (button == &previousButton)
    {
        if (auto calibrationPage = uicommon::makePage (uicommon::PageKind::calibration, controller))
            if (auto* host = getMainComponent())
                host->setContentComponent (calibrationPage.release());
    }
    else if (button == &cancelButton)
    {
        wizardexit::showMainView();
    }
    else if (button == &startButton)
    {
        startSweep();
    }
}

void SyncoraComponent::startSweep()
{
    auto& prompts = uicommon::prompts();

    bool pairsComplete = false;
    {
        SyncoraNodeList nodes;
        controller.copyNodeList (nodes);
        const SyncoraPageLock lock (controller.nodeListMutex);
        pairsComplete = areSubwooferPairsComplete (nodes);
    }
    if (! pairsComplete)
    {
        // Either answer only closes the box.
        (void) prompts.askQuestion (
            Icon::InfoIcon, TRANS ("Select the subwoofer and monitor pair(s)"),
            TRANS ("Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again."),
            TRANS ("OK"), TRANS ("Cancel"));
        return;
    }

    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isUsbLinkUp())
    {
        prompts.showMessageBoxAsync (Icon::InfoIcon, TRANS ("HNet adapter offline"),
                                     TRANS ("The HNet adapter is offline, please check the USB connection and re-try."));
        return;
    }

    if (! membersOnline())
    {
        prompts.showMessageBoxAsync (
            Icon::InfoIcon, TRANS ("Loudspeakers offline"),
            TRANS ("One (or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try."));
        return;
    }

    // The level is judged before the microphone's presence is.
    const int level = controller.getMeasurementLevelState();
    if (! adapter->isMicrophonePresent())
    {
        calibrationpage::tellMicrophoneNotConnected();
        return;
    }
    if (! calibrationpage::microphoneLevelAccepted (level))
        return;

    if (! prompts.askQuestion (
            Icon::QuestionIcon, TRANS ("Start Syncora"),
            TRANS ("The system will automatically calibrate the correct phase between the subwoofer and monitor pair(s). Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring."),
            TRANS ("Start"), TRANS ("Cancel")))
        return;

    sweepLauncher() (controller, *this);
}

bool SyncoraComponent::membersOnline()
{
    SyncoraNodeList nodes;
    controller.copyNodeList (nodes);
    const SyncoraPageLock lock (controller.nodeListMutex);
    for (const auto& node : nodes)
    {
        const DeviceModel* model = node->model();
        if (model != nullptr && model->getGroupOn() && ! node->online())
            return false;
    }
    return true;
}

void SyncoraComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.systemChanged)
        layoutGrid->refreshCells();
    else if (source == &controller.powerStateChanged)
        headerIcons.updatePowerIcon (false);
    else if (source == &controller.onlineStateChanged)
        headerIcons.updateCloudIcon();
}

void SyncoraComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    headerIcons.paintPictures (g);
}

void SyncoraComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    headerIcons.placeWizardHeader (stepList, w);

    groupNameLabel.setBounds (10, 53, 200, 24);
    separator.setBounds (10, 76, kSyncoraColumnWidth, 2);

    // The two instruction labels shrink where the page is too low for them above Cancel.
    const int lowestTextEdge = h - 87;
    const int pairHeight = juce::jlimit (0, kSyncoraPairInstructionHeight, lowestTextEdge - kSyncoraPairInstructionTop);
    pairInstruction.setBounds (10, kSyncoraPairInstructionTop, kSyncoraColumnWidth, pairHeight);
    const int instructionTop = kSyncoraPairInstructionTop + pairHeight + kSyncoraInstructionGap;
    instruction.setBounds (10, instructionTop, kSyncoraColumnWidth,
                           juce::jlimit (0, kSyncoraInstructionHeight, lowestTextEdge - instructionTop));

    cancelButton.setBounds (10, h - 87, kSyncoraColumnWidth, 32);
    previousButton.setBounds (10, h - 40, kSyncoraColumnWidth, 32);
    startButton.setBounds (w - 160, h - 87, kSyncoraColumnWidth, 32);
    skipButton.setBounds (w - 160, h - 40, kSyncoraColumnWidth, 32);

    if (layoutGrid != nullptr)
    {
        // The largest square between the two columns, below the header.
        const auto area = getLocalBounds().withTrimmedLeft (160).withTrimmedRight (150).withTrimmedTop (40);
        const int side = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()));
        layoutGrid->setBounds (area.withSizeKeepingCentre (side, side));
    }
}
