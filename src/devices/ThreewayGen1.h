#pragma once

#include "Gen1MonitorModel.h"

// The first-generation three-way monitors: six notches, no optional gain or auto-standby.
class ThreewayGen1 : public Gen1MonitorModel
{
public:
    static constexpr const char* kClassName = "ThreewayGen1";
    static constexpr int kNotchCount = 6;

    ThreewayGen1() : Gen1MonitorModel (kClassName, kNotchCount) {}
    ThreewayGen1 (const ThreewayGen1& source, bool withCalibration)
        : Gen1MonitorModel (source, withCalibration, kClassName)
    {
    }

    // Flat filters, 0 dB start-up level and full band stored in the device; its running
    // crossover then returns to the model's. The model's values stay.
    bool factoryReset() override;
};
