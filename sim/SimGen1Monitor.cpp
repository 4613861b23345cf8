/*
 * Catches the monitor's own DSP parameter frames before the common first-generation device sees
 * them, keeps their values in `monitor` and answers them here. A frame it does not recognise goes
 * on to SimGen1Device::handleCommand, so a request is answered on one path or the other, not both.
 */
#include "SimGen1Monitor.h"
#include "SimFrameCodes.h"

#include <algorithm>
#include <utility>

namespace sim
{
namespace
{
using codes::kDspParameter;
constexpr uint8_t kShelf = 0x06;
constexpr uint8_t kNotch = 0x07;
constexpr size_t kShelfFrameSize = 4 + 4 * 3;   // address, 10, 06, band, four words
constexpr size_t kNotchFrameSize = 4 + 6 * 3;   // address, 10, 07, band, six words
} // namespace

SimGen1Monitor::SimGen1Monitor (SimDeviceState initial) : SimGen1Device (std::move (initial))
{
}

void SimGen1Monitor::handleCommand (const SimRequest& request, SimReply& reply)
{
    // Testing the address first keeps broadcasts from changing the monitor's settings.
    if (request.isAddressed() && request.command() == kDspParameter && handleDspParameter (request, reply))
        return;
    SimGen1Device::handleCommand (request, reply);
}

// The monitor's own DSP parameter frames; true when it answered.
bool SimGen1Monitor::handleDspParameter (const SimRequest& request, SimReply& reply)
{
    auto& m = monitor;
    const uint8_t sub = request.byte (2);
    const uint8_t parameter = request.byte (3);

    // A shelf or notch frame that is too short matches no branch, stores nothing and is left to
    // the base device. A later frame for the same band byte replaces the earlier words.
    if (sub == kShelf && request.plain.size() >= kShelfFrameSize)
        m.shelfWords[parameter] = gen1FilterWords<4> (request);
    else if (sub == kNotch && request.plain.size() >= kNotchFrameSize)
        m.notchWords[parameter] = gen1FilterWords<6> (request);
    else if (sub == 0x01 && parameter == 0xFF)
    {
        // Byte 0 is the address, so k of [10 01 FF 00 00 k] is byte 6.
        m.optionalGainSteps = request.byte (6);
        ++m.optionalGainCount;
    }
    else if (sub == 0x02 && parameter == 0x85)
    {
        m.autoStandbySensitivity = request.byte (4);
        m.autoStandbyDelay = request.byte (6);
        ++m.autoStandbyCount;
    }
    else if (sub == 0x82 && parameter == 0x85)
    {
        // This read carries data, so it returns before the plain acknowledgement below. Before the
        // first write it answers three zeros.
        acknowledge (reply, { m.autoStandbySensitivity, 0x00, m.autoStandbyDelay });
        return true;
    }
    else
        return false;
    acknowledge (reply);
    return true;
}

bool isGen1MonitorModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "U730A", "U740A", "U750A", "Q560CF", "V845A", "Q560A", "Q550A", "Q560AC",
                                       "Q560DF", "U745A", "Q540A", "Q530A", "Q530AC", "Q535A", "Q570A" };
    // The whole code must match, case included: "U730" is not a monitor.
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
