/*
 * Keeps one hook pointer in an atomic; replacing it deletes nothing.
 */
#include "CloudHook.h"

#include <atomic>

namespace
{
std::atomic<CloudHook*> installedCloudHook { nullptr };
}

CloudHook* CloudHook::installed()
{
    return installedCloudHook.load();
}

void CloudHook::install (CloudHook* hook)
{
    installedCloudHook.store (hook);
}
