#include "Gen2DeviceModel.h"

#include "hnet/Encoders.h"

bool Gen2DeviceModel::setOptionalGain (float dB, bool noStore)
{
    return storeThenSend (optionalGain, wholeNumber (dB), noStore,
                          [dB] (HNetMessage& m, uint8_t a) { hnet::encodeOptionalGain (m, a, dB); });
}
