#pragma once

#include "QuietLog.h"
#include "StartedController.h"
#include "core/MainController.h"
#include "platform/KnownFolders.h"
#include "platform/Pause.h"
#include "sim/SimNetworkJson.h"

#include <functional>
#include <memory>

namespace benchsupport
{
// The controller on a simulated network behind a USB adapter (address 5), every report taking
// 1 ms on the link, its devices in its node list and its thread stopped until asked; its folders
// under a fresh temporary root. `addDevices` puts the network's devices in.
class PolledNetwork
{
public:
    static constexpr int kReportMicros = 1000;

    PolledNetwork (const char* name, const std::function<void (sim::SimNetwork&)>& addDevices)
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false))
    {
        root.createDirectory();
        platform::setKnownFolderRoot (root);
        platform::setPauseScale (0.0);   // the intake and the power frames need no waits here

        sim::SimNetworkDescription description;
        description.network = std::make_shared<sim::SimNetwork>();
        (void) description.network->addAdapter (5);
        addDevices (*description.network);
        auto backend = sim::makeSimHidBackend (description);
        backend->setSilentReadsReturnAtOnce (true);
        hid = backend.get();
        network = description.network;
        network->setRecording (false);

        controller = startController (std::move (backend));
        hid->setLatencyMicros (kReportMicros);
    }

    ~PolledNetwork()
    {
        // A benchmark keeps its network in a static, which goes after main's QuietLog: the lines
        // of its shut-down are taken here.
        const QuietLog quiet;
        controller->stopThread (-1);
        controller.reset();
        platform::setKnownFolderRoot ({});
        root.deleteRecursively();
    }

    void setPolling (bool on)
    {
        if (on && ! controller->isThreadRunning())
            controller->startThread();
        else if (! on && controller->isThreadRunning())
            controller->stopThread (-1);
    }

    juce::ScopedJuceInitialiser_GUI messageManager;
    juce::File root;
    std::shared_ptr<sim::SimNetwork> network;
    sim::SimHidBackend* hid = nullptr;
    std::unique_ptr<MainController> controller;
};
} // namespace benchsupport
