/*
 * Shows the updatable devices and updates the ticked ones one at a time. Update asks for consent,
 * resets the counters and schedules a step; each step either waits, because an update is still
 * running, or closes the previous row and starts the next one, then schedules its successor. The
 * outcome comes back through a completion that sets lastOutcome and clears awaitingOutcome, and
 * the following step reads it. When the rows are used up, finishSequence() reports the failures;
 * closePage() reports what an early close leaves undone.
 */
#include "WndFirmwareUpdate.h"

#include "DeviceUpdateStarter.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "ui/common/DelayedCall.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Makers.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"

#include <algorithm>

namespace
{
constexpr float kFirmwarePageFontHeight = 15.0f;

// The text must arrive translated, since it is set as it is. The change notification is left out
// because these labels are captions that nobody edits.
void setUpFirmwarePageLabel (juce::Label& label, const juce::String& text, bool bold, juce::Justification justification,
                             juce::Rectangle<int> bounds)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kFirmwarePageFontHeight).withTypefaceStyle (bold ? "Bold" : "Regular"));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
}
} // namespace

WndFirmwareUpdate::WndFirmwareUpdate (MainController& mainController) : controller (mainController)
{
    setUpFirmwarePageLabel (helpLabel,
                            TRANS ("The latest firmware versions are available for each devices online. Click the Update "
                                   "-checkbox to update the device firmware and click the Update button to start."),
                            false, juce::Justification::topLeft, { 16, 8, 696, 72 });
    const auto header = [] (juce::Label& label, const char* text, int x, int width) {
        setUpFirmwarePageLabel (label, TRANS (text), true, juce::Justification::centredLeft, { x, 88, width, 20 });
    };
    header (deviceNameHeader, "Device Name", 32, 112);
    header (currentVersionHeader, "Current Version", 200, 112);
    header (versionAvailableHeader, "Version Available", 408, 144);
    header (updateHeader, "Update", 584, 64);
    header (statusHeader, "Status", 656, 64);
    for (auto* label : { &helpLabel, &deviceNameHeader, &currentVersionHeader, &versionAvailableHeader, &updateHeader, &statusHeader })
        addAndMakeVisible (label);

    updateButtonComponent.setButtonText (TRANS ("Update"));
    closeButtonComponent.setButtonText (TRANS ("Close"));
    cancelButtonComponent.setButtonText (TRANS ("Cancel"));
    for (auto* button : { &updateButtonComponent, &closeButtonComponent, &cancelButtonComponent })
    {
        button->addListener (this);
        // Added hidden; just Update and Close are made visible below, so Cancel stays out of sight
        // although buttonClicked() treats it like Close.
        addChildComponent (button);
    }
    updateButtonComponent.setVisible (true);
    closeButtonComponent.setVisible (true);

    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setScrollBarThickness (10);
    viewport.setBounds (24, 120, 750, 424);
    addAndMakeVisible (viewport);

    // The list takes the viewport's first bounds: 750 wide, before the page's size narrows the
    // viewport to 700.
    container = std::make_unique<ComponentFirmwareContainer> (controller);
    // The height is the one the container already has, so the list can be taller than the viewport
    // and scroll.
    container->setBounds (viewport.getBounds().withHeight (container->getHeight()));
    // With false the viewport does not delete the list: container owns it.
    viewport.setViewedComponent (container.get(), false);
    setSize (800, 700);
}

WndFirmwareUpdate::~WndFirmwareUpdate()
{
    // container is declared after viewport and is therefore destroyed first, so the list is
    // detached while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

void WndFirmwareUpdate::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void WndFirmwareUpdate::resized()
{
    const int w = getWidth(), h = getHeight();
    updateButtonComponent.setBounds (w - 160, h - 132, 150, 32);
    closeButtonComponent.setBounds (w - 160, h - 44, 150, 32);
    cancelButtonComponent.setBounds (10, h - 44, 150, 32);
    // At the constructor's 800 by 700 this gives a height of 424, ending at 544, just above the
    // Update button at 568.
    viewport.setBounds (24, 120, 700, h - 276);
}

void WndFirmwareUpdate::buttonClicked (juce::Button* button)
{
    if (button == &updateButtonComponent)
        startSequence();
    else if (button == &closeButtonComponent || button == &cancelButtonComponent)
        closePage();
}

void WndFirmwareUpdate::startSequence()
{
    const auto& rows = container->rows();
    const bool anyTicked = std::any_of (rows.begin(), rows.end(), [] (const auto& row) { return row->isTicked(); });
    if (! anyTicked)
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Firmware Update"),
                                                 TRANS ("No device(s) selected to be updated."));
        return;
    }
    if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Firmware update"),
                                           TRANS ("Firmware will be updated, are you sure? "), TRANS ("Yes"), TRANS ("No"), this))
        return;

    // Ticked rows wait for their turn. The ticks themselves stay as the record of what to update,
    // since each step reads them again.
    for (const auto& row : rows)
        row->setStatusText (row->isTicked() ? TRANS ("Waiting...") : juce::String (" - "));
    // One before the first row, because updateNextDevice() increments before it looks at a row.
    stepIndex = -1;
    rowCount = (int) rows.size();
    awaitingOutcome = false;
    lastOutcome = false;
    notUpdated.clear();
    sequencing = true;
    // One sequence at a time: a second would share the counters and could run two updates.
    updateButtonComponent.setEnabled (false);
    scheduleNextStep();
}

