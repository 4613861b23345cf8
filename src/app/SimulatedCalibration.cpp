#include "SimulatedCalibration.h"

#include "core/MainController.h"
#include "platform/SafeName.h"
#include "sim/SimMicrophoneFiles.h"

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

bool downloadMicFile (const juce::File& workingFolder, const juce::String& serial, const juce::String& kind)
{
    // The serial names a file: one that could leave the folder is no serial.
    if (kind != "correction" || ! platform::isSafeFileName (serial.toStdString()))
        return false;
    const auto target = platform::childInside (workingFolder.getChildFile ("Microphones"), "HovrinU720A" + serial + ".txt");
    return target.has_value() && sim::writeFlatMicrophoneCorrection (*target, serial) && target->existsAsFile();
}
} // namespace simulatedcalibration
