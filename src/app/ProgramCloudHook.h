#pragma once

#include "core/CloudHook.h"

// What the program does of the cloud services built so far: the stored login can be cleared and
// the latest version asked for (both by the cloud code); on the simulated network a microphone's
// correction file is made up, otherwise nothing is downloaded.
class ProgramCloudHook : public CloudHook
{
public:
    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override;
    juce::String checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> cancel = {}) override;
    bool DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                   std::shared_ptr<platform::HttpCancelToken> cancel = {}) override;

    bool onSimulatedNetwork = false;
};
