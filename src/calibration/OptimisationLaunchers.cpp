/*
 * Holds one replaceable callback for each of three follow-up steps of a calibration, so the
 * calibration code can start them without knowing their windows. A callback is installed first,
 * and a later launch call passes its arguments on to it or logs a line when none is set. The slots
 * have no lock, so installing and launching need one thread or an order the caller ensures.
 */
#include "OptimisationLaunchers.h"

#include <juce_core/juce_core.h>

namespace calibration
{
namespace
{
// Built on first use, so installing works whatever the order of static initialisation; the
// reference lets the installer replace the stored function.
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

WooferExtensionMeasurementLauncher& wooferExtensionLauncher()
{
    static WooferExtensionMeasurementLauncher launcher;
    return launcher;
}

// The launcher is copied first: it may install another while it runs.
template <typename Launcher, typename... Arguments>
void launch (const Launcher& installed, const char* missingLine, Arguments... arguments)
{
    const Launcher launcher = installed;
    // Calling an empty std::function would throw std::bad_function_call.
    if (! launcher)
    {
        juce::Logger::writeToLog (missingLine);
        return;
    }
    launcher (arguments...);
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

void installWooferExtensionMeasurementLauncher (WooferExtensionMeasurementLauncher launcher)
{
    wooferExtensionLauncher() = std::move (launcher);
}

void launchLocalOptimisation (CalibrationOwner& owner, int positionCount, int loudspeakerCount, int method,
                              const OpenedGroup& measured)
{
    // The argument types are spelled out because deduction would pass the owner and the group by
    // value.
    launch<LocalOptimisationLauncher, CalibrationOwner&, int, int, int, const OpenedGroup&> (
        localLauncher(), "Local optimisation: no optimisation window installed.", owner, positionCount, loudspeakerCount,
        method, measured);
}

void launchCloudOptimisation (CalibrationOwner& owner, int positionCount, int measuredCount, const OpenedGroup& measured)
{
    launch<CloudOptimisationLauncher, CalibrationOwner&, int, int, const OpenedGroup&> (
        cloudLauncher(), "Cloud optimisation: no optimisation window installed.", owner, positionCount, measuredCount,
        measured);
}

void launchWooferExtensionMeasurement (CalibrationOwner& owner, int position, int method)
{
    launch<WooferExtensionMeasurementLauncher, CalibrationOwner&> (
        wooferExtensionLauncher(), "Woofer extension measurement: no measurement window installed.", owner, position, method);
}
} // namespace calibration
