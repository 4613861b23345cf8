#pragma once

#include "core/CloudHosts.h"
#include "core/MainController.h"
#include "sim/cloud/CloudServer.h"

#include <memory>

namespace controllertest
{
// The cloud stand-in on 127.0.0.1, its CA in a folder of the test's, stopped with the rig.
struct CloudStandInRig
{
    // The stand-in announces the program's own version unless the test names a newer one.
    explicit CloudStandInRig (const juce::File& folder, const std::string& latestProgramVersion = Utils::kRunningVersion)
    {
        sim::CloudServer::Options options;
        options.caFolder = folder.getChildFile ("cloud");
        options.latestProgramVersion = latestProgramVersion;
        server = std::make_unique<sim::CloudServer> (options);
        started = server->start();
    }

    // The stand-in's hosts, as the simulated network hands them to the program.
    CloudHosts hosts() const
    {
        CloudHosts hosts;
        hosts.servicesHost = hosts.apiHost = hosts.authorizationHost = server->tlsHost();
        hosts.portalHost = "localhost";
        hosts.geolocationBase = "http://" + server->plainHost() + "/json/";
        hosts.caBundle = server->caFile();
        hosts.identificationText = server->identificationText();
        hosts.supportEmail = "support@localhost";
        hosts.privacyPolicyAddress = "http://" + server->plainHost() + sim::CloudServer::kPrivacyPolicyPath;
        return hosts;
    }

    // The hosts written as the program's --cloud settings file; false when it could not be written.
    bool writeSettingsFile (const juce::File& file) const
    {
        const CloudHosts values = hosts();
        auto* settings = new juce::DynamicObject();
        settings->setProperty ("servicesHost", values.servicesHost);
        settings->setProperty ("apiHost", values.apiHost);
        settings->setProperty ("authorizationHost", values.authorizationHost);
        settings->setProperty ("portalHost", values.portalHost);
        settings->setProperty ("geolocationBase", values.geolocationBase);
        settings->setProperty ("caBundle", values.caBundle.getFullPathName());
        settings->setProperty ("identificationText", values.identificationText);
        settings->setProperty ("supportEmail", values.supportEmail);
        settings->setProperty ("privacyPolicyAddress", values.privacyPolicyAddress);
        return file.getParentDirectory().createDirectory() && file.replaceWithText (juce::JSON::toString (juce::var (settings)));
    }

    // Points the controller's cloud addresses at the stand-in.
    void connect (MainController& controller) const
    {
        controller.setCloudHosts (hosts());
        controller.configureCloudUrls();
    }

    std::unique_ptr<sim::CloudServer> server;
    bool started = false;
};
} // namespace controllertest
