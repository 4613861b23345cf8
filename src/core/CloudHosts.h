#pragma once

#include <juce_core/juce_core.h>

// Where the cloud lives: the settings the cloud addresses are built from. The built-in hosts are
// empty, so that every cloud request fails at once; the simulated network hands the local
// stand-in's values to the controller before it initialises.
struct CloudHosts
{
    juce::String servicesHost;        // host name with port, no scheme
    juce::String apiHost;
    juce::String authorizationHost;
    juce::String portalHost;
    juce::String geolocationBase;     // the IP-geolocation service's base address
    juce::File caBundle;              // the CA certificates to trust; none: the system's store
    juce::String identificationText = "Hovrin Cloud Services";   // what the services host answers at its root
    juce::String supportEmail;
    juce::String privacyPolicyAddress;   // the maker's privacy-policy page; none: neither shown nor opened

    // Reads the settings from a JSON file written by the cloud stand-in. A file that does not
    // parse or holds no object fails with the reason; missing keys keep their built-in values.
    [[nodiscard]] static juce::Result readFile (const juce::File& file, CloudHosts& hosts);
};
