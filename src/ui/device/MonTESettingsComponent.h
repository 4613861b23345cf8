#pragma once

#include "ui/common/ActiveGroupWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;
class NodeRecord;

// The controls of a TE channel's settings dialog, top to bottom.
struct MonTESettingsControls
{
    juce::TextEditor nameEditor;
    juce::Label nameRule;
    juce::Label groupStatusCaption;
    juce::ComboBox groupStatusCombo;
    juce::Label calibrationCaption;
    juce::Slider calibrationSlider;
    juce::Label groupRule;
    juce::Label middleRule;   // vertical, between the group status and the calibration group id
    juce::Label outputCaption;
    juce::Label outputNumber;
    juce::Label channelCaption;
    juce::Label channel;
};

// The settings dialog of one output channel of a TE subwoofer: the channel's name, its
// membership of the active group and its calibration group id, and which subwoofer output and
// AES/EBU channel feed the monitor on it (shown only). Each change goes at once to the node,
// its model or the setup model; nothing is sent but what the membership change sends, and
// closing applies nothing.
//
// The node's model is read again for every change, under the node-list lock, and a node
// without a model is left alone: the group may have gone meanwhile.
class MonTESettingsComponent : public juce::Component, public juce::ComboBox::Listener, public juce::Slider::Listener
{
public:
    // `tile` is the cell that opened the dialog; it is only repainted.
    MonTESettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);
    ~MonTESettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override {}
    void comboBoxChanged (juce::ComboBox* combo) override;
    void sliderValueChanged (juce::Slider* slider) override;

    // The name editor's text-change callback: an empty name changes nothing.
    void applyName();

    MonTESettingsControls& controls() { return rows; }

    // The subwoofer output (1 to 4 for the channels 1 to 8) and the channel letter ("A" for an
    // odd channel number, "B" for an even one) that feed the TE channel of the number.
    static juce::String outputTextOf (int channelNumber);
    static juce::String channelTextOf (int channelNumber);

private:
    void buildControls();
    void showCurrentValues();
    void showGroupStatus();
    void applyGroupStatus();
    void applyCalibrationGroupId();

    MainController& controller;
    const std::shared_ptr<NodeRecord> node;
    juce::Component::SafePointer<juce::Component> tile;
    MonTESettingsControls rows;
    // Made for the group active when it opened: closes when another one becomes active.
    uicommon::ActiveGroupWatch groupWatch { controller, *this, [this] { uicommon::closeEnclosingWindow (*this); } };
};
