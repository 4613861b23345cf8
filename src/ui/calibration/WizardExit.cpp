/*
 * Ends the calibration wizard by swapping its page for the monitor control panel or the main view.
 * The setup is written first, and a failed write stops the exit. Once the new page is up, a
 * monitor panel found there reloads its group.
 */
#include "WizardExit.h"

#include "core/MainController.h"
#include "ui/common/Makers.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/ShellHost.h"
#include "ui/panel/MonitorControllerComponent.h"

namespace
{
// Does nothing when the page shown is of another type, since the cast then gives null.
void reloadShownMonitorPage (ShellHost& host)
{
    if (auto* panel = dynamic_cast<MonitorControllerComponent*> (host.currentPage()))
        panel->reloadCurrentGroup();
}
} // namespace

namespace wizardexit
{
bool saveSetup (MainController& controller)
{
    if (controller.WriteSetup (controller.getCurrentSetupPath(), false))
        return true;
    uicommon::showSetupNotSavedBox();
    return false;
}

void finishWizard (MainController& controller, bool copyCalibrationFiles)
{
    // Unsaved, the wizard stays on its page with the run's files: leaving would look like success.
    if (! saveSetup (controller))
        return;
    ShellHost* host = getMainComponent();
    if (host == nullptr)
        return;
    if (auto panel = uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller))
        host->setContentComponent (panel.release());
    if (copyCalibrationFiles)
        controller.CopyFitOraFiles();
    // Comes after the copy, so the reload runs with the run's files already copied.
    reloadShownMonitorPage (*host);
}

void showMainView()
{
    if (ShellHost* host = getMainComponent())
    {
        host->showMainView();
        reloadShownMonitorPage (*host);
    }
}
} // namespace wizardexit
