#include "MainPagesFixture.h"

#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SyncoraComponent.h"

namespace
{
class CalibrationPageMakers : public apptest::MainPagesFixture
{
};

TEST_F (CalibrationPageMakers, GiveTheCalibrationPageAndTheSyncoraStandIn)
{
    start();
    const auto calibration = uicommon::makePage (uicommon::PageKind::calibration, rig.controller());
    ASSERT_NE (dynamic_cast<CalibrateComponent*> (calibration.get()), nullptr);
    EXPECT_EQ (calibration->getComponentID(), "FitOra");

    const auto syncora = uicommon::makePage (uicommon::PageKind::syncora, rig.controller());
    ASSERT_NE (dynamic_cast<SyncoraComponent*> (syncora.get()), nullptr);
    EXPECT_EQ (syncora->getComponentID(), "Syncora");
}
} // namespace
