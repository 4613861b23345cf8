/*
 * Offers the daily controls and the window commands to the framework's command manager and carries
 * them out. The manager asks getAllCommands for the ids and getCommandInfo for the text and keys
 * of each, and calls perform when one is triggered. Ids 1 to 19 go on from perform to
 * performControl, which acts on the global controller and, for mute, dim, level and bypass, then
 * sends the matching change message; ids 20 to 22 end in perform itself. The stored setting
 * decides whether ids 1 to 19 are registered, so it has to be written before keypressEnableDisable
 * is invoked.
 */
#include "KeyboardCommands.h"

#include "AppGlobals.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "ui/common/ShellHost.h"

#include <mutex>
#include <optional>

namespace
{
// Groups 1 to 10 have the ids 10 to 19. The next id, 20, is hideUi, so an eleventh group would
// collide with it.
constexpr juce::CommandID kLastGroupCommand = KeyboardCommands::activateGroup1 + 9;

// Filled by position in the table below; a row that leaves out secondKey has a single shortcut.
struct CommandText
{
    const char* shortName;
    const char* description;
    int key;            // with Ctrl; 0 none
    int secondKey = 0;  // with Ctrl; 0 none
};

// Indexed by command id - 1; the group commands 10 to 19 are named from their number.
const CommandText kControlTexts[] = {
    { "Toggle Mute", "Toggle mute state", juce::KeyPress::spaceKey, 'M' },
    { "Toggle Dim", "Toggle Dim state", 'D' },
    { "Set Preset 1", "Set Preset 1 state", 'P' },
    { "Set Preset 2", "Set Preset 2 state", 'L' },
    { "Toggle BM Bypass", "Toggle BM Bypass state", 'B' },
    { "Volume up", "Step volume up", juce::KeyPress::upKey },
    { "Group up", "Step group up", juce::KeyPress::rightKey },
    { "Volume down", "Step volume down", juce::KeyPress::downKey },
    { "Group down", "Step group down", juce::KeyPress::leftKey },
};

// The active group's preset level, none without an active group.
std::optional<float> activePresetLevel (MainController& controller, int which)
{
    // The lock covers finding the setup and reading from it. The level is returned by value, so
    // the caller sets the volume after the lock is released.
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr || setup->getActiveGroupRecord() == nullptr)
        return std::nullopt;
    return setup->getPresetLevel (which);
}

// Guards the bypass toggle: without a setup the answer is false and the shortcut does nothing.
bool hasBassManagedSubwoofer (MainController& controller)
{
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    SetupModel* setup = controller.getSetupModel();
    return setup != nullptr && setup->hasBassManagedSubwoofer();
}
} // namespace

// Either callback may be empty; perform tests it before the call.
KeyboardCommands::KeyboardCommands (std::function<void()> hide, std::function<void()> resume)
    : hideWindow (std::move (hide)), resumeWindow (std::move (resume))
{
}

// Off when there are no settings or the key is absent. The value is read afresh on each call, so a
// change takes effect at the next registration.
bool KeyboardCommands::shortcutsEnabled()
{
    return appProperties != nullptr && appProperties->getBoolValue ("keyboardshortcutsenabled", false);
}

void KeyboardCommands::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // These three are listed whatever the setting says; they get no default key in getCommandInfo.
    commands.add (hideUi, resumeUi, keypressEnableDisable);
    if (shortcutsEnabled())
        for (juce::CommandID id = toggleMute; id <= kLastGroupCommand; ++id)
            commands.add (id);
}

