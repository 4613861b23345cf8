/*
 * Copies routing, bass-management and standby values out of addressed frames into the public
 * `settings`, and counts store and reset commands. Recording writes no reply: the request then
 * goes on to SimDevice, which decides the answer.
 */
#include "SimAesEbuInterface.h"

#include "SimGen2Frames.h"

#include <algorithm>
#include <utility>

namespace sim
{
SimAesEbuInterface::SimAesEbuInterface (SimDeviceState initial) : SimDevice (std::move (initial))
{
}

void SimAesEbuInterface::handleCommand (const SimRequest& request, SimReply& reply)
{
    if (request.isAddressed())
    {
        auto& s = settings;
        const uint8_t command = request.command();
        // The frame number indexes a two-entry array, hence the limit. byte() gives 0 past the
        // end, so a frame without payload counts as number 0 and empties routing[0]. The copy
        // keeps the frame number as its first byte.
        if ((command == 0x40 || command == 0x44) && request.byte (2) < 2)
        {
            s.routing[request.byte (2)].assign (request.plain.begin() + 2, request.plain.end());
            s.routingCommand = command;
        }
        else if (command == 0x11)
        {
            s.bassManagementX = request.byte (2);
            s.bassManagementY = request.byte (3);
            ++s.bassManagementCount;
        }
        else if (command == 0x3A && request.byte (2) == 0x01)
            s.autoStandbyDelay = gen2::word32 (request, 3);
        else if (command == 0x15 && request.byte (2) == 0x33)
            ++s.storeCount;
        else if (command == 0x15 && request.byte (2) == 0x34 && request.byte (3) == 0xFF)
            ++s.factoryResetCount;
    }
    SimDevice::handleCommand (request, reply);
}

bool isAesEbuInterfaceModelCode (const std::string& modelCode)
{
    static const char* const codes[] { "Z110A", "Z110B", "Z130A" };
    return std::any_of (std::begin (codes), std::end (codes), [&] (const char* c) { return modelCode == c; });
}
} // namespace sim
