#pragma once

#include "Z120SettingsPage.h"
#include "adapter/Z120Records.h"
#include "core/OpenedGroup.h"
#include "ui/common/ToolWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class Adapter;
class MainController;
class WindowZ120Acu;

using Z120PageMaker = std::function<std::unique_ptr<Z120SettingsPage> (Adapter&, WindowZ120Acu&, MainController&)>;

// The makers of the settings window's three pages.
struct Z120PageMakers
{
    Z120PageMaker headphone;
    Z120PageMaker inputOutput;
    Z120PageMaker common;

    // PanelZ120HPSettings, PanelZ120IOSettings and PanelZ120Settings.
    static Z120PageMakers standard();
};

// The reference controller's settings window: the Common, Headphone and I/O pages behind three
// tabs, with Confirm and Cancel. The pages send every change at once; when the window goes it
// decides whether they keep the changes (Confirm, or "Yes" to the save question) or send back
// what they found at opening. Shown in a tool window, which it deletes to close; a group change
// leaves it open, and one settings window at a time is open. The window and its pages belong to
// the group active when it opened: once another group plays, their edits and take-back reach
// that group's records only.
class WindowZ120Acu : public juce::Component,
                      public juce::Timer,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public ToolWindowContent
{
public:
    enum Tab
    {
        commonTab = 0,
        headphoneTab = 1,
        inputOutputTab = 2,
    };

    WindowZ120Acu (Adapter& adapter, MainController& controller, const Z120PageMakers& makers = Z120PageMakers::standard());
    ~WindowZ120Acu() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    juce::String getToolWindowKey() const override { return "WindowZ120Acu"; }
    bool isSparedByGroupChange() const override { return true; }
    // The program is ending: the pages send back what they found, as after "No" to the save question.
    void takeBackUnconfirmedEdits() override;

    // Called by the pages after each change the user makes: enables Confirm and stars the
    // current tab.
    void markSettingsChanged();
    // Shows the viewport of the selected tab only.
    void showSelectedTab();

    int getSelectedTab() const { return selectedTab; }
    juce::TextButton& tabButton (Tab tab) { return *tabs[(size_t) tab]; }
    juce::TextButton& confirmButton() { return *confirm; }
    juce::TextButton& cancelButton() { return *cancel; }
    juce::Viewport& viewport (Tab tab);

private:
    // Asks once, when nothing was confirmed and a change was made, whether the changes stay.
    void decideOnChanges();
    // Deletes the tool window holding this window, and so this window.
    void closeWindow();
    bool hasChanges() const { return confirm->isEnabled(); }

    Adapter& adapter;
    const OpenedGroup openedGroup;
    bool confirmed = false;
    bool decided = false;
    int selectedTab = commonTab;
    Z120UserEq userEqSnapshot;

    std::unique_ptr<juce::Viewport> headphoneViewport;
    std::unique_ptr<juce::Viewport> inputOutputViewport;
    std::unique_ptr<juce::Viewport> commonViewport;

    std::unique_ptr<juce::TextButton> confirm;
    std::unique_ptr<juce::TextButton> cancel;
    std::array<std::unique_ptr<juce::TextButton>, 3> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowZ120Acu)
};
