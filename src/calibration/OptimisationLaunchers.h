#pragma once

#include <functional>

class OpenedGroup;

namespace calibration
{
class CalibrationOwner;

// How a finished measurement opens the optimisation window of its method. The application
// installs both at start (binding the controller); without one, a launch logs a line and does
// nothing. The owner is the page that started the calibration; `measured` the group the takes
// were made for (the window copies it: its result goes to that group only).

// The local engine's window (methods 1 and 2): positions measured, loudspeakers measured, method.
using LocalOptimisationLauncher = std::function<void (CalibrationOwner& owner, int positionCount, int loudspeakerCount,
                                                      int method, const OpenedGroup& measured)>;
// The cloud window (method 0): positions measured, loudspeakers measured.
using CloudOptimisationLauncher = std::function<void (CalibrationOwner& owner, int positionCount, int measuredCount,
                                                      const OpenedGroup& measured)>;

// The woofer-extension measurement that follows a cloud result: position, method (0: cloud).
using WooferExtensionMeasurementLauncher = std::function<void (CalibrationOwner& owner, int position, int method)>;
constexpr int kWooferExtensionCloudMethod = 0;

// An empty function removes the installed one.
void installLocalOptimisationLauncher (LocalOptimisationLauncher launcher);
void installCloudOptimisationLauncher (CloudOptimisationLauncher launcher);
void installWooferExtensionMeasurementLauncher (WooferExtensionMeasurementLauncher launcher);

void launchLocalOptimisation (CalibrationOwner& owner, int positionCount, int loudspeakerCount, int method,
                              const OpenedGroup& measured);
void launchCloudOptimisation (CalibrationOwner& owner, int positionCount, int measuredCount, const OpenedGroup& measured);
void launchWooferExtensionMeasurement (CalibrationOwner& owner, int position, int method);
} // namespace calibration
