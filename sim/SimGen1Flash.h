#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim
{
struct SimDeviceState;
struct SimRequest;
class SimReply;

// The flash memory of a first-generation loudspeaker and the requests that program it:
//   [a 15 06 A2 A1 A0 data..]  write: the bytes are stored from the 24-bit address on
//   [a 15 30 A2 A1 00]         erase the 512-byte sector starting there (all 0xFF)
//   [a 07 A2 A1 A0 k]          read k bytes (at most 50): status 0x09, then the bytes
//   [a 15 19 00 text.. 00]     serial text: kept, and answered from then on by [19 01]
//   [a 32]                     switch to the new program: acknowledged, then the device drops
//                              its address and answers the next discovery
//   [a 1A]                     boot: acknowledged and counted
// A request that does not fit the memory or its layout (no data, an address past the end, an
// erase that is not a sector start, a read of more than 50 bytes, a serial text without its
// terminator) is refused with status 0x0A and changes nothing.
//
// A boot that follows a confirmed update (0x55 at 0x7BFF and 0xB7 at 0x000002) puts the versions
// of the program last written into the identity: the microcontroller's as the program flash
// held it at the last switch, the DSP's as it holds it at the boot (sim/SimGen1ImageMaker.h).
class SimGen1Flash
{
public:
    enum class Access
    {
        Write,
        Erase,
        Read
    };

    static constexpr size_t kSize = 0x10000;
    static constexpr size_t kSectorSize = 512;
    static constexpr uint32_t kSettingsStart = 0x7600;
    static constexpr size_t kSettingsSize = 1024;
    static constexpr size_t kLargestRead = 50;

    // All 0xFF but the stored settings at 0x7600: 'U', then the bytes 1, 2, 3 ... (mod 256).
    SimGen1Flash();

    // True when the request is one of the above; it has then been answered.
    bool handle (SimDeviceState& state, const SimRequest& request, SimReply& reply);

    // Faults: the k-th (1-based) request of that access, counted over the flash's life, is
    // refused (status 0x0A) and changes nothing.
    void refuse (Access access, int k) { refusals[access] = k; }
    // The byte at this address keeps `value` whatever is written or erased.
    void stickByte (uint32_t address, uint8_t value);
    // After the switch request the device leaves the network and is never found again.
    bool neverBackAfterSwitch = false;
    // Called with the access and its count as each request is answered, refused ones included
    // (a test's way to act at a given point of a flash run, such as asking for a stop).
    std::function<void (Access, int)> onAccess;

    std::array<uint8_t, kSize> memory;
    int writes = 0;     // requests of each access, refused ones included
    int erases = 0;
    int reads = 0;
    int switches = 0;
    int boots = 0;
    int confirmedBoots = 0;
    std::optional<std::string> serialText;   // the last serial text written

private:
    bool refuses (Access access, int count) const;
    void tellAccess (Access access, int count) const;
    void store (uint32_t address, uint8_t value);
    void write (const SimRequest& request, SimDeviceState& state, SimReply& reply);
    void erase (const SimRequest& request, SimDeviceState& state, SimReply& reply);
    void read (const SimRequest& request, SimDeviceState& state, SimReply& reply);
    void writeSerialText (const SimRequest& request, SimDeviceState& state, SimReply& reply);
    void switchProgram (SimDeviceState& state, SimReply& reply);
    void boot (SimDeviceState& state, SimReply& reply);
    std::optional<std::string> programVersion() const;

    std::map<Access, int> refusals;
    std::optional<std::pair<uint32_t, uint8_t>> stuckByte;
    std::optional<std::string> switchedMicroVersion;   // the program flash's version at the last switch
};
} // namespace sim
