#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <optional>

class NodeListLock;

namespace firmware
{
// What a first-generation flash needs of the running controller.
struct Gen1FlashContext
{
    std::atomic<bool>* adapterBusy = nullptr;   // while set, the poll and the adapter's own traffic pause
    juce::File systemFolder;                     // where the stored-settings backup is written
    NodeListLock* nodeListLock = nullptr;        // held while the node's address changes
};

// The context the program gives once its controller exists and takes back before the controller
// goes; every updater copies it when a run starts. Without one no flash starts.
class Gen1FlashContextSlot
{
public:
    void set (const Gen1FlashContext& context)
    {
        const std::lock_guard<std::mutex> guard (lock);
        current = context;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        current.reset();
    }

    std::optional<Gen1FlashContext> get() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return current;
    }

private:
    mutable std::mutex lock;
    std::optional<Gen1FlashContext> current;
};
} // namespace firmware
