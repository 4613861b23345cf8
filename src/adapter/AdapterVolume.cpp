#include "Adapter.h"

#include "hnet/DeviceWord.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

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

// The reply is compared with the record as it was when the question went out: a field that
// differs is a change made on the controller, passed on through the controller's volume path
// (which hands its result back through setVolume). A field that a store of ours changed after
// the controller answered (a mute from MIDI, a level from the panel) holds a newer value than the
// reply and is left as stored; that store's own message brings the controller along. Nothing else
// of the reply undoes a store made meanwhile, so a change the controller made is never dropped
// with it (the change flag that announced it is gone by now).
bool Adapter::queryVolume()
{
    if (busy.load())
        return false;
    VolumeRecord::Snapshot asked;
    uint64_t storesAnswered = 0;
    std::optional<juce::var> section;
    {
        std::lock_guard<std::mutex> lock (adapterLock());
        asked = vol.snapshot();
        section = querySectionLocked (kVolumeSection);
        storesAnswered = vol.storeCount();
    }
    if (! section)
        return false;

    const auto reply = volumeFrom (*section);
    const auto& fresh = reply.settings;
    const auto& was = asked.value;
    auto* controller = link.load();
    const auto self = std::this_thread::get_id();

    // Whether a store made after the question changed the field. The stores of this call's own
    // pass-ons (on this thread, after the answer) do not count: they carry the reply's values.
    const auto storedSince = [&] (const VolumeRecord::Stamp& stamp) {
        return stamp.order > asked.stores && ! (stamp.by == self && stamp.order > storesAnswered);
    };
    const auto changedOnController = [&] (VolumeRecord::Field field, bool differs) {
        return differs && ! storedSince (vol.snapshot().stamps[(size_t) field]);
    };

    // A malformed level must not move the monitoring level: the stored one stays.
    if (reply.levelMalformed)
        juce::Logger::writeToLog ("Z120: a volume reply's level is not a finite number; the level is kept");

    const bool level = ! reply.levelMalformed && changedOnController (VolumeRecord::level, levelsDiffer (was.level, fresh.level));
    if (level && controller != nullptr)
        controller->setVolume (hnet::toSingle (fresh.level), ControllerLink::kFromReferenceController);
    const bool mute = changedOnController (VolumeRecord::mute, was.mute != fresh.mute);
    if (mute && controller != nullptr)
        controller->setMute (fresh.mute, ControllerLink::kFromReferenceController);
    const bool dim = changedOnController (VolumeRecord::dim, was.dim != fresh.dim);
    if (dim && controller != nullptr)
        controller->setDim (fresh.dim, ControllerLink::kFromReferenceController);

    const bool presetChanged = was.presetState != fresh.presetState;

    // The other keys are taken as the controller holds them, each unless a store meanwhile
    // changed it. Level, mute and dim were stored by their pass-ons; without a controller above
    // the reply's are taken.
    vol.updateSeeing ([&] (Z120VolumeSettings& now, const VolumeRecord::Stamps& stamps) {
        const auto take = [&] (VolumeRecord::Field field, auto& into, const auto& value) {
            if (! storedSince (stamps[(size_t) field]))
                into = value;
        };
        if (controller == nullptr)
        {
            if (level)
                take (VolumeRecord::level, now.level, fresh.level);
            if (mute)
                take (VolumeRecord::mute, now.mute, fresh.mute);
            if (dim)
                take (VolumeRecord::dim, now.dim, fresh.dim);
        }
        take (VolumeRecord::max, now.max, fresh.max);
        take (VolumeRecord::ref, now.ref, fresh.ref);
        take (VolumeRecord::start, now.start, fresh.start);
        take (VolumeRecord::presetLevel, now.presetLevel, fresh.presetLevel);
        take (VolumeRecord::presetState, now.presetState, fresh.presetState);
        if (presetChanged && fresh.presetState && ! storedSince (stamps[(size_t) VolumeRecord::presetState]))
            take (VolumeRecord::level, now.level, fresh.presetLevel);
    });
    return level || mute || dim || presetChanged;
}

// Decided, sent and stored under the adapter lock, so that the record's order of stores is the
// order in which their messages reach the controller.
void Adapter::setVolume (const Z120VolumeSettings& wanted, bool force)
{
    const bool toController = generation() == AdapterReferenceController;   // may probe: before the lock
    std::lock_guard<std::mutex> lock (adapterLock());
    const auto record = vol.snapshot();
    const auto& stored = record.value;

    // A field stored since the caller took its copy keeps its stored value: the copy's is older
    // (a mute passed on from the controller while the copy waited for this lock).
    Z120VolumeSettings settings = wanted;
    const auto keepNewer = [&] (VolumeRecord::Field field, auto& into, const auto& value) {
        if (wanted.takenAt != Z120VolumeSettings::kWhole && record.stamps[(size_t) field].order > wanted.takenAt)
            into = value;
    };
    keepNewer (VolumeRecord::level, settings.level, stored.level);
    keepNewer (VolumeRecord::max, settings.max, stored.max);
    keepNewer (VolumeRecord::ref, settings.ref, stored.ref);
    keepNewer (VolumeRecord::start, settings.start, stored.start);
    keepNewer (VolumeRecord::mute, settings.mute, stored.mute);
    keepNewer (VolumeRecord::dim, settings.dim, stored.dim);
    keepNewer (VolumeRecord::presetLevel, settings.presetLevel, stored.presetLevel);
    keepNewer (VolumeRecord::presetState, settings.presetState, stored.presetState);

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

    if (members.holdsNonFinite())
    {
        juce::Logger::writeToLog ("Z120: \"" + juce::String (kVolumeSection) + "\" settings holding a number that is not finite were not sent");
        return;
    }
    if (toController)
        sendCommandLocked (members.messageText (kVolumeSection));

    // Only what this call sent is stored.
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
