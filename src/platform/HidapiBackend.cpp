#include "HidBackend.h"

#include <hidapi.h>

#include <mutex>

namespace platform
{
namespace
{
// hidapi keeps process-wide state: its initialisation, the enumeration context and the last
// error text. Every call that touches it (init and exit, enumeration, open, close) runs under
// this lock, one hidapi call at a time, whichever backend or thread makes it. It is a leaf
// lock: nothing else is taken while it is held. Reads and writes of an open device stay
// outside it, so a read that waits never holds it up.
std::mutex hidapiMutex;
bool hidapiInitialised = false;   // guarded by hidapiMutex

template <typename Call>
auto underHidapiLock (Call&& call)
{
    const std::lock_guard<std::mutex> lock (hidapiMutex);
    return call();
}

struct FreeEnumeration
{
    void operator() (hid_device_info* list) const { underHidapiLock ([list] { hid_free_enumeration (list); }); }
};
using EnumerationList = std::unique_ptr<hid_device_info, FreeEnumeration>;

class HidapiDevice final : public HidDevice
{
public:
    explicit HidapiDevice (hid_device* d) : handle (d) {}
    ~HidapiDevice() override
    {
        underHidapiLock ([this] { hid_close (handle); });
    }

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
    // One hid_init per process, however many backends ask.
    bool init() override
    {
        return underHidapiLock ([]
        {
            if (! hidapiInitialised)
                hidapiInitialised = hid_init() == 0;
            return hidapiInitialised;
        });
    }

    // Undoes a failed hid_init. Once hidapi is up, other devices may be open through it, so it stays up.
    void exit() override
    {
        underHidapiLock ([]
        {
            if (! hidapiInitialised)
                hid_exit();
        });
    }

    std::vector<HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        const EnumerationList list (underHidapiLock ([=] { return hid_enumerate (vendorId, productId); }));
        std::vector<HidDeviceInfo> found;
        for (auto* entry = list.get(); entry != nullptr; entry = entry->next)
        {
            HidDeviceInfo info;
            info.vendorId = entry->vendor_id;
            info.productId = entry->product_id;
            info.path = entry->path != nullptr ? entry->path : "";
            info.serialNumber = entry->serial_number != nullptr ? entry->serial_number : L"";
            found.push_back (std::move (info));
        }
        return found;
    }

    std::unique_ptr<HidDevice> openPath (const std::string& path) override
    {
        hid_device* handle = underHidapiLock ([&path] { return hid_open_path (path.c_str()); });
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
