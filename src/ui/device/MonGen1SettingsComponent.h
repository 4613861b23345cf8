#pragma once

#include "MonitorSettingsDialog.h"

// The settings dialog of the first-generation monitors (two-way and three-way).
class MonGen1SettingsComponent : public MonitorSettingsDialog
{
public:
    MonGen1SettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);
};
