#pragma once

#include "SimBiquad.h"
#include "SimMeasurementSignal.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace sim
{
class SimDevice;

// How one device sounds at the measurement microphone.
struct SimRoomEntry
{
    static constexpr int kMaxFilters = 4;
    static constexpr int kDefaultLatencySamples = 730;   // a second-generation monitor's 15.21 ms

    struct Peak
    {
        double frequencyHz = 1000.0;
        double gainDb = 0.0;
        double q = 1.0;
    };

    double timeOfFlightMs = 0.0;         // whole samples at 48 kHz
    double sensitivityDb = -20.0;        // dBFS at the microphone at master 0 dB, device level 0 dB
    std::vector<Peak> peaks;             // the room's fixed response here, at most kMaxFilters
    int latencySamples = kDefaultLatencySamples;

    int timeOfFlightSamples() const;
};

// What a device plays with: its level, delay and equaliser as its frames set them.
struct SimPlayback
{
    double gain = 1.0;
    int delaySamples = 0;
    std::vector<biquad::Coefficients> bands;

    // A second-generation two-way or three-way monitor's or woofer unit's decoded settings
    // (level, optional gain, delay and room filters: a woofer unit's biquad bands from 4 on); any
    // other device plays flat, 0 dB, no delay.
    static SimPlayback of (const SimDevice& device);

    // The share of a device's sound that plays in a measurement whose operating-mode frame has
    // these driver-mute flags (byte 3: 0x10 woofer, 0x08 middle, 0x04 tweeter; a set bit mutes
    // the driver). A woofer unit's back driver is its woofer and its front driver its middle
    // driver, each half of its sound; other devices play whole.
    static double measuredDriverShare (const SimDevice& device, uint8_t operatingModeFlags);
    static constexpr uint8_t kMuteWoofer = 0x10;
    static constexpr uint8_t kMuteMiddle = 0x08;
    static constexpr uint8_t kMuteTweeter = 0x04;
    static constexpr size_t kFirstWooferRoomBand = 4;
};

// The measurement room behind the simulated adapter's microphone. While a network has one, a
// measurement stream carries what the room's microphone hears in place of a sine.
class SimRoom
{
public:
    void setEntry (uint32_t uniqueId, const SimRoomEntry& entry);
    bool hasEntry (uint32_t uniqueId) const;
    SimRoomEntry entry (uint32_t uniqueId) const;   // the defaults for a device without one

    struct Player
    {
        uint32_t uniqueId = 0;
        SimPlayback playback;
    };

    // The stream of one measurement: every player's signal x master gain x its gain, through
    // its bands, delayed by latency + its delay + time of flight, through the room's peaks,
    // scaled by the sensitivity, summed, rounded and clipped to 16 bits.
    std::vector<int16_t> render (const std::vector<Player>& players, double masterGain) const;

    // What a listener hears of a device in normal playback at master 0 dB.
    struct Hearing
    {
        int arrivalSamples = 0;
        std::array<double, measurementsignal::kToneCount> toneLevelDb {};
    };
    Hearing evaluate (uint32_t uniqueId, const SimPlayback& playback) const;

    // The room's own noise at the listening position, in dB SPL.
    void setBackgroundLevelDb (double dB);
    double backgroundLevelDb() const;

    // One device that plays its level-calibration signal, at its level in dB.
    struct Source
    {
        uint32_t uniqueId = 0;
        double levelDb = 0.0;
    };
    static constexpr double kCalibrationSignalSplDb = 100.0;   // at sensitivity, master and level 0 dB

    // One device that plays the phase-alignment tone: a sine at `frequencyHz`, at its level in
    // dB, delayed by its delay word.
    struct TonePlayer
    {
        uint32_t uniqueId = 0;
        double levelDb = 0.0;
        int delaySamples = 0;
        double frequencyHz = 0.0;
    };
    static constexpr double kAlignmentToneBelowFullScaleDb = 20.0;

    // The level the microphone hears now in dB SPL: the background and every source at
    // 100 dB SPL + its sensitivity + the master level + its level, added as powers. The tone
    // players of one frequency add up coherently first: each a phasor of 20 dB less than a
    // source of its level, turned by its arrival (latency + its delay + time of flight).
    double listeningLevelDb (const std::vector<Source>& sources, double masterDb,
                             const std::vector<TonePlayer>& tonePlayers = {}) const;

private:
    mutable std::mutex lock;
    std::map<uint32_t, SimRoomEntry> entries;
    double background = 40.0;   // a quiet studio
};
} // namespace sim
