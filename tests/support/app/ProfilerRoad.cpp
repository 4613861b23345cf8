/*
 * Builds the test steps that open the profiler from the menu bar and choose a preset in it by
 * keyboard. A step holds a name, a condition and, where something is to be done, an action; the
 * callables look their components up afresh instead of keeping pointers to them. The first
 * function appends to a road the caller already has; the second returns a road of its own, which
 * needs the profiler to be on the desktop.
 */
#include "ProfilerRoad.h"

#include "UserHands.h"
#include "app/AppGlobals.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/panel/ProfilerComponent.h"

#include <mutex>

namespace apptest
{
void profilerFromTheMenu (std::vector<RoadStep>& road, ProgramFixture& program, const juce::String& when,
                          std::function<bool()> ready)
{
    // The steps keep the fixture's address, so the fixture must outlive the road.
    auto* p = &program;
    road.push_back ({ "the monitor control panel " + when,
                      [p, ready] { return dynamic_cast<MonitorControllerComponent*> (p->currentPage()) != nullptr && ready(); }, {} });
    const auto profiler = menuBarItem (program, 1, -6, "Tonal Balance Profiler " + when);
    road.insert (road.end(), profiler.begin(), profiler.end());
}

std::vector<RoadStep> pickModifiedXCurveInTheProfiler()
{
    std::vector<RoadStep> road;
    road.push_back ({ "open the preset list", [] { return screen::findOnDesktop<ProfilerComponent>() != nullptr; },
                      [] { hands::click (screen::findOnDesktop<ProfilerComponent>()->presetList); } });
    road.push_back ({ "\"Modified X-Curve\", four below \"None\"", [] { return screen::topModal() != nullptr; },
                      [] {
                          // The open list is driven by keys alone: four downs, then return to take
                          // the entry reached.
                          auto* menu = screen::topModal();
                          for (int i = 0; i < 4; ++i)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the group plays the Modified X-Curve",
                      [] {
                          auto* profiler = screen::findOnDesktop<ProfilerComponent>();
                          // A list still open, a missing profiler or another text all mean "not
                          // yet".
                          if (screen::topModal() != nullptr || profiler == nullptr
                              || profiler->presetList.getText() != "Modified X-Curve")
                              return false;
                          // The combo tells its change after the list closes: the choice is made once
                          // the group holds it.
                          const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
                          // No active group also counts as "not yet"; the lock stays held until
                          // the profile number is compared.
                          auto* group = mainController->getActiveGroup();
                          return group != nullptr && group->getRoomProfile() == 4;
                      },
                      {} });
    return road;
}
} // namespace apptest
