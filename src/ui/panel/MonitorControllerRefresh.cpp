// How the panel follows the system: its refreshes, the timer, the notifications it hears, the
// prompts it shows and its delayed start-up calls.

#include "MonitorControllerComponent.h"

#include "BinaryData.h"
#include "adapter/Adapter.h"
#include "adapter/ConnectorOutput.h"
#include "core/AppProperties.h"
#include "core/CloudHook.h"
#include "core/CompanionLinkHook.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/DefaultProgram.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"
#include "ui/common/ThemeColours.h"

#include <cmath>
#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr double kFullDose = 100.0;            // percent of the daily allowance
constexpr int kLegacySplReference = 114;             // the legacy adapter's microphone read-out offset

// The address the update question opens; empty opens nothing.
const char* const kProductPageKey = "ProductPageAddress";

// A number without trailing zeros: 53, 53.5.
juce::String shortestNumber (double value)
{
    // %g keeps at most six significant digits and drops trailing zeros, so 53.0 gives "53" and
    // 53.25 gives "53.25".
    return juce::String::formatted ("%g", value);
}
} // namespace

// ---- refreshes ----

void MonitorControllerComponent::updateFromSystemState()
{
    // 1. and 2. The user's level: during a group switch's silence the record holds the silence,
    // which no refresh may set as the level.
    if (controller.getAdapter() != nullptr)
        volumeSlider.setValue (controller.getUserLevel(), juce::dontSendNotification);
    // The slider was moved without a notification, so this explicit call is what brings the system
    // to its value. With no adapter the slider keeps its own position, and that position is
    // applied.
    applyVolumeSlider();
    updateLevelText();
    updatePresetButtons();

    // 3.
    controller.markNetworkChanged();

    // 4. and 5.
    bool dim = false, mute = false, bassManaged = false, bypass = false;
    {
        // The flags are copied under the lock and the buttons are set after it is released, so no
        // component work runs while the node list is held. Without a setup all four stay false.
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            dim = setup->volumeDim;
            mute = setup->volumeMute;
            bassManaged = setup->hasBassManagedSubwoofer();
            bypass = setup->subwooferBypass;
        }
    }
    dimAllButton.setToggleState (dim, juce::dontSendNotification);
    muteAllButton.setToggleState (mute, juce::dontSendNotification);
    // Bypass can be operated only while the setup has a bass-managed subwoofer. A bypass flag
    // still stored without one is shown as off.
    bassManagementButton.setEnabled (bassManaged);
    bassManagementButton.setToggleState (bassManaged && bypass, juce::dontSendNotification);

    // 6. and 7.
    refreshOutputButtons();
    updateTesselIdStatus();
}

// Follows a level changed elsewhere: it moves the slider silently and, unlike
// updateFromSystemState, does not apply the slider's value to the system. Mute comes from the
// adapter's volume settings, and without an adapter the button keeps the state it shows.
void MonitorControllerComponent::refreshLevel()
{
    bool mute = muteAllButton.getToggleState();
    if (Adapter* adapter = controller.getAdapter())
    {
        mute = adapter->volumeSettings().mute;
        const double level = controller.getUserLevel();
        // The slider and the restriction label are touched only when the level differs from
        // volumeValue. A limit of 0 means no restriction, so the label stays hidden. With a limit
        // of -10, a level of -10 shows it and -10.5 hides it.
        if ((double) volumeValue.getValue() != level)
        {
            volumeSlider.setValue (level, juce::dontSendNotification);
            const float limit = maxLevelLimit();
            maxLevelLabel.setVisible (limit != 0.0f && level >= limit);
        }
    }

    bool dim = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            dim = setup->volumeDim;
    }
    dimAllButton.setToggleState (dim, juce::dontSendNotification);
    muteAllButton.setToggleState (mute, juce::dontSendNotification);

    updatePresetButtons();
    updateLevelText();
}

