#pragma once

#include "core/MainController.h"
#include "hnet/hovHNetEngine.h"
#include "platform/HidBackend.h"

#include <chrono>
#include <memory>
#include <thread>

namespace benchsupport
{
// The controller on a simulated backend, its thread left stopped: started, its USB link up
// (within 10 s) and ten passes run, so that the network's devices are in its node list.
inline std::unique_ptr<MainController> startController (std::unique_ptr<platform::HidBackend> backend)
{
    auto controller = std::make_unique<MainController> (std::move (backend));
    controller->initialise ("5.1.1", MainController::ThreadStart::leaveStopped);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! controller->getEngine()->isUsbConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    for (int pass = 0; pass < 10; ++pass)
        controller->pollNetwork();
    return controller;
}
} // namespace benchsupport
