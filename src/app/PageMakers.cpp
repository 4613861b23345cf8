#include "PageMakers.h"

#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SyncoraComponent.h"
#include "ui/common/Makers.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/panel/MonitorControllerComponent.h"

void registerPageMakers()
{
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
    uicommon::registerPageMaker (uicommon::PageKind::group, {});
    uicommon::registerPageMaker (uicommon::PageKind::monitorControlPanel, {});
    uicommon::registerPageMaker (uicommon::PageKind::layout, {});
    uicommon::registerPageMaker (uicommon::PageKind::calibration, {});
    uicommon::registerPageMaker (uicommon::PageKind::syncora, {});
}
