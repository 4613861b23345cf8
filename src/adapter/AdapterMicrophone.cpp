// The measurement microphone's section ("mic"): its serial number read back, its record sent,
// and its calibration file. The record is the adapter's alone; no group preset keeps one.
#include "Adapter.h"
#include "Z120FilterJson.h"

#include <algorithm>

namespace
{
constexpr const char* kMicrophoneSection = "mic";
constexpr int kMicrophoneBands = 6;
} // namespace

bool Adapter::queryMicrophone()
{
    const auto section = querySection (kMicrophoneSection);
    if (! section)
        return false;

    // Only the serial number is read back; the gain and the bands stay as the program sent them.
    juce::String serial;
    if (const auto* sn = jsonsection::Reader (*section).find ("sn"))
        serial = jsonsection::serialText (*sn);

    bool changed = false;
    mic.update ([&] (Z120MicrophoneSettings& stored) {
        changed = stored.sn != serial;
        if (changed)
            stored.sn = serial;
    });
    return changed;
}

void Adapter::setMicrophone (const Z120MicrophoneSettings& settings)
{
    // The controller takes the bands as notches at their positions, without gain.
    std::vector<jsonsection::Writer> bands;
    for (int position = 0; position < kMicrophoneBands; ++position)
    {
        const auto& band = settings.filt[(size_t) position];
        jsonsection::Writer members;
        members.add ("x", position);
        members.add ("owner", "DEVICE");
        members.add ("type", "NOTCH");
        members.add ("fc", band.fc);
        members.add ("g", 0);
        members.add ("q", band.q);
        bands.push_back (members);
    }
    jsonsection::Writer filter;
    filter.add ("gaindb", settings.gaindb);
    filter.add ("sos", bands);

    jsonsection::Writer members;
    members.add ("sn", settings.sn);
    members.addIfNotEmpty ("filt", filter);

    if (sendSection (kMicrophoneSection, members))
        mic.set (settings);
}

void Adapter::loadMicrophoneFile (const juce::File& file)
{
    const auto document = jsonsection::readSettingsFile (file);
    const auto* section = jsonsection::Reader (document).find (kMicrophoneSection);
    if (section == nullptr)
        return;

    auto record = mic.get();
    const jsonsection::Reader reader (*section);
    if (const auto* sn = reader.find ("sn"))
        record.sn = jsonsection::serialText (*sn);

    if (const auto* filter = reader.find ("filt"))
    {
        jsonsection::Reader (*filter).read ("gaindb", record.gaindb);
        // The record holds six bands; further entries have nowhere to go.
        if (const auto* entries = filterjson::sosOf (*filter))
            for (int i = 0; i < std::min (entries->size(), kMicrophoneBands); ++i)
                record.filt[(size_t) i] = filterjson::fileBand ((*entries)[i], i, record.filt[(size_t) i]);
    }
    setMicrophone (record);
}
