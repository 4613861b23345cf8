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
    [[nodiscard]] virtual bool setNonBlocking (bool nonBlocking) = 0;
    // Writes one output report (report id first). Returns bytes written, or -1.
    [[nodiscard]] virtual int write (const uint8_t* report, size_t length) = 0;
    // Reads one input report. Returns bytes read, 0 when nothing came within the timeout, -1 on error.
    [[nodiscard]] virtual int readTimeout (uint8_t* buffer, size_t length, int timeoutMs) = 0;
};

// The seam between the transports and the operating system's HID stack:
// hidapi in the program, the simulated network in tests and on request.
class HidBackend
{
public:
    virtual ~HidBackend() = default;
    // Initialises the library; false when it cannot be used. The hidapi backends share one
    // initialisation per process, so a second backend (or a second call) finds it done.
    [[nodiscard]] virtual bool init() = 0;
    // Called after a failed init; leaves a library that is up (shared with other users) alone.
    virtual void exit() = 0;
    virtual std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) = 0;
    [[nodiscard]] virtual std::unique_ptr<HidDevice> openPath (const std::string& path) = 0;
};

// The hidapi implementation. hidapi's process-wide state (init and exit, enumeration, open,
// close) is guarded by one leaf lock taken around each such call; device reads and writes run
// outside it, so several devices can be used from several threads.
std::unique_ptr<HidBackend> makeHidapiBackend();
} // namespace platform
