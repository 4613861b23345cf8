#pragma once

#include <cstdint>

namespace platform
{
// The USB ids under which the network adapter (or the reference controller acting as
// adapter) enumerates. They are configuration values; these are the defaults.
struct UsbAdapterIds
{
    uint16_t vendorId = 0x1209;
    uint16_t productId256 = 0x4E01; // 256-byte reports, looked for first
    uint16_t productId65 = 0x4E02;  // 65-byte reports
};
} // namespace platform
