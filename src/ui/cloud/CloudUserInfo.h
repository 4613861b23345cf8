#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The logged-in user's dialog: the account and its organization, and logging out. Until the
// cloud services are built it is an empty content.
class CloudUserInfo : public juce::Component
{
public:
    CloudUserInfo();
};
