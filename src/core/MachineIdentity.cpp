/*
 * Both lambdas query the system on each call; nothing is cached here.
 */
#include "MachineIdentity.h"

#include "platform/UserNames.h"

MachineIdentity MachineIdentity::operatingSystem()
{
    return { [] { return juce::MACAddress::getAllAddresses(); }, [] { return platform::logonName(); } };
}
