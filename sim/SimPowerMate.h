#pragma once

#include "sim/SimHidBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sim
{
// The USB knob, simulated: a 7-byte-report HID device (vendor 0x077D, product 0x0410) on a
// simulated HID stack of its own, plugged in at construction. Each turn or press queues one
// input report as the knob sends it.
class SimPowerMate
{
public:
    static constexpr const char* kPath = "sim-powermate";

    SimPowerMate();

    // One report: byte 0 = 0 (not pressed), byte 1 = the rotation as a signed byte.
    void turn (int8_t rotation);
    // One report with byte 0 = 1.
    void press();
    void unplug();
    void replug();

    // Backends sharing this knob's HID stack, for the reader to be given or to install.
    std::unique_ptr<platform::HidBackend> makeBackend() const;
    std::function<std::unique_ptr<platform::HidBackend>()> backendMaker() const;

    SimHidBackend& hid() { return *backend; }

private:
    std::shared_ptr<SimHidBackend> backend;
};
} // namespace sim
