#pragma once

#include "core/CloudHook.h"

// What the program does of the cloud services until they are built: the stored login can be
// cleared; nothing is downloaded.
class CloudStandIn : public CloudHook
{
public:
    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override;
    // No cloud client yet: never reachable, and no network traffic.
    bool canReachCloud() override { return false; }
};
