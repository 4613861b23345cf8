#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// What the cloud learns of this machine: its network adapters' addresses, in the order the
// system lists them, and the logon name of the user running the program. The program asks the
// operating system; tests hand the controller their own.
struct MachineIdentity
{
    std::function<juce::Array<juce::MACAddress>()> adapterAddresses;
    std::function<juce::String()> logonName;

    [[nodiscard]] static MachineIdentity operatingSystem();
};