// Captions and toggles are derived from the active group's two preset levels and its loudness
// figures. With no active group it returns early and the buttons keep what they last showed.
void MonitorControllerComponent::updatePresetButtons()
{
    float p1 = 0.0f, p2 = 0.0f;
    bool referenceOn = false;
    {
        const Lock lock (controller.nodeListMutex);
        const GroupRecord* group = controller.getActiveGroup();
        if (group == nullptr)
            return;
        p1 = group->getPresetLevel (1);
        p2 = group->getPresetLevel (2);
        referenceOn = group->isReferenceLevelActive();
    }
    int signal = 0, target = 0;
    // Starts at the "no calibrated level" value, so if the call below leaves it untouched the
    // group counts as having no reference level.
    float calibrated = GroupRecord::kNoCalibratedLevel;
    controller.getActiveGroupLoudness (signal, target, calibrated);

    const bool calibratedLevelKnown = calibrated > GroupRecord::kNoCalibratedLevel;
    // SPL captions need both the group's reference setting and a known calibrated level. A group
    // with the setting on but no calibration falls back to plain dB, and its button is disabled
    // and shown off.
    const bool inSpl = referenceOn && calibratedLevelKnown;
    referenceLevelButton.setButtonText (calibratedLevelKnown ? juce::String ("SPL") : TRANS ("No Ref Level"));
    referenceLevelButton.setEnabled (calibratedLevelKnown);
    referenceLevelButton.setToggleState (inSpl, juce::dontSendNotification);
    linkBar.setVisible (calibratedLevelKnown);

    // A preset's SPL is the target less its distance below the calibrated level. With target 85,
    // calibrated -20 and preset -30 the distance is 10, so the caption is "75 dBSPL"; outside SPL
    // mode the same preset reads "-30.0 dB".
    const auto caption = [&] (float preset) {
        return inSpl ? shortestNumber (target - ((double) calibrated - preset)) + " dBSPL"
                     : juce::String::formatted ("%.1f dB", (double) preset);
    };
    presetLevel1Button.setButtonText (caption (p1));
    presetLevel2Button.setButtonText (caption (p2));

    // Levels are kept as floats: compare in single precision.
    // The reference controller's preset lamp follows the first preset.
    controller.showPresetLampForLevel (p1, p2);
    const float level = controller.getUserLevel();
    // The match is exact: a level half a dB away lights neither button, and two presets with the
    // same level light both.
    presetLevel1Button.setToggleState (level == p1, juce::dontSendNotification);
    presetLevel2Button.setToggleState (level == p2, juce::dontSendNotification);
}

// Shows one of three states: not calibrated, calibrated or bypassed. The text starts as "Not
// calibrated!", so a missing active group takes the same disabled path as an uncalibrated one.
void MonitorControllerComponent::updateCalibrationButton()
{
    juce::String text ("Not calibrated!");
    bool modified = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (const GroupRecord* group = controller.getActiveGroup())
        {
            juce::String status;
            group->getCalibrationTexts (status, text);
        }
        // The devices are looked through only for a calibrated group, and under the same hold of
        // the lock, so the group text and the device flags belong to one state of the setup.
        if (! text.equalsIgnoreCase ("Not calibrated!"))
        {
            HexLayoutComponent::NodeList nodes;
            controller.copyNodeList (nodes);
            for (const auto& node : nodes)
            {
                const DeviceModel* model = node != nullptr ? node->model() : nullptr;
                if (model == nullptr || ! model->getGroupOn())
                    continue;
                // One device with its group switched on and a flag of 2 or 4 is enough to mark the
                // whole calibration as modified, which adds the asterisk to the caption. Nodes
                // without a model and devices switched off in the group do not count.
                const int flag = model->getCalibrationStatusFlag();
                modified = modified || flag == 2 || flag == 4;
            }
        }
    }

    const auto buttonColour = getLookAndFeel().findColour (juce::TextButton::buttonColourId);
    calibrationButton.setColour (juce::TextButton::buttonColourId, buttonColour);
    if (text.equalsIgnoreCase ("Not calibrated!"))
    {
        calibrationButton.setEnabled (false);
        calibrationButton.setToggleState (false, juce::dontSendNotification);
        calibrationButton.setButtonText (TRANS ("Not Calibrated"));
        calibrationButton.setColour (juce::TextButton::buttonOnColourId, buttonColour);
        return;
    }

    calibrationButton.setColour (juce::TextButton::buttonOnColourId, getLookAndFeel().findColour (themeGreenColourId));
    calibrationButton.setEnabled (true);
    calibrationButton.setButtonText (TRANS ("Calibrated") + (modified ? "*" : ""));
    const bool bypassed = controller.isCalibrationBypassActive();
    // The toggle is the inverse of the bypass: on means the calibration is in use. When bypassed,
    // the caption set above is replaced, so the asterisk is not shown then.
    calibrationButton.setToggleState (! bypassed, juce::dontSendNotification);
    if (bypassed)
        calibrationButton.setButtonText (TRANS ("Cal Bypassed"));
}

void MonitorControllerComponent::refreshAfterGroupChange()
{
    // The grid gets the new group's devices before the buttons and read-outs are refreshed, so the
    // cells and the controls both end up showing the new group.
    controller.copyNodeList (nodeListCopy);
    layoutGrid->setDevices (nodeListCopy, true);
    updateFromSystemState();
    closeAllToolWindows ("group");
    updateCalibrationButton();
}

