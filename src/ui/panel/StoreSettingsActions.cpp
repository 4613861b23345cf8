// The store dialog's two sequences: storing the group's settings into the devices, and the
// factory reset. Questions come first, the device work runs on a progress window's worker, and
// the outcome boxes follow on the message thread.
#include "StoreSettingsComponent.h"

#include "MonitorControllerComponent.h"
#include "StoreSettingsOptions.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "devices/DeviceRecord.h"
#include "ui/common/AskerWatch.h"
#include "ui/common/Prompts.h"
#include "ui/common/RunWithProgress.h"

#include <atomic>
#include <memory>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr double kLowStartupLevelDb = -40.0;
const char* const kEndLine = "End Store Settings";

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String decimal (double value)
{
    return devicerecord::formatDecimal (value);
}

// A walk's steps as the progress bar's share; false once the user cancelled.
WalkProgress reportTo (platform::ProgressReporter& reporter)
{
    return [&reporter] (int done, int total) {
        reporter.setProgress (total > 0 ? (double) done / total : 1.0);
        return ! reporter.exitRequested();
    };
}

// What the store's worker found, read on the message thread once the worker has returned.
struct StoreOutcome
{
    bool stored = false;
    bool stopped = false;
    int switchesOff = 0;
    // Set last, once the worker has gone through every step: the fields above are its outcome.
    std::atomic<bool> finished { false };
};

void logStoreFailed()
{
    log ("    Result: FAILED to store acoustic settings of the current group!!All RUX monitors and subwoofers not found from "
         "the TAV network, please check the power and network connections.");
    log (kEndLine);
}

// The result lines of a store whose worker went through every step.
void logStoreResult (const StoreOutcome& outcome)
{
    if (! outcome.stored)
    {
        logStoreFailed();
        return;
    }
    log (outcome.switchesOff == 0 ? "    Result: OK, Settings Stored (all stored DIPs ON)"
                                  : "    Result: Warning, Settings Stored (some stored DIPs OFF)");
    log (kEndLine);
}
} // namespace

void StoreSettingsComponent::storeSettings()
{
    // 1. to 3.
    const double startupLevel = startupSlider.getValue();
    const double maxLevel = maxLevelSlider.getValue();
    // A group change or the USB link's return closes this window while a question is open: the
    // group it would store may no longer be the one shown, so its answer stores nothing.
    using uicommon::Answer;
    if (startupLevel < kLowStartupLevelDb
        && uicommon::askQuestionFor (*this, juce::MessageBoxIconType::QuestionIcon, TRANS ("Low Startup Level"),
                                     TRANS ("the Startup Level is less than -40dB. That can cause inaudible audio with small "
                                            "signal levels and without the TAV volume control. Are you sure that you want to "
                                            "save these settings?"),
                                     TRANS ("Yes"), TRANS ("No"), this)
               != Answer::first)
        return;
    if (uicommon::askQuestionFor (*this, juce::MessageBoxIconType::QuestionIcon, TRANS ("Store Acoustic Settings"),
                                  TRANS ("Previous settings stored to RUX monitors and subwoofers will be overwritten. Store "
                                         "the current group settings?"),
                                  TRANS ("Yes"), TRANS ("No"), this)
        != Answer::first)
        return;

    // 4. to 12.
    log ("Start to Store Settings to the monitors...");
    writeOptions (startupLevel, maxLevel);

    // 13. to 16.
    auto outcome = std::make_shared<StoreOutcome>();
    juce::Component::SafePointer<StoreSettingsComponent> dialog (this);
    MainController* const mainController = &controller;   // outlives every dialog
    // The store muted the system first: the user's level comes back however the store ends,
    // a quit that stops it included.
    const auto restoreLevel = [mainController] { mainController->applyVolume (mainController->getUserLevel()); };
    const auto endStopped = [restoreLevel] {
        logStoreFailed();
        restoreLevel();
    };
    // The shut-down stopped the store, or came after its worker had finished and before its
    // completion step: no box, the user's level back, and the log says which.
    const auto endAtShutDown = [outcome, restoreLevel] {
        restoreLevel();
        if (outcome->finished.load())
        {
            logStoreResult (*outcome);
            return;
        }
        log ("    Result: Store settings stopped by the shut-down: the level set before the store was given back.");
        log (kEndLine);
    };
    uicommon::runWithProgress (
        TRANS ("Store Group Settings to the Monitors"), true,
        [setup = controller.currentSetup(), adapter = controller.getAdapter(), outcome] (platform::ProgressReporter& reporter,
                                                                                       std::shared_ptr<platform::HttpCancelToken>) {
            if (setup != nullptr)
            {
                outcome->stored = setup->storeSettingsToDevices (reportTo (reporter));
                if (reporter.exitRequested())
                {
                    outcome->stopped = true;
                    return;
                }
                outcome->switchesOff = setup->countUnstoredDevices();
                if (adapter != nullptr)
                    adapter->storeParams();
            }
            outcome->finished.store (true);
        },
        [outcome, dialog, restoreLevel, endStopped] (bool cancelled) {
            if (cancelled || outcome->stopped)
            {
                // Stopped by the user between two devices: no box over the user's own decision.
                endStopped();
                return;
            }
            logStoreResult (*outcome);
            if (! outcome->stored)
            {
                restoreLevel();
                uicommon::prompts().showMessageBoxAsync (
                    juce::MessageBoxIconType::WarningIcon, "Operation Failed",
                    TRANS ("Failed to store acoustic settings of the current group!! All RUX monitors and subwoofers not found "
                           "from the TAV network, please check the power and network connections."));
                return;
            }
            if (outcome->switchesOff == 0)
            {
                uicommon::prompts().showMessageBox (
                    juce::MessageBoxIconType::InfoIcon, TRANS ("Settings Stored"),
                    TRANS ("Acoustic settings of the current group have been stored to the RUX monitors and subwoofers."), nullptr,
                    TRANS ("OK"));
            }
            else
            {
                uicommon::prompts().showMessageBox (
                    juce::MessageBoxIconType::WarningIcon, "Settings Stored",
                    TRANS ("WARNING! Please check the Stored switches of RUX monitors and subwoofers! Acoustic settings of the "
                           "current group have been stored to the RUX monitors and subwoofers."),
                    nullptr, "OK");
            }
            // The window goes first; the panel then brings back the levels the store muted.
            if (dialog != nullptr)
                dialog->closeWindow();
            if (auto* panel = MonitorControllerComponent::shownPanel())
                panel->reloadCurrentGroup();
            else
                restoreLevel();
        },
        endAtShutDown);
}

