#include "Prompts.h"

#include "FocusBeforeOpening.h"

#include "platform/WindowStack.h"

#include <vector>

namespace uicommon
{
namespace
{
Prompts* installedPrompts = nullptr;   // message thread only

// Keeps a box stacked over the modal windows it blocks (the dialog it was shown over). The
// framework brings the modal windows to the front (at a click on a window under the box, or at
// the display's late word that such a window has the focus) by raising the top one and then
// putting each other one behind the one above it; on X that restack puts the window above
// beneath the other instead, the box under its dialog. Once the framework is done, the box goes
// back over them, with the keyboard focus.
class BoxKeptOnTop : private juce::ComponentListener
{
public:
    // The keeper goes with the box. Nothing for a `box` that is no message box.
    static void keep (juce::Component* box)
    {
        if (dynamic_cast<juce::AlertWindow*> (box) != nullptr)
            new BoxKeptOnTop (*box);
    }

private:
    explicit BoxKeptOnTop (juce::Component& box) { box.addComponentListener (this); }

    void componentBroughtToFront (juce::Component& box) override
    {
        juce::MessageManager::callAsync ([shown = juce::Component::SafePointer<juce::Component> (&box)] {
            if (shown == nullptr || ! shown->isCurrentlyModal (false))
                return;
            std::vector<juce::Component*> topDown;
            for (int i = 0; i < juce::ModalComponentManager::getInstance()->getNumModalComponents(); ++i)
                topDown.push_back (juce::ModalComponentManager::getInstance()->getModalComponent (i));
            if (topDown.empty() || topDown.front() != shown.getComponent())
                return;
            platform::stackTopDown (topDown);
            if (! shown->hasKeyboardFocus (true))
                shown->grabKeyboardFocus();
        });
    }

    void componentBeingDeleted (juce::Component& box) override
    {
        box.removeComponentListener (this);
        delete this;
    }
};

// The box a modal loop shows is made after the call, inside the loop.
void keepTheNextBoxOnTop()
{
    juce::MessageManager::callAsync ([] { BoxKeptOnTop::keep (juce::Component::getCurrentlyModalComponent()); });
}
} // namespace

void Prompts::showMessageBoxAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                   juce::Component* associatedComponent)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, associatedComponent);
        return;
    }
    const FocusBeforeOpening before;
    juce::AlertWindow::showMessageBoxAsync (icon, title, text, {}, associatedComponent);
    // Shown by now.
    juce::Component* box = juce::Component::getCurrentlyModalComponent();
    if (dynamic_cast<juce::AlertWindow*> (box) != nullptr)
        before.handBackWhenGone (box);
    BoxKeptOnTop::keep (box);
}

void Prompts::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                              juce::Component* associatedComponent, const juce::String& buttonText)
{
    const FocusHandedBackAfterLoop focusBack;
    keepTheNextBoxOnTop();
    juce::AlertWindow::showMessageBox (icon, title, text, buttonText, associatedComponent);
}

bool Prompts::askQuestion (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                           const juce::String& firstButtonText, const juce::String& secondButtonText,
                           juce::Component* associatedComponent)
{
    const FocusHandedBackAfterLoop focusBack;
    keepTheNextBoxOnTop();
    return juce::AlertWindow::showOkCancelBox (icon, title, text, firstButtonText, secondButtonText, associatedComponent);
}

juce::File Prompts::chooseFileToOpen (const juce::String& title, const juce::File& folder, const juce::String& pattern)
{
    const FocusHandedBackAfterLoop focusBack;
    juce::FileChooser chooser (title, folder, pattern);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File Prompts::chooseFileToSave (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                                      bool warnAboutOverwriting)
{
    const FocusHandedBackAfterLoop focusBack;
    juce::FileChooser chooser (title, folder, pattern);
    return chooser.browseForFileToSave (warnAboutOverwriting) ? chooser.getResult() : juce::File();
}

Prompts& Prompts::current()
{
    static Prompts framework;
    return installedPrompts != nullptr ? *installedPrompts : framework;
}

void Prompts::install (Prompts* prompts)
{
    installedPrompts = prompts;
}
} // namespace uicommon