// Activates the current group again while keeping mute, dim and bass-management bypass as they
// were. The three flags are read before the activation and sent again after it.
void MonitorControllerComponent::reloadCurrentGroup()
{
    int active = 0;
    bool mute = false, dim = false, bypass = false;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            active = setup->getActiveGroupIndex();
            mute = setup->volumeMute;
            dim = setup->volumeDim;
            bypass = setup->subwooferBypass;
        }
    }
    // Called after the lock's scope has ended, with the index copied inside it. Without a setup
    // the index is 0.
    controller.activateGroup (active);
    controller.copyNodeList (nodeListCopy);
    layoutGrid->setDevices (nodeListCopy, true);
    // These follow the activation so that the remembered values are the last ones set.
    // updateFromSystemState then reads the flags back from the setup for the buttons.
    controller.setMute (mute, "");
    controller.setDim (dim, "");
    controller.setBassManagementBypass (bypass, "");
    updateFromSystemState();
    closeAllToolWindows ("group");
}

// ---- timer and hover ----

void MonitorControllerComponent::timerCallback()
{
    // Comes before the microphone check, because the early return below would otherwise stop the
    // cells from refreshing whenever no microphone is present.
    layoutGrid->refreshCells();

    const Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isMicrophonePresent())
    {
        // Clears the last reading, so an unplugged microphone does not leave an old number on the
        // page.
        splLabel.setText ({}, juce::dontSendNotification);
        return;
    }
    int spl = adapter->microphoneRmsDb();
    // The reference controller's value is shown as it comes. For other adapters each correction is
    // cut to a whole number before adding: -50 with a correction of 1.7 and a sensitivity of -3.9
    // gives -50 + 1 + 114 - 3 = 62.
    if (adapter->generationCode.load() != Adapter::kReferenceControllerGeneration)
        spl += (int) std::trunc (adapter->microphoneSensitivityCorrection()) + kLegacySplReference
               + (int) std::trunc (adapter->microphoneSensitivity());
    splLabel.setText (juce::String (spl) + " dBSPL", juce::dontSendNotification);
}

void MonitorControllerComponent::mouseEnter (const juce::MouseEvent& e)
{
    // Entering other components changes nothing; the tooltip is worked out only when the pointer
    // reaches the SPL label.
    if (e.eventComponent != &splLabel)
        return;
    juce::String weight;
    if (Adapter* adapter = controller.getAdapter(); adapter != nullptr
                                                    && adapter->generationCode.load() == Adapter::kReferenceControllerGeneration)
    {
        // The dose is queried before its weight is read. For other adapters the weight stays
        // empty, which ends in the Z-weighted text, as does a weight other than A or C.
        const Lock lock (controller.nodeListMutex);
        (void) adapter->queryDose();
        weight = adapter->dose.get().weight;
    }
    if (weight.equalsIgnoreCase ("A"))
        splLabel.setTooltip (TRANS ("Microphone sound pressure level (A-weighted)."));
    else if (weight.equalsIgnoreCase ("C"))
        splLabel.setTooltip (TRANS ("Microphone sound pressure level (C-weighted)."));
    else
        splLabel.setTooltip (TRANS ("Microphone sound pressure level (Z-weighted)."));
    repaint();
}

// ---- notifications ----

void MonitorControllerComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // May be null. The adapter's own broadcaster is compared only after a null check, while the
    // controller's broadcasters work without an adapter.
    Adapter* adapter = controller.getAdapter();
    if (source == &controller.startupLevelActive)
    {
        uicommon::prompts().showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, TRANS ("Startup Level"),
            TRANS ("Startup level active, please turn the wired potentiometer below the startup level to activate "
                   "potentiomenter."));
    }
    else if (source == &controller.signalDetectionPowerOff)
    {
        updatePowerIcon (false);
        if (uicommon::prompts().askQuestion (
                juce::MessageBoxIconType::InfoIcon, TRANS ("RUX System Power"),
                TRANS ("Input signal level not detected in any monitor. RUX system power is turned OFF. Click Ok "
                       "-button to turn ON the system or click Cancel -button to turn ON the system later with the "
                       "Power -button."),
                TRANS ("Ok"), TRANS ("Cancel")))
            updatePowerIcon (true);
    }
    else if (source == &controller.controllerStateChanged)
    {
        updatePowerIcon (false);
        // The row is rebuilt first because the refresh after it updates the output buttons, which
        // must already match the adapter's present kind.
        rebuildPresetButtons();
        refreshAfterGroupChange();
        volumeSlider.setEnabled (! knobControlsLevel());
        updateCloudIcon();
        refreshLevel();
    }
    else if (source == &controller.adapterConnected)
    {
        // The adapter came online: its kind may be known only now (the panel was built before
        // the USB link opened) or may differ from the one the row was built for.
        if (presetRowKindChanged())
            rebuildPresetButtons();
    }
    else if (adapter != nullptr && source == &adapter->monitorUpdated)
    {
        checkDailyDose();
    }
    else if (source == &controller.levelChanged || source == &controller.levelViewChanged)
    {
        refreshLevel();
    }
}

