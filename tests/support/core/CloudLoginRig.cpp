/*
 * Swaps the global settings pointer for the rig's own settings, and prepares the machine identity
 * and hosts that the controller picks up while it starts. The global stays redirected until the
 * rig is destroyed.
 */
#include "CloudLoginRig.h"

namespace controllertest
{
CloudLoginRig::CloudLoginRig (sim::CloudLoginService::Account account) : service (*cloud.server, std::move (account))
{
    appProperties = installedSettings.get();
}

CloudLoginRig::~CloudLoginRig()
{
    // The controller goes first, while the settings it was running on are still installed and
    // alive.
    rig.controller.reset();
    appProperties = previousSettings;
}

::testing::AssertionResult CloudLoginRig::start (Hosts hosts)
{
    if (! cloud.started)
        return ::testing::AssertionFailure() << "the cloud stand-in did not start";
    // Only stored here; rig.start() runs it just before initialise. The inner lambdas read the
    // members at each call, so a later change to the adapters is seen.
    rig.beforeInitialise = [this, hosts] (MainController& controller) {
        controller.setMachineIdentity ({ [this] { return adapters; }, [this] { return logonName; } });
        if (hosts == Hosts::standIn)
            controller.setCloudHosts (cloud.hosts());
    };
    rig.addAdapter (adapterGeneration);
    return rig.start();
}

void CloudLoginRig::useSettings (std::unique_ptr<AppProperties> replacement)
{
    installedSettings = std::move (replacement);
    appProperties = installedSettings.get();
}

std::vector<sim::CloudRequestRecord> CloudLoginRig::requestsTo (const std::string& pathEnd) const
{
    std::vector<sim::CloudRequestRecord> found;
    // The size check must come first, as the subtraction would wrap for a path shorter than
    // pathEnd.
    for (auto& request : cloud.server->requests())
        if (request.path.size() >= pathEnd.size() && request.path.compare (request.path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0)
            found.push_back (std::move (request));
    return found;
}

std::string CloudLoginRig::organizationsPath() const
{
    return std::string (sim::CloudLoginService::kApiRootPath) + "user-registry/users/" + service.account().keycloakId + "/organizations";
}
} // namespace controllertest
