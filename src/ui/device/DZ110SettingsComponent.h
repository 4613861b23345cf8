#pragma once

#include "ui/common/ActiveGroupWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class MainController;
class NodeRecord;

// The controls of an AES/EBU interface's settings dialog. The channel toggles run 1A, 1B, 2A,
// 2B ... 8B.
struct DZ110SettingsControls
{
    juce::Label groupStatusCaption;
    juce::ComboBox groupStatusCombo;
    std::array<juce::ToggleButton, 16> channelToggles;
    juce::Label channelsCaption;
    juce::ComboBox lfeChannelCombo;
    juce::TextEditor nameEditor;
    juce::Label hint;
    juce::Label nameRule;
    juce::Label groupRule;
    juce::Label lfeRule;
    juce::Label lfeCaption;
    juce::TextButton webPageButton;
};

// The settings dialog of an AES/EBU multichannel interface (Z110A with four channel pairs, Z110B
// and Z130A with eight): name, group status, the channels summed into its Subwoofer Link output
// and the one carrying the LFE, a hint on the subwoofers' matching option and, on the Z130A,
// its own web page. Every channel or LFE change is stored and sent at once, the LFE first;
// closing applies nothing. It reads the interface once, when it is built.
class DZ110SettingsComponent : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    // `tile` is the cell that opened the dialog; it is only repainted.
    DZ110SettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);
    ~DZ110SettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    // The LFE channel (the selected position; the stored one while nothing is selected), then
    // the channel routing from the toggles, hidden and disabled ones included.
    void applyChannelSelection();
    // The name editor's text-change callback: an empty name changes nothing.
    void applyName();

    DZ110SettingsControls& controls() { return rows; }

private:
    void buildControls();
    void readInterface();
    void applyGroupStatus();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    juce::Component::SafePointer<juce::Component> tile;
    juce::String modelCode;
    DZ110SettingsControls rows;
    // Made for the group active when it opened: closes when another one becomes active.
    uicommon::ActiveGroupWatch groupWatch { controller, *this, [this] { uicommon::closeEnclosingWindow (*this); } };
};
