#pragma once

#include "ui/common/ActiveGroupWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class MainController;
class NodeRecord;

// The controls of a first-generation subwoofer's settings dialog. The channel toggles run 1A,
// 1B, 2A, 2B ... 4B.
struct SubGen1SettingsControls
{
    juce::ComboBox groupStatusCombo;
    std::array<juce::ToggleButton, 8> channelToggles;
    juce::ComboBox lfeChannelCombo;
    juce::ToggleButton plus10Toggle;
    juce::ToggleButton passThroughToggle;
    juce::ComboBox crossoverCombo;
    juce::TextEditor nameEditor;
    juce::Label globalNote;
    juce::Label nameRule;
    juce::Label groupStatusCaption;
    juce::Label groupRule;
    juce::Label channelsCaption;
    juce::Label channelsRule;
    juce::Label lfeGainCaption;
    juce::Label lfeRule;
    juce::Label bassManagementHeading;
    juce::Label lfeChannelCaption;
    juce::ComboBox phaseAlignCombo;
    juce::Label crossoverCaption;
    juce::Label phaseAlignCaption;
    juce::Label subwooferGroupCaption;
    juce::Label middleRule;   // vertical, between group status and subwoofer group id
    juce::Slider subwooferGroupSlider;
};

// The settings dialog of a first-generation subwoofer (and of a TE system's subwoofer): name,
// group status, subwoofer group id, the AES/EBU channel pairs it reproduces, the LFE channel and
// gain, the crossover and pass-through mode, and the group's monitors to phase-align with (a
// disabled list: nothing takes the choice). Each change goes at once to the node, its model (which sends it while the device
// is online) or the setup model; closing applies nothing.
//
// The node's model is read again for every step under the node-list lock, and a node without
// a model is left alone. The page and the tile are told about a membership change only after
// the lock is released.
class SubGen1SettingsComponent : public juce::Component,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener,
                                 public juce::Slider::Listener
{
public:
    // `tile` is the cell that opened the dialog; it is only repainted.
    SubGen1SettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);
    ~SubGen1SettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}

    // Reads the node, its model and the active group into the controls.
    void refreshControls();
    // The LFE channel (0, 7 or 8; the stored one while no item is selected), 120 Hz and the
    // +10 dB flag, sent when the device is online.
    void applyLfeSettings();
    // The four channel pairs from the toggles, stored only.
    void applyChannelSelection();
    // The name editor's text-change callback: an empty name changes nothing.
    void applyName();

    SubGen1SettingsControls& controls() { return rows; }

private:
    void buildControls();
    template <typename Change>
    void changeModel (Change&& change);
    bool isDigitalGroup();
    void showCrossoverOf (int crossover);
    void showPhaseAlignCandidates();
    void applyGroupStatus();
    void applyCrossoverItem();
    void showGroupPage();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    juce::Component::SafePointer<juce::Component> tile;
    SubGen1SettingsControls rows;
    // Made for the group active when it opened: closes when another one becomes active.
    uicommon::ActiveGroupWatch groupWatch { controller, *this, [this] { uicommon::closeEnclosingWindow (*this); } };
};
