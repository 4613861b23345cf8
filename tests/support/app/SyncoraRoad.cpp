/*
 * Walks the default studio through a subwoofer phase calibration as a user would, from the menu to
 * the box that reports its end. The steps run in order: the two tiles make the pair, the start
 * button waits for that pair in the node's model, and the confirming step changes the global pause
 * settings just before the sweep begins. Those settings are process-wide state shared with
 * endSweepPauses, which the last step calls and which a caller must call itself if the walk stops
 * in between.
 */
#include "SyncoraRoad.h"

#include "InfoPopupRoad.h"
#include "UserHands.h"
#include "app/AppGlobals.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "ui/layout/HexDeviceComponent.h"

#include <mutex>
#include <optional>

namespace apptest
{
namespace
{
// The step "Calibrate" counts with the down key: Add, Duplicate, Edit, Calibrate.
constexpr int kCalibrateItem = 4;
constexpr int kGroupPresetMenu = 1;
// The pause observer compares for equality, so this must match the length of the sweep's settle
// wait; with another number the microphone would not be read there.
constexpr int kSettleWaitMs = 2500;

// Answers null for a cell that exists but is not showing, so that a step does not click on
// something the user cannot see.
HexDeviceComponent* shownCell (juce::Component& page, uint32_t uniqueId)
{
    auto* cell = cellOf (page, uniqueId);
    return cell != nullptr && cell->isShowing() ? cell : nullptr;
}

// The pause scale the sweep turned off, for endSweepPauses to put back.
std::optional<double>& scaleBeforeTheSweep()
{
    // Empty while no sweep has changed the scale; that is how endSweepPauses knows whether there
    // is anything to put back.
    static std::optional<double> scale;
    return scale;
}
} // namespace

std::vector<RoadStep> syncoraSweepInTheStudio (ProgramFixture& program, std::function<void()> beforeTheSweep)
{
    auto* p = &program;
    auto road = menuBarItem (program, kGroupPresetMenu, kCalibrateItem, "Group Preset > \"Calibrate\"");
    road.push_back ({ "Skip FitOra",
                      [p] { return pageShown (*p, "FitOra") && screen::findButton (*p->currentPage(), "Skip FitOra") != nullptr; },
                      [p] { hands::click (*screen::findButton (*p->currentPage(), "Skip FitOra")); } });
    road.push_back ({ "a click on the T630A", [p] { return pageShown (*p, "Syncora") && shownCell (*p->currentPage(), kStudioSubwoofer) != nullptr; },
                      [p] { hands::click (*shownCell (*p->currentPage(), kStudioSubwoofer)); } });
    road.push_back ({ "a click on the left V830A",
                      [p] { return pageShown (*p, "Syncora") && shownCell (*p->currentPage(), kStudioLeftMonitor) != nullptr; },
                      [p] { hands::click (*shownCell (*p->currentPage(), kStudioLeftMonitor)); } });
    road.push_back ({ "Start Calibration once the pair is made",
                      [p] {
                          if (! pageShown (*p, "Syncora"))
                              return false;
                          // Held while the cell's node and model are read, since the program may
                          // change them meanwhile.
                          const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
                          auto* cell = shownCell (*p->currentPage(), kStudioSubwoofer);
                          // The model keeps the partner's id as decimal text: 0x10A001 is compared
                          // as "1089537".
                          return cell != nullptr && cell->node()->model() != nullptr
                                 && cell->node()->model()->getPhaseCalibratedWith() == juce::String (kStudioLeftMonitor);
                      },
                      [p] { hands::click (*screen::findButton (*p->currentPage(), "Start Calibration")); } });
    road.push_back ({ "\"Start\" to the question",
                      [] { return screen::topModal() != nullptr && screen::findButton (*screen::topModal(), "Start") != nullptr; },
                      [before = std::move (beforeTheSweep)] {
                          // The caller's hook runs while the pauses still have their former scale.
                          if (before)
                              before();
                          // Saved before it is set to 0, or the former scale would be lost.
                          scaleBeforeTheSweep() = platform::pauseScale();
                          platform::setPauseScale (0.0);
                          platform::setPauseObserver ([] (int ms) {
                              if (ms != kSettleWaitMs || mainController == nullptr || mainController->getAdapter() == nullptr)
                                  return;
                              // Stops at the first query that succeeds and gives up after ten, so
                              // a silent microphone cannot hang the sweep.
                              for (int tries = 0; tries < 10 && ! mainController->getAdapter()->queryMonitor(); ++tries)
                              {
                              }
                          });
                          // Clicked last, so that the scale and the observer are in place when the
                          // sweep starts.
                          hands::click (*screen::findButton (*screen::topModal(), "Start"));
                      } });
    road.push_back ({ "OK on \"Syncora completed\"", [] { return screen::boxTitled ("Syncora completed") != nullptr; },
                      [] {
                          // Put back before the box closes, so whatever follows OK runs with the
                          // former pauses.
                          endSweepPauses();
                          hands::click (*screen::findButton (*screen::topModal(), "OK"));
                      } });
    return road;
}

void endSweepPauses()
{
    // May be called twice: the second call finds no saved scale and leaves the current one alone.
    platform::setPauseObserver ({});
    if (auto& before = scaleBeforeTheSweep())
        platform::setPauseScale (*before);
    scaleBeforeTheSweep().reset();
}
} // namespace apptest