void WndFirmwareUpdate::scheduleNextStep()
{
    // The page may be closed before the step runs.
    uicommon::callAfterDelay (kStepDelayMs, [page = juce::Component::SafePointer<WndFirmwareUpdate> (this)] {
        if (page != nullptr)
            page->updateNextDevice();
    });
}

// With three rows of which the first and third are ticked, step 0 starts the first; step 1 closes
// it and marks the second "-"; step 2 starts the third; step 3 closes that one, finds no row left
// and ends the sequence. The extra step past the end is what gives the last row its result.
void WndFirmwareUpdate::updateNextDevice()
{
    const Adapter* adapter = controller.getAdapter();
    // The window's worker clears the busy flag a little before its outcome reaches us.
    if ((adapter != nullptr && adapter->busy.load()) || awaitingOutcome)
    {
        // stepIndex is left alone, so the same step is tried again after kStepDelayMs.
        scheduleNextStep();
        return;
    }

    ++stepIndex;
    const auto& rows = container->rows();
    // Only a ticked row had an update started, so lastOutcome belongs to the previous row just
    // when that row is ticked. An unticked one keeps its "-".
    if (stepIndex > 0 && stepIndex - 1 < (int) rows.size() && rows[(size_t) stepIndex - 1]->isTicked())
        finishRow (*rows[(size_t) stepIndex - 1]);

    if (stepIndex >= rowCount || stepIndex >= (int) rows.size())
    {
        finishSequence();
        return;
    }

    auto& row = *rows[(size_t) stepIndex];
    if (row.isTicked())
    {
        row.setStatusText (TRANS ("Updating..."));
        // Raised before the start, so that an outcome told during the call would not be
        // overwritten.
        awaitingOutcome = true;
        firmware::startDeviceUpdate (controller, row.node(),
                                     [page = juce::Component::SafePointer<WndFirmwareUpdate> (this)] (bool updated) {
                                         // The update can outlive the page, which is why the
                                         // outcome is dropped once the page is gone.
                                         if (page == nullptr)
                                             return;
                                         page->lastOutcome = updated;
                                         page->awaitingOutcome = false;
                                     });
    }
    else
    {
        row.setStatusText ("-");
    }
    scheduleNextStep();
}

// Relies on being called before the next update starts, because lastOutcome holds a single result.
// Names are gathered here for the closing message.
void WndFirmwareUpdate::finishRow (ComponentFirmware& row)
{
    if (lastOutcome)
    {
        row.setStatusText (TRANS ("Updated"));
        return;
    }
    row.setStatusText (TRANS ("Update failed"));
    notUpdated.add (row.node()->name());
}

void WndFirmwareUpdate::finishSequence()
{
    sequencing = false;
    // The ticks are needed up to this point; clearing them makes the next run start from a fresh
    // choice.
    for (const auto& row : container->rows())
        row->untick();
    updateButtonComponent.setEnabled (true);

    const juce::String completed = TRANS ("Firmware update completed.");
    if (notUpdated.isEmpty())
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Firmware Update"), completed);
    else
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Firmware Update"),
                                                 completed + "\n" + TRANS ("Not updated: ") + notUpdated.joinIntoString (", "));
}

// Take three ticked rows where the first failed and the second is running: notUpdated holds the
// first, the loop starts at index 1, skips the second and adds the third. Had the second failed
// with its step still to come, both flags would be false and it would be added as well. Before the
// first step stepIndex is -1, so the loop starts at 0 and lists every ticked row.
juce::StringArray WndFirmwareUpdate::devicesLeftByClose() const
{
    juce::StringArray names = notUpdated;
    const auto& rows = container->rows();
    const int end = std::min (rowCount, (int) rows.size());
    for (int index = std::max (stepIndex, 0); index < end; ++index)
    {
        const ComponentFirmware& row = *rows[(size_t) index];
        if (! row.isTicked())
            continue;
        // The row the last step started: left out while it runs and once it went through.
        if (index == stepIndex && (awaitingOutcome || lastOutcome))
            continue;
        names.add (row.node()->name());
    }
    return names;
}

void WndFirmwareUpdate::closePage()
{
    // Close between two updates ends the sequence; the user is told which devices it leaves.
    if (sequencing)
    {
        // An update already running is not stopped here; it goes on in its own window and is left
        // out of the list.
        sequencing = false;
        const juce::StringArray left = devicesLeftByClose();
        if (! left.isEmpty())
            uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Firmware Update"),
                                                     TRANS ("Firmware update stopped.") + "\n" + TRANS ("Not updated: ")
                                                         + left.joinIntoString (", "));
    }
    // The page is released only once a host is there to take it; without one the unique_ptr
    // deletes it.
    if (auto page = uicommon::makePage (uicommon::PageKind::monitorControlPanel, controller))
        if (auto* host = getMainComponent())
            host->setContentComponent (page.release());
    // The dialog deletes itself and this page with it.
    uicommon::closeDialogOf (this);
}