void StoreSettingsComponent::writeOptions (double startupLevel, double maxLevel)
{
    const int delayPosition = zpsDelayBox.getSelectedItemIndex();
    const int sensitivityPosition = zpsSensitivityBox.getSelectedItemIndex();
    const int ledPosition = ledBox.getSelectedItemIndex();
    const int inputPosition = inputBox.getSelectedItemIndex();
    {
        const Lock lock (controller.nodeListMutex);
        SetupModel* setup = controller.getSetupModel();
        if (setup == nullptr)
            return;
        setup->startupLevel = (float) startupLevel;
        setup->setMaxLevelLimit ((float) maxLevel);
        setup->setZpsDelay ((float) storeoptions::zpsDelayMinutes (delayPosition));
        setup->setZpsSensitivity ((float) storeoptions::zpsSensitivityValue (sensitivityPosition));
        setup->ledDisable = storeoptions::ledDisableValue (ledPosition);
        setup->setInputMode (storeoptions::inputModeValue (inputPosition));
    }

    log ("    Startup Level: " + decimal (startupLevel));
    log ("    Max Level Restriction: " + decimal (maxLevel));
    if (auto* panel = MonitorControllerComponent::shownPanel())
        panel->updateVolumeRange();
    const int minutes = storeoptions::zpsDelayMinutes (delayPosition);
    log (minutes < 0 ? juce::String ("    ZPS Delay: Disabled") : "    ZPS Delay: " + juce::String (minutes) + " min");
    static const char* const sensitivities[] { "High", "Medium", "Low" };
    log (juce::String ("    ZPS Sensitivity: ") + sensitivities[storeoptions::zpsSensitivityValue (sensitivityPosition)]);
    controller.resetSignalDetection();
    log (storeoptions::ledDisableValue (ledPosition) == 1 ? "    Leds: Disabled" : "    Leds: Enabled");
    static const char* const inputs[] { "", "Analog", "Digital", "Automatic" };
    log (juce::String ("    Input Mode: ") + inputs[storeoptions::inputModeValue (inputPosition)]);
}

void StoreSettingsComponent::factoryReset()
{
    if (uicommon::askQuestionFor (*this, juce::MessageBoxIconType::WarningIcon, TRANS ("Factory Reset"),
                                  TRANS ("Previous settings stored to RUX monitors and subwoofers will be cleared. Are you sure?"),
                                  TRANS ("Yes"), TRANS ("No"), this)
        != uicommon::Answer::first)
        return;

    auto reset = std::make_shared<std::atomic<bool>> (false);
    MainController* const mainController = &controller;
    uicommon::runWithProgress (
        TRANS ("Factory Reset"), false,
        [mainController, reset] (platform::ProgressReporter& reporter, std::shared_ptr<platform::HttpCancelToken>) {
            reset->store (mainController->factoryReset (reportTo (reporter)));
        },
        [reset] (bool) {
            if (reset->load())
            {
                log ("    Result: FACTORY DONE.");
                uicommon::prompts().showMessageBox (juce::MessageBoxIconType::InfoIcon, TRANS ("Factory Reset Successful"),
                                                    TRANS ("Factory reset completed."), nullptr, TRANS ("OK"));
            }
            else
            {
                log ("    Result: Factory reset Failed!! Not all RUX monitors and subwoofers found on the TAV network, please "
                     "check the power and network connections.");
                uicommon::prompts().showMessageBoxAsync (
                    juce::MessageBoxIconType::WarningIcon, "Operation Failed",
                    TRANS ("Factory reset Failed!! Not all RUX monitors and subwoofers found on the TAV network, please check "
                           "the power and network connections."));
            }
            log (kEndLine);
        });
}