void KeyboardCommands::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    if (commandID >= toggleMute && commandID <= groupDown)
    {
        // Ids start at 1 and rows at 0: volumeUp is 6 and takes row 5. The rows must keep the
        // order of the enumerators.
        const CommandText& text = kControlTexts[commandID - 1];
        result.setInfo (text.shortName, text.description, "Button", 0);
        result.addDefaultKeypress (text.key, ctrl);
        if (text.secondKey != 0)
            result.addDefaultKeypress (text.secondKey, ctrl);
    }
    else if (commandID >= activateGroup1 && commandID <= kLastGroupCommand)
    {
        const int group = commandID - activateGroup1 + 1;
        const juce::String name = "Activate group " + juce::String (group);
        result.setInfo (name, name, "Button", 0);
        // Groups 1 to 9 take their own digit; for group 10, 10 % 10 is 0, which gives Ctrl+0.
        result.addDefaultKeypress ('0' + group % 10, ctrl);
    }
    else if (commandID >= hideUi && commandID <= keypressEnableDisable)
    {
        static const char* const names[] = { "Hide UI", "Resume UI", "Keypress enable disable" };
        const char* name = names[commandID - hideUi];
        result.setInfo (name, name, "Button", 0);
    }
}

// Returns true for ids 1 to 22, even when a callback is empty or there is no controller to act on;
// other ids give false.
bool KeyboardCommands::perform (const InvocationInfo& info)
{
    juce::Logger::writeToLog ("Command ID: " + juce::String (info.commandID) + " triggered");
    switch (info.commandID)
    {
        case hideUi:
            juce::Logger::writeToLog ("Hiding UI");
            if (hideWindow)
                hideWindow();
            return true;
        case resumeUi:
            juce::Logger::writeToLog ("Resuming UI");
            if (resumeWindow)
                resumeWindow();
            return true;
        case keypressEnableDisable:
            syncShortcutsWithSetting();
            return true;
        default:
            break;
    }
    // performControl treats an id it does not name as a group, so this range check has to come
    // before it.
    if (info.commandID < toggleMute || info.commandID > kLastGroupCommand)
        return false;
    performControl (info.commandID);
    return true;
}

void KeyboardCommands::syncShortcutsWithSetting()
{
    if (shortcutsEnabled())
    {
        juce::Logger::writeToLog ("keypress enable called");
        // Registering makes the manager call getAllCommands again, which now lists the controls
        // too.
        if (commandManager != nullptr)
            commandManager->registerAllCommandsForTarget (this);
    }
    else
    {
        juce::Logger::writeToLog ("keypress disable called");
        if (commandManager != nullptr)
            commandManager->clearCommands();
    }
}

void KeyboardCommands::performControl (juce::CommandID commandID)
{
    if (mainController == nullptr)
        return;
    MainController& controller = *mainController;
    Adapter* adapter = controller.getAdapter();

    switch (commandID)
    {
        case toggleMute:
            // Without an adapter the state counts as not muted, so the toggle then asks for mute;
            // dim below works the same way.
            controller.setMute (! (adapter != nullptr && adapter->volumeSettings().mute), "");
            controller.muteToggled.sendChangeMessage();
            break;
        case toggleDim:
            controller.setDim (! (adapter != nullptr && adapter->volumeSettings().dim), "controller");
            controller.dimToggled.sendChangeMessage();
            break;
        case setPreset1:
        case setPreset2:
            // Without an active group there is no preset to go to.
            if (const auto level = activePresetLevel (controller, commandID == setPreset1 ? 1 : 2))
            {
                controller.setVolume (*level, "controller");
                controller.levelChanged.sendChangeMessage();
            }
            break;
        case toggleBassManagementBypass:
            if (hasBassManagedSubwoofer (controller))
            {
                controller.setBassManagementBypass (! controller.isBassManagementBypassActive(), "controller");
                controller.bassManagementBypassToggled.sendChangeMessage();
            }
            break;
        case volumeUp:
            controller.volumeUp();
            controller.levelChanged.sendChangeMessage();
            break;
        case volumeDown:
            controller.volumeDown();
            controller.levelChanged.sendChangeMessage();
            break;
        case groupUp: controller.activateNextGroup(); break;
        case groupDown: controller.activatePreviousGroup(); break;
        // Id 12 gives 12 - 10 + 1, group 3.
        default: controller.activateGroup (commandID - activateGroup1 + 1); break;
    }
}
