/*
 * Holds the installed hook in one process-wide atomic pointer that does not own it, null until one
 * is installed.
 */
#include "CompanionLinkHook.h"

#include <atomic>

namespace
{
std::atomic<CompanionLinkHook*> installedCompanionLinkHook { nullptr };
}

CompanionLinkHook* CompanionLinkHook::installed()
{
    return installedCompanionLinkHook.load();
}

void CompanionLinkHook::install (CompanionLinkHook* hook)
{
    installedCompanionLinkHook.store (hook);
}
