/*
 * Turns a new optional gain or shelf setting into a device frame, with noStore sending it while
 * the stored values stay.
 */
#include "Gen2DeviceModel.h"

#include "hnet/Encoders.h"

#include <algorithm>

bool Gen2DeviceModel::setOptionalGain (float dB, bool noStore)
{
    // The encoder gets dB as passed, not the stored whole number.
    return storeThenSend (optionalGain, wholeNumber (dB), noStore,
                          [dB] (HNetMessage& m, uint8_t a) { hnet::encodeOptionalGain (m, a, dB); });
}

void Gen2DeviceModel::storeAndSendShelf (BiquadBand& shelf, bool low, int index, float* freqHz, float* gainDb,
                                         bool noStore, int32_t designRate, double highShelfSlopeDivisor)
{
    constexpr int kFirstHighShelfBand = 2;
    *gainDb = std::min (*gainDb, biquad::gen2ShelfGainLimit (low, index));
    if (! noStore)
        shelf = { *freqHz, *gainDb, shelf.q, shelf.rate };
    // Set even with noStore, because the biquad below is designed for this rate.
    shelf.rate = designRate;
    if (isOnline())
        sendGen2Biquad (index + (low ? 0 : kFirstHighShelfBand),
                        biquad::gen2Shelf (low, *freqHz, *gainDb, highShelfSlopeDivisor, (float) designRate));
}
