#include "AdapterFirmwareLauncher.h"

#include <juce_core/juce_core.h>

namespace refcontroller
{
namespace
{
AdapterFirmwareLauncher& installedLauncher()
{
    static AdapterFirmwareLauncher launcher;
    return launcher;
}
} // namespace

void installAdapterFirmwareLauncher (AdapterFirmwareLauncher launcher)
{
    installedLauncher() = std::move (launcher);
}

void launchAdapterFirmwareUpdate (Adapter& adapter)
{
    // Copied first: the launcher may install another while it runs.
    const auto launcher = installedLauncher();
    if (! launcher)
    {
        juce::Logger::writeToLog ("Adapter firmware update: no updater installed.");
        return;
    }
    launcher (adapter);
}
} // namespace refcontroller
