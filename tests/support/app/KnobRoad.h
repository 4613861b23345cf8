#pragma once

#include "FirstRoad.h"

namespace apptest
{
// Setup > "Enable USB Controller", clicked on the menu bar and in the open menu.
std::vector<RoadStep> enableUsbControllerFromSetupMenu (ProgramFixture& program);
} // namespace apptest
