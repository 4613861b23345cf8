#pragma once

#include "core/CloudHook.h"

// The program's answers to the controller's cloud questions, forwarded to the cloud code. The
// headphone correction is not downloaded yet.
class ProgramCloudHook : public CloudHook
{
public:
    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override;
    juce::String checkLatestVersion() override;
};
