/*
 * Greedy fit of peaking cuts to a measured tone response. Each round of fitNotches adds the summed
 * response of the notches already placed to the excess over the reference, so a later notch
 * answers what the earlier ones left. meanResponse makes the averaged input that callers fit.
 */
#include "NotchFit.h"

#include "sim/SimBiquad.h"

namespace optimiser
{
namespace signal = sim::measurementsignal;

namespace
{
constexpr double kSmallestExcessDb = 1.0;
} // namespace

double notchSumDb (const std::vector<Notch>& notches, double frequencyHz)
{
    double sum = 0.0;
    for (const auto& notch : notches)
        sum += sim::biquad::magnitudeDb (sim::biquad::peaking (notch.frequencyHz, notch.gainDb, notch.q), frequencyHz);
    return sum;
}

std::vector<Notch> fitNotches (const ToneLevels& response, double reference, double highestHz)
{
    std::vector<Notch> notches;
    while ((int) notches.size() < kMaxNotches)
    {
        int worst = -1;
        // Starting at the threshold makes 1 dB itself too little; when no tone beats it, `worst`
        // stays -1 and the fit ends early.
        double worstExcess = kSmallestExcessDb;
        for (int k = 0; k < signal::kToneCount; ++k)
        {
            const double f = signal::toneFrequency (k);
            if (f < kNotchLowestHz || f > highestHz)
                continue;
            const double excess = response[(size_t) k] - reference + notchSumDb (notches, f);
            if (excess > worstExcess)
            {
                worst = k;
                worstExcess = excess;
            }
        }
        if (worst < 0)
            break;
        notches.push_back ({ signal::toneFrequency (worst), -worstExcess, kNotchQ });
    }
    return notches;
}

ToneLevels meanResponse (const std::vector<ToneLevels>& responses)
{
    // No responses give 0 dB at every tone rather than a division by zero.
    ToneLevels mean {};
    if (responses.empty())
        return mean;
    for (const auto& response : responses)
        for (size_t k = 0; k < mean.size(); ++k)
            mean[k] += response[k];
    for (auto& level : mean)
        level /= (double) responses.size();
    return mean;
}
} // namespace optimiser
