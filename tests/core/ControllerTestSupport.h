#pragma once

#include "SetupTestSupport.h"
#include "support/core/ControllerRig.h"
#include "knob/hovPowerMateUSB.h"
#include "sim/SimPowerMate.h"

namespace controllertest
{
// The simulated knob as the HID stack of every reader made while it lives.
struct InstalledSimKnob
{
    InstalledSimKnob() { hovPowerMateUSB::installBackendMaker (knob.backendMaker()); }
    ~InstalledSimKnob() { hovPowerMateUSB::installBackendMaker (nullptr); }
    sim::SimPowerMate knob;
};
} // namespace controllertest
