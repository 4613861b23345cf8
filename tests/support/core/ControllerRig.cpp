/*
 * Builds the controller on the simulated backend, then waits for the USB link, which comes up on
 * another thread. The order matters: listeners and the beforeInitialise hook are in place before
 * initialise runs.
 */
#include "ControllerRig.h"

#include "sim/SimHidBackend.h"

namespace controllertest
{
::testing::AssertionResult ControllerRig::start (MainController::ThreadStart threadStart, int latencyMicros)
{
    description.latencyMicros = latencyMicros;
    auto backend = sim::makeSimHidBackend (description);
    backend->setSilentReadsReturnAtOnce (true);
    // Kept as a plain pointer because ownership moves to the controller on the next line; it is
    // valid only while the controller's engine lives.
    hid = backend.get();
    controller = std::make_unique<MainController> (std::move (backend));
    controller->systemChanged.addChangeListener (&systemChanged);
    controller->adapterConnected.addChangeListener (&adapterConnected);
    controller->signalDetectionPowerOff.addChangeListener (&powerOff);
    if (beforeInitialise != nullptr)
        beforeInitialise (*controller);
    controller->initialise ("5.1.1", threadStart);

    // The transport's own thread opens the device.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Ends on the link or after 30 seconds, so the link is asked again below.
    while (! controller->getEngine()->isUsbConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    if (! controller->getEngine()->isUsbConnected())
        return ::testing::AssertionFailure() << "the USB link did not come up";
    return ::testing::AssertionSuccess();
}
} // namespace controllertest
