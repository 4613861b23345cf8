#pragma once

#include "platform/HidBackend.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim
{
// How a simulated device answers: given to a frame handler with each request frame.
class SimReplyOut
{
public:
    virtual ~SimReplyOut() = default;
    // Queues a reply frame given in plain bytes (responder address, status, data ...):
    // the port adds CRC and end flag, escapes from byte 2 on and splits it into input reports.
    virtual void replyFrame (const std::vector<uint8_t>& plainReply) = 0;
    // Queues one raw input report as it is to be read (padded to the report size).
    virtual void pushReport (const std::vector<uint8_t>& report) = 0;
    // Queues a "no data" read: the next read returns 0 (as on a timeout).
    virtual void pushSilence() = 0;
    // Queues a failed read: the next read returns -1; what is queued after it is still read.
    virtual void pushFailedRead() = 0;
    // The device restarts once everything queued before has been read: it is unplugged (open
    // handles fail, enumeration does not list it) and plugged in again, a fresh device, `downMs`
    // later.
    virtual void restartLink (int downMs) = 0;
    virtual int reportSize() const = 0;
};

// The thing behind one simulated HID device (the adapter and its network).
class SimFrameHandler
{
public:
    virtual ~SimFrameHandler() = default;
    // One complete request frame as it came over the wire (escaped, end flag included),
    // already checked for report framing. `plainFrame` is the same frame unescaped, without CRC
    // and end flag (address, command, payload); `crcOk` tells whether it was escaped correctly
    // and its CRC matched.
    virtual void onFrame (const std::vector<uint8_t>& wireFrame, const std::vector<uint8_t>& plainFrame, bool crcOk,
                          SimReplyOut& out) = 0;
};

// A simulated HID stack: devices are plugged and unplugged by tests; each open device
// reassembles the output reports it is given into frames, checks their framing, hands them
// to its frame handler and serves the queued input reports.
class SimHidBackend : public platform::HidBackend
{
public:
    struct DeviceSpec
    {
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        std::string path;
        std::wstring serialNumber;
        int reportSize = 65;      // 65 or 256
    };

    SimHidBackend();
    ~SimHidBackend() override;

    bool init() override;
    void exit() override;
    std::vector<platform::HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override;
    std::unique_ptr<platform::HidDevice> openPath (const std::string& path) override;

    // Plugging a path again replaces its spec and handler and gives a fresh device (queued
    // input dropped, write failure off); its records are kept. Unplugging makes every handle
    // opened before fail: writes and reads return -1. Either ends a restart under way.
    void plug (const DeviceSpec& spec, std::shared_ptr<SimFrameHandler> handler);
    void unplug (const std::string& path);
    // Plugs an unplugged path in again with the device description and handler it had; false for a path never plugged.
    bool replug (const std::string& path);

    // Test controls and records, all thread-safe.
    void setInitFails (bool fails);
    void setWriteFailsFromNow (const std::string& path, bool fails); // every write returns -1
    void setLatencyMicros (int micros);  // per report read or written (0 by default)
    void setSilentReadsReturnAtOnce (bool atOnce); // a read with nothing queued returns 0 without waiting
    void queueInputReport (const std::string& path, const std::vector<uint8_t>& report);
    // Off: the written reports, frames, read timeouts and framing errors below stop growing (a
    // program running for hours on the simulated network). On by default.
    void setRecording (bool on);

    std::vector<std::vector<uint8_t>> writtenReports (const std::string& path) const;
    std::vector<std::vector<uint8_t>> receivedFrames (const std::string& path) const; // wire bytes
    std::vector<int> readTimeouts (const std::string& path) const;
    std::vector<std::string> framingErrors (const std::string& path) const;
    int openCount (const std::string& path) const;
    int enumerationCount() const; // enumerate calls over all ids
    void clearRecords();          // every record above, open and enumeration counts included

    struct State; // shared with the open device objects

private:
    std::shared_ptr<State> state;
};

// Hex string of bytes, "10 08 7D 5D 84 7E", and back. For tests and logs.
std::string toHex (const std::vector<uint8_t>& bytes);
std::string toHex (const uint8_t* bytes, size_t count);
std::vector<uint8_t> fromHex (const std::string& text);
} // namespace sim
