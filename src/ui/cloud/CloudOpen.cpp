/*
 * Lets the user pick one cloud backup and starts its download. The rows are filled once from the
 * controller's stored listing, clicks are passed on to them, and the Open button turns the chosen
 * row into a setup name for a CloudOpenThread. That window then works on its own, without this
 * dialog.
 */
#include "CloudOpen.h"

#include "CloudOpenThread.h"

#include "core/MainController.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Prompts.h"

namespace
{
constexpr float kCloudOpenTitleFontHeight = 15.0f;
} // namespace

CloudOpen::CloudOpen (MainController& controllerToUse) : controller (controllerToUse)
{
    title.setText (TRANS ("Select one setup from the Cloud and then press Open"), juce::dontSendNotification);
    title.setFont (juce::Font (kCloudOpenTitleFontHeight, juce::Font::bold));
    title.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (title);
    openButton.setButtonText (TRANS ("Open"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    for (juce::TextButton* button : { &openButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
    // Nothing is fetched here, so the stored listing must be up to date before the dialog is made.
    rows.fill (controller.cloudSetupList);
    setSize (600, 400);
}

CloudOpen::~CloudOpen()
{
    openButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::String CloudOpen::GetSelectedSetupName() const
{
    // The marker for no selection is passed through unchanged so that buttonClicked can compare
    // against it. "Studio.RUX" becomes "Studio", because the replacement ignores case.
    const juce::String selected = rows.selectedName();
    return selected == CloudSetupRows::kNoneSelected ? selected : selected.replace (".rux", "", true);
}

void CloudOpen::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void CloudOpen::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    title.setBounds (w / 2 - 167, 64, 328, 24);
    rows.place ({ w / 2 - 178, 325, w / 2 + 151, { 103, 144, 183 }, { w / 2 - 173, w / 2 - 174, w / 2 - 173 }, { 95, 136, 176 }, 342 });
    openButton.setBounds (w - 160, h - 40, 150, 32);
    cancelButton.setBounds (10, h - 40, 150, 32);
}

void CloudOpen::mouseUp (const juce::MouseEvent& event)
{
    rows.selectRowNamed (event.eventComponent);
}

void CloudOpen::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        uicommon::closeDialogOf (this);
        return;
    }
    if (button != &openButton)
        return;
    // Without a selection the dialog stays open after the warning, so the user can choose a row
    // and press Open again.
    const juce::String name = GetSelectedSetupName();
    if (name == CloudSetupRows::kNoneSelected)
    {
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Action Required"),
                                                 TRANS ("Please select a setup from the Cloud, then press Open."));
        return;
    }
    (new CloudOpenThread (controller, name))->launchThread();
    // Closing at once does not disturb the download: its window holds its own copy of the name and
    // deletes itself when done.
    uicommon::closeDialogOf (this);
}
