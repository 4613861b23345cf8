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

// The setup's own record of the arguments' node, from a copy of the node list, so that what is
// made shares it; none for a node the setup no longer holds.
std::shared_ptr<NodeRecord> sharedNodeOf (MainController& controller, const uicommon::MakerArguments& arguments);

// The maker of the node settings dialog kind: the dialog of the arguments' node, found in a copy
// of the node list so that the dialog shares it; none for a node the setup does not hold.
std::unique_ptr<juce::Component> makeNodeSettingsDialog (MainController& controller,
                                                         const uicommon::MakerArguments& arguments);

// The makers of the full and the compact information popup kinds: the popup of the arguments'
// node; none for a node the setup does not hold.
std::unique_ptr<juce::Component> makeNodeInformationPopup (MainController& controller,
                                                           const uicommon::MakerArguments& arguments);
std::unique_ptr<juce::Component> makeCompactInformationPopup (MainController& controller,
                                                              const uicommon::MakerArguments& arguments);

// The maker of the acoustic editor kind: the editor of the arguments' node; none for a node the
// setup does not hold.
std::unique_ptr<juce::Component> makeAcousticEditor (MainController& controller, const uicommon::MakerArguments& arguments);
} // namespace devicesettings
