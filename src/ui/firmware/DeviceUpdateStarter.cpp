#include "DeviceUpdateStarter.h"

#include "FirmwareUpdateProgressWindow.h"

namespace firmware
{
namespace
{
// Message thread only.
DeviceUpdateStarter& installedDeviceUpdateStarter()
{
    static DeviceUpdateStarter starter;
    return starter;
}
} // namespace

void installDeviceUpdateStarter (DeviceUpdateStarter starter)
{
    installedDeviceUpdateStarter() = std::move (starter);
}

void startDeviceUpdate (MainController& controller, std::shared_ptr<NodeRecord> node, DeviceUpdateCompletion completion)
{
    if (auto& starter = installedDeviceUpdateStarter())
    {
        starter (std::move (node), std::move (completion));
        return;
    }
    // The window deletes itself once its thread has finished.
    (new FirmwareUpdateProgressWindow (node.get(), controller, std::move (completion)))->launchThread();
}
} // namespace firmware
