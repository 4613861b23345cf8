#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dialog in which the user logs in to the Hovrin Cloud (e-mail, password, one-time code,
// keeping the login). Until the cloud services are built it is an empty content.
class CloudLogin : public juce::Component
{
public:
    CloudLogin();
};
