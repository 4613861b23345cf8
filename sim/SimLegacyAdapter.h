#pragma once

#include "SimDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim
{
// The USB network adapter at address 1 (generations 4 and 5). Beyond what every device
// answers it reports queued events with its next acknowledged ping, reads out its barcode and
// the measurement microphone's serial number, and keeps the levels, store and mute frames it
// is sent.
class SimLegacyAdapter : public SimDevice
{
public:
    explicit SimLegacyAdapter (SimDeviceState initial);

    void handleCommand (const SimRequest& request, SimReply& reply) override;

    // Events sent once, in order, after the status of the next acknowledged [01 08].
    void queueEvent (uint8_t tag);                    // tags below 0x40: no value
    void queueEvent (uint8_t tag, int32_t value);     // tags from 0x40: four bytes, big-endian
    void queueRawBytes (const std::vector<uint8_t>& bytes); // anything, e.g. a record cut short

    std::string barcode = "Z105-000123";              // [01 19 01]: the text, no terminator
    std::string microphoneSerial = "M12345";          // [01 51 82]: its first six characters...
    int microphoneSerialBytes = 6;                    // ...or this many (padded with '0'): 6 gives the 11-byte reply

    // State the frames set; -1 while no level frame came.
    int64_t maxLevelWord = -1;                        // [01 10 01 0A g2 g1 g0]
    int64_t startLevelWord = -1;                      // [01 10 01 05 g2 g1 g0]
    int storeCount = 0;                               // [01 33 00]
    int muteFlag = -1;                                // [01 2B f]

private:
    std::vector<uint8_t> queued;
};
} // namespace sim
