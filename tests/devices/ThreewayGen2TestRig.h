/*
 * Provides the shared setup for the three-way monitor tests: a model whose protected fields can be
 * set and read directly, and a rig that puts it on a simulated network. The rig's log uses the
 * frame helpers shared with the two-way tests, so sequences can be compared between both monitors.
 */
#pragma once

#include "Gen2ModelRig.h"
#include "devices/ThreewayGen2.h"
#include "sim/SimThreewayGen2.h"

namespace threewaytest
{
using twowaytest::Frames;

constexpr uint32_t kNodeId = gen2test::ModelRig<ThreewayGen2, sim::SimThreewayGen2>::kNodeId;

// ThreewayGen2 with the stored fields opened for the tests.
class OpenThreewayGen2 : public ThreewayGen2
{
public:
    OpenThreewayGen2() = default;
    // Passes withCalibration on unchanged, so the caller decides whether the opened copy keeps the
    // source's bands, crossovers and ratings.
    OpenThreewayGen2 (const ThreewayGen2& source, bool withCalibration) : ThreewayGen2 (source, withCalibration) {}

    using ThreewayGen2::address;
    using ThreewayGen2::bassExtensionMode;
    using ThreewayGen2::bassExtensionXO;
    using ThreewayGen2::bypass;
    using ThreewayGen2::calibrationStatusFlag;
    using ThreewayGen2::crossoverFrequency;
    using ThreewayGen2::groupDelayCompensation;
    using ThreewayGen2::highShelves;
    using ThreewayGen2::levelSensitivity;
    using ThreewayGen2::lowShelves;
    using ThreewayGen2::notches;
    using ThreewayGen2::optionalGain;
    using ThreewayGen2::rateCorrelated;
    using ThreewayGen2::rateFlatness;
    using ThreewayGen2::timeOfFlight;
    using ThreewayGen2::videoDelay;
};

// One three-way monitor on a simulated network, "V825A" unless given.
class ThreewayRig : public gen2test::ModelRig<OpenThreewayGen2, sim::SimThreewayGen2>
{
public:
    explicit ThreewayRig (const char* modelCode = "V825A") : ModelRig (modelCode) {}
};

using gen2test::identityFrame;
using gen2test::identityFrames;
using gen2test::append;
} // namespace threewaytest
