/*
 * Points the controller's engine install folder at a path fixed when the program is built.
 */
#include "SimulatedCalibration.h"

#include "core/MainController.h"

namespace simulatedcalibration
{
juce::File engineFolder()
{
    return juce::File (TAV_SIMULATED_ENGINE_FOLDER);
}

void useStandInEngine (MainController& controller)
{
    controller.setEngineInstallFolder (engineFolder());
}
} // namespace simulatedcalibration
