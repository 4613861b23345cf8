#pragma once

#include <juce_core/juce_core.h>

// The texts of the cloud session, copied and replaced whole under a leaf lock (the controller
// holds it as a GuardedRecord): the login check runs on a cloud job's worker while pages read.
// The logged-in and keep-logged-in flags are the controller's atomics beside it.
struct CloudUserState
{
    juce::String emailAddress;
    juce::String loginId;
    juce::String keycloakId;
    juce::String userId;          // of the login info, or of the record of a user not logged in
    juce::String loginStatus { "nonlogged" };   // "nonlogged" or "loggedin"
    juce::String userName;        // of the login info, or the logon name while logged out
    juce::String firstName;
    juce::String lastName;
    juce::String macAddress;
    juce::String platform;        // "pc", "mac" or "" (any other system)
    juce::String accessToken;     // the bearer of the session's requests; never logged
    juce::String organizationId;
    juce::String organizationName;
    juce::String reportOrderItemId;
};
