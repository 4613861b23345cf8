#pragma once

#include "calibration/CalibrationOwner.h"

namespace uitest
{
// The page a calibration run's windows report to, standing in for the calibration page: it
// counts the confirmations (room and woofer-extension) and lends its own component for the boxes.
class RecordingCalibrationOwner : public calibration::CalibrationOwner
{
public:
    void confirmFitOra() override { ++confirmations; }
    void confirmZudovaVuz() override { ++wooferConfirmations; }
    juce::Component* getOwnerComponent() override { return &component; }

    juce::Component component;
    int confirmations = 0;
    int wooferConfirmations = 0;
};
} // namespace uitest
