#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The program's commands: the daily controls on keys (offered while "keyboardshortcutsenabled"
// is on), hiding and showing the main window, and bringing the command manager in line with the
// setting. The controls act on the program's controller; the window is the caller's.
class KeyboardCommands : public juce::ApplicationCommandTarget
{
public:
    enum : juce::CommandID
    {
        toggleMute = 1,
        toggleDim,
        setPreset1,
        setPreset2,
        toggleBassManagementBypass,
        volumeUp,
        groupUp,
        volumeDown,
        groupDown,
        activateGroup1,   // to activateGroup1 + 9 for group 10
        hideUi = 20,
        resumeUi,
        keypressEnableDisable,
    };

    KeyboardCommands (std::function<void()> hideWindow, std::function<void()> resumeWindow);

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    static bool shortcutsEnabled();
    void performControl (juce::CommandID commandID);
    void syncShortcutsWithSetting();

    std::function<void()> hideWindow;
    std::function<void()> resumeWindow;
};
