#pragma once

// The calibration page (component ID "FitOra") as the windows below its layer see it.
class CalibrationPageView
{
public:
    virtual ~CalibrationPageView() = default;
    // True once a calibration result has been confirmed on the page: its curves are then read
    // from the working folder.
    virtual bool isCalibrationConfirmed() const = 0;
};
