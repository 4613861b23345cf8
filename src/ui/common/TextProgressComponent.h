#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MainController;

// The setup wizard's step list at the top of its pages: the five step names in a row, the
// current one bold, and the current step's title above them. Steps the open setup cannot use
// (phase calibration without a bass-managed subwoofer, woofer calibration without a woofer
// extension) are shown in italics.
class TextProgressComponent : public juce::Component
{
public:
    TextProgressComponent (MainController& controller, int step);

    // 1 to 5; other values change neither the title nor the bold step, and only apply the
    // italic rule. Earlier bold steps stay bold.
    void setCurrentStep (int step);

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void lookAndFeelChanged() override;

    const juce::Label& stepLabel (int number) const { return stepLabels[(size_t) (number - 1)]; }
    const juce::Label& titleLabel() const { return title; }

private:
    MainController& controller;
    std::array<juce::Label, 5> stepLabels;
    juce::Label title;
    int step;
};
