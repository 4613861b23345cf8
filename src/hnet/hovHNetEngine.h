#pragma once

#include "HNetExchange.h"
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

    // One request and its reply under the engine lock. A request to address 0, one that cannot
    // be finished, and every request while the transport is closed, send nothing (NotSent).
    [[nodiscard]] hnet::ExchangeOutcome exchange (HNetMessage& message);

    // Gives the unaddressed devices addresses in rotation through 2..124. Always ends: when no
    // address is free, and when one device has refused its address three times in this call.
    // An entry that still holds the id of a device being addressed is freed with the assignment,
    // so the table never holds one id twice.
    bool assignAddresses();
    // assignAddresses, then the remembered master level for the devices just addressed.
    bool discover();
    // Pings every address in the table (twice before giving up); true when an entry was cleared.
    bool pingAll();
    // Pings the device at the address up to `tries` times; true at the first acknowledgement.
    [[nodiscard]] bool ping (int address, int tries);
    // Presence and generation of the device at address 1; the generation is cached until a probe fails.
    int32_t probeAdapter();
    // Identity texts of the device the table holds at the address ([22] to that address); false
    // leaves the texts as they were, and so does an address whose entry holds another id.
    [[nodiscard]] bool readIdentityAt (int address, uint32_t uniqueId, juce::String& model, juce::String& type,
                                       juce::String& hardwareVersion, juce::String& microVersion, juce::String& dspVersion);
    // The same at the address whose entry holds the unique id (the table holds an id once).
    [[nodiscard]] bool readIdentity (uint32_t uniqueId, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                                     juce::String& microVersion, juce::String& dspVersion);
    // Version texts of a device ([39]); a reply under 20 bytes counts as read and changes nothing.
    [[nodiscard]] bool readVersion (int address, juce::String& model, juce::String& type, juce::String& hardwareVersion,
                                    juce::String& microVersion, juce::String& dspVersion);
    // [FF 03] twice; empties the table and the last assigned address, keeps the next candidate.
    // A reset that could not be sent (the link down) is owed: the devices keep their addresses,
    // so it goes out before the next assignment once the link is up again. So does a reset the
    // devices are owed because the link was lost and opened again since the last assignment.
    void resetNetwork();
    // False when the broadcast was not sent.
    [[nodiscard]] bool broadcastReset();
    void broadcastCommand4();
    // Broadcasts the master level; above 0 dB it is clamped to 0 dB, NaN sends 00 00 00.
    // The clamped level is remembered.
    void setMasterLevel (float dB);
    // Broadcasts the remembered master level again.
    void rebroadcastMasterLevel();
    bool isUsbConnected() const;

    // Counts the openings of the USB link: a link lost and opened again since has another number.
    uint64_t linkNumber() const;

    // A measurement request starts a new capture even when it is not sent; this starts one
    // without a request, so that a take whose request is never made reads no capture either
    // (sample count at the start index, no level).
    void forgetCapture();
    double getCaptureLevels();
    void getCaptureLevels (double& peakDb, double& meanDb);
    int32_t getCaptureSampleCount() const;
    void setCaptureFile (const juce::String& path);

    // The address table: unique id of the device holding each address, 0 when free.
    uint32_t getUniqueId (int address) const;
    void setUniqueId (int address, uint32_t uniqueId);
    // Frees the address when its entry still holds the id.
    void releaseEntry (int address, uint32_t uniqueId);
    // First address 2..124 whose entry holds the id, 0 when none (id 0 matches nothing).
    int findAddress (uint32_t uniqueId) const;

    float getMasterLevel() const { return masterLevel.load(); }
    int32_t getAdapterGeneration() const { return adapterGeneration.load(); }
    int32_t getLastAssignedAddress() const { return lastAssignedAddress.load(); }
    int32_t getNextCandidateAddress() const { return nextCandidateAddress.load(); }

    hovUSB& getTransport() { return *transport; }

private:
    // Next free address in rotation from the next candidate (it moves past every tested one);
    // 0 when none of 125 candidates is free. Sets the last assigned address.
    int takeFreeAddress();
    void forgetAdapterGeneration();

    std::unique_ptr<hovUSB> transport;
    // Writes an assigned address into the table, freeing every other entry of the id.
    void recordAssignment (int address, uint32_t uniqueId);
    // Sends the remembered master level; the caller holds masterLevelLock.
    void broadcastRememberedMasterLevel();

    std::mutex engineLock;
    // Held from the master level's remembering (or reading, for a re-broadcast) to its broadcast,
    // so that the level remembered is the last one sent: a re-broadcast of the level read just
    // before another thread set a new one would otherwise go out after it. Taken before engineLock.
    std::mutex masterLevelLock;
    std::array<std::atomic<uint32_t>, 256> uniqueIds {};
    std::atomic<float> masterLevel { -150.0f };
    std::atomic<int32_t> adapterGeneration { 0 };
    std::atomic<int32_t> lastAssignedAddress { 0 };
    std::atomic<int32_t> nextCandidateAddress { 2 };
    std::atomic<bool> resetOwed { false };
    std::atomic<uint64_t> assignedOverConnection { 0 };   // the transport's connection number, 0 before the first

    JUCE_DECLARE_NON_COPYABLE (hovHNetEngine)
};
