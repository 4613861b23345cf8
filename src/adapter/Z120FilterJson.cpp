/*
 * Converts EQ bands and channels between JSON values and the filter records, with a Reader on the
 * way in and a Writer on the way out. A file band is reset to fixed defaults before the entry's
 * keys go over it, while a reply band is overlaid directly on its old values. Channels reach their
 * bands through sosOf.
 */
#include "Z120FilterJson.h"

#include <algorithm>

namespace filterjson
{
Z120Filter fileBand (const juce::var& entry, int absentX, Z120Filter band)
{
    const jsonsection::Reader reader (entry);
    // The resets must precede the reads, which leave a field alone when its key is absent. An
    // owner in the entry has no effect.
    band.owner = "DEVICE";
    band.type = "NOTCH";
    band.x = absentX;
    band.fc = 20.0;
    band.g = 0.0;
    band.q = 1.0;
    reader.read ("type", band.type);
    reader.read ("x", band.x);
    reader.read ("fc", band.fc);
    reader.read ("g", band.g);
    reader.read ("q", band.q);
    return band;
}

void readReplyBand (const juce::var& entry, Z120Filter& band)
{
    const jsonsection::Reader reader (entry);
    reader.read ("owner", band.owner);
    reader.read ("type", band.type);
    reader.read ("x", band.x);
    reader.read ("fc", band.fc);
    reader.read ("g", band.g);
    reader.read ("q", band.q);
}

void readReplyChannel (const juce::var& element, Z120ChannelFilters& channel)
{
    const jsonsection::Reader reader (element);
    reader.read ("id", channel.id);
    reader.read ("gaindb", channel.gaindb);
    reader.read ("sr", channel.sr);
    if (const auto* entries = sosOf (element))
    {
        // Three entries change bands 0 to 2 and leave 3 to 7 as they were.
        const int count = std::min (entries->size(), Z120ChannelFilters::kBandCount);
        for (int i = 0; i < count; ++i)
            readReplyBand ((*entries)[i], channel.bands[(size_t) i]);
    }
}

jsonsection::Writer bandMembers (const Z120Filter& band)
{
    jsonsection::Writer members;
    members.add ("x", band.x);
    members.add ("owner", band.owner);
    members.add ("type", band.type);
    members.add ("fc", band.fc);
    members.add ("g", band.g);
    members.add ("q", band.q);
    return members;
}

const juce::Array<juce::var>* sosOf (const juce::var& object)
{
    if (const auto* entries = jsonsection::Reader (object).find ("sos"))
        return entries->getArray();
    return nullptr;
}
} // namespace filterjson
