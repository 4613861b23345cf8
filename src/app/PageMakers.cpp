/*
 * Connects code that asks for a page, popup or progress window by kind with the classes that
 * implement it, so that the asking code need not include them. Makers return a new component that
 * the caller owns, while launchers start a progress window themselves and return nothing. Each
 * register function has an unregister function that puts an empty value in place of everything the
 * first one installed. Makers are handed their controller, but the launchers read the global
 * mainController when they are called.
 */
#include "PageMakers.h"

#include "AppGlobals.h"
#include "calibration/OptimisationLaunchers.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/calibration/RiVozMeasurementProgressWindow.h"
#include "ui/cloud/FitOra2ProgressWindow.h"
#include "core/MainController.h"
#include "ui/firmware/FirmwareUpdateProgressWindow.h"
#include "ui/firmware/WndFirmwareUpdate.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SyncoraComponent.h"
#include "ui/common/Makers.h"
#include "ui/device/DeviceSettingsDialogs.h"
#include "ui/device/TestControlsComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/refcontroller/AdapterFirmwareLauncher.h"
#include "ui/refcontroller/AdapterInfoComponent.h"
#include "ui/refcontroller/ComponentZ120Settings.h"
#include "ui/refcontroller/PopupZ120Info.h"

// Installs the launchers that follow a measurement and the makers of the five main pages. Nothing
// is constructed here; the lambdas run when a page is requested or a measurement ends.
void registerPageMakers()
{
    // A finished measurement opens the optimisation window of its method; the window deletes itself.
    // The window's result goes to the group measured only.
    calibration::installLocalOptimisationLauncher ([] (calibration::CalibrationOwner& owner, int positionCount,
                                                       int loudspeakerCount, int method, const OpenedGroup& measured) {
        // The launcher's arguments include no controller, so the global one is used, and checked
        // at the time of the call: once it is null, a finished measurement opens no window. The
        // measured group is passed on by address, so the pointer refers to the caller's object.
        if (mainController != nullptr)
            (new OptimizationProgressWindow (*mainController, owner, positionCount, loudspeakerCount, method, &measured))
                ->launchThread();
    });
    calibration::installCloudOptimisationLauncher ([] (calibration::CalibrationOwner& owner, int positionCount,
                                                       int measuredCount, const OpenedGroup& measured) {
        if (mainController != nullptr)
            (new FitOra2ProgressWindow (*mainController, owner, positionCount, measuredCount, {}, &measured))->launchThread();
    });
    // A cloud result on a group with a woofer extension goes on to the woofer-extension takes.
    calibration::installWooferExtensionMeasurementLauncher ([] (calibration::CalibrationOwner& owner, int position, int method) {
        // The last argument is true for every method except the cloud one: a call with
        // kWooferExtensionCloudMethod passes false.
        if (mainController != nullptr)
            (new RiVozMeasurementProgressWindow (*mainController, owner, position,
                                                 method != calibration::kWooferExtensionCloudMethod))
                ->launchThread();
    });
    // The result is converted to a pointer to the base component, because all makers share one
    // return type whatever page they build. Kinds that need no options leave the arguments
    // unnamed.
    uicommon::registerPageMaker (uicommon::PageKind::group, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<EditGroupComponent> (controller));
    });
    uicommon::registerPageMaker (uicommon::PageKind::monitorControlPanel, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<MonitorControllerComponent> (controller));
    });
    // The flag separates the two uses of one class: the Setup menu asks for the layout with
    // editMode true, while a page rebuilt after a language change passes false.
    uicommon::registerPageMaker (uicommon::PageKind::layout, [] (MainController& controller, const uicommon::MakerArguments& arguments) {
        return std::unique_ptr<juce::Component> (std::make_unique<CreateLayoutComponent> (controller, arguments.editMode));
    });
    uicommon::registerPageMaker (uicommon::PageKind::calibration, [] (MainController& controller, const uicommon::MakerArguments& arguments) {
        // A page being replaced can hand its run to the new one. The cast gives null when no page
        // was passed or when it is of another class, and the constructor then gets nothing to take
        // over.
        const auto* replaced = dynamic_cast<const CalibrateComponent*> (arguments.replacedPage);
        return std::unique_ptr<juce::Component> (std::make_unique<CalibrateComponent> (controller, replaced));
    });
    uicommon::registerPageMaker (uicommon::PageKind::syncora, [] (MainController& controller, const uicommon::MakerArguments&) {
        return std::unique_ptr<juce::Component> (std::make_unique<SyncoraComponent> (controller));
    });
}

// Mirrors registerPageMakers: three launchers and five page kinds. The lambdas replaced here refer
// to window classes and the global controller, so whatever is added to the register function needs
// its empty counterpart here.
void unregisterPageMakers()
{
    calibration::installLocalOptimisationLauncher ({});
    calibration::installCloudOptimisationLauncher ({});
    calibration::installWooferExtensionMeasurementLauncher ({});
    uicommon::registerPageMaker (uicommon::PageKind::group, {});
    uicommon::registerPageMaker (uicommon::PageKind::monitorControlPanel, {});
    uicommon::registerPageMaker (uicommon::PageKind::layout, {});
    uicommon::registerPageMaker (uicommon::PageKind::calibration, {});
    uicommon::registerPageMaker (uicommon::PageKind::syncora, {});
}

