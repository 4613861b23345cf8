#pragma once

#include "ui/common/Makers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;
class NodeRecord;

namespace devicesettings
{
// The settings dialog for the class of the node's current model; none for a node without a
// model or a class that has no dialog. `tile` is the cell that opened it (it is only repainted).
std::unique_ptr<juce::Component> createDeviceSettingsDialog (MainController& controller,
                                                             std::shared_ptr<NodeRecord> node, juce::Component* tile);

// The maker of the node settings dialog kind: the dialog of the arguments' node, found in a copy
// of the node list so that the dialog shares it; none for a node the setup does not hold.
std::unique_ptr<juce::Component> makeNodeSettingsDialog (MainController& controller,
                                                         const uicommon::MakerArguments& arguments);
} // namespace devicesettings
