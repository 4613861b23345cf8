#pragma once

#include <cstdint>

// Command byte of every HNet request (byte 1 of the frame).
enum class HNetCommand : uint8_t
{
    AssignAddress = 0x02,          // to 0xF0: give the unaddressed device with a unique id its address
    ResetAddresses = 0x03,         // broadcast: every device drops its address
    Command04 = 0x04,              // broadcast without payload, ahead of settings being re-sent, stored or read back
    OperatingMode = 0x05,          // normal operation, generator, tone, measurement, driver mutes
    FirmwareStep = 0x07,           // firmware-update step
    Ping = 0x08,                   // presence and status records
    InputSelect = 0x0D,            // source of one input of a first-generation device
    DspParameter = 0x10,           // DSP parameter write (sub 0x01..0x12) or read (sub with bit 7 set)
    BassManagement = 0x11,         // LFE channel and bass-management mask
    Memory = 0x15,                 // store, factory reset, memory blocks, stored startup level
    PassThrough = 0x16,            // first-generation subwoofer pass-through
    Control = 0x17,                // activate control, read status (first generation)
    PackedInputSelect = 0x18,      // four 2-bit input selections in one byte
    SerialText = 0x19,             // serial-number text read
    Boot = 0x1A,                   // first generation: start the flashed firmware
    MasterLevel = 0x1F,            // master level (broadcast)
    Identity = 0x22,               // identity texts (first generation, adapter probe)
    StartupLevel = 0x23,           // startup level of the TE subwoofer
    MuteLed = 0x2B,                // mute, LED and flash bits
    GlobalFlag2D = 0x2D,           // one-byte flag
    Version = 0x39,                // version text (second generation, adapter)
    Power = 0x3A,                  // auto-standby delay and threshold, power state, LED enable
    Crossover = 0x3B,              // bass-management crossover frequency
    PassThroughFlag = 0x3C,        // second-generation subwoofer pass-through
    GlobalFlag3D = 0x3D,           // one-byte flag after a 0x00 byte
    LfeLevel = 0x3E,               // LFE level
    InputRouting = 0x40,           // input routing
    MultiChannelAes = 0x42,        // multichannel AES/EBU pairing of a second-generation subwoofer
    GroupDelayCompensation = 0x43, // group-delay compensation
    InputRoutingWide = 0x44,       // routing of the eight-channel AES/EBU interfaces
    BassExtensionCrossover = 0x4B, // bass-extension crossover frequency
    SwitchProgram = 0x32,          // first generation: restart on the newly written microcontroller program
    AdapterStore = 0x33,           // USB adapter: store its levels in its memory
    MicrophoneSerial = 0x51,       // USB adapter: serial number of the measurement microphone (sub 0x82)
    StatusGen2 = 0x55,             // status bytes of second-generation devices
    JsonText = 0x70,               // reference controller: JSON settings texts (query 0x81, next chunk 0x82, set chunk 0x00)
    WhoIsUnaddressed = 0xFE,       // broadcast: an unaddressed device answers with its unique id
};

constexpr uint8_t toByte (HNetCommand command)
{
    return static_cast<uint8_t> (command);
}

// A second-generation firmware upload travels as Memory (0x15) requests whose first payload
// byte is this sub-command; the second names the step.
constexpr uint8_t kFirmwareUploadSubCommand = 0x2F;

// Memory (0x15) sub-commands of the first-generation flasher. A memory read is [07 A2 A1 A0 k]
// (HNetCommand::FirmwareStep); A2 A1 A0 is a 24-bit byte address, most significant byte first.
constexpr uint8_t kMemoryWriteSubCommand = 0x06;      // [15 06 A2 A1 A0 data...]
constexpr uint8_t kSectorEraseSubCommand = 0x30;      // [15 30 A2 A1 00]: the 512-byte sector at A2 A1 00
constexpr uint8_t kSerialTextWriteSubCommand = 0x19;  // [15 19 00 text 00]

enum class FirmwareUploadStep : uint8_t
{
    Init = 0x02,      // image size and checksum, four zero bytes
    Data = 0x03,      // image bytes
    Manifest = 0x04,  // the reference controller's manifest positions
};

constexpr uint8_t toByte (FirmwareUploadStep step)
{
    return static_cast<uint8_t> (step);
}
