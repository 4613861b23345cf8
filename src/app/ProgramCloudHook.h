#pragma once

#include "SilentHeadphoneLoads.h"
#include "core/CloudHook.h"

// What the controller and the pages ask of the cloud services, answered by the cloud code with
// the program's controller (whatever the network: on the simulated one the cloud is the
// stand-in the launch script starts).
class ProgramCloudHook : public CloudHook
{
public:
    // A silent load's download runs on the hook's worker; one that is not silent waits for the
    // cloud on the calling thread (the message thread) and shows its box.
    void LoadHeadphoneEqFromCloud (const juce::String& headphoneSerial, bool silent) override;
    bool ClearStoredLogin() override;
    juce::String checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> cancel = {}) override;
    juce::String CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                      std::shared_ptr<platform::HttpCancelToken> cancel = {}) override;
    bool DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                   std::shared_ptr<platform::HttpCancelToken> cancel = {}) override;

    // Ends the silent loads (their worker joined); on the message thread, before the controller goes.
    void stop() { silentLoads.stop(); }

private:
    SilentHeadphoneLoads silentLoads;
};
