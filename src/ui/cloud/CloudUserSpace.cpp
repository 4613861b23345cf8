/*
 * Lets the user choose which of the listed cloud setups to replace, and whether to copy it to this
 * computer first. The rows are filled from the controller's setup list at construction and keep
 * the selection, which mouse clicks change through mouseUp. Replace reads that selection, hands it
 * with the copy tick to a newly launched CloudReplaceSetupThread and closes the dialog. Without a
 * selection it warns and stays open.
 */
#include "CloudUserSpace.h"

#include "CloudReplaceSetupThread.h"

#include "core/MainController.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"

namespace
{
constexpr float kUserSpaceTitleFontHeight = 15.0f;
} // namespace

CloudUserSpace::CloudUserSpace (MainController& controllerToUse) : controller (controllerToUse)
{
    title.setText (TRANS ("You can keep max 3 measurements to the Cloud. Select one to replace"), juce::dontSendNotification);
    copyLabel.setText (TRANS ("Copy selected setup to local computer before replacing."), juce::dontSendNotification);
    for (juce::Label* label : { &title, &copyLabel })
    {
        label->setFont (juce::Font (kUserSpaceTitleFontHeight, juce::Font::bold));
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }
    addAndMakeVisible (copyToggle);
    replaceButton.setButtonText (TRANS ("Replace"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    for (juce::TextButton* button : { &replaceButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
    // The list is read once, here; a later change of the controller's list does not reach an open
    // dialog.
    rows.fill (controller.cloudSetupList);
    setSize (600, 400);
}

CloudUserSpace::~CloudUserSpace()
{
    replaceButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::String CloudUserSpace::GetSelectedSetup() const
{
    return rows.selectedName();
}

void CloudUserSpace::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void CloudUserSpace::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    title.setBounds (w / 2 - 238, 58, 488, 32);
    const int separatorX = w / 2 - 197;
    // Horizontal positions hang off the centre and vertical ones are fixed, so a resize shifts the
    // rows sideways but not down. At width 600 the separators start at 300 - 197 = 103.
    rows.place ({ w / 2 - 202, 364, w / 2 + 168, { 104, 145, 185 }, { separatorX, separatorX, separatorX }, { 96, 139, 178 }, 383 });
    copyLabel.setBounds (w / 2 - 202, 246, 340, 32);
    copyToggle.setBounds (w / 2 + 167, 250, 22, 24);
    replaceButton.setBounds (w - 160, h - 40, 150, 32);
    cancelButton.setBounds (10, h - 40, 150, 32);
}

void CloudUserSpace::mouseUp (const juce::MouseEvent& event)
{
    // eventComponent is the component the event was first delivered to, which may be a child
    // rather than this dialog. The rows work out from it which one was meant.
    rows.selectRowNamed (event.eventComponent);
}

void CloudUserSpace::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        uicommon::closeDialogOf (this);
        return;
    }
    if (button != &replaceButton)
        return;
    const juce::String chosen = GetSelectedSetup();
    // The sentinel has to be caught before the launch, or it would be passed on as the name of a
    // setup to replace. Returning here keeps the dialog open for another try.
    if (chosen == CloudSetupRows::kNoneSelected)
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Action Required"),
                                                 TRANS ("Please select one setup to replace."));
        return;
    }
    (new CloudReplaceSetupThread (controller, chosen, copyToggle.getToggleState()))->launchThread();
    // The thread was given the controller, the name and the tick state, but not this dialog, so
    // closing need not wait for the replacement.
    uicommon::closeDialogOf (this);
}
