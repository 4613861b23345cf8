#include "SyncoraProgressWindow.h"

#include "SyncoraComponent.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "ui/common/Prompts.h"

namespace
{
constexpr int kSyncoraFinishedDisplaySeconds = 2;

Z120DoseSettings currentDoseOf (MainController& controller)
{
    const Adapter* adapter = controller.getAdapter();
    return adapter != nullptr ? adapter->doseSettings() : Z120DoseSettings {};
}
} // namespace

SyncoraProgressWindow::SyncoraProgressWindow (MainController& mainController, SyncoraComponent& page)
    : uicommon::ReportingProgressWindow ("Measuring", true, true, kStopTimeoutMs, &page),
      controller (mainController),
      owner (&page),
      savedDose (currentDoseOf (mainController)),
      sweep_ (mainController, *this, savedDose)
{
    setStatusMessage (TRANS ("Preparing..."));
}

SyncoraProgressWindow::~SyncoraProgressWindow()
{
    if (Adapter* adapter = controller.getAdapter())
        adapter->setDose (savedDose, false);
}

void SyncoraProgressWindow::run()
{
    sweep_.run();
}

void SyncoraProgressWindow::threadComplete (bool userPressedCancel)
{
    if (Adapter* adapter = controller.getAdapter())
        adapter->showMessage ("Finished!", kSyncoraFinishedDisplaySeconds);

    auto& prompts = uicommon::prompts();
    const auto outcome = sweep_.outcome();
    if (userPressedCancel || outcome == calibration::SyncoraSweep::Outcome::stopped)
    {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Syncora"), TRANS ("Syncora aborted!"),
                                     owner);
    }
    else if (outcome == calibration::SyncoraSweep::Outcome::groupChanged)
    {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Syncora"),
                                     TRANS ("The group ") + sweep_.alignedGroup().name()
                                         + TRANS (" is no longer active: Syncora stopped. A phase found for it was stored in "
                                                  "the group without being sent to the devices."),
                                     owner);
    }
    else if (outcome == calibration::SyncoraSweep::Outcome::phaseNotFound)
    {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Syncora"),
                                     TRANS ("Syncora could not find the phase of subwoofer ")
                                         + juce::String (sweep_.silentSubwoofer())
                                         + TRANS (". Check the microphone and the pair, then try again."),
                                     owner);
    }
    else
    {
        prompts.showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Syncora completed"),
                                     TRANS ("Syncora was succesfully completed."), owner);
        if (owner != nullptr)
            owner->confirmSyncora();
    }

    delete this;
}
