#pragma once

#include "support/UnbuiltClassesRecorded.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "sim/SimNetworkJson.h"
#include "support/CapturedLog.h"
#include "support/RecordingModel.h"
#include "support/SuiteGui.h"
#include "support/ScopedPauseScale.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace controllertest
{
// The controller's global switches outlive a rig: a test that turns one on leaves them off with this.
struct SwitchesOff
{
    ~SwitchesOff()
    {
        dimActive.store (false);
        calibrationBypassActive.store (false);
        bassManagementBypassActive.store (false);
    }
};

// Counts the change messages that reach it.
struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A MainController on a simulated network. The network is built first (adapter, devices), then
// start() creates and initialises the controller, by default without its thread, so that the
// test runs the passes itself, and waits until the USB link is up. Change messages arrive only
// when the test dispatches them.
class ControllerRig
{
public:
    ControllerRig() { description.network = std::make_shared<sim::SimNetwork>(); }

    ~ControllerRig()
    {
        // The controller (and its thread) goes before the listeners it may still notify.
        controller.reset();
    }

    ControllerRig (const ControllerRig&) = delete;
    ControllerRig& operator= (const ControllerRig&) = delete;

    sim::SimNetwork& network() { return *description.network; }
    sim::SimDevice& device (uint32_t uniqueId) { return *network().findDevice (uniqueId); }

    void addAdapter (int generation) { EXPECT_TRUE (network().addAdapter (generation)); }
    void addDevice (uint32_t uniqueId, const std::string& modelCode) { EXPECT_TRUE (network().addNode (uniqueId, modelCode)); }

    // Creates and initialises the controller on the network built so far (by default without
    // its thread, so that the test runs the passes itself) and waits until the USB link is up.
    ::testing::AssertionResult start (MainController::ThreadStart threadStart = MainController::ThreadStart::leaveStopped,
                                      int latencyMicros = 0);

    void passes (int count)
    {
        for (int i = 0; i < count; ++i)
            controller->pollNetwork();
    }

    // Waits until the group switches that the passes handed on (the controller's group key) have
    // ended.
    ::testing::AssertionResult switchesEnd()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (controller->groupSwitchPending())
        {
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "a group switch did not end";
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return ::testing::AssertionSuccess();
    }

    // Passes up to and including the next full pass.
    void untilFullPass()
    {
        for (int i = 0; i < 5; ++i)
        {
            controller->pollNetwork();
            if (pollPassCounter.load() == 0)
                return;
        }
        ADD_FAILURE() << "no full pass came";
    }

    void dispatch()
    {
        controller->systemChanged.dispatchPendingMessages();
        controller->adapterConnected.dispatchPendingMessages();
        controller->signalDetectionPowerOff.dispatchPendingMessages();
    }

    SetupModel& setup() { return *controller->getSetupModel(); }
    Adapter& adapter() { return *controller->getAdapter(); }
    hovHNetEngine& engine() { return *controller->getEngine(); }

    std::vector<std::shared_ptr<NodeRecord>> nodes()
    {
        std::vector<std::shared_ptr<NodeRecord>> list;
        return controller->copyNodeList (list);
    }

    // The node of a device (not one of a TE subwoofer's channels); null when the setup has none.
    std::shared_ptr<NodeRecord> node (uint32_t uniqueId)
    {
        for (const auto& each : nodes())
            if (each->uniqueId() == (int64_t) uniqueId && ! each->isTeChannel())
                return each;
        return nullptr;
    }

    RecordingModel* recordedModel (uint32_t uniqueId)
    {
        auto found = node (uniqueId);
        return found != nullptr ? dynamic_cast<RecordingModel*> (found->model()) : nullptr;
    }

    // Places the node in ring 1 at the index and takes it into the active group; true when it is in.
    bool joinGroup (NodeRecord& node, int index)
    {
        node.placeInLayout (1, index, 1, false);
        node.setInGroup (true);
        return node.inGroup();
    }

    // The broadcast request frames (hex) of one command since the last clearLog.
    std::vector<std::string> broadcasts (int command)
    {
        std::vector<std::string> selected;
        for (const auto& frame : frames (command))
            if (frame.rfind ("FF ", 0) == 0)
                selected.push_back (frame);
        return selected;
    }

    // The plain request frames (hex) since the last clearLog, optionally only those of one command.
    std::vector<std::string> frames (int command = -1)
    {
        std::vector<std::string> selected;
        for (const auto& request : network().log())
            if (command < 0 || (request.plain.size() > 1 && request.plain[1] == command))
                selected.push_back (request.plainHex());
        return selected;
    }

    // Runs on the new controller just before start() initialises it.
    std::function<void (MainController&)> beforeInitialise;

    testsupport::TemporaryRoot folders;   // the program's folders go below it
    testsupport::ScopedPauseScale pauses;
    testsupport::CapturedLog capturedLog;
    testsupport::SuiteGui messageManager;
    testsupport::UnbuiltClassesRecorded recordedClasses;
    sim::SimNetworkDescription description;
    sim::SimHidBackend* hid = nullptr;   // owned by the controller's engine
    CountingListener systemChanged;
    CountingListener adapterConnected;
    CountingListener powerOff;
    std::unique_ptr<MainController> controller;
};
} // namespace controllertest
