#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;
class NodeRecord;

// The test-signal panel of one loudspeaker (400 x 244): the signal generator (off, pink noise
// or a sine tone at the slider's frequency) and a mute per driver. It opens neutral and sends
// nothing; every change sends the whole operating mode, and its end puts the device back into
// normal operation. The node is shared, so a setup reloaded meanwhile cannot free it.
class TestControlContainer : public juce::Component,
                             public juce::Button::Listener,
                             public juce::Slider::Listener
{
public:
    struct Controls
    {
        juce::Label signalsCaption;
        juce::ToggleButton off, pink, sine;   // radio group 1
        juce::Slider frequency;
        juce::Label driversCaption;
        // By the node's class: a woofer extension's front and rear woofers take the middle and
        // woofer places.
        juce::ToggleButton tweeter, middle, woofer;
    };

    TestControlContainer (MainController& controller, std::shared_ptr<NodeRecord> node);
    ~TestControlContainer() override;

    // Sends the operating mode the controls show, under the node-list lock; nothing without a model.
    void applyTestSignal();
    // Enables, hides and captions the driver toggles by the node's class.
    void updateDriverControls();

    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    Controls& controls() { return c; }

private:
    void sendNeutralOperatingMode();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    Controls c;
};
