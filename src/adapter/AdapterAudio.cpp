#include "Adapter.h"
#include "FieldChanges.h"

#include "hnet/hovHNetEngine.h"

namespace
{
constexpr const char* kAudioSection = "audio";
constexpr const char* kConnectorSection = "conn";

Z120AudioSettings audioFrom (const juce::var& section)
{
    Z120AudioSettings settings;
    const jsonsection::Reader reader (section);
    reader.read ("mode", settings.mode);
    reader.read ("tid", settings.tid);
    const auto bassManagement = reader.nested ("bm");
    bassManagement.read ("enabled", settings.bmEnabled);
    bassManagement.read ("state", settings.bmState);
    return settings;
}

Z120ConnectorSettings connectorsFrom (const juce::var& section)
{
    Z120ConnectorSettings settings;
    const jsonsection::Reader reader (section);
    reader.read ("in", settings.in);
    reader.read ("out", settings.out);
    reader.read ("adjA", settings.adjA);
    reader.read ("adjD", settings.adjD);
    reader.read ("in24dBu", settings.in24dBu);
    reader.read ("ainTrim", settings.ainTrim);
    reader.read ("dinTrim", settings.dinTrim);
    reader.read ("usbTrim", settings.usbTrim);
    return settings;
}

// Copies every field of `from` that differs into `into`; true when one did.
bool takeDifferingFields (Z120ConnectorSettings& into, const Z120ConnectorSettings& from)
{
    bool changed = false;
    auto take = [&changed] (auto& field, const auto& value) { changed |= fieldchanges::takeIfDiffers (field, value); };
    take (into.in, from.in);
    take (into.out, from.out);
    take (into.adjA, from.adjA);
    take (into.adjD, from.adjD);
    take (into.in24dBu, from.in24dBu);
    take (into.ainTrim, from.ainTrim);
    take (into.dinTrim, from.dinTrim);
    take (into.usbTrim, from.usbTrim);
    return changed;
}
} // namespace

bool Adapter::queryAudio()
{
    const auto section = querySection (kAudioSection);
    if (! section)
        return false;

    // Only the mode and the bypass state are the controller's to change; "enabled" follows the
    // setup and "tid" the companion application.
    const auto fresh = audioFrom (*section);
    bool changed = false;

    if (audio.get().mode != fresh.mode)
    {
        audio.update ([&fresh] (Z120AudioSettings& stored) { stored.mode = fresh.mode; });
        changed = true;
    }

    if (audio.get().bmState != fresh.bmState)
    {
        // Stored first: the controller's bypass hands its record back through setAudio, which
        // then sends "bm" only when it differs from what the controller reported.
        audio.update ([&fresh] (Z120AudioSettings& stored) { stored.bmState = fresh.bmState; });
        changed = true;
        if (auto* controller = link.load())
            controller->setBassManagementBypass (fresh.bmState, ControllerLink::kFromReferenceController);
    }

    if (changed)
        notifyControllerStateChanged();
    return changed;
}

void Adapter::setAudio (const Z120AudioSettings& settings, bool force)
{
    const auto stored = audio.get();

    jsonsection::Writer members;
    members.addIf (force || settings.mode != stored.mode, "mode", settings.mode);
    if (force || settings.bmEnabled != stored.bmEnabled || settings.bmState != stored.bmState)
    {
        jsonsection::Writer bassManagement;
        bassManagement.add ("enabled", settings.bmEnabled);
        bassManagement.add ("state", settings.bmState);
        members.addIfNotEmpty ("bm", bassManagement);
    }
    members.addIf (force || settings.tid != stored.tid, "tid", settings.tid);

    if (sendSection (kAudioSection, members))
        audio.set (settings);
}

bool Adapter::queryConnectors()
{
    const auto section = querySection (kConnectorSection);
    if (! section)
        return false;

    // A key missing from the reply counts as its default, so it can change the stored field.
    const auto fresh = connectorsFrom (*section);
    bool changed = false;
    conn.update ([&] (Z120ConnectorSettings& stored) { changed = takeDifferingFields (stored, fresh); });

    if (changed)
    {
        if (auto* l = link.load())
            l->connectorsChanged();
        notifyControllerStateChanged();
    }
    return changed;
}

void Adapter::setConnectors (Z120ConnectorSettings settings, bool force)
{
    const auto stored = conn.get();

    jsonsection::Writer members;
    members.addIf (force || settings.out != stored.out, "out", settings.out);
    members.addIf (force || settings.in != stored.in, "in", settings.in);
    members.addIf (force || settings.adjA != stored.adjA, "adjA", settings.adjA);
    members.addIf (force || settings.adjD != stored.adjD, "adjD", settings.adjD);
    members.addIf (force || settings.in24dBu != stored.in24dBu, "in24dBu", settings.in24dBu);
    members.addIf (force || settings.ainTrim != stored.ainTrim, "ainTrim", settings.ainTrim);
    members.addIf (force || settings.dinTrim != stored.dinTrim, "dinTrim", settings.dinTrim);
    members.addIf (force || settings.usbTrim != stored.usbTrim, "usbTrim", settings.usbTrim);

    if (! sendSection (kConnectorSection, members))
        return;
    if (! members.isEmpty() && generation() == AdapterReferenceController)
    {
        // The volume section follows every connector change: "ref" 0, then the stored value
        // again. Both go out even when "conn" was refused. Each is made from the record as it
        // is then, so a mute stored meanwhile (from MIDI, say) is not sent back as it was.
        const double reference = vol.get().ref;
        const auto withReference = [this] (double ref) {
            auto volume = vol.get();
            volume.ref = ref;
            return volume;
        };
        setVolume (withReference (0.0), false);
        setVolume (withReference (reference), false);
    }

    conn.set (settings);
    if (auto* l = link.load())
        l->connectorsChanged();
}
