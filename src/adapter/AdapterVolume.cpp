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
    const bool level = force || settings.level != stored.level;
    const bool mute = force || settings.mute != stored.mute;
    const bool dim = force || settings.dim != stored.dim;
    const bool max = force || settings.max != stored.max;
    const bool start = force || settings.start != stored.start;
    // The preset goes only with what changed, forced or not.
    const bool presetLevel = settings.presetLevel != stored.presetLevel;
    const bool presetState = settings.presetState != stored.presetState;

    jsonsection::Writer members;
    members.addIf (level, "level", settings.level);
    members.addIf (mute, "mute", settings.mute);
    members.addIf (dim, "dim", settings.dim);
    members.addIf (max, "max", settings.max);
    members.add ("ref", settings.ref);
    members.addIf (start, "start", settings.start);
    jsonsection::Writer preset;
    preset.addIf (presetLevel, "level", settings.presetLevel);
    preset.addIf (presetState, "state", settings.presetState);
    members.addIfNotEmpty ("preset", preset);

    // Only what this call sent is stored: a field another thread stored while the message went
    // out (a mute from MIDI while the poll sends a level) stays.
    if (sendSection (kVolumeSection, members))
        vol.update ([&] (Z120VolumeSettings& now) {
            if (level) now.level = settings.level;
            if (mute) now.mute = settings.mute;
            if (dim) now.dim = settings.dim;
            if (max) now.max = settings.max;
            now.ref = settings.ref;
            if (start) now.start = settings.start;
            if (presetLevel) now.presetLevel = settings.presetLevel;
            if (presetState) now.presetState = settings.presetState;
        });
}
