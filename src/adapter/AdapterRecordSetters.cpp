// The reference controller's output sections ("aout", "dout") and its user EQ ("ueq"). The
// program only sends them. Two copies of each record: the adapter's, holding what was last
// sent, and the active group preset's; every setter leaves them equal to the record passed in.
// The link takes the node-list lock: these setters hold none of the adapter's locks when they
// call it.
#include "Adapter.h"
#include "FieldChanges.h"

namespace
{
constexpr const char* kUserEqSection = "ueq";
constexpr const char* kUserEqChannel = "M";
// Bands 0 and 1 are peaking bands, 2 and 3 the tilt's slope bands; the rest are not used.
constexpr int kPeakingBands = 2;
constexpr int kUserEqBands = 4;
constexpr double kGraphSampleRate = 48000.0;

using fieldchanges::differs;

jsonsection::Writer outputMembers (const Z120OutputSettings& settings, const Z120OutputSettings& stored, bool force)
{
    jsonsection::Writer members;
    members.addIf (force || settings.eqbp != stored.eqbp, "eqbp", settings.eqbp);
    jsonsection::Writer levels;
    levels.addIf (force || differs (settings.trim, stored.trim), "trim", settings.trim);
    levels.addIf (force || differs (settings.lGain, stored.lGain), "lGain", settings.lGain);
    levels.addIf (force || differs (settings.rGain, stored.rGain), "rGain", settings.rGain);
    levels.addIf (force || settings.lMute != stored.lMute, "lMute", settings.lMute);
    levels.addIf (force || settings.rMute != stored.rMute, "rMute", settings.rMute);
    members.addIfNotEmpty ("levels", levels);
    return members;
}

// The band as the controller takes it: owner and type are the protocol's, not the record's,
// and a slope band carries its gain alone.
jsonsection::Writer userEqBandMembers (int position, const Z120Filter& band)
{
    const bool peaking = position < kPeakingBands;
    jsonsection::Writer members;
    members.add ("x", band.x);
    members.add ("owner", "DEVICE");
    members.add ("type", peaking ? "NOTCH" : "SLOPE");
    if (peaking)
        members.add ("fc", band.fc);
    members.add ("g", band.g);
    if (peaking)
        members.add ("q", band.q);
    return members;
}

bool bandDiffers (const Z120Filter& a, const Z120Filter& b)
{
    return differs (a.fc, b.fc) || differs (a.g, b.g) || differs (a.q, b.q);
}

FilterBand graphBand (int position, const juce::String& type, double frequency, double gain, double q)
{
    FilterBand band;
    band.id = position;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.q = q;
    band.sampleRate = kGraphSampleRate;
    band.calculateCoefficients();
    return band;
}
} // namespace

bool Adapter::setOutputLevels (const char* section, GuardedRecord<Z120OutputSettings>& record,
                               const Z120OutputSettings& settings, bool force)
{
    if (! sendSection (section, outputMembers (settings, record.get(), force)))
        return false;
    record.set (settings);
    return true;
}

void Adapter::setAnalogOutLevels (Z120OutputSettings settings, bool force)
{
    if (! setOutputLevels ("aout", aout, settings, force))
        return;
    if (auto* l = link.load())
        l->storeActiveGroupAnalogOut (settings);
}

void Adapter::setDigitalOutLevels (Z120OutputSettings settings, bool force)
{
    if (! setOutputLevels ("dout", dout, settings, force))
        return;
    if (auto* l = link.load())
        l->storeActiveGroupDigitalOut (settings);
}

void Adapter::setUserEq (Z120UserEq settings, bool force)
{
    const auto stored = ueq.get();

    jsonsection::Writer members;
    members.addIf (force || settings.enabled != stored.enabled, "enabled", settings.enabled);

    std::vector<jsonsection::Writer> bands;
    for (int i = 0; i < kUserEqBands; ++i)
    {
        const auto& band = settings.channel.bands[(size_t) i];
        if (force || bandDiffers (band, stored.channel.bands[(size_t) i]))
            bands.push_back (userEqBandMembers (i, band));
    }
    if (! bands.empty())
    {
        jsonsection::Writer channel;
        channel.add ("id", kUserEqChannel);
        channel.add ("sos", bands);
        members.add ("filt", std::vector<jsonsection::Writer> { channel });
    }

    if (! sendSection (kUserEqSection, members))
        return;
    ueq.set (settings);
    if (auto* l = link.load())
        l->storeActiveGroupUserEq (settings);
}

std::vector<FilterBand> Adapter::userEqGraphBands()
{
    if (auto* l = link.load())
        if (auto groupCopy = l->activeGroupUserEq())
            ueq.set (*groupCopy);

    const auto bands = ueq.get().channel.bands;
    // Both shelves of the tilt are drawn with the first slope band's gain.
    const double tilt = bands[2].g;
    return {
        graphBand (0, "NOTCH", bands[0].fc, bands[0].g, bands[0].q),
        graphBand (1, "NOTCH", bands[1].fc, bands[1].g, bands[1].q),
        graphBand (2, "HISHELF", 500.0, tilt, 0.4),
        graphBand (3, "HISHELF", 6000.0, tilt, 0.36),
    };
}
