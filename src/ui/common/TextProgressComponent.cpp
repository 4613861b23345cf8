/*
 * Lays out five step labels and a title in a fixed 450 by 50 area, then marks the current step and
 * the steps the open setup has no use for. The constructor gives the labels their plain look, and
 * setCurrentStep changes fonts and title on top of it, reading the setup under the controller's
 * node list lock. A change of look and feel runs the same marking again and repaints.
 */
#include "TextProgressComponent.h"

#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"

#include <mutex>

namespace
{
// The names, titles and bounds are parallel tables: entry i belongs to step i + 1, and each needs
// one entry per label in stepLabels.
const char* const kStepNames[] = { "Layout", "Group", "FitOra", "Syncora", "ZudovaVuz" };
const char* const kStepTitles[] = { "Define RUX System Layout", "Define RUX Group",
                                    "FitOra - Acoustic Calibration of the Group",
                                    "Syncora - Phase Calibration of the Group",
                                    "ZudovaVuz - Woofer System Calibration of the Group" };
const juce::Rectangle<int> kStepBounds[] = { { 0, 28, 112, 20 }, { 112, 28, 112, 20 }, { 224, 28, 112, 20 },
                                             { 337, 28, 112, 20 }, { 352, 16, 90, 20 } };
} // namespace

// Only a reference to the controller is kept, so it must outlive this component.
TextProgressComponent::TextProgressComponent (MainController& mainController, int currentStep)
    : controller (mainController), step (currentStep)
{
    for (size_t i = 0; i < stepLabels.size(); ++i)
    {
        auto& label = stepLabels[i];
        label.setText (TRANS (kStepNames[i]), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredBottom);
        label.setBounds (kStepBounds[i]);
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (label);
    }
    // The fifth step is laid out but hidden: fully transparent white.
    stepLabels[4].setFont (juce::Font (15.0f, juce::Font::plain).withExtraKerningFactor (-0.105f));
    stepLabels[4].setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.0f));

    title.setText (TRANS ("Fitora - Acoustic Calibration of the Group"), juce::dontSendNotification);
    title.setFont (juce::Font (18.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centredTop);
    title.setBounds (0, 6, 448, 26);
    title.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    title.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (title);

    setSize (450, 50);
    // Comes last because it overwrites what was set above: for a step from 1 to 5 the starting
    // title is replaced, and the plain fonts give way to bold or italic.
    setCurrentStep (step);
}

void TextProgressComponent::setCurrentStep (int newStep)
{
    // Step 2, for example, takes the title at index 1, "Define RUX Group", and makes the second
    // label bold.
    if (newStep >= 1 && newStep <= 5)
    {
        title.setText (TRANS (kStepTitles[newStep - 1]), juce::dontSendNotification);
        stepLabels[(size_t) (newStep - 1)].setFont (juce::Font (16.0f, juce::Font::bold));
    }

    bool bassManaged = false;
    bool wooferExtension = false;
    {
        // The lock covers only the reading of the model; the results are copied out and the labels
        // change after its release. Without a setup both flags stay false, so both steps turn
        // italic.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            bassManaged = setup->hasBassManagedSubwoofer();
            wooferExtension = setup->hasWooferExtension();
        }
    }
    // Set after the bold font and so replaces it: step 4 without a bass-managed subwoofer is shown
    // in italics even when it is the current step.
    if (! bassManaged)
        stepLabels[3].setFont (juce::Font (15.0f, juce::Font::italic));
    if (! wooferExtension)
        stepLabels[4].setFont (juce::Font (15.0f, juce::Font::italic));
}

void TextProgressComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void TextProgressComponent::lookAndFeelChanged()
{
    setCurrentStep (step);
    repaint();
}
