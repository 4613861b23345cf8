/*
 * Records subwoofer settings along a chain of handlers: SimTeSubwoofer tries its output frames
 * first, then SimGen1Subwoofer, then SimGen1Device. DSP parameter writes that a class recognises
 * are acknowledged there and go no further. The plain subwoofer's other settings frames are only
 * noted in `subwoofer` and passed on, so the base device still handles them.
 */
#include "SimGen1Subwoofer.h"
#include "SimFrameCodes.h"

#include <algorithm>
#include <utility>

namespace sim
{
namespace
{
using codes::kInputSelect;
using codes::kDspParameter;
constexpr uint8_t kBassManagement = 0x11;
using codes::kMemory;
constexpr uint8_t kPassThrough = 0x16;
constexpr uint8_t kPackedInputSelect = 0x18;
constexpr uint8_t kStartupLevel = 0x23;
constexpr uint8_t kGlobalFlag2D = 0x2D;

constexpr size_t kSubwooferNotchFrameSize = 4 + 4 * 3;   // address, 10, 05, band, four words
constexpr size_t kTeNotchFrameSize = 4 + 6 * 3;          // address, 10, 0D, notch byte, six words
// Bounds the index into the output arrays, so it must not exceed their size in
// SimTeSubwooferSettings.
constexpr size_t kOutputCount = 8;
} // namespace

SimGen1Subwoofer::SimGen1Subwoofer (SimDeviceState initial) : SimGen1Device (std::move (initial))
{
}

void SimGen1Subwoofer::handleCommand (const SimRequest& request, SimReply& reply)
{
    if (request.isAddressed())
    {
        auto& s = subwoofer;
        switch (request.command())
        {
            case kDspParameter:
                // An unrecognised parameter frame leaves the switch and reaches the base device
                // like any other request.
                if (handleDspParameter (request))
                {
                    acknowledge (reply);
                    return;
                }
                break;
            case kInputSelect:
            {
                // The high four bits hold the input number, counted from 1: 0x21 means input 2,
                // kept at index 1. Numbers 0 and 5 to 15 have no place in the array and are not
                // recorded.
                const size_t input = (size_t) (request.byte (2) >> 4);
                if (input >= 1 && input <= s.inputSelect.size())
                    s.inputSelect[input - 1] = request.byte (3);
                break;
            }
            case kBassManagement: s.bassManagement = { request.byte (2), request.byte (3) }; break;
            case kPassThrough: s.passThrough = request.byte (2); break;
            case kPackedInputSelect: s.packedSwitches = request.byte (4); break;
            case kGlobalFlag2D: s.flag2D = request.byte (2); break;
            case kMemory:
                // Byte 6 must be 01 for the level to count as stored; its three bytes are 3 to 5.
                // Other memory frames are passed on without a trace here.
                if (request.byte (2) == 0x23 && request.byte (6) == 0x01)
                    s.storedStartupLevelWord = request.bigEndianWord (3, 3);
                else if (request.byte (2) == 0x31 && request.byte (3) == 0x01)
                    ++s.activationStoreCount;
                break;
            default:
                break;
        }
    }
    SimGen1Device::handleCommand (request, reply);
}

// The subwoofer's own DSP parameter writes; true when the frame was one of them.
bool SimGen1Subwoofer::handleDspParameter (const SimRequest& request)
{
    auto& s = subwoofer;
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);
    // The frequency is a three-byte big-endian number: 00 00 50 is 80 Hz. A notch frame under 16
    // bytes fails its size test and ends in false, so the base device gets it.
    if (sub == 0x03 && parameter == 0x00)
        s.crossoverHz = request.bigEndianWord (4, 3);
    else if (sub == 0x03 && parameter == 0x04)
        ++s.bassManagementTailCount;
    else if (sub == 0x08 && parameter == 0x00)
        s.rollOff = request.byte (6);
    else if (sub == 0x05 && request.plain.size() >= kSubwooferNotchFrameSize)
        s.notchWords[parameter] = gen1FilterWords<4> (request);
    else
        return false;
    return true;
}

SimTeSubwoofer::SimTeSubwoofer (SimDeviceState initial) : SimGen1Subwoofer (std::move (initial))
{
}

void SimTeSubwoofer::handleCommand (const SimRequest& request, SimReply& reply)
{
    if (request.isAddressed())
    {
        // The startup level frame always counts as the TE's own; a DSP parameter frame does so
        // only if the decoder below took it.
        const bool own = request.command() == kDspParameter ? handleDspParameter (request)
                       : request.command() == kStartupLevel;
        // The level sits in bytes 2 to 4. This is a separate value from the stored startup level,
        // which arrives in a memory frame and is kept by the base class.
        if (request.command() == kStartupLevel)
            te.startupLevelWord = request.bigEndianWord (2, 3);
        if (own)
        {
            acknowledge (reply);
            return;
        }
    }
    // The base call runs the base class's own handleDspParameter, because that method is not
    // virtual. Crossover, roll-off and the four-word notches therefore still work on a TE.
    SimGen1Subwoofer::handleCommand (request, reply);
}

// The outputs' level, delay and notch frames and the activation parameter; true when the frame
// was one of them.
bool SimTeSubwoofer::handleDspParameter (const SimRequest& request)
{
    auto& t = te;
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);
    // Channel bytes of 8 and above match no branch, which protects the arrays and hands the frame
    // to the base class. Notch bytes need no such limit because they key a map. The activation
    // test reads bytes 3 to 6 as one word, so all four must be 00 00 00 FF.
    if (sub == 0x0A && parameter < kOutputCount)
        t.outputLevelWord[parameter] = request.bigEndianWord (4, 3);
    else if (sub == 0x0B && parameter < kOutputCount)
        t.outputDelaySamples[parameter] = request.bigEndianWord (4, 3);
    else if (sub == 0x0D && request.plain.size() >= kTeNotchFrameSize)
        t.outputNotchWords[parameter] = gen1FilterWords<6> (request);
    else if (sub == 0x09 && request.bigEndianWord (3, 4) == 0x000000FF)
        ++t.activationParameterCount;
    else
        return false;
    return true;
}

bool isGen1SubwooferModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "T610A", "T620A", "T625A" };
    // The TE's code is not in this list, so no model code satisfies both this test and
    // isTeSubwooferModelCode.
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}

bool isTeSubwooferModelCode (const std::string& modelCode)
{
    return modelCode == "TE615A";
}
} // namespace sim
