#include "InterfaceWebPage.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "node/NodeRecord.h"
#include "platform/DefaultProgram.h"

#include <mutex>

namespace devicesettings
{
bool openInterfaceWebPage (MainController& controller, NodeRecord& node)
{
    juce::String address;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        address = node.ipAddressText();
    }
    // Handed to the launcher as one argument: the address is never read by a shell.
    return platform::openWithDefaultProgram ("http://" + address + "/advanced");
}
} // namespace devicesettings
