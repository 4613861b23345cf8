#pragma once

#include "FirstRoad.h"

namespace apptest
{
// Setup > "Enable USB Controller": the menu opened by a click on its title, the item taken with the keys.
std::vector<RoadStep> enableUsbControllerFromSetupMenu (ProgramFixture& program);
} // namespace apptest
