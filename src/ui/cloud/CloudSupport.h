#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dialog that sends a support request with the setup to the Hovrin Cloud. Until the cloud
// services are built it is an empty content.
class CloudSupport : public juce::Component
{
public:
    CloudSupport();
};