// Does the same for dialogs, popups and blocks inside pages. These makers may return null, which
// the caller has to expect, since the ones about an adapter have nothing to show without one.
void registerWindowMakers()
{
    // These five are plain functions with the maker's signature, so they are registered directly.
    // A change to their parameters has to match the makers' common signature.
    uicommon::registerContentMaker (uicommon::ContentKind::nodeSettingsDialog, devicesettings::makeNodeSettingsDialog);
    uicommon::registerContentMaker (uicommon::ContentKind::nodeInformationPopup, devicesettings::makeNodeInformationPopup);
    uicommon::registerContentMaker (uicommon::ContentKind::compactInformationPopup, devicesettings::makeCompactInformationPopup);
    uicommon::registerContentMaker (uicommon::ContentKind::testControls, devicesettings::makeTestControls);
    uicommon::registerContentMaker (uicommon::ContentKind::acousticEditor, devicesettings::makeAcousticEditor);
    uicommon::registerContentMaker (uicommon::ContentKind::referenceControllerPopup,
                                    [] (MainController& controller, const uicommon::MakerArguments& arguments) {
                                        // An adapter named by the caller wins; otherwise the
                                        // controller's own is used. So a popup can be opened for a
                                        // particular adapter, or without naming one.
                                        Adapter* adapter = arguments.adapter != nullptr ? arguments.adapter : controller.getAdapter();
                                        // The empty pointer is written with its full type because
                                        // a lambda without a declared return type must return the
                                        // same type from every branch.
                                        if (adapter == nullptr)
                                            return std::unique_ptr<juce::Component>();
                                        return std::unique_ptr<juce::Component> (
                                            std::make_unique<PopupZ120Info> (*adapter, controller, arguments.tile));
                                    });
    uicommon::registerContentMaker (uicommon::ContentKind::adapterPopup,
                                    [] (MainController& controller, const uicommon::MakerArguments& arguments) {
                                        // The same choice as for the reference controller popup,
                                        // but this component is given only the adapter and the
                                        // tile, not the controller.
                                        Adapter* adapter = arguments.adapter != nullptr ? arguments.adapter : controller.getAdapter();
                                        if (adapter == nullptr)
                                            return std::unique_ptr<juce::Component>();
                                        return std::unique_ptr<juce::Component> (
                                            std::make_unique<AdapterInfoComponent> (*adapter, arguments.tile));
                                    });
    uicommon::registerContentMaker (uicommon::ContentKind::groupReferenceControllerBlock,
                                    [] (MainController& controller, const uicommon::MakerArguments& arguments) {
                                        // An adapter in the arguments is not looked at here. The
                                        // block is built from the controller, so the controller's
                                        // own adapter decides whether there is anything to show.
                                        if (controller.getAdapter() == nullptr)
                                            return std::unique_ptr<juce::Component>();
                                        return std::unique_ptr<juce::Component> (
                                            std::make_unique<ComponentZ120Settings> (controller, arguments.tile));
                                    });
    // Needs no adapter, so unlike the three makers before it this one has no empty result.
    uicommon::registerContentMaker (uicommon::ContentKind::firmwareUpdateWindow,
                                    [] (MainController& controller, const uicommon::MakerArguments&) {
                                        return std::unique_ptr<juce::Component> (std::make_unique<WndFirmwareUpdate> (controller));
                                    });
    // The popups' Firmware buttons: the window runs the update and deletes itself afterwards.
    refcontroller::installAdapterFirmwareLauncher ([] (Adapter& adapter) {
        // The adapter comes from the popup whose button was pressed, and the controller from the
        // global. If the global is null, the button does nothing.
        if (mainController != nullptr)
            (new FirmwareUpdateProgressWindow (&adapter, *mainController))->launchThread();
    });
}

// Mirrors registerWindowMakers: nine content kinds and the firmware launcher. The two lists have
// to stay in step, because a kind left out here would keep its maker after the others are gone.
void unregisterWindowMakers()
{
    uicommon::registerContentMaker (uicommon::ContentKind::nodeSettingsDialog, {});
    uicommon::registerContentMaker (uicommon::ContentKind::nodeInformationPopup, {});
    uicommon::registerContentMaker (uicommon::ContentKind::compactInformationPopup, {});
    uicommon::registerContentMaker (uicommon::ContentKind::testControls, {});
    uicommon::registerContentMaker (uicommon::ContentKind::acousticEditor, {});
    uicommon::registerContentMaker (uicommon::ContentKind::referenceControllerPopup, {});
    uicommon::registerContentMaker (uicommon::ContentKind::adapterPopup, {});
    uicommon::registerContentMaker (uicommon::ContentKind::groupReferenceControllerBlock, {});
    uicommon::registerContentMaker (uicommon::ContentKind::firmwareUpdateWindow, {});
    // The launcher is kept apart from the content makers, so clearing the kinds above does not
    // reach it and it needs its own reset.
    refcontroller::installAdapterFirmwareLauncher ({});
}
