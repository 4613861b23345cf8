#include "Adapter.h"

#include "hnet/DeviceWord.h"

#include <cmath>

namespace
{
constexpr const char* kVolumeSection = "vol";

struct VolumeReply
{
    Z120VolumeSettings settings;
    // "level" was there but is no number the controller can mean: a JSON number, or a text that
    // is one number, finite in single precision as the controller's volume path takes it.
    bool levelMalformed = false;
};

VolumeReply volumeFrom (const juce::var& section)
{
    VolumeReply reply;
    auto& settings = reply.settings;
    const jsonsection::Reader reader (section);
    if (const auto level = reader.number ("level"))
    {
        if (level->wellFormed && std::isfinite (hnet::toSingle (level->value)))
            settings.level = level->value;
        else
            reply.levelMalformed = true;
    }
    reader.read ("max", settings.max);
    reader.read ("ref", settings.ref);
    reader.read ("start", settings.start);
    reader.read ("mute", settings.mute);
    reader.read ("dim", settings.dim);
    const auto preset = reader.nested ("preset");
    preset.read ("level", settings.presetLevel);
    preset.read ("state", settings.presetState);
    return reply;
}

// The controller shows levels in single precision: a level it echoes unchanged (-23.37)
// must not count as a change. NaN never equals anything.
bool levelsDiffer (double stored, double replied)
{
    const float a = hnet::toSingle (stored);
    const float b = hnet::toSingle (replied);
    return std::isnan (a) || std::isnan (b) || a != b;
}
} // namespace

bool Adapter::queryVolume()
{
    // A store while the reply was on its way (a mute from MIDI, say) is newer than the reply:
    // passed on, the reply would undo it. The controller's next report tells its state anew.
    const auto storesBefore = vol.storeCount();
    const auto section = querySection (kVolumeSection);
    if (! section || vol.storeCount() != storesBefore)
        return false;

    const auto reply = volumeFrom (*section);
    auto fresh = reply.settings;
    auto* controller = link.load();
    bool passedOn = false;

    // A malformed level must not move the monitoring level: the stored one stays.
    if (reply.levelMalformed)
    {
        juce::Logger::writeToLog ("Z120: a volume reply's level is not a finite number; the level is kept");
        fresh.level = vol.get().level;
    }

    // Each comparison reads the stored record anew: the controller's operations hand their
    // result back through setVolume, which stores it.
    if (! reply.levelMalformed && levelsDiffer (vol.get().level, fresh.level))
    {
        passedOn = true;
        if (controller != nullptr)
            controller->setVolume (hnet::toSingle (fresh.level), ControllerLink::kFromReferenceController);
    }
    if (vol.get().mute != fresh.mute)
    {
        passedOn = true;
        if (controller != nullptr)
            controller->setMute (fresh.mute, ControllerLink::kFromReferenceController);
    }
    if (vol.get().dim != fresh.dim)
    {
        passedOn = true;
        if (controller != nullptr)
            controller->setDim (fresh.dim, ControllerLink::kFromReferenceController);
    }

    const bool presetChanged = vol.get().presetState != fresh.presetState;
    if (presetChanged && fresh.presetState)
        fresh.level = fresh.presetLevel;

    vol.set (fresh);
    return passedOn || presetChanged;
}

void Adapter::setVolume (const Z120VolumeSettings& settings, bool force)
{
    const auto stored = vol.get();

    jsonsection::Writer members;
    members.addIf (force || settings.level != stored.level, "level", settings.level);
    members.addIf (force || settings.mute != stored.mute, "mute", settings.mute);
    members.addIf (force || settings.dim != stored.dim, "dim", settings.dim);
    members.addIf (force || settings.max != stored.max, "max", settings.max);
    members.add ("ref", settings.ref);
    members.addIf (force || settings.start != stored.start, "start", settings.start);

    // The preset goes only with what changed, forced or not.
    jsonsection::Writer preset;
    preset.addIf (settings.presetLevel != stored.presetLevel, "level", settings.presetLevel);
    preset.addIf (settings.presetState != stored.presetState, "state", settings.presetState);
    members.addIfNotEmpty ("preset", preset);

    if (sendSection (kVolumeSection, members))
        vol.set (settings);
}
