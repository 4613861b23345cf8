/*
 * Carries one firmware update through on a worker thread and reports its end on the message
 * thread. The node constructor swaps the raw pointer for shared ownership, the adapter constructor
 * takes the controller's adapter, and run() updates whichever of the two is set. The adapter's
 * busy flag is up from before the upload until the settle time is over. run() leaves a node's
 * result in the atomic updated, which threadComplete() hands to the completion before it deletes
 * the window.
 */
#include "FirmwareUpdateProgressWindow.h"

#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "ui/common/Prompts.h"

namespace
{
constexpr int kSettleAfterUpdateMs = 3000;
constexpr int kCloseAfterMs = 1000;
constexpr double kBusyBar = -1.0;
} // namespace

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (NodeRecord* nodeToUpdate, MainController& mainController,
                                                            Completion completionToCall)
    : uicommon::ReportingProgressWindow ("Firmware update", true, false, kStopTimeoutMs),
      controller (mainController),
      completion (std::move (completionToCall))
{
    // The raw pointer is only compared, to find the shared pointer that keeps the node alive. A
    // node no longer in the list leaves node null: run() then updates nothing and the completion
    // is told false.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (const auto& each : controller.copyNodeList (nodes))
        if (each.get() == nodeToUpdate)
            node = each;
    setStatusMessage (TRANS ("Preparing..."));
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (Adapter*, MainController& mainController)
    : uicommon::ReportingProgressWindow ("Firmware update", true, false, kStopTimeoutMs),
      controller (mainController),
      adapter (mainController.getAdapter())
{
    setStatusMessage (TRANS ("Preparing..."));
}

FirmwareUpdateProgressWindow::~FirmwareUpdateProgressWindow() = default;

void FirmwareUpdateProgressWindow::run()
{
    setStatusMessage (TRANS ("Updating firmware!"));
    setProgress (kBusyBar);

    // Read once, so that the flag is cleared on the same adapter it was set on.
    Adapter* const linkAdapter = controller.getAdapter();
    linkAdapter->busy.store (true);

    // The adapter's outcome shows only in the updater's own texts.
    if (node != nullptr)
        updated.store (node->updateFirmware (this));
    else if (adapter != nullptr)
        (void) adapter->updateFirmware (this);

    (void) platform::pauseInterruptible (kSettleAfterUpdateMs);
    setStatusMessage (TRANS ("Almost done..."));
    linkAdapter->busy.store (false);

    // The reference controller starts its new firmware on request; the USB adapter restarts by
    // itself. The request must follow the busy flag: a busy adapter sends nothing.
    if (adapter != nullptr && adapter->modelName() == Adapter::kReferenceControllerKind)
    {
        setStatusMessage (TRANS ("Booting..."));
        Z120DeviceInfo reboot;
        reboot.power = "REBOOT";
        adapter->setPower (reboot);
    }

    setProgress (kBusyBar);
    (void) platform::pauseInterruptible (kCloseAfterMs);
    setProgress (1.0);
}

void FirmwareUpdateProgressWindow::threadComplete (bool userPressedCancel)
{
    // Without a cancel button only closing the dialog from outside ends it early.
    if (userPressedCancel)
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Progress Window"),
                                                 TRANS ("Firmware update aborted!"));
    // A window closed from outside counts as not updated even if the worker has already stored
    // true.
    if (completion)
        completion (! userPressedCancel && updated.load());
    delete this;
}
