#pragma once

#include "MonitorSettingsDialog.h"

// The settings dialog of the second-generation monitors. Opened on the upper half of a two-box
// monitor it hands the name, the inputs, the calibration group id and the group membership on
// to the lower half, which has no tile of its own; the crossover stays the upper half's.
// The name editor reports through its text-change callback; the dialog never listens to it.
class MonitorSettingsComponent : public MonitorSettingsDialog, public juce::TextEditor::Listener
{
public:
    MonitorSettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);

protected:
    // The lower half of this node when it is an upper half: the first node of a fresh copy of
    // the node list whose code names a lower half and whose serial number is this half's
    // other-half serial number. None for any other node.
    std::shared_ptr<NodeRecord> findMirror() override;
};
