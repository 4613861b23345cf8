/*
 * Sets up the woofer-extension session job and relays its progress fetches to the owner.
 */
#include "CloudZudovaVuz.h"

namespace cloud
{
std::atomic<CloudZudovaVuz*> cloudZudovaVuzInstance { nullptr };
} // namespace cloud

CloudZudovaVuz::CloudZudovaVuz (CloudZudovaVuzOwner* ownerWindow, MainController& mainController)
    : CloudSessionJob (cloud::zudovaVuzClientValues(), mainController),
      owner (ownerWindow),
      configFile (inputFile)
{
    // The owner must outlive these calls.
    if (owner != nullptr)
        onProgressFetched = [this] { owner->readProgressFile(); };
}
