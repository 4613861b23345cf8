/*
 * Keeps the crossover and phase that stand for a subwoofer's extra delay, and works out the delay
 * to send and the room left.
 */
#include "PhaseAsDelay.h"

#include "DeviceModel.h"
#include "hnet/DeviceWord.h"

#include <algorithm>

void PhaseAsDelay::derive (int crossoverSetting, int phaseDeg)
{
    effectiveCrossoverHz = crossoverSetting;
    effectivePhaseDeg = phaseDeg;
    lastTimeOfFlightMs = 0.0;
    phaseNegative = false;
}

double PhaseAsDelay::phaseDelayMs() const
{
    return DeviceModel::phaseToDelayMs (effectivePhaseDeg, effectiveCrossoverHz);
}

double PhaseAsDelay::frameDelayMs (double timeOfFlightMs, double videoDelayMs, bool bypass, double maxMs) const
{
    if (bypass)
        return 0.0;
    const double sum = (double) hnet::toSingle (phaseDelayMs() + timeOfFlightMs + videoDelayMs);
    // std::clamp needs maxMs to be at least 0. Parts of 2, 3 and 10 ms with a maximum of 12 give
    // 12.
    return std::clamp (sum, 0.0, maxMs);
}

int PhaseAsDelay::headroomMs (double maxMs, double storedTimeOfFlightMs) const
{
    // Not held at 0: a maximum of 10 with 8 stored and 3 of phase delay gives -1.
    return DeviceModel::wholeNumber (maxMs - storedTimeOfFlightMs - phaseDelayMs());
}
