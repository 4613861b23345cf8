#pragma once

#include "Z120Records.h"

#include <juce_events/juce_events.h>

#include <optional>

// What the adapter needs of the controller above it. The controller implements it and hands
// itself to the adapter; without a link the adapter broadcasts nothing and sees no group.
class ControllerLink
{
public:
    virtual ~ControllerLink() = default;

    // Fired when the USB adapter's knob or microphone comes or goes.
    virtual juce::ChangeBroadcaster& controllerStateChanged() = 0;
    // The display settings of the setup's active group preset; nothing while there is none.
    virtual std::optional<Z120UiSettings> activeGroupUiSettings() = 0;

    // The source named when the reference controller reports a change of its own.
    static constexpr const char* kFromReferenceController = "kvd";

    // The system volume path, for changes the reference controller reports of its own
    // (kFromReferenceController). Each hands its result back through Adapter::setVolume or Adapter::setAudio.
    // Called without the adapter lock held.
    virtual void setVolume (float dB, const juce::String& source) { juce::ignoreUnused (dB, source); }
    virtual void setMute (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }
    virtual void setDim (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }
    virtual void setBassManagementBypass (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }

    // Replace the active group preset's copy of a record; nothing while none is active (and
    // nothing for a link that keeps no groups). The controller's take its node-list lock, so
    // the adapter calls them with none of its own locks held.
    virtual void storeActiveGroupHeadphone (const Z120HeadphoneSettings&) {}
    virtual void storeActiveGroupUserEq (const Z120UserEq&) {}
    virtual void storeActiveGroupAnalogOut (const Z120OutputSettings&) {}
    virtual void storeActiveGroupDigitalOut (const Z120OutputSettings&) {}
    virtual void storeActiveGroupUi (const Z120UiSettings&) {}
};
