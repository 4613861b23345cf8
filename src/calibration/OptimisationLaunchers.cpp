#include "OptimisationLaunchers.h"

#include <juce_core/juce_core.h>

namespace calibration
{
namespace
{
LocalOptimisationLauncher& localLauncher()
{
    static LocalOptimisationLauncher launcher;
    return launcher;
}

CloudOptimisationLauncher& cloudLauncher()
{
    static CloudOptimisationLauncher launcher;
    return launcher;
}
} // namespace

void installLocalOptimisationLauncher (LocalOptimisationLauncher launcher)
{
    localLauncher() = std::move (launcher);
}

void installCloudOptimisationLauncher (CloudOptimisationLauncher launcher)
{
    cloudLauncher() = std::move (launcher);
}

// Each launcher is copied first: it may install another while it runs.
void launchLocalOptimisation (CalibrationOwner& owner, int positionCount, int loudspeakerCount, int method)
{
    const auto launcher = localLauncher();
    if (! launcher)
    {
        juce::Logger::writeToLog ("Local optimisation: no optimisation window installed.");
        return;
    }
    launcher (owner, positionCount, loudspeakerCount, method);
}

void launchCloudOptimisation (CalibrationOwner& owner, int positionCount, int measuredCount)
{
    const auto launcher = cloudLauncher();
    if (! launcher)
    {
        juce::Logger::writeToLog ("Cloud optimisation: no optimisation window installed.");
        return;
    }
    launcher (owner, positionCount, measuredCount);
}
} // namespace calibration
