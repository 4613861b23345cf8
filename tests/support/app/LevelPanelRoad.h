#pragma once

#include "FirstRoad.h"

namespace apptest
{
// Settings > Level Panel > Visible > "For 3sec.", the menu opened by a click on its title and
// walked with the keys, then the program's "Hide UI" command: from then on every level change
// pops up a level panel for three seconds.
std::vector<RoadStep> showLevelPanelsForThreeSecondsAndHideTheWindow (ProgramFixture& program);
} // namespace apptest
