#pragma once

class MainController;
class NodeRecord;

namespace devicesettings
{
// Opens an AES/EBU interface's own settings page, "http://<its address>/advanced", with the
// desktop's default program. The address is asked from the interface under the node-list lock
// at the moment of the call; when it does not answer, the host is empty and the browser tells
// what it makes of that. False when the page could not be handed over.
bool openInterfaceWebPage (MainController& controller, NodeRecord& node);
} // namespace devicesettings
