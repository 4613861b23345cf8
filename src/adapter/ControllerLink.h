#pragma once

#include "Z120Records.h"

#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <optional>

// What the setup holds for the reference controller when the active group's settings are pushed:
// a copy taken under the controller's lock, so that the push sends without it.
struct GroupPushValues
{
    int activeGroup = 0;                   // 1-based; 0 none
    std::array<juce::String, 4> groupNames {};   // of group presets 1 to 4, "" where there are fewer
    float maxLevelLimit = 0.0f;
    float startupLevel = -60.0f;
    bool hasBassManagedSubwoofer = false;
    // The active group preset's records; nothing while no group is active.
    struct ActiveGroup
    {
        float presetLevel = 0.0f;          // its first volume preset
        Z120UserEq userEq;
        Z120OutputSettings analogOut, digitalOut;
        Z120ConnectorSettings connectors;
        Z120HeadphoneSettings headphone;
    };
    std::optional<ActiveGroup> group;
};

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
    // A level the controller went to with its preset key, turning the preset on or off: where
    // the key took it, which a controller above may need to tell from a turn of the knob.
    virtual void setVolumeByPresetKey (float dB, bool presetOn, const juce::String& source)
    {
        juce::ignoreUnused (presetOn);
        setVolume (dB, source);
    }
    virtual void setMute (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }
    virtual void setDim (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }
    virtual void setBassManagementBypass (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }
    // Runs `passOn` (the decision which of the controller's own changes to pass on, and those
    // passes) as one step of the volume path: a volume operation under way on another thread ends
    // first, so that the decision sees what it stored.
    virtual void asOneVolumeStep (const std::function<void()>& passOn) { passOn(); }

    // Makes group n (1-based) active, as the reference controller reports it. Called without
    // the adapter lock held; the switch may run after the call returns, or not at all when the
    // user chooses otherwise first.
    virtual void activateGroup (int n) { juce::ignoreUnused (n); }
    // The connector record was set by the program or changed by the controller: its output, or
    // whether it adjusts an output's level itself, may decide the level anew. Called without the
    // adapter lock held.
    virtual void connectorsChanged() {}
    // Switches the system power, as the reference controller reports it.
    virtual void setPower (bool on, const juce::String& source) { juce::ignoreUnused (on, source); }
    // True while a measurement runs: the reference controller's reports are then not followed.
    virtual bool isMeasurementRunning() { return false; }
    // The setup's values for a push of the active group; nothing without a setup.
    virtual std::optional<GroupPushValues> groupPushValues() { return std::nullopt; }

    // Replace the active group preset's copy of a record; nothing while none is active (and
    // nothing for a link that keeps no groups). The controller's take its node-list lock, so
    // the adapter calls them with none of its own locks held.
    virtual void storeActiveGroupHeadphone (const Z120HeadphoneSettings&) {}
    // The active group preset's copy of the headphone record; nothing while none is active.
    // Takes the node-list lock like the stores above.
    virtual std::optional<Z120HeadphoneSettings> activeGroupHeadphoneSettings() { return std::nullopt; }
    virtual void storeActiveGroupUserEq (const Z120UserEq&) {}
    // The active group preset's copy of the user EQ; nothing while none is active.
    virtual std::optional<Z120UserEq> activeGroupUserEq() { return std::nullopt; }
    virtual void storeActiveGroupAnalogOut (const Z120OutputSettings&) {}
    virtual void storeActiveGroupDigitalOut (const Z120OutputSettings&) {}
    virtual void storeActiveGroupUi (const Z120UiSettings&) {}
};
