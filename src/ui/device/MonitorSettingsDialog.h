#pragma once

#include "ui/common/ActiveGroupWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DeviceModel;
class MainController;
class NodeRecord;

// The controls of a monitor's settings dialog, row by row.
struct MonitorSettingsControls
{
    juce::TextEditor nameEditor;
    juce::Label nameRule;
    juce::Label groupStatusCaption;
    juce::ComboBox groupStatusCombo;
    juce::Label calibrationCaption;
    juce::Slider calibrationSlider;
    juce::Label groupRule;
    juce::Label analogCaption;
    juce::ToggleButton analogToggle;
    juce::Label digitalCaption;
    juce::ToggleButton channelAToggle;
    juce::ToggleButton channelBToggle;
    juce::Label inputRule;
    juce::Label middleRule;   // vertical, between the left and right halves
    juce::Label bassManagementHeading;
    juce::Label crossoverCaption;
    juce::ComboBox crossoverCombo;
    juce::Label globalNote;
};

// A monitor's settings dialog: name, group status, calibration group id, inputs and crossover
// of the node's model in the active group. It shows what it read when it opened and hands each
// change at once to the node, its model or the setup model; closing applies nothing. The woofer
// unit's dialog builds on it with the crossover section hidden.
//
// Every change also reaches the node's mirror (a derived dialog's other half of the device),
// except the crossover. The node's model is read again for every change, under the node-list
// lock, and a node without a model is left alone: the group may have gone meanwhile.
class MonitorSettingsDialog : public juce::Component,
                              public juce::ComboBox::Listener,
                              public juce::Button::Listener,
                              public juce::Slider::Listener
{
public:
    ~MonitorSettingsDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // The name editor's text-change callback: an empty name changes nothing.
    void applyName();
    // The input toggles as a mask (A 1, B 2, analog 4, disabled toggles included), stored as the
    // input selection and, in a digital group, as the AES/EBU channel selection.
    void applyChannelSelection();

    MonitorSettingsControls& controls() { return rows; }

protected:
    // `tile` is the cell that opened the dialog; it is only repainted.
    MonitorSettingsDialog (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile,
                           int height);

    // The node that follows this one's changes, looked up afresh for each change; none by
    // default.
    virtual std::shared_ptr<NodeRecord> findMirror() { return nullptr; }

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;

private:
    void buildControls (int height);
    // Reads the current values into the controls. The slider notifies asynchronously, so its
    // first change arrives once the final dialog is built.
    void showCurrentValues();
    // The node, then its mirror when there is one.
    std::vector<std::shared_ptr<NodeRecord>> targets();
    // Runs `change` on the target's model under the node-list lock; nothing without a model.
    template <typename Change>
    void changeModel (NodeRecord& target, Change&& change);
    // The active group's input type, 0 without an active group.
    int activeInputType();
    void applyGroupStatus();
    void applyCrossover();
    void applyCalibrationGroupId();

    juce::Component::SafePointer<juce::Component> tile;
    MonitorSettingsControls rows;
    // Made for the group active when it opened: closes when another one becomes active.
    uicommon::ActiveGroupWatch groupWatch { controller, *this, [this] { uicommon::closeEnclosingWindow (*this); } };
};
