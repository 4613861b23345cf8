#pragma once

#include "adapter/Adapter.h"
#include "platform/Pause.h"
#include "sim/SimDeviceFactory.h"
#include "sim/SimLegacyAdapter.h"
#include "sim/SimNetworkRig.h"
#include "sim/SimReferenceController.h"
#include "support/SuiteGui.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace adaptertest
{
// The version text of a USB adapter with the given software version.
inline std::string usbAdapterVersion (const std::string& software = "1.2.0.3100")
{
    return "T-0;M-Z105;U-" + software + ";H-2;D-1";
}

// Counts the change messages that reach it.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Stands in for the controller above the adapter.
struct FakeControllerLink : ControllerLink
{
    juce::ChangeBroadcaster& controllerStateChanged() override { return stateChanged; }
    std::optional<Z120UiSettings> activeGroupUiSettings() override { return activeUi; }

    juce::ChangeBroadcaster stateChanged;
    std::optional<Z120UiSettings> activeUi;
};

// A simulated network with its engine, and adapters on it.
class AdapterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setPauseScale (0.0);
        ASSERT_TRUE (rig.connect());
    }

    sim::SimNetwork& network() { return rig.network(); }

    // Puts a USB adapter of generation 4 or 5 on the network.
    sim::SimLegacyAdapter& addUsbAdapter (int generation = 4, const std::string& versionText = usbAdapterVersion())
    {
        auto state = sim::makeAdapterState (generation);
        state.versionText = versionText;
        adapterId = state.uniqueId;
        EXPECT_TRUE (network().addDevice (sim::makeSimDevice (state, {})));
        auto* device = dynamic_cast<sim::SimLegacyAdapter*> (network().findDevice (adapterId));
        EXPECT_NE (device, nullptr);
        return *device;
    }

    sim::SimReferenceController& addReferenceController()
    {
        adapterId = sim::makeAdapterState (6).uniqueId;
        EXPECT_TRUE (network().addAdapter (6));
        auto* device = dynamic_cast<sim::SimReferenceController*> (network().findDevice (adapterId));
        EXPECT_NE (device, nullptr);
        return *device;
    }

    std::unique_ptr<Adapter> newAdapter()
    {
        auto adapter = std::make_unique<Adapter>();
        adapter->setEngine (&rig.engine());
        return adapter;
    }

    // An adapter connected the way the controller does it: detected offline, then brought online.
    std::unique_ptr<Adapter> onlineAdapter()
    {
        auto adapter = newAdapter();
        adapter->connect (false);
        adapter->connect (true);
        EXPECT_TRUE (adapter->online.load());
        network().clearLog();
        return adapter;
    }

    // The plain request frames (hex) since the last clearLog.
    std::vector<std::string> frames() { return network().plainLog(); }

    void setFault (uint8_t command, sim::SimFault fault) { network().setFault (adapterId, command, fault); }

    sim::SimNetworkRig rig;
    uint32_t adapterId = 0;
};

// A fixture with a USB adapter of build 3100 online and a message manager, so that change
// messages can be dispatched on the test's thread.
class UsbAdapterFixture : public AdapterFixture
{
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        usb = &addUsbAdapter();
        connectFreshAdapter();
    }

    // A new adapter, connected to the USB adapter with this version text.
    void useVersion (const std::string& versionText)
    {
        usb->state.versionText = versionText;
        connectFreshAdapter();
    }

    void connectFreshAdapter()
    {
        if (adapter != nullptr)
            adapter->potentiometerChanged.removeChangeListener (&knobMessages);
        adapter = onlineAdapter();
        adapter->setControllerLink (&link);
        adapter->potentiometerChanged.addChangeListener (&knobMessages);
        link.stateChanged.addChangeListener (&stateMessages);
    }

    void TearDown() override
    {
        if (adapter != nullptr)
            adapter->potentiometerChanged.removeChangeListener (&knobMessages);
        link.stateChanged.removeChangeListener (&stateMessages);
    }

    // Queues the records for the next ping, polls, and hands out the change messages.
    bool pollWith (const std::string& recordsHex)
    {
        usb->queueRawBytes (sim::fromHex (recordsHex));
        const bool answered = adapter->poll();
        adapter->potentiometerChanged.dispatchPendingMessages();
        link.stateChanged.dispatchPendingMessages();
        return answered;
    }

    testsupport::SuiteGui messageManager;
    FakeControllerLink link;
    CountingListener knobMessages;
    CountingListener stateMessages;
    sim::SimLegacyAdapter* usb = nullptr;
    std::unique_ptr<Adapter> adapter;
};

// Record bytes of one key code or knob level, as hex.
inline std::string keyRecord (int32_t code)
{
    const auto w = (uint32_t) code;
    const uint8_t bytes[] = { 0xDC, (uint8_t) (w >> 24), (uint8_t) (w >> 16), (uint8_t) (w >> 8), (uint8_t) w };
    return sim::toHex (bytes, sizeof (bytes)) + " ";
}

inline std::string knobRecord (int32_t tenthsDb)
{
    const auto w = (uint32_t) tenthsDb;
    const uint8_t bytes[] = { 0xDF, (uint8_t) (w >> 24), (uint8_t) (w >> 16), (uint8_t) (w >> 8), (uint8_t) w };
    return sim::toHex (bytes, sizeof (bytes)) + " ";
}
} // namespace adaptertest
