#pragma once

#include "DelayedCallQueue.h"
#include "FixedDisplayInfo.h"
#include "GuiFixture.h"
#include "RecordingCloudDialogs.h"
#include "RecordingShellHost.h"
#include "ScriptedPrompts.h"
#include "core/AppProperties.h"
#include "support/core/ControllerRig.h"
#include "ui/common/HovrinLookAndFeel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uitest
{
// One device of a page test's network, and where it stands on the layout grid. An empty serial
// number keeps the simulator's own.
struct RigNode
{
    uint32_t uniqueId;
    std::string modelCode;
    int ring;
    int index;
    bool inGroup;
    std::string serialNumber {};
};

// Everything a page needs around it: the controller on a simulated network (with a
// generation-5 adapter or the reference controller at address 1, and the table's devices found
// by polling and placed on the grid; classes not built yet stand in as RecordingModels), the
// recording shell host, scripted prompts, a delayed-call queue, recording cloud dialogs, fixed
// screens, in-memory user settings and the dark look and feel as the default. The log is
// captured (shown when the test fails).
class PageRig
{
public:
    enum class AddressOne
    {
        adapter,               // the USB adapter, generation 5
        referenceController,   // the reference controller (generation 6)
    };

    PageRig();
    ~PageRig();

    PageRig (const PageRig&) = delete;
    PageRig& operator= (const PageRig&) = delete;

    // Builds the network, starts the controller (its thread left stopped) and polls until the
    // table's devices are found, then places them.
    ::testing::AssertionResult start (AddressOne addressOne, const std::vector<RigNode>& nodes = {});

    MainController& controller() { return *controllerRig.controller; }
    SetupModel& setup() { return controllerRig.setup(); }

    StandaloneProcess standalone;   // before the framework starts
    controllertest::ControllerRig controllerRig;
    InMemoryAppProperties properties;
    RecordingShellHost host;
    ScriptedPrompts prompts;
    DelayedCallQueue delayedCalls;
    RecordingCloudDialogs cloudDialogs;
    FixedDisplayInfo screens;
    std::unique_ptr<HovrinLookAndFeel> lookAndFeel;

private:
    AppProperties* previousProperties = nullptr;
};
} // namespace uitest
