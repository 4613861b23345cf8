/*
 * Builds the EQ bands and channels that the settings records start from, and holds the mutex those
 * records share.
 */
#include "Z120Records.h"

#include <tuple>

Z120Filter Z120Filter::channelBand (int position)
{
    Z120Filter band;
    band.x = position;
    band.fc = 20.0;
    return band;
}

Z120ChannelFilters Z120ChannelFilters::initialised (const juce::String& id, int channelBands)
{
    Z120ChannelFilters channel;
    channel.id = id;
    for (int i = 0; i < channelBands && i < kBandCount; ++i)
        channel.bands[(size_t) i] = Z120Filter::channelBand (i);
    return channel;
}

Z120ChannelFilters Z120UserEq::defaultChannel()
{
    auto channel = Z120ChannelFilters::initialised ("M", 2);
    // Bands 0 and 1 come from initialised, 2 and 3 are rebuilt here as slopes with gain 0, and 4
    // to 7 stay at 100 Hz.
    for (const auto& [position, fc, q] : { std::tuple<int, double, double> { 2, 500.0, 0.4 }, { 3, 600.0, 0.36 } })
    {
        auto& band = channel.bands[(size_t) position];
        band = Z120Filter::channelBand (position);
        band.type = "SLOPE";
        band.fc = fc;
        band.q = q;
    }
    return channel;
}

std::mutex& settingsRecordsMutex()
{
    // Constructed on first use, so static records can lock it during start-up.
    static std::mutex mutex;
    return mutex;
}
