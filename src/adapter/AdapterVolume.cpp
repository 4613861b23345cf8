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
// with it (the change flag that announced it is gone by now). The question, the decision which
// fields to pass on and the passes are one step of the controller's volume path: a store under
// way on another thread (a fader waiting for its set message to go out) ends first, and a step
// that reads the controller's keys and then writes over its level sees no other question answered
// in between, whose keys that write would hide.
bool Adapter::queryVolume()
{
    if (busy.load())
        return false;
    auto* controller = link.load();
    if (controller == nullptr)
        return queryAndPassOnVolume (nullptr);
    bool result = false;
    controller->asOneVolumeStep ([&] { result = queryAndPassOnVolume (controller); });
    return result;
}

bool Adapter::queryAndPassOnVolume (ControllerLink* controller)
{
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

    const bool presetChanged = was.presetState != fresh.presetState;
    bool level = false;
    bool mute = false;
    bool dim = false;
    const auto passOn = [&] {
        constexpr auto source = ControllerLink::kFromReferenceController;
        const float replied = hnet::toSingle (fresh.level);
        const bool levelMoved = ! reply.levelMalformed && changedOnController (VolumeRecord::level, levelsDiffer (was.level, fresh.level));
        // A change of the preset state is the preset key, whatever level the reply holds: a
        // level the program sent after the press may stand in it.
        const bool presetKey = controller != nullptr && changedOnController (VolumeRecord::presetState, presetChanged);
        const float presetLevel = hnet::toSingle (fresh.presetLevel);
        if (presetKey && fresh.presetState && std::isfinite (presetLevel))
        {
            // Turned on: the key went to the preset's level. A level that is neither that nor
            // the one the record held was turned after the press, from the preset's level.
            controller->setVolumeByPresetKey (presetLevel, true, source);
            if (levelMoved && levelsDiffer (fresh.presetLevel, fresh.level))
                controller->setVolume (replied, source);
            level = true;
        }
        else if (presetKey && ! reply.levelMalformed)
        {
            // Turned off (or on to a preset level that is no number): the key went to the
            // level the controller holds now.
            controller->setVolumeByPresetKey (replied, fresh.presetState, source);
            level = true;
        }
        else
        {
            level = levelMoved;
            if (level && controller != nullptr)
                controller->setVolume (replied, source);
        }
        mute = changedOnController (VolumeRecord::mute, was.mute != fresh.mute);
        if (mute && controller != nullptr)
            controller->setMute (fresh.mute, ControllerLink::kFromReferenceController);
        dim = changedOnController (VolumeRecord::dim, was.dim != fresh.dim);
        if (dim && controller != nullptr)
            controller->setDim (fresh.dim, ControllerLink::kFromReferenceController);
    };
    passOn();

    // The other keys are taken as the controller holds them, each unless a store meanwhile
    // changed it. Level, mute and dim were stored by their pass-ons; without a controller above
    // the reply's are taken.
    vol.updateSeeing ([&] (Z120VolumeSettings& now, const VolumeRecord::Stamps& stamps) {
        const auto take = [&] (VolumeRecord::Field field, auto& into, const auto& value) {
            if (! storedSince (stamps[(size_t) field]))
                into = value;
        };
        VolumeRecord::forEachField ([&] (VolumeRecord::Field field, auto member) {
            if (field == VolumeRecord::level || field == VolumeRecord::mute || field == VolumeRecord::dim)
            {
                const bool changed = field == VolumeRecord::level ? level : field == VolumeRecord::mute ? mute : dim;
                if (controller != nullptr || ! changed)
                    return;
            }
            take (field, now.*member, fresh.*member);
        });
        // Without a controller above, a preset turned on puts its level in the record; with one,
        // the preset key's pass-on stored the level that plays.
        if (controller == nullptr && presetChanged && fresh.presetState && ! storedSince (stamps[(size_t) VolumeRecord::presetState]))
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
    const Z120VolumeSettings settings = VolumeRecord::newerOverLocked (wanted, stored, record.stamps);

    // What goes out: every plain field that differs (all when forced), "ref" always, and the
    // preset only with what changed, forced or not.
    bool sent[VolumeRecord::fieldCount] = {};
    VolumeRecord::forEachField ([&] (VolumeRecord::Field field, auto member) {
        sent[field] = force || fieldchanges::differs (settings.*member, stored.*member);
    });
    sent[VolumeRecord::ref] = true;
    sent[VolumeRecord::presetLevel] = fieldchanges::differs (settings.presetLevel, stored.presetLevel);
    sent[VolumeRecord::presetState] = fieldchanges::differs (settings.presetState, stored.presetState);
    const bool level = sent[VolumeRecord::level];
    const bool mute = sent[VolumeRecord::mute];
    const bool dim = sent[VolumeRecord::dim];
    const bool max = sent[VolumeRecord::max];
    const bool start = sent[VolumeRecord::start];
    const bool presetLevel = sent[VolumeRecord::presetLevel];
    const bool presetState = sent[VolumeRecord::presetState];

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
        VolumeRecord::forEachField ([&] (VolumeRecord::Field field, auto member) {
            if (sent[field])
                now.*member = settings.*member;
        });
    });
}
