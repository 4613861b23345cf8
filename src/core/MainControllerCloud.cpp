#include "CloudHook.h"
#include "MainController.h"

void MainController::checkInternetConnection()
{
    CloudHook* hook = CloudHook::installed();
    cloudOnline.store (hook != nullptr && hook->canReachCloud());
    onlineStateChanged.sendChangeMessage();
}
