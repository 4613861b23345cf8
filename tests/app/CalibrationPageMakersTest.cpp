#include "MainPagesFixture.h"

#include "calibration/MeasurementPass.h"
#include "calibration/OptimisationLaunchers.h"
#include "support/ui/RecordingCalibrationOwner.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SyncoraComponent.h"
#include "app/PageMakers.h"

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class CalibrationPageMakers : public apptest::MainPagesFixture
{
};

class FirmwareWindowMaker : public apptest::MainPagesFixture
{
protected:
    FirmwareWindowMaker() { registerWindowMakers(); }
    ~FirmwareWindowMaker() override { unregisterWindowMakers(); }
};

TEST_F (FirmwareWindowMaker, OpensTheFirmwareUpdatePageInItsDialog)
{
    start();
    uicommon::showFirmwareUpdateWindow (rig.controller());
    ASSERT_EQ (rig.host.dialogs.size(), 1u);
    EXPECT_EQ (rig.host.dialogs[0].className, "WndFirmwareUpdate");
    EXPECT_EQ (rig.host.dialogs[0].title, "Hovrin Firmware Update");
    EXPECT_EQ (rig.host.dialogs[0].width, 800);
    EXPECT_EQ (rig.host.dialogs[0].height, 650);
}

TEST_F (CalibrationPageMakers, GiveTheCalibrationPageAndTheSyncoraPage)
{
    start();
    const auto calibration = uicommon::makePage (uicommon::PageKind::calibration, rig.controller());
    ASSERT_NE (dynamic_cast<CalibrateComponent*> (calibration.get()), nullptr);
    EXPECT_EQ (calibration->getComponentID(), "FitOra");

    const auto syncora = uicommon::makePage (uicommon::PageKind::syncora, rig.controller());
    ASSERT_NE (dynamic_cast<SyncoraComponent*> (syncora.get()), nullptr);
    EXPECT_EQ (syncora->getComponentID(), "Syncora");
}

// A finished measurement opens the program's local optimisation window. No engine is in the
// working folder, so the window's run ends at once and reports that the engine did not start.
TEST_F (CalibrationPageMakers, AFinishedMeasurementOpensTheLocalOptimisationWindow)
{
    start();
    ASSERT_FALSE (juce::File (rig.controller().workingFolder).getChildFile ("duet.exe").exists());
    uitest::RecordingCalibrationOwner owner;

    calibration::launchLocalOptimisation (owner, 1, 2, calibration::kLocalEngine, OpenedGroup (rig.controller()));

    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getName(), "Optimizing");
    ASSERT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Local calibration failed");
    EXPECT_EQ (rig.prompts.shown[0].text, "The local calibration engine could not be started.");
    EXPECT_EQ (owner.confirmations, 0);
}

// A finished cloud measurement opens the program's cloud optimisation window, which deletes
// itself after telling the user how the job ended.
TEST_F (CalibrationPageMakers, AFinishedMeasurementOpensTheCloudOptimisationWindow)
{
    start();
    uitest::RecordingCalibrationOwner owner;

    calibration::launchCloudOptimisation (owner, 1, 2, OpenedGroup (rig.controller()));

    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getName(), "FitOra - Optimizing");
    ASSERT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 30000));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::modalBox);
    EXPECT_EQ (owner.confirmations, 0);
}

// A cloud result on a group with a woofer extension goes on to the woofer-extension takes, with
// the calibration page as the owner and the cloud optimisation after them. The group has no
// woofer unit, so only the countdown runs and the optimisation starts with no paired take.
TEST_F (CalibrationPageMakers, ACloudResultOpensTheWooferExtensionMeasurementForTheCalibrationPage)
{
    start();
    const auto page = uicommon::makePage (uicommon::PageKind::calibration, rig.controller());
    auto* owner = dynamic_cast<calibration::CalibrationOwner*> (page.get());
    ASSERT_NE (owner, nullptr);

    calibration::launchWooferExtensionMeasurement (*owner, 0, calibration::kWooferExtensionCloudMethod);

    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getName(), "ZudovaVuz - Measuring");
    ASSERT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 30000));
    EXPECT_TRUE (rig.controllerRig.capturedLog.has ("Cloud ZudovaVuz started (0 paired takes, mode 0)"));
    for (const auto& box : rig.prompts.shown)
        EXPECT_EQ (box.over, page.get()) << box.title;
    EXPECT_FALSE (rig.prompts.shown.empty());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
