#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
class HttpCancelToken;
}

// What the controller asks of the cloud services, which sit above it: the cloud subsystem
// installs its implementation at start-up. Without one installed the calls do nothing.
//
// The controller calls it with the node-list lock released: a download must not stall the poll.
class CloudHook
{
public:
    virtual ~CloudHook() = default;

    // Downloads the headphone's correction and loads it into the reference controller; with
    // `silent` no message boxes are shown.
    virtual void LoadHeadphoneEqFromCloud (const juce::String& headphoneSerial, bool silent) = 0;
    // Empties the stored login ("LoginID", "OrganizationID", "OrganizationName", "AccessToken",
    // "RefreshToken", "RefreshExpiresIn") without asking the cloud; true when "LoginID" then
    // reads empty.
    virtual bool ClearStoredLogin() = 0;
    // Asks the cloud whether it holds a file of the kind ("correction") for a microphone serial:
    // "MicFoundInCloud" when it does, any other answer when it does not or the question failed.
    // Nothing is asked by a hook without a cloud: "".
    // A tripped `cancel` ends the requests at once (every cloud call here takes one).
    virtual juce::String CheckMicFileInCloud (const juce::String& /*serial*/, const juce::String& /*kind*/,
                                              std::shared_ptr<platform::HttpCancelToken> /*cancel*/ = {})
    {
        return {};
    }
    // Downloads the file of the kind ("correction" or "filter") for a microphone serial into the
    // working folder's "Microphones" folder; true when it is there afterwards. Without a cloud:
    // false.
    virtual bool DownloadMicFileFromCloud (const juce::String& /*serial*/, const juce::String& /*kind*/,
                                           std::shared_ptr<platform::HttpCancelToken> /*cancel*/ = {})
    {
        return false;
    }
    // "yes" when the cloud knows a newer program version than this one; any other answer (no
    // network, older or equal version) means none. May wait for the network: call it off the
    // message thread. Without a cloud: "no".
    virtual juce::String checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> /*cancel*/ = {}) { return "no"; }

    // The installed hook, null when none is. The installer keeps it alive until it installs
    // another or null.
    static CloudHook* installed();
    static void install (CloudHook* hook);
};
