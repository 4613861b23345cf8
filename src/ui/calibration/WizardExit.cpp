#include "WizardExit.h"

#include "core/MainController.h"
#include "ui/common/Makers.h"
#include "ui/common/SetupNotSaved.h"
#include "ui/common/ShellHost.h"
#include "ui/panel/MonitorControllerComponent.h"

namespace
{
void reloadShownMonitorPage (ShellHost& host)
{
    if (auto* panel = dynamic_cast<MonitorControllerComponent*> (host.currentPage()))
        panel->reloadCurrentGroup();
}
} // namespace

namespace wizardexit
{
void finishWizard (MainController& controller, bool copyCalibrationFiles)
{
    // Unsaved, the wizard stays on its page with the run's files: leaving would look like success.
    if (! controller.WriteSetup (controller.getCurrentSetupPath(), false))
    {
        uicommon::showSetupNotSavedBox();
        return;
    }
    ShellHost* host = getMainComponent();
    if (host == nullptr)
        return;
    if (auto panel = uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller))
        host->setContentComponent (panel.release());
    if (copyCalibrationFiles)
        controller.CopyFitOraFiles();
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
