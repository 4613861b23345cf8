/*
 * Adds status, low-shelf, reset and record handling to the Gen1 base. Shelf frequency and gain
 * come from the kept bands, while the rate is asked of the device; setLowShelf does that readback
 * before the shared send. The reset and the notch reading build on base steps and depend on their
 * order.
 */
#include "TwowayGen1.h"

#include "DeviceRecord.h"
#include "platform/Pause.h"

#include <cmath>

namespace
{
constexpr int kTwowayGen1StatusByteCount = 4;
constexpr int kStoreSettleMs = 100;
} // namespace

bool TwowayGen1::readStatus (int* statusBytes, double* value)
{
    int status[kTwowayGen1StatusByteCount] {};
    if (! Gen1MonitorModel::readStatus (status, nullptr))
        return false;
    if (statusBytes != nullptr)
        for (int i = 0; i < kTwowayGen1StatusByteCount; ++i)
            statusBytes[i] = status[i];
    if (value != nullptr)
    {
        // Adding 8191 keeps the logarithm's argument above 0 when both bytes are 0: 8191 x 256 /
        // 8388607 is about 0.25, giving about -12.04 dB.
        const auto scaled = (float) ((status[2] * 256 + 8191 + status[3]) * 256);
        *value = 20.0f * std::log10 (scaled / 8388607.0f);
    }
    return true;
}

void TwowayGen1::getLowShelf (int index, float* freqHz, float* gainDb)
{
    if (! validShelf (index))
        return;
    auto& shelf = lowShelves[(size_t) index];
    readBandRate (shelf, hnet::FilterReadback::MonitorShelf, lowShelfByte (index));
    copyBandValues (shelf, freqHz, gainDb);
}

void TwowayGen1::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    if (lowShelves[(size_t) index].rate == 0)
        getLowShelf (index, nullptr, nullptr);
    getLowShelf (index, nullptr, nullptr);
    storeAndSendShelf (true, index, freqHz, gainDb, noStore);
}

bool TwowayGen1::factoryReset()
{
    if (! isOnline())
        return false;
    setBypass (false);
    sendFullStartupLevel();
    (void) sendGen1Store();   // this model's reset goes on whatever the store's reply
    platform::pause (kStoreSettleMs);
    if (! setCrossoverFrequency (1, true))
        return false;
    // Crossover 1 went out with noStore true, so the member still holds the earlier setting, which
    // is sent again here.
    setCrossoverFrequency (crossoverFrequency, true);
    return true;
}

void TwowayGen1::readNotchBlock (const juce::String& numberText, devicerecord::BlockReader& block)
{
    Gen1MonitorModel::readNotchBlock (numberText, block);
    // Runs after the base, which would otherwise put the record's rate back.
    forgetBandRate (numberText, notches.data(), notchCount);
}
