/*
 * Adds nothing to the shared monitor settings dialog but the fixed argument 230, passing
 * everything else through.
 */
#include "MonGen1SettingsComponent.h"

#include <utility>

MonGen1SettingsComponent::MonGen1SettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                    juce::Component* openingTile)
    : MonitorSettingsDialog (mainController, std::move (dialogNode), openingTile, 230)
{
}
