#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The layout editor's help window: how stored settings work and a column of help topics. The
// topics are a radio group; they have no pages of their own.
class HelpComponent : public juce::Component,
                      public juce::Button::Listener
{
public:
    HelpComponent();
    ~HelpComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::TextButton closeButton;
    juce::Label storeHintLabel;
    std::array<juce::TextButton, 7> topicButtons;
};
