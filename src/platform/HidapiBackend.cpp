#include "HidBackend.h"

#include <hidapi.h>

namespace platform
{
namespace
{
class HidapiDevice final : public HidDevice
{
public:
    explicit HidapiDevice (hid_device* d) : handle (d) {}
    ~HidapiDevice() override { hid_close (handle); }

    bool setNonBlocking (bool nonBlocking) override { return hid_set_nonblocking (handle, nonBlocking ? 1 : 0) == 0; }
    int write (const uint8_t* report, size_t length) override { return hid_write (handle, report, length); }
    int readTimeout (uint8_t* buffer, size_t length, int timeoutMs) override
    {
        return hid_read_timeout (handle, buffer, length, timeoutMs);
    }

private:
    hid_device* handle;
};

class HidapiBackend final : public HidBackend
{
public:
    bool init() override { return hid_init() == 0; }
    void exit() override { hid_exit(); }

    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        std::vector<HidDeviceInfo> found;
        hid_device_info* list = hid_enumerate (vendorId, productId);
        for (auto* entry = list; entry != nullptr; entry = entry->next)
        {
            HidDeviceInfo info;
            info.vendorId = entry->vendor_id;
            info.productId = entry->product_id;
            info.path = entry->path != nullptr ? entry->path : "";
            info.serialNumber = entry->serial_number != nullptr ? entry->serial_number : L"";
            found.push_back (std::move (info));
        }
        hid_free_enumeration (list);
        return found;
    }

    std::unique_ptr<HidDevice> openPath (const std::string& path) override
    {
        hid_device* handle = hid_open_path (path.c_str());
        if (handle == nullptr)
            return nullptr;
        return std::make_unique<HidapiDevice> (handle);
    }
};
} // namespace

std::unique_ptr<HidBackend> makeHidapiBackend()
{
    return std::make_unique<HidapiBackend>();
}
} // namespace platform
