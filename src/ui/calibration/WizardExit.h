#pragma once

class MainController;

// How the calibration pages leave the wizard. Both replace the page shown, which the host
// deletes inside the call: the caller touches nothing of its page afterwards.
namespace wizardexit
{
// Writes the setup to its path; a failed write shows the "Error" box and answers false.
[[nodiscard]] bool saveSetup (MainController& controller);
// Saves the setup to its path, shows a new monitor control panel, copies the run's files into
// the group folder when `copyCalibrationFiles`, and has the panel activate the group again. A
// failed save shows the "Error" box and leaves the page where it is.
void finishWizard (MainController& controller, bool copyCalibrationFiles);
// The main view; when that is the monitor control panel, it activates the group again.
void showMainView();
} // namespace wizardexit
