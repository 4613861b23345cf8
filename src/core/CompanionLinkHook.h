#pragma once

// The link to the companion application (the headphone-correction program), which sits above
// the controller: the external-control subsystem installs its implementation at start-up. Without
// one installed no client exists and the panel's Tessel ID icon stays hidden.
//
// All calls on the message thread.
class CompanionLinkHook
{
public:
    virtual ~CompanionLinkHook() = default;

    // Creates the one process-wide client; nothing when it exists already.
    virtual void createClient() = 0;
    virtual bool clientExists() const = 0;
    // Deletes the client, if any.
    virtual void deleteClient() = 0;
    // Tells the companion application whether the headphone correction is bypassed.
    virtual void sendTesselIdBypass() = 0;

    // The installed hook, null when none is. The installer keeps it alive until it installs
    // another or null.
    static CompanionLinkHook* installed();
    static void install (CompanionLinkHook* hook);
};
