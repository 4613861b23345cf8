/*
 * Turns a recorded take into an arrival time and one level per tone. readTake checks the WAV
 * format and the capture lead-in and hands on the first channel without that lead-in. analyseTake
 * finds the impulse in those samples and measures the multitone at a fixed distance after it, so
 * an error in the arrival would shift the measured stretch too. referenceLevel condenses the
 * levels to a single figure.
 */
#include "TakeAnalysis.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace optimiser
{
namespace signal = sim::measurementsignal;

namespace
{
constexpr int kSilentFrames = 5000;
constexpr int kMarkFrames = 24;
constexpr int kMark = 0x6FFF;
// 5000 silent frames, 24 at the mark and one more of silence: sample 0 of a take is frame 5025.
constexpr int kLeadInFrames = kSilentFrames + kMarkFrames + 1;
constexpr int kSettlingPeriods = 2;
constexpr int kAnalysedPeriods = 4;
constexpr double kFullScale = 32767.0;

uint32_t littleEndian (const std::vector<uint8_t>& bytes, size_t at, int count)
{
    // Goes from the last byte down: 0x80, 0xBB gives 0xBB80, or 48000. The caller must keep `at +
    // count` within the bytes.
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + (size_t) i];
    return value;
}

bool hasTag (const std::vector<uint8_t>& bytes, size_t at, const char* tag)
{
    return at + 4 <= bytes.size() && std::equal (tag, tag + 4, bytes.begin() + (long) at);
}
} // namespace

bool readTake (const std::string& path, std::vector<int>& samples, std::string& error)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return (error = "missing take " + path, false);
    const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (! hasTag (bytes, 0, "RIFF") || ! hasTag (bytes, 8, "WAVE"))
        return (error = "not a WAV file: " + path, false);

    bool formatOk = false;
    size_t dataAt = 0, dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const size_t size = littleEndian (bytes, at + 4, 4);
        if (hasTag (bytes, at, "fmt ") && at + 8 + 16 <= bytes.size())
            formatOk = littleEndian (bytes, at + 8, 2) == 1 && littleEndian (bytes, at + 10, 2) == 2
                       && littleEndian (bytes, at + 12, 4) == (uint32_t) signal::kSampleRate
                       && littleEndian (bytes, at + 22, 2) == 16;
        if (hasTag (bytes, at, "data"))
        {
            dataAt = at + 8;
            // A data size beyond the end of the file is cut to the bytes there are.
            dataSize = std::min (size, bytes.size() - dataAt);
            break;
        }
        // Chunks are padded to even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (! formatOk)
        return (error = "not a 48 kHz 16-bit two-channel WAV file: " + path, false);

    const size_t frames = dataSize / 4;
    // The first two bytes of a four-byte frame; the cast to int16_t restores the sign, so 0xFFFF
    // is -1.
    const auto channel0 = [&] (size_t frame) { return (int) (int16_t) littleEndian (bytes, dataAt + 4 * frame, 2); };
    bool leadIn = frames > (size_t) kLeadInFrames;
    for (int f = 0; leadIn && f < kLeadInFrames; ++f)
        leadIn = channel0 ((size_t) f) == (f >= kSilentFrames && f < kSilentFrames + kMarkFrames ? kMark : 0);
    if (! leadIn)
        return (error = "no capture lead-in: " + path, false);

    samples.clear();
    for (size_t f = kLeadInFrames; f < frames; ++f)
        samples.push_back (channel0 (f));
    return true;
}

bool analyseTake (const std::vector<int>& samples, TakeResult& result, std::string& error)
{
    // The search ends before the multitone can begin, so its peaks are not taken for the impulse.
    const size_t window = std::min (samples.size(), (size_t) signal::kMultitoneStart);
    int largest = 0;
    for (size_t n = 0; n < window; ++n)
        largest = std::max (largest, std::abs (samples[n]));
    if (largest == 0)
        return (error = "no impulse in the take", false);
    // The first sample of at least half the peak: with a peak of 1000, the first to reach 500. The
    // peak itself ends the loop at the latest.
    size_t arrival = 0;
    while (2 * std::abs (samples[arrival]) < largest)
        ++arrival;
    result.arrivalSamples = (int) arrival;

    // Two periods are skipped so the response has settled, then whole periods are analysed, which
    // keeps the tones from leaking into each other.
    const size_t start = arrival + signal::kMultitoneStart + kSettlingPeriods * signal::kPeriod;
    const size_t length = (size_t) kAnalysedPeriods * signal::kPeriod;
    if (start + length > samples.size())
        return (error = "the take is too short", false);

    const double reference = signal::multitone().toneAmplitude * kFullScale;
    for (int k = 0; k < signal::kToneCount; ++k)
    {
        const double w = 2.0 * signal::kPi * signal::toneBin (k) / signal::kPeriod;
        // The tone's phasor turned one sample at a time (exact enough over 49,152 steps).
        const std::complex<double> step = std::polar (1.0, -w);
        std::complex<double> phasor (1.0, 0.0), sum;
        for (size_t n = 0; n < length; ++n)
        {
            sum += (double) samples[start + n] * phasor;
            phasor *= step;
        }
        // Twice the sum's magnitude over the length is a sine's amplitude. Half the played
        // amplitude gives about -6 dB; the floor of 1e-10 stops a silent tone at -200 dB instead
        // of minus infinity.
        const double amplitude = 2.0 * std::abs (sum) / (double) length;
        result.toneLevelDb[(size_t) k] = 20.0 * std::log10 (std::max (amplitude / reference, 1e-10));
    }
    return true;
}

double referenceLevel (const ToneLevels& levels)
{
    double sum = 0.0;
    int count = 0;
    for (int k = 0; k < signal::kToneCount; ++k)
    {
        const double f = signal::toneFrequency (k);
        if (f >= 500.0 && f <= 2000.0)
        {
            sum += levels[(size_t) k];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}
} // namespace optimiser
