#pragma once

#include "ui/common/TextProgressComponent.h"
#include "ui/layout/HexGridHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainController;

// Stands in for the Syncora page (the subwoofers' phase calibration, wizard step 4) until it is
// built: the step list, a label naming what it stands for, Skip (which leaves the wizard as the
// page will) and Previous back to the calibration page. Its component ID is "Syncora".
class SyncoraComponent : public juce::Component,
                         public juce::Button::Listener,
                         public HexGridHost
{
public:
    explicit SyncoraComponent (MainController& controller);
    ~SyncoraComponent() override = default;

    SyncoraComponent (const SyncoraComponent&) = delete;
    SyncoraComponent& operator= (const SyncoraComponent&) = delete;

    Kind hexGridHostKind() const override { return Kind::syncora; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    TextProgressComponent stepList;
    juce::Label standInLabel;
    juce::TextButton skipButton;
    juce::TextButton previousButton;

private:
    MainController& controller;
};
