#include "DialogUtilities.h"

#include "DisplayInfo.h"
#include "FocusBeforeOpening.h"
#include "platform/SafeName.h"

namespace
{
// In display order.
const juce::juce_wchar kRefusedCharacters[] = { '\\', '/', ':', '*', '?', '|', '<', '>', '"', '#', '%',
                                                '&',  '{', '}', '$', '!', '\'', '@', '+', '=', '`' };
} // namespace

bool isValidFileName (const juce::String& name)
{
    if (name.isEmpty() || name.trim() != name)
        return false;
    for (const auto refused : kRefusedCharacters)
        if (name.containsChar (refused))
            return false;
    return platform::isSafeFileName (name.toStdString());
}

juce::String forbiddenNameCharacters()
{
    juce::StringArray characters;
    for (const auto refused : kRefusedCharacters)
        characters.add (juce::String::charToString (refused));
    return characters.joinIntoString (" ");
}

void placeToastPanel (juce::Component* panel, const juce::String&, int location)
{
    if (panel == nullptr)
        return;
    const auto area = uicommon::displayInfo().mainUserArea();
    const int centreX = (int) (area.getWidth() / 2.0 - 210.0);
    const int rightX = area.getWidth() - 420;
    const int centreY = area.getHeight() / 2 - 90;
    const int bottomY = area.getHeight() - 180;

    juce::Point<int> at (area.getX(), area.getY());
    switch (location)
    {
        case 1: at = { area.getX(), centreY }; break;
        case 2: at = { area.getX(), bottomY }; break;
        case 3: at = { centreX, area.getY() }; break;
        case 4: at = { centreX, centreY }; break;
        case 5: at = { centreX, bottomY }; break;
        case 6: at = { rightX, area.getY() }; break;
        case 7: at = { rightX, centreY }; break;
        case 8: at = { rightX, bottomY }; break;
        default: break;
    }

    panel->setBounds (at.x, at.y, 420, 180);
    panel->setAlwaysOnTop (true);
    panel->setVisible (true);
    panel->addToDesktop (0);
}

namespace uicommon
{
juce::DialogWindow* showDialogWindow (juce::Component* content, const juce::String& title, int width, int height)
{
    if (content == nullptr)
        return nullptr;
    content->setSize (width, height);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour (0x00000000);
    options.content.setOwned (content);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    const FocusBeforeOpening before;
    juce::DialogWindow* dialog = options.launchAsync();
    before.handBackWhenGone (dialog);

    if (juce::Component* active = displayInfo().activeTopLevelWindow())
    {
        dialog->setBounds (active->getBounds());
        dialog->setTitleBarTextCentred (false);
    }
    return dialog;
}

void closeDialogOf (juce::Component* content)
{
    if (content == nullptr)
        return;
    if (auto* window = content->findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

namespace
{
juce::DialogWindow* topDialogWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}
} // namespace

void leaveKeyboardFocusToContent (juce::Component& content)
{
    if (auto* window = content.findParentComponentOfClass<juce::DialogWindow>())
        window->setWantsKeyboardFocus (false);
}

void closeDialogWindows()
{
    // Looked up afresh each time: a dialog's destructor may close other windows.
    while (juce::DialogWindow* window = topDialogWindow())
        delete window;
}

void closeFrameworkHeldWindows()
{
    // Such a window belongs to the framework's modal stack: a call-out box to the callback the
    // stack keeps for it, a message box or menu as a window the stack deletes. The stack goes
    // with the framework's own clean-up after the application is gone; deleted now, it deletes
    // them now. A window that an owner of ours holds is not the stack's and stays; a later modal
    // window starts a fresh stack.
    juce::ModalComponentManager::deleteInstance();
}
} // namespace uicommon
