#pragma once

#include "core/AppProperties.h"
#include "core/MachineIdentity.h"
#include "sim/cloud/CloudLoginService.h"
#include "support/core/CloudStandInRig.h"
#include "support/core/ControllerRig.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace controllertest
{
// The controller beside the cloud stand-in and its account service, with settings of its own
// installed (in memory unless a test hands over others) and a machine whose adapters and logon
// name the test sets. The controller is started by start(), on the stand-in or without hosts.
class CloudLoginRig
{
public:
    explicit CloudLoginRig (sim::CloudLoginService::Account account = {});
    ~CloudLoginRig();

    CloudLoginRig (const CloudLoginRig&) = delete;
    CloudLoginRig& operator= (const CloudLoginRig&) = delete;

    enum class Hosts
    {
        standIn,   // the controller initialises with the stand-in's hosts
        none       // the built-in empty hosts
    };
    ::testing::AssertionResult start (Hosts hosts = Hosts::standIn);

    MainController& controller() { return *rig.controller; }
    sim::CloudServer& server() { return *cloud.server; }
    // Installs these settings in place of the rig's own.
    void useSettings (std::unique_ptr<AppProperties> replacement);
    AppProperties& settings() { return *installedSettings; }
    juce::String stored (const char* key) const { return installedSettings->getValue (key, {}); }

    // The requests the stand-in received whose path ends with the text, in order.
    std::vector<sim::CloudRequestRecord> requestsTo (const std::string& pathEnd) const;
    // The organizations route of the account.
    std::string organizationsPath() const;

    // What the machine shows the controller; change them between checks, not during one.
    juce::Array<juce::MACAddress> adapters { juce::MACAddress (std::array<juce::uint8, 6> { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E }.data()) };
    juce::String logonName { "ada" };
    // The device at address 1, set before start: 6 the reference controller, 5 a USB adapter.
    int adapterGeneration = 6;

private:
    AppProperties* previousSettings = appProperties;
    std::unique_ptr<AppProperties> installedSettings = std::make_unique<InMemoryAppProperties>();

public:
    ControllerRig rig;
    CloudStandInRig cloud { rig.folders.root };
    sim::CloudLoginService service;
};
} // namespace controllertest
