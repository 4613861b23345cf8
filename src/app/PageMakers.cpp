#include "PageMakers.h"

#include "AppGlobals.h"
#include "calibration/OptimisationLaunchers.h"
#include "calibration/OptimizationProgressWindow.h"
#include "cloud/FitOra2ProgressWindow.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SyncoraComponent.h"
#include "ui/common/Makers.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/panel/MonitorControllerComponent.h"

void registerPageMakers()
{
    // A finished measurement opens the optimisation window of its method; the window deletes itself.
    calibration::installLocalOptimisationLauncher ([] (calibration::CalibrationOwner& owner, int positionCount,
                                                       int loudspeakerCount, int method) {
        if (mainController != nullptr)
            (new OptimizationProgressWindow (*mainController, owner, positionCount, loudspeakerCount, method))->launchThread();
    });
    calibration::installCloudOptimisationLauncher ([] (calibration::CalibrationOwner& owner, int positionCount, int measuredCount) {
        if (mainController != nullptr)
            (new FitOra2ProgressWindow (*mainController, owner, positionCount, measuredCount))->launchThread();
    });
    uicommon::registerPageMaker (uicommon::PageKind::group, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<EditGroupComponent> (controller));
    });
    uicommon::registerPageMaker (uicommon::PageKind::monitorControlPanel, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<MonitorControllerComponent> (controller));
    });
    uicommon::registerPageMaker (uicommon::PageKind::layout, [] (MainController& controller, const uicommon::MakerArguments& arguments) {
        return std::unique_ptr<juce::Component> (std::make_unique<CreateLayoutComponent> (controller, arguments.editMode));
    });
    uicommon::registerPageMaker (uicommon::PageKind::calibration, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<CalibrateComponent> (controller));
    });
    uicommon::registerPageMaker (uicommon::PageKind::syncora, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<SyncoraComponent> (controller));
    });
}

void unregisterPageMakers()
{
    calibration::installLocalOptimisationLauncher ({});
    calibration::installCloudOptimisationLauncher ({});
    uicommon::registerPageMaker (uicommon::PageKind::group, {});
    uicommon::registerPageMaker (uicommon::PageKind::monitorControlPanel, {});
    uicommon::registerPageMaker (uicommon::PageKind::layout, {});
    uicommon::registerPageMaker (uicommon::PageKind::calibration, {});
    uicommon::registerPageMaker (uicommon::PageKind::syncora, {});
}
