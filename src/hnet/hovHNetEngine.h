#pragma once

#include "HNetFrame.h"
#include "hovUSB.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// AdapterGeneration: 0 none, 4 and 5 legacy USB adapter, 6 reference controller.
enum AdapterGeneration : int32_t
{
    AdapterNone = 0,
    AdapterLegacy = 4,
    AdapterLegacyG = 5,
    AdapterReferenceController = 6
};

// The one object through which the program talks HNet: every exchange runs under its lock.
// It owns the USB transport and the table that maps addresses to the devices' unique ids.
class hovHNetEngine
{
public:
    explicit hovHNetEngine (std::unique_ptr<platform::HidBackend> backend = platform::makeHidapiBackend(),
                            platform::UsbAdapterIds ids = {});
    ~hovHNetEngine();

    void exchange (HNetMessage& message);

    bool assignAddresses();
    bool discover();
    bool pingAll();
    int32_t probeAdapter();
    bool readIdentity (uint32_t uniqueId, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                       juce::String& microVersion, juce::String& dspVersion);
    bool readVersion (int address, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                      juce::String& microVersion, juce::String& dspVersion);
    void resetNetwork();
    void broadcastReset();
    void broadcastCommand4();
    void setMasterLevel (float dB);
    bool isUsbConnected() const;

    double getCaptureLevels();
    void getCaptureLevels (double& peakDb, double& meanDb);
    int32_t getCaptureSampleCount() const;
    void setCaptureFile (const juce::String& path);

    // The address table: unique id of the device holding each address, 0 when free.
    uint32_t getUniqueId (int address) const;
    void setUniqueId (int address, uint32_t uniqueId);
    // First address 2..124 whose entry holds the id, 0 when none (id 0 matches nothing).
    int findAddress (uint32_t uniqueId) const;

    float getMasterLevel() const { return masterLevel.load(); }
    int32_t getAdapterGeneration() const { return adapterGeneration.load(); }
    int32_t getLastAssignedAddress() const { return lastAssignedAddress.load(); }
    int32_t getNextCandidateAddress() const { return nextCandidateAddress.load(); }

    hovUSB& getTransport() { return *transport; }

private:
    std::unique_ptr<hovUSB> transport;
    std::mutex engineLock;
    std::array<std::atomic<uint32_t>, 256> uniqueIds {};
    std::atomic<float> masterLevel { -150.0f };
    std::atomic<int32_t> adapterGeneration { 0 };
    std::atomic<int32_t> lastAssignedAddress { 0 };
    std::atomic<int32_t> nextCandidateAddress { 2 };

    JUCE_DECLARE_NON_COPYABLE (hovHNetEngine)
};
