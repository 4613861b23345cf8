/*
 * Plays the controller side in adapter tests. Calls that come in through ControllerLink are logged
 * as text in call order, and the volume, mute, dim and bypass calls then read the adapter's
 * current record, change a copy and hand the whole copy back. Group and power calls leave only
 * their log entry. What a group would supply comes from optionals that a test fills beforehand.
 * The adapter and the engine are held by reference, so both must outlive this object.
 */
#pragma once

#include "adapter/Adapter.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"

#include <algorithm>
#include <string>
#include <vector>

namespace adaptertest
{
// Stands in for the controller above the adapter: records every volume-path call and hands
// the result back to the adapter the way the controller's operations do (the level, mute, dim
// and bypass steps that reach the adapter's records, and the two bypass broadcasts).
struct RecordingController : ControllerLink
{
    RecordingController (Adapter& a, hovHNetEngine& e) : adapter (a), engine (e) {}

    juce::ChangeBroadcaster& controllerStateChanged() override { return stateChanged; }
    std::optional<Z120UiSettings> activeGroupUiSettings() override { return groupUi; }

    // Hands the adapter three volume records in a row: the level alone, the record as then held,
    // and the record as it stood on entry.
    void setVolume (float dB, const juce::String& source) override
    {
        record ("setVolume " + juce::String (dB) + " " + source);
        const auto atStart = adapter.volumeSettings();
        // Bounded above by volumeMaxLimit and below by -100: with the default limit of 0, a
        // request for 6 becomes 0 and one for -120 becomes -100. The log entry above keeps the
        // requested value.
        const double v = std::max (std::min ((double) dB, volumeMaxLimit), -100.0);
        applyVolume (v);
        auto held = adapter.volumeSettings();
        held.level = v;
        adapter.setVolume (held, false);
        // The last record is built from the snapshot taken on entry, so mute, dim and the other
        // fields go back with their entry values and only the level is new.
        auto first = atStart;
        first.level = v;
        adapter.setVolume (first, false);
    }

    void setMute (bool on, const juce::String& source) override
    {
        record ("setMute " + juce::String (on ? "true" : "false") + " " + source);
        applyVolume (adapter.volumeSettings().level);
        // Read again after applyVolume, so the copy starts from what the adapter holds now and
        // only the mute flag differs.
        auto settings = adapter.volumeSettings();
        settings.mute = on;
        adapter.setVolume (settings, false);
    }

    void setDim (bool on, const juce::String& source) override
    {
        record ("setDim " + juce::String (on ? "true" : "false") + " " + source);
        applyVolume (adapter.volumeSettings().level);
        auto settings = adapter.volumeSettings();
        settings.dim = on;
        adapter.setVolume (settings, false);
    }

    void setBassManagementBypass (bool on, const juce::String& source) override
    {
        record ("setBassManagementBypass " + juce::String (on ? "true" : "false") + " " + source);
        // Must come before setAudio below, which overwrites bmState; read later, it would show the
        // new state instead of the one the call met.
        bmStateAtBypass.push_back (adapter.audioSettings().bmState);
        // Switching on sends the payload 1 here and 0, 1 in the second broadcast; switching off
        // sends 0 and 0, 0.
        broadcast (HNetCommand::GlobalFlag2D, { (uint8_t) (on ? 1 : 0) });
        broadcast (HNetCommand::GlobalFlag3D, { 0x00, (uint8_t) (on ? 1 : 0) });
        applyVolume (adapter.volumeSettings().level);
        adapter.setVolume (adapter.volumeSettings(), false);
        auto audio = adapter.audioSettings();
        // Enabled follows the subwoofer flag alone, while the state needs the flag and the
        // request. With the flag at its default of false, a call with on = true still stores false
        // for both.
        audio.bmEnabled = hasBassManagedSubwoofer;
        audio.bmState = hasBassManagedSubwoofer && on;
        adapter.setAudio (audio, false);
        // JUCE delivers this later on the message thread and merges calls still pending, so a
        // listener sees nothing until messages are dispatched.
        stateChanged.sendChangeMessage();
    }

    void activateGroup (int n) override { record ("activateGroup " + juce::String (n)); }
    void setPower (bool on, const juce::String& source) override
    {
        record ("setPower " + juce::String (on ? "true" : "false") + " " + source);
    }
    bool isMeasurementRunning() override { return measuring; }
    std::optional<GroupPushValues> groupPushValues() override { return pushValues; }
    // The active group's headphone copy; without a value no group is active.
    void storeActiveGroupHeadphone (const Z120HeadphoneSettings& settings) override
    {
        if (groupHeadphone)
            groupHeadphone = settings;
    }
    std::optional<Z120HeadphoneSettings> activeGroupHeadphoneSettings() override { return groupHeadphone; }
    // The active group's other copies, kept the same way.
    void storeActiveGroupUserEq (const Z120UserEq& settings) override { storeIfActive (groupUserEq, settings); }
    std::optional<Z120UserEq> activeGroupUserEq() override { return groupUserEq; }
    void storeActiveGroupAnalogOut (const Z120OutputSettings& settings) override { storeIfActive (groupAnalogOut, settings); }
    void storeActiveGroupDigitalOut (const Z120OutputSettings& settings) override { storeIfActive (groupDigitalOut, settings); }
    void storeActiveGroupUi (const Z120UiSettings& settings) override { storeIfActive (groupUi, settings); }

    Adapter& adapter;
    hovHNetEngine& engine;
    bool measuring = false;
    std::optional<GroupPushValues> pushValues;
    std::optional<Z120HeadphoneSettings> groupHeadphone;
    std::optional<Z120UserEq> groupUserEq;
    std::optional<Z120OutputSettings> groupAnalogOut, groupDigitalOut;
    std::optional<Z120UiSettings> groupUi;
    juce::ChangeBroadcaster stateChanged;
    // Upper bound for setVolume only; applyVolume limits just the lower end.
    double volumeMaxLimit = 0.0;
    bool hasBassManagedSubwoofer = false;
    std::vector<std::string> calls;
    std::vector<bool> bmStateAtBypass;   // the adapter's stored bypass state when the bypass was called

private:
    // An empty copy stays empty, so storing settings can never make a group look active.
    template <class Record>
    static void storeIfActive (std::optional<Record>& copy, const Record& settings)
    {
        if (copy)
            copy = settings;
    }

    void record (const juce::String& call) { calls.push_back (call.toStdString()); }

    // Only the step that reaches the adapter: the level handed to its volume record.
    void applyVolume (double v)
    {
        auto settings = adapter.volumeSettings();
        settings.level = std::max (v, -100.0);
        adapter.setVolume (settings, false);
    }

    // Encodes one request to the broadcast address and sends it through the engine at once; the
    // result of the exchange is dropped, so a failed send goes unnoticed here.
    void broadcast (HNetCommand command, std::initializer_list<uint8_t> payload)
    {
        HNetMessage message;
        hnet::encodeRequest (message, hnet::kBroadcast, command, payload);
        (void) engine.exchange (message);
    }
};
} // namespace adaptertest
