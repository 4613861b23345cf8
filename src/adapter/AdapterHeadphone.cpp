// The headphone section ("hp"). Two copies of the record: the adapter's, mirroring the
// controller, and the active group preset's, which the group restores; every operation here
// leaves them equal. The link takes the node-list lock, so it is called with none of the
// adapter's locks held.
#include "Adapter.h"
#include "FieldChanges.h"
#include "Z120FilterJson.h"

#include <algorithm>

namespace
{
constexpr const char* kHeadphoneSection = "hp";
// Bands 6 and 7 of a channel are never sent.
constexpr int kSentBands = 6;
// The variant tags a headphone EQ file's name may carry, in the order they are looked for.
constexpr const char* kVariantTags[] = { "_LL", "_LR", "_VL", "_VR" };

Z120HeadphoneSettings headphoneFrom (const juce::var& section)
{
    Z120HeadphoneSettings fresh;
    const jsonsection::Reader reader (section);
    if (const auto* sn = reader.find ("sn"))
        fresh.sn = jsonsection::serialText (*sn);
    reader.read ("spl1vrms", fresh.spl1vrms);
    reader.read ("eqbp", fresh.eqbp);
    const auto levels = reader.nested ("levels");
    levels.read ("trim", fresh.trim);
    levels.read ("lGain", fresh.lGain);
    levels.read ("rGain", fresh.rGain);
    levels.read ("lMute", fresh.lMute);
    levels.read ("rMute", fresh.rMute);

    // Left, then right when the reply carries it; a missing element leaves its default.
    if (const auto* filter = reader.find ("filt"))
        if (const auto* channels = filter->getArray())
        {
            if (channels->size() > 0)
                filterjson::readReplyChannel ((*channels)[0], fresh.left);
            if (channels->size() > 1)
                filterjson::readReplyChannel ((*channels)[1], fresh.right);
        }
    return fresh;
}

using fieldchanges::differs;
using fieldchanges::takeIfDiffers;

jsonsection::Writer channelMembers (const Z120ChannelFilters& channel)
{
    std::vector<jsonsection::Writer> bands;
    for (int i = 0; i < kSentBands; ++i)
        bands.push_back (filterjson::bandMembers (channel.bands[(size_t) i]));
    jsonsection::Writer members;
    members.add ("id", channel.id);
    members.add ("gaindb", channel.gaindb);
    members.add ("sos", bands);
    return members;
}

// A file's channel over the group's: id, gain and sample rate from the file or their empty
// values, bands from its "sos" entries; bands past the entries keep the group's.
void readFileChannel (const juce::var& element, Z120ChannelFilters& channel)
{
    const jsonsection::Reader reader (element);
    channel.id = {};
    channel.gaindb = 0.0;
    channel.sr = 0;
    reader.read ("id", channel.id);
    reader.read ("gaindb", channel.gaindb);
    reader.read ("sr", channel.sr);
    if (const auto* entries = filterjson::sosOf (element))
    {
        const int count = std::min (entries->size(), Z120ChannelFilters::kBandCount);
        for (int i = 0; i < count; ++i)
            channel.bands[(size_t) i] = filterjson::fileBand ((*entries)[i], i + 1, channel.bands[(size_t) i]);
    }
}

// The tag in the file's own name (not its folders), once every character of ".json" is gone.
juce::String variantTagOf (const juce::File& file)
{
    const auto name = file.getFileName().removeCharacters (".json");
    for (const char* tag : kVariantTags)
        if (name.contains (tag))
            return tag;
    return {};
}
} // namespace

bool Adapter::queryHeadphone()
{
    const auto section = querySection (kHeadphoneSection);
    if (! section)
        return false;

    const auto fresh = headphoneFrom (*section);
    bool changed = false;
    hp.update ([&] (Z120HeadphoneSettings& stored) {
        auto take = [&changed] (auto& field, const auto& value) { changed |= takeIfDiffers (field, value); };
        take (stored.trim, fresh.trim);
        take (stored.lGain, fresh.lGain);
        take (stored.rGain, fresh.rGain);
        take (stored.lMute, fresh.lMute);
        take (stored.rMute, fresh.rMute);
        take (stored.spl1vrms, fresh.spl1vrms);
        take (stored.eqbp, fresh.eqbp);
        take (stored.sn, fresh.sn);
        // The channels take no part in the comparison: what the controller holds is taken.
        stored.left = fresh.left;
        stored.right = fresh.right;
    });

    if (auto* l = link.load())
        l->storeActiveGroupHeadphone (hp.get());
    return changed;
}

void Adapter::setHeadphone (Z120HeadphoneSettings settings, bool force)
{
    const auto stored = hp.get();

    jsonsection::Writer members;
    members.addIf (force || differs (settings.sn, stored.sn), "sn", settings.sn);
    members.addIf (force || differs (settings.eqbp, stored.eqbp), "eqbp", settings.eqbp);
    members.addIf (force || differs (settings.spl1vrms, stored.spl1vrms), "spl1vrms", settings.spl1vrms);
    // The EQ goes only when forced: a load of an EQ file or a push of the group.
    if (force)
        members.add ("filt", std::vector<jsonsection::Writer> { channelMembers (settings.left), channelMembers (settings.right) });

    jsonsection::Writer levels;
    levels.addIf (force || differs (settings.trim, stored.trim), "trim", settings.trim);
    levels.addIf (force || differs (settings.lGain, stored.lGain), "lGain", settings.lGain);
    levels.addIf (force || differs (settings.rGain, stored.rGain), "rGain", settings.rGain);
    levels.addIf (force || differs (settings.lMute, stored.lMute), "lMute", settings.lMute);
    levels.addIf (force || differs (settings.rMute, stored.rMute), "rMute", settings.rMute);
    members.addIfNotEmpty ("levels", levels);

    if (! sendSection (kHeadphoneSection, members))
        return;
    hp.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupHeadphone (settings);
}

void Adapter::loadHeadphoneEqFile (const juce::File& file)
{
    const auto document = jsonsection::readSettingsFile (file);
    const auto* section = jsonsection::Reader (document).find (kHeadphoneSection);
    if (section == nullptr)
        return;

    auto record = currentGroupHeadphoneSettings();
    const jsonsection::Reader reader (*section);
    if (const auto* sn = reader.find ("sn"))
        record.sn = jsonsection::serialText (*sn) + variantTagOf (file);
    reader.read ("spl1vrms", record.spl1vrms);

    // Left, then right; a file that carries only the left leaves the right as the group has it.
    if (const auto* filter = reader.find ("filt"))
        if (const auto* channels = filter->getArray())
        {
            if (channels->size() > 0)
                readFileChannel ((*channels)[0], record.left);
            if (channels->size() > 1)
                readFileChannel ((*channels)[1], record.right);
        }
    setHeadphone (record, true);
}

Z120HeadphoneSettings Adapter::currentGroupHeadphoneSettings() const
{
    if (auto* l = link.load())
        if (auto settings = l->activeGroupHeadphoneSettings())
            return *settings;
    return hp.get();
}
