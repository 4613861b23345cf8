#include "SyncoraComponent.h"

#include "WizardExit.h"
#include "ui/common/Makers.h"
#include "ui/common/ShellHost.h"

namespace
{
constexpr int kSyncoraPageWidth = 600;
constexpr int kSyncoraPageHeight = 400;
} // namespace

SyncoraComponent::SyncoraComponent (MainController& mainController) : stepList (mainController, 4), controller (mainController)
{
    standInLabel.setText ("The subwoofer phase calibration (Syncora) is not built yet.", juce::dontSendNotification);
    standInLabel.setJustificationType (juce::Justification::centred);
    skipButton.setButtonText (TRANS ("Skip Syncora"));
    skipButton.setTooltip (TRANS ("Skip the Syncora calibration and continue to the next phase."));
    previousButton.setButtonText (TRANS ("Previous"));
    previousButton.setTooltip (TRANS ("Back to the previous page."));
    for (juce::Component* child : std::initializer_list<juce::Component*> { &standInLabel, &skipButton, &previousButton, &stepList })
        addAndMakeVisible (child);
    for (auto* button : { &skipButton, &previousButton })
        button->addListener (this);

    stepList.setCurrentStep (4);
    stepList.toFront (false);
    setComponentID ("Syncora");
    setSize (kSyncoraPageWidth, kSyncoraPageHeight);
}

void SyncoraComponent::buttonClicked (juce::Button* button)
{
    if (button == &skipButton)
    {
        // Leaving copies the calibration files whether or not a sweep ran.
        wizardexit::finishWizard (controller, true);
    }
    else if (button == &previousButton)
    {
        // The host deletes this page inside the call.
        if (auto calibrationPage = uicommon::makePage (uicommon::PageKind::calibration, controller))
            if (auto* host = getMainComponent())
                host->setContentComponent (calibrationPage.release());
    }
}

void SyncoraComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void SyncoraComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    stepList.setBounds (w / 2 - 225, 0, 450, 50);
    standInLabel.setBounds (getLocalBounds().reduced (160, 60));
    previousButton.setBounds (10, h - 40, 150, 32);
    skipButton.setBounds (w - 160, h - 40, 150, 32);
}
