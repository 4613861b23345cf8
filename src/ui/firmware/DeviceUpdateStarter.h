#pragma once

#include <functional>
#include <memory>

class MainController;
class NodeRecord;

namespace firmware
{
// Starts one device's firmware update and returns at once; `completion` runs on the message
// thread once the update has ended, told whether the device took it.
using DeviceUpdateCompletion = std::function<void (bool updated)>;
using DeviceUpdateStarter = std::function<void (std::shared_ptr<NodeRecord> node, DeviceUpdateCompletion completion)>;

// An empty starter puts the default back: the node's FirmwareUpdateProgressWindow, launched.
void installDeviceUpdateStarter (DeviceUpdateStarter starter);
void startDeviceUpdate (MainController& controller, std::shared_ptr<NodeRecord> node, DeviceUpdateCompletion completion);
} // namespace firmware
