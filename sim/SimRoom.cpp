/*
 * Works out what is heard from simulated devices in a room. SimPlayback::of reduces a device's
 * settings to a gain, a delay and filter bands, and SimRoom joins these with the entry it keeps
 * for the device's unique id. From the two, render makes 16-bit samples while evaluate computes
 * arrival and tone levels directly, so both must model the same chain. One mutex guards the
 * entries and the background level; it is held just long enough to copy a value, and the
 * calculations run on the copies.
 */
#include "SimRoom.h"

#include "SimThreewayGen2.h"
#include "SimTwowayGen2.h"
#include "SimWooferExtensionGen2.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace sim
{
namespace
{
constexpr double kFullScale = 32767.0;
constexpr double kLevelUnity = 0x7FFFFF;
} // namespace

int SimRoomEntry::timeOfFlightSamples() const
{
    return (int) std::lround (timeOfFlightMs * measurementsignal::kSampleRate / 1000.0);
}

namespace
{
// A device that was never sent a level plays at its power-on 0 dB; the optional gain is in
// tenths of a dB.
SimPlayback levelAndDelayOf (const SimGen2Settings& s)
{
    SimPlayback playback;
    const double level = s.levelWord == 0 ? 1.0 : s.levelWord / kLevelUnity;
    // The first division turns tenths into dB, the second dB into an amplitude factor: a byte of
    // 60 is 6 dB, a factor of about 1.995.
    playback.gain = level * std::pow (10.0, s.optionalGainByte / 10.0 / 20.0);
    // A delay as long as the stream already silences all of it, so the cap loses nothing and keeps
    // the unsigned value within range of an int.
    playback.delaySamples = (int) std::min<uint32_t> (s.delaySamples, (uint32_t) measurementsignal::kStreamSamples);
    return playback;
}

template <typename Bands>
void addBands (SimPlayback& playback, const Bands& bands, size_t first)
{
    for (size_t i = first; i < bands.size(); ++i)
    {
        const auto& band = bands[i];
        playback.bands.push_back ({ band[0], band[1], band[2], band[3], band[4] });
    }
}
} // namespace

SimPlayback SimPlayback::of (const SimDevice& device)
{
    if (const auto* monitor = dynamic_cast<const SimTwowayGen2*> (&device))
    {
        SimPlayback playback = levelAndDelayOf (monitor->settings);
        addBands (playback, monitor->settings.bands, 0);
        return playback;
    }
    if (const auto* threeway = dynamic_cast<const SimThreewayGen2*> (&device))
    {
        SimPlayback playback = levelAndDelayOf (threeway->settings);
        addBands (playback, threeway->settings.bands, 0);
        return playback;
    }
    if (const auto* unit = dynamic_cast<const SimWooferExtensionGen2*> (&device))
    {
        // Its room filters; the BW and FW banks hold the unit's built-in sets, which are not
        // modelled here.
        SimPlayback playback = levelAndDelayOf (unit->settings);
        addBands (playback, unit->settings.biquadBands, kFirstWooferRoomBand);
        return playback;
    }
    // Any other kind of device gets a default SimPlayback.
    return {};
}

double SimPlayback::measuredDriverShare (const SimDevice& device, uint8_t operatingModeFlags)
{
    if (dynamic_cast<const SimWooferExtensionGen2*> (&device) == nullptr)
        return 1.0;
    // Each of the two drivers counts for half: muting one gives 0.5, muting both 0. Other devices
    // count in full whatever their flags.
    const bool backPlays = (operatingModeFlags & kMuteWoofer) == 0;
    const bool frontPlays = (operatingModeFlags & kMuteMiddle) == 0;
    return (backPlays ? 0.5 : 0.0) + (frontPlays ? 0.5 : 0.0);
}

void SimRoom::setEntry (uint32_t uniqueId, const SimRoomEntry& entry)
{
    std::lock_guard<std::mutex> guard (lock);
    entries[uniqueId] = entry;
}

bool SimRoom::hasEntry (uint32_t uniqueId) const
{
    std::lock_guard<std::mutex> guard (lock);
    return entries.count (uniqueId) != 0;
}

SimRoomEntry SimRoom::entry (uint32_t uniqueId) const
{
    std::lock_guard<std::mutex> guard (lock);
    const auto found = entries.find (uniqueId);
    // Returns a copy, so a later setEntry does not disturb a calculation under way. An unknown id
    // gives a default entry, not an error; hasEntry tells the two apart.
    return found != entries.end() ? found->second : SimRoomEntry {};
}

std::vector<int16_t> SimRoom::render (const std::vector<Player>& players, double masterGain) const
{
    namespace signal = measurementsignal;
    std::vector<double> mix ((size_t) signal::kStreamSamples, 0.0);

    for (const auto& player : players)
    {
        const SimRoomEntry e = entry (player.uniqueId);
        const double scale = masterGain * player.playback.gain * std::pow (10.0, e.sensitivityDb / 20.0);
        const long delay = (long) e.latencySamples + player.playback.delaySamples + e.timeOfFlightSamples();

        // Filters carry state from sample to sample, so each player gets a chain of its own,
        // starting at rest.
        std::vector<biquad::Filter> chain;
        for (const auto& band : player.playback.bands)
            chain.emplace_back (band);
        for (const auto& peak : e.peaks)
            chain.emplace_back (biquad::peaking (peak.frequencyHz, peak.gainDb, peak.q));

        for (long n = 0; n < signal::kStreamSamples; ++n)
        {
            // Before its delay has passed a player feeds silence into its filters; afterwards the
            // signal starts from its own sample 0.
            double v = n >= delay ? signal::sample (n - delay) : 0.0;
            for (auto& filter : chain)
                v = filter.process (v);
            mix[(size_t) n] += scale * v;
        }
    }

    std::vector<int16_t> samples (mix.size());
    // Clamping makes a loud mix clip instead of wrapping round: a sum of 1.5 would be about 49151
    // and becomes 32767.
    for (size_t n = 0; n < mix.size(); ++n)
        samples[n] = (int16_t) std::clamp (std::lround (mix[n] * kFullScale), -32768L, 32767L);
    return samples;
}

SimRoom::Hearing SimRoom::evaluate (uint32_t uniqueId, const SimPlayback& playback) const
{
    const SimRoomEntry e = entry (uniqueId);
    Hearing hearing;
    hearing.arrivalSamples = e.latencySamples + playback.delaySamples + e.timeOfFlightSamples();
    for (int k = 0; k < measurementsignal::kToneCount; ++k)
    {
        const double f = measurementsignal::toneFrequency (k);
        // Gains that render multiplies are added here in dB: a playback gain of 0.5 contributes
        // about -6.02. There is no master gain in this figure.
        double level = e.sensitivityDb + 20.0 * std::log10 (playback.gain);
        for (const auto& band : playback.bands)
            level += biquad::magnitudeDb (band, f);
        for (const auto& peak : e.peaks)
            level += biquad::magnitudeDb (biquad::peaking (peak.frequencyHz, peak.gainDb, peak.q), f);
        hearing.toneLevelDb[(size_t) k] = level;
    }
    return hearing;
}
void SimRoom::setBackgroundLevelDb (double dB)
{
    std::lock_guard<std::mutex> guard (lock);
    background = dB;
}

double SimRoom::backgroundLevelDb() const
{
    std::lock_guard<std::mutex> guard (lock);
    return background;
}

double SimRoom::listeningLevelDb (const std::vector<Source>& sources, double masterDb,
                                  const std::vector<TonePlayer>& tonePlayers) const
{
    // Starting from the background keeps the logarithm at the end defined when nothing plays. The
    // calls to backgroundLevelDb and entry each take the mutex, so this method must not hold it
    // itself.
    double power = std::pow (10.0, backgroundLevelDb() / 10.0);
    for (const auto& source : sources)
    {
        const double levelDb = kCalibrationSignalSplDb + entry (source.uniqueId).sensitivityDb + masterDb + source.levelDb;
        power += std::pow (10.0, levelDb / 10.0);
    }

    // Tones of different frequencies add as powers, players of one frequency as phasors.
    std::map<double, std::complex<double>> toneSums;
    for (const auto& player : tonePlayers)
    {
        const SimRoomEntry e = entry (player.uniqueId);
        const double levelDb = kCalibrationSignalSplDb - kAlignmentToneBelowFullScaleDb + e.sensitivityDb + masterDb
                               + player.levelDb;
        const double arrivalSeconds = (double) (e.latencySamples + player.delaySamples + e.timeOfFlightSamples())
                                      / measurementsignal::kSampleRate;
        // A later arrival turns the phasor back. A 100 Hz tone arriving 5 ms after an equal one is
        // half a turn behind and cancels it.
        const double turn = -2.0 * measurementsignal::kPi * player.frequencyHz * arrivalSeconds;
        // Only exactly equal frequency values share a sum. The magnitude is an amplitude, hence
        // the 20, and std::norm squares it to a power below: two equal tones in phase give about 6
        // dB more, not 3.
        toneSums[player.frequencyHz] += std::polar (std::pow (10.0, levelDb / 20.0), turn);
    }
    for (const auto& [frequency, sum] : toneSums)
        power += std::norm (sum);
    return 10.0 * std::log10 (power);
}
} // namespace sim
