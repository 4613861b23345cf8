#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainController;
class NodeRecord;

// One device of the firmware update window: name, current version, the image it would get, a
// tick to update it and the row's status.
class ComponentFirmware : public juce::Component, public juce::Button::Listener
{
public:
    explicit ComponentFirmware (std::shared_ptr<NodeRecord> nodeOfRow);

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void buttonClicked (juce::Button* button) override;

    // Without a change notification; repaints the row.
    void setStatusText (const juce::String& text);
    juce::String statusText() const { return statusLabel.getText(); }

    bool isTicked() const { return toggle.getToggleState(); }
    void untick() { toggle.setToggleState (false, juce::dontSendNotification); }

    const std::shared_ptr<NodeRecord>& node() const { return rowNode; }
    juce::ToggleButton& updateToggle() { return toggle; }

    static constexpr int kRowHeight = 25;

private:
    std::shared_ptr<NodeRecord> rowNode;
    juce::ToggleButton toggle;
    juce::Label nameLabel, currentVersionLabel, availableVersionLabel, statusLabel, separator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentFirmware)
};

// The rows of the firmware update window, built once from a snapshot of the node list.
class ComponentFirmwareContainer : public juce::Component
{
public:
    explicit ComponentFirmwareContainer (MainController& controller);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::vector<std::unique_ptr<ComponentFirmware>>& rows() const { return rowList; }

private:
    std::vector<std::unique_ptr<ComponentFirmware>> rowList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentFirmwareContainer)
};
