#include "CloudHook.h"

#include <atomic>

namespace
{
std::atomic<CloudHook*> installedHook { nullptr };
}

CloudHook* CloudHook::installed()
{
    return installedHook.load();
}

void CloudHook::install (CloudHook* hook)
{
    installedHook.store (hook);
}
