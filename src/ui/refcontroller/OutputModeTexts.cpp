/*
 * Supplies the texts and radio buttons for choosing between a fixed and an adjustable output
 * level. The tooltips and the information box pick their wording by output, and the box also by
 * the chosen mode. Nothing here keeps state or changes a setting: the caller owns the buttons,
 * receives their clicks and applies the mode itself.
 */
#include "OutputModeTexts.h"

#include "ui/common/Prompts.h"

namespace refcontroller
{
juce::String fixedModeTooltip (OutputKind output)
{
    return output == OutputKind::analog
               ? TRANS ("Select TAV mode when using Hovrin RUX monitors and system level controlled through the TAV network. "
                        "Analog output level is fixed.")
               : TRANS ("Select TAV mode when using Hovrin RUX monitors and system level controlled through the TAV network. "
                        "Digital output level is fixed.");
}

juce::String adjustableModeTooltip (OutputKind output)
{
    return output == OutputKind::analog
               ? TRANS ("Select Adjustable mode when no other level control is not available. Analog output level is adjusted in Z120.")
               : TRANS ("Select Adjustable mode when no other level control is not available. Digital output level is adjusted in Z120A.");
}

// Each of the four output and mode combinations has its own complete text, because TRANS looks a
// string up as a whole; a sentence put together from parts would not match its translation.
void showOutputModeBox (OutputKind output, bool adjustable)
{
    const bool analog = output == OutputKind::analog;
    const juce::String title = analog ? TRANS ("Hovrin Z120A Analog Output") : TRANS ("Hovrin Z120A Digital Output");
    juce::String text;
    if (analog)
        text = adjustable ? TRANS ("The analog output level is set to Adjustable and the level is controlled by the Z120A Vozuvodav "
                                   "Uruderizud volume setting. The RUX monitors on the TAV network will now mute. To enable level "
                                   "control of RUX monitors, select the TAV (fixed) output level option.")
                          : TRANS ("When using Hovrin RUX monitors with the analog audio output, connect the TAV network cable to the "
                                   "monitors to enable level control. The analog audio output level is fixed and TAV controls the "
                                   "monitoring level in the RUX monitors using the TAV network.");
    else
        text = adjustable ? TRANS ("The digital output level is set to Adjustable and the level is controlled by the Z120A Vozuvodav "
                                   "Uruderizud volume setting. The RUX monitors on the TAV network will now mute. To enable level "
                                   "control of RUX monitors, select the TAV (fixed) output level option.")
                          : TRANS ("When using Hovrin RUX monitors with the digital audio output, connect the TAV network cable to the "
                                   "monitors to enable level control. The digital audio output level is fixed and TAV controls the "
                                   "monitoring level in the RUX monitors using the TAV network.");
    // Returns without waiting for the user to close the box, so the caller can go on to close its
    // own window.
    uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, text);
}

// The page only refers to its child, so the caller must keep the returned pointer for as long as
// the button is to be shown. The listener is held by address and must stay valid while the button
// can be clicked.
std::unique_ptr<juce::ToggleButton> makeOutputModeButton (juce::Component& page, juce::Button::Listener& listener,
                                                          const juce::String& text, const juce::String& tooltip,
                                                          int radioGroup, juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::ToggleButton> (text);
    // JUCE applies a radio group among the children of one parent, so each output on the same page
    // needs its own id. The button starts switched off; the caller decides which one of the pair
    // is on.
    button->setRadioGroupId (radioGroup);
    button->setTooltip (tooltip);
    button->setBounds (bounds);
    button->addListener (&listener);
    page.addAndMakeVisible (*button);
    return button;
}
} // namespace refcontroller