// Asks once per full dose. A dose of 99 does nothing, 100 asks, 101 stays quiet, and only a
// reading of exactly 0 arms the question again.
void MonitorControllerComponent::checkDailyDose()
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr)
        return;
    const double dose = adapter->monitorValues().dose;
    if (dose == 0.0)
        dosePromptShown = false;
    if (dose < kFullDose || dosePromptShown)
        return;
    // Set before the box opens, so a further dose notification arriving while it waits does not
    // open a second one. It also stays set after "No".
    dosePromptShown = true;
    // The box waits for the user: no lock is held meanwhile.
    if (! uicommon::prompts().askQuestion (
            juce::MessageBoxIconType::WarningIcon, TRANS ("Sound exposure dose"),
            "Your daily sound exposure dose is full! Are you starting a new session and want to reset the daily sound "
            "exposure dose?",
            TRANS ("Yes"), TRANS ("No")))
        return;
    const Lock lock (controller.nodeListMutex);
    // The adapter is fetched again because it may have changed while the question was open. Only
    // the dose is zeroed in the copied record; its other fields go back unchanged.
    if (Adapter* current = controller.getAdapter())
    {
        Z120DoseSettings record = current->dose.get();
        record.dose = 0.0;
        current->setDose (record, false);
    }
}

// ---- header icon and delayed calls ----

void MonitorControllerComponent::updateTesselIdStatus()
{
    // 1.
    tesselIdIcon.setVisible (false);
    // The hidden icon and this tooltip are the starting state, and each early return below leaves
    // them in place.
    if (tesselPicture != nullptr)
    {
        repaint();
        tesselIdIcon.setTooltip (TRANS ("No connection to TesselID"));
    }

    // 2. and 3.
    CompanionLinkHook* link = CompanionLinkHook::installed();
    if (link == nullptr || ! link->clientExists())
        return;
    // Sent on each refresh once a client exists, before the adapter is looked at, so it goes out
    // even when the icon then stays hidden.
    link->sendTesselIdBypass();
    const Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->audioSettings().tid)
        return;
    tesselIdIcon.setVisible (true);
    const auto buttonColour = getLookAndFeel().findColour (juce::TextButton::buttonColourId);
    const auto onColour = getLookAndFeel().findColour (themeGreenColourId);
    // The output decides which way the picture is recoloured: plain to green for headphones, green
    // to plain otherwise. Repeating the call for the same output finds nothing left to replace.
    const bool headphone = isHeadphoneOutput (adapter->connectorSettings());
    if (tesselPicture != nullptr)
        (void) tesselPicture->replaceColour (headphone ? buttonColour : onColour, headphone ? onColour : buttonColour);
    tesselIdIcon.setTooltip (headphone ? TRANS ("TesselID On") : TRANS ("TesselID bypassed"));
    repaint();
}

void MonitorControllerComponent::startIpcClient()
{
    if (! delayedCallsLive.load())
        return;
    // An existing client is kept, so calling this again does not create another. The status
    // refresh follows so that it can see a client made here.
    if (CompanionLinkHook* link = CompanionLinkHook::installed(); link != nullptr && ! link->clientExists())
        link->createClient();
    updateTesselIdStatus();
}

void MonitorControllerComponent::askSoftwareUpdate()
{
    if (! delayedCallsLive.load())
        return;
    // The answer may take seconds: it is asked off the message thread by a worker the page owns
    // (ended and joined with the page), and the question shows only while this page still exists.
    juce::Component::SafePointer<MonitorControllerComponent> page (this);
    // The previous check is ended before the next is constructed; assignment alone would build the
    // new one while the old was still alive.
    versionCheck.reset();
    versionCheck = std::make_unique<LatestVersionCheck> (CloudHook::installed(), [page] {
        if (page != nullptr && page->delayedCallsLive.load())
            page->offerSoftwareUpdate();
    });
}

void MonitorControllerComponent::offerSoftwareUpdate()
{
    if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Software update available"),
                                           TRANS ("Do you want to download the new TAV version?"), TRANS ("Yes"),
                                           TRANS ("No")))
        return;
    // Missing properties or a missing key give an empty address, which matches neither prefix
    // below, so "Yes" then opens nothing.
    const juce::String address = appProperties != nullptr ? appProperties->getValue (kProductPageKey, {}) : juce::String();
    // Only a web address is handed on, as one argument of the desktop's opener (no shell).
    if (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://"))
        (void) platform::openWithDefaultProgram (address);
}
