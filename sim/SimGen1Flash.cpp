/*
 * Simulates the program flash of a first-generation device as a byte array with write, erase and
 * read requests, plus the serial text, program switch and boot. Each access is counted, checked
 * against the refusals, carried out whole or not at all, answered, and then told to onAccess. An
 * update passes through the same flash area twice: the version found there at the switch is
 * remembered as the micro version, and the one found at a confirmed boot becomes the DSP version.
 */
#include "SimGen1Flash.h"

#include "SimDevice.h"
#include "SimFrameCodes.h"
#include "SimGen1ImageMaker.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace sim
{
namespace
{
using codes::kMemory;
constexpr uint8_t kFlashWrite = 0x06;
constexpr uint8_t kFlashErase = 0x30;
constexpr uint8_t kFlashSerialText = 0x19;
constexpr uint8_t kFlashRead = 0x07;
constexpr uint8_t kSwitchProgram = 0x32;
constexpr uint8_t kBoot = 0x1A;
constexpr size_t kFlashAddressByte = 3;    // A2 A1 A0 of [a 15 sub A2 A1 A0 ...]
constexpr size_t kReadAddressByte = 2;     // A2 A1 A0 of [a 07 A2 A1 A0 k]
constexpr uint32_t kConfirmAddress = 0x7BFF;
constexpr uint8_t kConfirmValue = 0x55;
constexpr uint32_t kBootMarkAddress = 0x000002;
constexpr uint8_t kBootMarkValue = 0xB7;
constexpr size_t kIdentityMicroWord = 3;   // model, class, hardware, micro, DSP

// The identity text with its micro and DSP version words replaced; unchanged unless it has
// exactly five words.
std::string withGen1Versions (const std::string& identity, const std::string& micro, const std::string& dsp)
{
    std::istringstream words (identity);
    std::vector<std::string> parts;
    for (std::string word; words >> word;)
        parts.push_back (word);
    // For example, "M C H 0300 0300" with micro 0300 and DSP 0301 becomes "M C H 0300 0301". Words
    // are rejoined with single spaces, whatever separated them before.
    if (parts.size() != kIdentityMicroWord + 2)
        return identity;
    parts[kIdentityMicroWord] = micro;
    parts[kIdentityMicroWord + 1] = dsp;
    std::string text = parts[0];
    for (size_t i = 1; i < parts.size(); ++i)
        text += " " + parts[i];
    return text;
}
} // namespace

SimGen1Flash::SimGen1Flash()
{
    // Starts as erased flash, where every byte reads 0xFF, except for a settings block with a
    // recognisable pattern: 'U' first, then each byte holding its own offset, cut to eight bits.
    memory.fill (0xFF);
    memory[kSettingsStart] = 'U';
    for (size_t i = 1; i < kSettingsSize; ++i)
        memory[kSettingsStart + i] = (uint8_t) i;
}

bool SimGen1Flash::handle (SimDeviceState& state, const SimRequest& request, SimReply& reply)
{
    switch (request.command())
    {
        case kMemory:
            switch (request.byte (2))
            {
                case kFlashWrite: write (request, state, reply); return true;
                case kFlashErase: erase (request, state, reply); return true;
                case kFlashSerialText: writeSerialText (request, state, reply); return true;
                default: return false;
            }
        case kFlashRead: read (request, state, reply); return true;
        case kSwitchProgram: switchProgram (state, reply); return true;
        case kBoot: boot (state, reply); return true;
        default: return false;
    }
}

void SimGen1Flash::stickByte (uint32_t address, uint8_t value)
{
    stuckByte = { address, value };
    // Set directly, since store() skips the stuck address from now on. The bounds test matters
    // because the address comes from the caller.
    if (address < kSize)
        memory[address] = value;
}

bool SimGen1Flash::refuses (Access access, int count) const
{
    // The match is on one exact count, so only that access of its kind is refused and a retry,
    // having the next count, goes through.
    const auto refusal = refusals.find (access);
    return refusal != refusals.end() && refusal->second == count;
}

void SimGen1Flash::tellAccess (Access access, int count) const
{
    // Called after the memory change and the reply, and for refused accesses too, so a callback
    // sees the state the access left behind.
    if (onAccess)
        onAccess (access, count);
}

void SimGen1Flash::store (uint32_t address, uint8_t value)
{
    // Writes and erases both come through here, so neither can change a stuck byte, yet the
    // request is still acknowledged. The mismatch shows only when the memory is read back.
    if (! stuckByte || stuckByte->first != address)
        memory[address] = value;
}

void SimGen1Flash::write (const SimRequest& request, SimDeviceState& state, SimReply& reply)
{
    const size_t dataStart = kFlashAddressByte + 3;
    const uint32_t address = request.bigEndianWord (kFlashAddressByte, 3);
    const size_t count = request.plain.size() > dataStart ? request.plain.size() - dataStart : 0;
    // The counter is incremented in the first operand, so malformed requests count as well and
    // refusal numbers refer to every write request received. The range is checked before the loop,
    // so a write running past the end changes nothing.
    if (refuses (Access::Write, ++writes) || count == 0 || address + count > kSize)
        reply.frame ((uint8_t) state.address, kRefused);
    else
    {
        for (size_t i = 0; i < count; ++i)
            store ((uint32_t) (address + i), request.plain[dataStart + i]);
        reply.frame ((uint8_t) state.address, kAck);
    }
    tellAccess (Access::Write, writes);
}

void SimGen1Flash::erase (const SimRequest& request, SimDeviceState& state, SimReply& reply)
{
    const uint32_t start = request.bigEndianWord (kFlashAddressByte, 3);
    // The frame must end right after the address, and the address must be the first of a sector;
    // one inside a sector is refused, not rounded down.
    const bool sectorStart = request.plain.size() == kFlashAddressByte + 3 && start % kSectorSize == 0 && start < kSize;
    if (refuses (Access::Erase, ++erases) || ! sectorStart)
        reply.frame ((uint8_t) state.address, kRefused);
    else
    {
        for (uint32_t address = start; address < start + kSectorSize; ++address)
            store (address, 0xFF);
        reply.frame ((uint8_t) state.address, kAck);
    }
    tellAccess (Access::Erase, erases);
}

void SimGen1Flash::read (const SimRequest& request, SimDeviceState& state, SimReply& reply)
{
    const uint32_t address = request.bigEndianWord (kReadAddressByte, 3);
    const size_t count = request.byte (kReadAddressByte + 3);
    // A read of zero bytes fits and is acknowledged without data.
    const bool fits = request.plain.size() == kReadAddressByte + 4 && count <= kLargestRead && address + count <= kSize;
    if (refuses (Access::Read, ++reads) || ! fits)
        reply.frame ((uint8_t) state.address, kRefused);
    else
        reply.frame ((uint8_t) state.address, kAck, { memory.begin() + address, memory.begin() + address + count });
    tellAccess (Access::Read, reads);
}

void SimGen1Flash::writeSerialText (const SimRequest& request, SimDeviceState& state, SimReply& reply)
{
    // [a 15 19 00 text.. 00]
    const auto& plain = request.plain;
    const size_t textStart = 4;
    if (plain.size() <= textStart || plain[3] != 0x00 || plain.back() != 0x00)
    {
        reply.frame ((uint8_t) state.address, kRefused);
        return;
    }
    // Stops at the first zero, so [a 15 19 00 41 42 00 00] stores "AB" and ignores the padding. A
    // lone zero as text gives an empty serial number.
    const auto textEnd = std::find (plain.begin() + (std::ptrdiff_t) textStart, plain.end(), uint8_t { 0 });
    serialText = std::string (plain.begin() + (std::ptrdiff_t) textStart, textEnd);
    state.serialNumber = *serialText;
    reply.frame ((uint8_t) state.address, kAck);
}

void SimGen1Flash::switchProgram (SimDeviceState& state, SimReply& reply)
{
    ++switches;
    // Read now, because the flash may hold a different program by the time of the boot. It is
    // empty when no version digits are found.
    switchedMicroVersion = programVersion();
    // Must precede clearing the address, which the reply still needs.
    reply.frame ((uint8_t) state.address, kAck);
    // Restarts on the new program without an address, or, faulty, never comes back.
    state.address = 0;
    if (neverBackAfterSwitch)
        state.present = false;
}

void SimGen1Flash::boot (SimDeviceState& state, SimReply& reply)
{
    ++boots;
    reply.frame ((uint8_t) state.address, kAck);
    // The boot is acknowledged either way; without both marks in memory it is not counted as
    // confirmed and the identity stays as it was.
    if (memory[kConfirmAddress] != kConfirmValue || memory[kBootMarkAddress] != kBootMarkValue)
        return;
    ++confirmedBoots;
    const auto dspVersion = programVersion();
    // Needs a version from an earlier switch as well as one in the flash now; if either is
    // missing, the boot still counts as confirmed but the identity text is kept.
    if (switchedMicroVersion && dspVersion)
        state.identityText = withGen1Versions (state.identityText, *switchedMicroVersion, *dspVersion);
}

// The version digits the program flash starts with, when it holds a simulated program.
std::optional<std::string> SimGen1Flash::programVersion() const
{
    const auto first = memory.begin() + kGen1ProgramFlashStart;
    // Erased flash holds 0xFF, which is not a digit, so it yields no version.
    if (! std::all_of (first, first + kGen1VersionDigits, [] (uint8_t byte) { return std::isdigit (byte) != 0; }))
        return std::nullopt;
    return std::string (first, first + kGen1VersionDigits);
}
} // namespace sim
