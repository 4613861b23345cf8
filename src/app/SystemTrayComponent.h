#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

class InfoPanel;
class MainController;

// The program's icon in the notification area. While the user is not looking at the program,
// every change of the level, mute, dim, bass-management bypass, group or power pops up a level
// panel where the user chose ("toastPanelLocation"), for the chosen time ("toastPanelDelay_s",
// -1: never). A press on the icon performs command 16 (group preset 7).
class SystemTrayComponent : public juce::SystemTrayIconComponent, public juce::ChangeListener, private juce::Timer
{
public:
    // True while the user looks at the program: its window shown and in front.
    using LookingTest = std::function<bool()>;

    SystemTrayComponent (MainController& controller, juce::ApplicationCommandTarget& commands, LookingTest looking);
    ~SystemTrayComponent() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Stops listening and deletes the open panels; the program calls it before the controller goes.
    void detachFromController();

    // Sets the icon's tooltip (where the desktop shows one) and keeps the text.
    void setTooltipText (const juce::String& text);
    juce::String getTooltipText() const { return tooltipText; }

    // The panels popped up that are still open, oldest first.
    juce::Array<InfoPanel*> openPanels() const;

private:
    void timerCallback() override {}
    juce::Array<juce::ChangeBroadcaster*> broadcasters() const;

    MainController* controller;   // none once detached
    juce::ApplicationCommandTarget& commands;
    LookingTest looking;
    juce::Array<juce::Component::SafePointer<InfoPanel>> panels;
    juce::String tooltipText;

    JUCE_DECLARE_NON_COPYABLE (SystemTrayComponent)
};
