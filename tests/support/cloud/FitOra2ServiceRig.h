#pragma once

#include "core/MainController.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "support/core/CloudLoginRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cloudtest
{
using ServiceReply = sim::CloudCalibrationService::Reply;

inline ServiceReply json (int status, const std::string& body)
{
    return { status, body, "application/json", false };
}

inline ServiceReply dropped()
{
    ServiceReply reply;
    reply.drop = true;
    return reply;
}

// The controller on the cloud stand-in with its calibration service, the working folder holding
// two takes and the optimiser's input as a measurement run leaves them. Devices and a room are
// added to `cloud.rig` before start.
struct FitOra2ServiceRig
{
    static constexpr const char* kWavA = "RIFF-a-take";
    static constexpr const char* kWavB = "RIFF-b-take";
    static constexpr const char* kInput = R"({"adapter":{"model":"Z120A"}})";

    ::testing::AssertionResult start (int adapterGeneration = 6)
    {
        cloud.adapterGeneration = adapterGeneration;
        if (auto started = cloud.start(); ! started)
            return started;
        if (! working().getChildFile ("a.wav").replaceWithText (kWavA) || ! working().getChildFile ("b.wav").replaceWithText (kWavB)
            || ! working().getChildFile ("tofitora.json").replaceWithText (kInput))
            return ::testing::AssertionFailure() << "the working folder refused the job's files";
        service = std::make_unique<sim::CloudCalibrationService> (cloud.server());
        return ::testing::AssertionSuccess();
    }

    MainController& controller() { return cloud.controller(); }
    juce::File working() const { return juce::File (cloud.rig.controller->workingFolder); }

    // The "current_status" words the job reported, in order.
    std::vector<std::string> statusWords() const
    {
        std::vector<std::string> words;
        for (const auto& request : cloud.requestsTo ("db-update-status.php"))
            words.push_back (request.field ("current_status"));
        return words;
    }

    controllertest::CloudLoginRig cloud;
    std::unique_ptr<sim::CloudCalibrationService> service;
};
} // namespace cloudtest
