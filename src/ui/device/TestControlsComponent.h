#pragma once

#include "TestControlContainer.h"
#include "ui/common/Makers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;
class NodeRecord;

// The test controls' window content (400 x 300): the test-signal panel over the upper 80 % and
// Close at the bottom right, which deletes the tool window around it and so the panel, whose end
// returns the device to normal operation.
class TestControlsComponent : public juce::Component, public juce::Button::Listener
{
public:
    TestControlsComponent (MainController& controller, std::shared_ptr<NodeRecord> node);

    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    TestControlContainer& panel() { return container; }
    juce::TextButton& closeButton() { return close; }

private:
    TestControlContainer container;
    juce::TextButton close;
};

namespace devicesettings
{
// The maker of the test controls kind: the controls of the arguments' node; none for a node the
// setup does not hold.
std::unique_ptr<juce::Component> makeTestControls (MainController& controller, const uicommon::MakerArguments& arguments);
} // namespace devicesettings
