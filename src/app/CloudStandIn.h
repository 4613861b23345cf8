#pragma once

#include "core/CloudHook.h"

// What the program does of the cloud services built so far: the stored login can be cleared and
// the latest version asked for; nothing is downloaded (no microphone file either).
class CloudStandIn : public CloudHook
{
public:
    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override;
    juce::String checkLatestVersion() override;
    bool DownloadMicFileFromCloud (const juce::String&, const juce::String&) override { return false; }
};
