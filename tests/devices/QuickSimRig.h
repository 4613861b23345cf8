#pragma once

#include "platform/Pause.h"
#include "sim/SimNetworkRig.h"

// An engine on a simulated network with pauses switched off first, so that neither the
// transport's open-retry wait nor a model's pause holds a test up.
struct QuickSimRig
{
    struct NoPauses
    {
        NoPauses() { platform::setPauseScale (0.0); }
    } noPauses;
    sim::SimNetworkRig rig;
};
