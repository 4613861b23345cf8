#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim
{
struct SimDeviceState;
struct SimRequest;
class SimReply;

// The receiving side of a second-generation firmware upload, which every simulated device has:
// [a 15 2F 02 size(4) sum(4) 00 00 00 00] starts an upload, [a 15 2F 04 ...] manifest and
// [a 15 2F 03 ...] data positions are appended, each acknowledged.
// A node or USB adapter flashes as soon as its data reaches the announced size and sum (after
// acknowledging the last frame) and restarts: a node unaddressed; the USB adapter at address 1,
// its USB link going once the acknowledgement has been read and coming back `restartMs` later.
// The reference controller keeps what it received and flashes on a reboot request.
// Flashing puts `flashVersion` (by default the version of the simulator's image that was sent)
// into the device's version text.
class SimFirmwareReceiver
{
public:
    enum class Step : uint8_t
    {
        Init = 0x02,
        Data = 0x03,
        Manifest = 0x04
    };

    // True for a request [a 15 2F ...].
    static bool isUploadFrame (const SimRequest& request);

    // Handles an upload frame for the device whose state is given.
    void receive (SimDeviceState& device, const SimRequest& request, SimReply& reply);
    // The reference controller's reboot request: flashes what an upload left; false when no
    // upload was received since the last flash.
    bool flashOnReboot (SimDeviceState& device);

    // Faults of its own: the k-th (1-based) frame of a step, counted over the receiver's life,
    // is refused (status 0x0A) or not heard; a refused or unheard frame is not kept.
    void refuse (Step step, int k) { fault = { step, k, false }; }
    void silence (Step step, int k) { fault = { step, k, true }; }

    std::optional<std::array<int, 4>> flashVersion;   // major, minor, patch, build
    int restartMs = 1000;                             // the USB adapter's link is away this long after its flash

    // What it received.
    int initFrames = 0;
    int manifestFrames = 0;
    int dataFrames = 0;
    uint32_t announcedSize = 0;
    uint32_t announcedSum = 0;
    std::vector<uint8_t> manifest;        // every manifest position, padding included
    std::vector<uint8_t> data;
    int flashes = 0;
    std::string rejection;                // why the last upload was not flashed; empty otherwise

private:
    struct Fault
    {
        Step step = Step::Init;
        int k = 0;   // 0: none
        bool silent = false;
    };

    // Checks the received image against what the init announced; flashes it or records why not.
    // True when it flashed.
    bool flashIfComplete (SimDeviceState& device);
    void flash (SimDeviceState& device);
    std::optional<std::array<int, 4>> versionToFlash() const;

    Fault fault;
    bool uploadPending = false;   // an init came and nothing was flashed since
};
} // namespace sim
