/*
 * Copies the values of a few loudspeaker commands from a request into the settings and tells
 * whether the frame was one of them. It sends no answer, and a frame it does not take leaves the
 * settings unchanged.
 */
#include "SimLoudspeakerFrames.h"
#include "SimFrameCodes.h"

namespace sim
{
namespace
{
using codes::kDspParameter;
using codes::kControl;
constexpr uint8_t kCrossover = 0x3B;
constexpr uint8_t kGlobalFlag3D = 0x3D;

using codes::kLevelParameter;
using codes::kDelayParameter;
constexpr uint8_t kActivateControl = 0x01;
} // namespace

bool recordLoudspeakerFrame (const SimRequest& request, SimLoudspeakerSettings& settings)
{
    auto& s = settings;
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);
    switch (request.command())
    {
        case kDspParameter:
            // The value is the three bytes from byte 4 on, high byte first: 01 02 03 is stored as
            // 0x010203.
            if (sub == kLevelParameter && parameter == 0x00)
                s.levelWord = request.bigEndianWord (4, 3);
            else if (sub == kLevelParameter && parameter == 0x05)
                s.startupLevelWord = request.bigEndianWord (4, 3);
            else if (sub == kDelayParameter && parameter == 0x00)
                s.delaySamples = request.bigEndianWord (4, 3);
            else
                return false;
            return true;
        case kControl:
            if (sub != kActivateControl)
                return false;
            ++s.activateCount;
            return true;
        case kCrossover:
            // The value is byte 3; byte 2 is not checked here.
            s.crossover = parameter;
            return true;
        case kGlobalFlag3D:
            s.flag3D = parameter;
            return true;
        default:
            return false;
    }
}
} // namespace sim
