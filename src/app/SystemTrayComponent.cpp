/*
 * Turns the controller's change messages into level panels and a press on the tray icon into a
 * command. The constructor registers with the broadcasters that broadcasters() lists and
 * detachFromController() leaves the same ones, so both need a living controller. The toast
 * settings are read at each change, so a new choice applies from the next panel on. Panels delete
 * themselves, and the array's safe pointers turn null when they do.
 */
#include "SystemTrayComponent.h"

#include "BinaryData.h"
#include "KeyboardCommands.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "ui/common/DialogUtilities.h"
#include "ui/panel/InfoPanel.h"

namespace
{
constexpr int kNeverShown = -1;
// The offset counts from preset 1 at 0, so preset 7 lies 6 above it.
constexpr juce::CommandID kTrayCommand = KeyboardCommands::activateGroup1 + 6;   // command 16: group preset 7
} // namespace

SystemTrayComponent::SystemTrayComponent (MainController& owner, juce::ApplicationCommandTarget& target, LookingTest isLooking)
    : controller (&owner), commands (target), looking (std::move (isLooking))
{
    setIconImage (juce::ImageCache::getFromMemory (BinaryData::TAV4_32x32_png, BinaryData::TAV4_32x32_pngSize),
                  juce::ImageCache::getFromMemory (BinaryData::tray_icon_32x32_png, BinaryData::tray_icon_32x32_pngSize));
    for (auto* broadcaster : broadcasters())
        broadcaster->addChangeListener (this);
}

SystemTrayComponent::~SystemTrayComponent()
{
    detachFromController();
}

juce::Array<juce::ChangeBroadcaster*> SystemTrayComponent::broadcasters() const
{
    // Once detached the list is empty, so the destructor's second detach finds nothing to leave.
    if (controller == nullptr)
        return {};
    return { &controller->levelChanged,    &controller->levelTextChanged,           &controller->levelViewChanged,
             &controller->groupViewChanged, &controller->bassManagementBypassToggled, &controller->dimToggled,
             &controller->muteToggled,      &controller->powerStateChanged };
}

void SystemTrayComponent::detachFromController()
{
    for (auto* broadcaster : broadcasters())
        broadcaster->removeChangeListener (this);
    // Cleared only after the loop, because broadcasters() reads it.
    controller = nullptr;
    // A panel that has already gone gives a null pointer, which delete accepts.
    for (auto& panel : panels)
        delete panel.getComponent();
    panels.clear();
}

void SystemTrayComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (controller == nullptr)
        return;
    const int delay = appProperties != nullptr ? appProperties->getIntValue ("toastPanelDelay_s", kNeverShown) : kNeverShown;
    const int location = appProperties != nullptr ? appProperties->getIntValue ("toastPanelLocation", 0) : 0;
    if (delay == kNeverShown)
        return;
    if (looking != nullptr && looking())
        return;

    auto* panel = new InfoPanel (*controller, delay);   // deletes itself when it leaves
    // Drops the entries of closed panels, so the array does not grow with every change.
    panels.removeIf ([] (const auto& each) { return each == nullptr; });
    panels.add (panel);
    placeToastPanel (panel, TRANS ("TAV"), location);
}

void SystemTrayComponent::mouseDown (const juce::MouseEvent&)
{
    commands.perform (juce::ApplicationCommandTarget::InvocationInfo (kTrayCommand));
}

void SystemTrayComponent::setTooltipText (const juce::String& text)
{
    tooltipText = text;
    setIconTooltip (text);
}

juce::Array<InfoPanel*> SystemTrayComponent::openPanels() const
{
    juce::Array<InfoPanel*> open;
    for (const auto& panel : panels)
        if (panel != nullptr)
            open.add (panel.getComponent());
    return open;
}
