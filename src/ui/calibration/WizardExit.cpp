#include "WizardExit.h"

#include "core/MainController.h"
#include "ui/common/Makers.h"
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
    (void) controller.WriteSetup (controller.getCurrentSetupPath(), false);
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
