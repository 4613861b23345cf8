#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
// One entry of a HID enumeration.
struct HidDeviceInfo
{
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string path;
    std::wstring serialNumber;
};

// An open HID device.
class HidDevice
{
public:
    virtual ~HidDevice() = default;
    virtual bool setNonBlocking (bool nonBlocking) = 0;
    // Writes one output report (report id first). Returns bytes written, or -1.
    virtual int write (const uint8_t* report, size_t length) = 0;
    // Reads one input report. Returns bytes read, 0 when nothing came within the timeout, -1 on error.
    virtual int readTimeout (uint8_t* buffer, size_t length, int timeoutMs) = 0;
};

// The seam between the transports and the operating system's HID stack:
// hidapi in the program, the simulated network in tests and on request.
class HidBackend
{
public:
    virtual ~HidBackend() = default;
    // Initialises the library once; false when it cannot be used.
    virtual bool init() = 0;
    // Called after a failed init.
    virtual void exit() = 0;
    virtual std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) = 0;
    virtual std::unique_ptr<HidDevice> openPath (const std::string& path) = 0;
};

// The hidapi implementation.
std::unique_ptr<HidBackend> makeHidapiBackend();
} // namespace platform
