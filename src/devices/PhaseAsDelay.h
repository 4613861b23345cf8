#pragma once

// The subwoofers carry their phase setting as extra delay at the current crossover frequency.
// This is the state behind that delay and the sum that builds the delay frame's value.
struct PhaseAsDelay
{
    static constexpr int kDefaultCrossoverHz = 85;

    int effectiveCrossoverHz = kDefaultCrossoverHz; // crossover the phase is turned into delay at
    int effectivePhaseDeg = 0;                       // phase in the delay; also set with noStore
    double lastTimeOfFlightMs = 0.0;                 // last delay argument, unclamped
    bool phaseNegative = false;                      // the effective phase was negative at the last delay

    // After a record was read or a model copied: the stored settings, no delay argument yet.
    void derive (int crossoverSetting, int phaseDeg);

    // The phase's share of the delay, in ms.
    double phaseDelayMs() const;

    // The delay frame's value: phase delay + time of flight + video delay, summed in double
    // precision and rounded to single, 0 in bypass, held to 0..maxMs.
    double frameDelayMs (double timeOfFlightMs, double videoDelayMs, bool bypass, double maxMs) const;

    // The whole milliseconds left below maxMs after the stored delay and the phase delay.
    int headroomMs (double maxMs, double storedTimeOfFlightMs) const;
};
