#pragma once

#include "ui/common/ActiveGroupWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DeviceModel;
class MainController;
class NodeRecord;

// The controls of a second-generation subwoofer's settings dialog, row by row.
struct SubGen2SettingsControls
{
    juce::TextEditor nameEditor;
    juce::Label nameRule;
    juce::Label groupStatusCaption;
    juce::ComboBox groupStatusCombo;
    juce::Label subwooferGroupCaption;
    juce::Slider subwooferGroupSlider;
    juce::Label groupRule;
    juce::Label analogCaption;
    juce::ToggleButton analogToggle;
    juce::Label digitalCaption;
    juce::ToggleButton channelAToggle;
    juce::ToggleButton channelBToggle;
    juce::Label inputRule;
    juce::Label lfeGainCaption;
    juce::ToggleButton plus10Toggle;
    juce::Label lfeLevelCaption;
    juce::Slider lfeLevelSlider;
    juce::Label lfeChannelCaption;
    juce::ComboBox lfeChannelCombo;
    juce::Label lfeRule;
    juce::Label middleRule;   // vertical, between the left and right halves
    juce::Label usedWithCaption;
    juce::ToggleButton z110aToggle;
    juce::ToggleButton z110bToggle;
    juce::Label usedWithRule;
    juce::Label bassManagementHeading;
    juce::Label crossoverCaption;
    juce::ComboBox crossoverCombo;
    juce::Label globalNote;
    juce::Label phaseAlignCaption;
    juce::ComboBox phaseAlignCombo;
    juce::ToggleButton highPassToggle;
};

// The settings dialog of a second-generation subwoofer: name, group status, subwoofer group
// id, inputs, LFE channel, gain and level, the multichannel AES/EBU interface feeding it, the
// crossover with the high-pass of its analog outputs, and its phase-alignment partner. Each
// change goes at once to the node, its model (which sends it while the device is online) or
// the setup model; closing applies nothing.
//
// The node's model is read again for every step under the node-list lock, and a node without
// a model is left alone: the group may have gone meanwhile. The page and the tile are told
// about a membership change only after the lock is released.
class SubGen2SettingsComponent : public juce::Component,
                                 public juce::ComboBox::Listener,
                                 public juce::Button::Listener,
                                 public juce::Slider::Listener
{
public:
    // `tile` is the cell that opened the dialog; it is only repainted.
    SubGen2SettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);
    ~SubGen2SettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // Reads the model, the active group and the setup into the controls, notifying nothing.
    void refreshControls();
    // "LFE_Level" from the slider, then the LFE channel (the stored one while no item is
    // selected), 120 Hz and the +10 dB flag.
    void applyLfeSettings();
    // The LFE settings, then the input toggles as a mask (A 1, B 2, analog 4), sent at once
    // and, in a digital group, stored as the AES/EBU channel selection.
    void applyChannelSelection();
    // The interface feeding the subwoofer (1 Z110A, 2 Z110B or Z130A, 0 none), then a refresh
    // showing what the model set with it.
    void applyMultiChannelAesEbu();
    // The name editor's text-change callback: an empty name changes nothing.
    void applyName();

    SubGen2SettingsControls& controls() { return rows; }

private:
    void buildControls();
    // Runs `change` on the node's model under the node-list lock; nothing without a model.
    template <typename Change>
    void changeModel (Change&& change);
    bool isDigitalGroup();
    // The active group's crossover and mode; without a group individual, 85 Hz.
    void readGroupCrossover (int& crossover, bool& globalMode);
    void showPhaseAlignCandidates();
    void applyGroupStatus();
    void applyCrossoverItem();
    void applyHighPass();
    void applyPhasePartner();
    void showGroupPage();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    juce::Component::SafePointer<juce::Component> tile;
    SubGen2SettingsControls rows;
    // Made for the group active when it opened: closes when another one becomes active.
    uicommon::ActiveGroupWatch groupWatch { controller, *this, [this] { uicommon::closeEnclosingWindow (*this); } };
};
