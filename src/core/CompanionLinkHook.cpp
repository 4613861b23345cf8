#include "CompanionLinkHook.h"

#include <atomic>

namespace
{
std::atomic<CompanionLinkHook*> installedHook { nullptr };
}

CompanionLinkHook* CompanionLinkHook::installed()
{
    return installedHook.load();
}

void CompanionLinkHook::install (CompanionLinkHook* hook)
{
    installedHook.store (hook);
}
