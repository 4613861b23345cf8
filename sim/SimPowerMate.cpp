/*
 * Simulates the knob by queuing raw input reports on a simulated HID stack held through a shared
 * pointer. The backends it hands out only forward to that stack and co-own it, so what the test
 * does to the knob reaches a reader through the reader's own backend.
 */
#include "SimPowerMate.h"

namespace sim
{
namespace
{
// Hands every call to one shared simulated stack, so the test keeps its knob while the reader
// owns its backend.
class SharedHidBackend final : public platform::HidBackend
{
public:
    explicit SharedHidBackend (std::shared_ptr<SimHidBackend> shared) : target (std::move (shared)) {}

    bool init() override { return target->init(); }
    void exit() override { target->exit(); }
    std::vector<platform::HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        return target->enumerate (vendorId, productId);
    }
    std::unique_ptr<platform::HidDevice> openPath (const std::string& path) override { return target->openPath (path); }

private:
    std::shared_ptr<SimHidBackend> target;
};
} // namespace

SimPowerMate::SimPowerMate() : backend (std::make_shared<SimHidBackend>())
{
    SimHidBackend::DeviceSpec spec;
    spec.vendorId = 0x077D;
    spec.productId = 0x0410;
    spec.path = kPath;
    spec.reportSize = 7;
    backend->plug (spec, nullptr);
}

void SimPowerMate::turn (int8_t rotation)
{
    // The cast keeps the bit pattern of a negative rotation: -1 goes out as 0xFF.
    backend->queueInputReport (kPath, { 0x00, (uint8_t) rotation });
}

void SimPowerMate::press()
{
    backend->queueInputReport (kPath, { 0x01, 0x00 });
}

void SimPowerMate::unplug()
{
    backend->unplug (kPath);
}

void SimPowerMate::replug()
{
    backend->replug (kPath);
}

std::unique_ptr<platform::HidBackend> SimPowerMate::makeBackend() const
{
    return std::make_unique<SharedHidBackend> (backend);
}

std::function<std::unique_ptr<platform::HidBackend>()> SimPowerMate::backendMaker() const
{
    // The function captures a copy of the pointer, not `this`, so it can still be called after the
    // knob object is gone. Each call wraps the same stack anew.
    auto shared = backend;
    return [shared] { return std::unique_ptr<platform::HidBackend> (std::make_unique<SharedHidBackend> (shared)); };
}
} // namespace sim
