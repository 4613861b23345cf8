#include "KnobRoad.h"

#include "UserHands.h"

#include <optional>

namespace apptest
{
namespace
{
// The Setup menu's rows as the menu lays them out, separators included.
constexpr int kEnableUsbControllerRow = 6;

juce::MenuBarComponent* menuBar (ProgramFixture& program)
{
    return program.mainContent() != nullptr ? screen::find<juce::MenuBarComponent> (*program.mainContent()) : nullptr;
}

// Where the bar shows a menu's title (the bar lays one child per title, in order; they let the
// clicks through to the bar).
std::optional<juce::Point<int>> menuTitleCentre (juce::MenuBarComponent& bar, const juce::String& title)
{
    const int index = bar.getModel() != nullptr ? bar.getModel()->getMenuBarNames().indexOf (title) : -1;
    if (index < 0 || index >= bar.getNumChildComponents())
        return std::nullopt;
    return bar.getChildComponent (index)->getBounds().getCentre();
}

} // namespace

std::vector<RoadStep> enableUsbControllerFromSetupMenu (ProgramFixture& program)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "open the Setup menu",
                      [p] {
                          auto* bar = menuBar (*p);
                          return bar != nullptr && menuTitleCentre (*bar, "Setup").has_value() && screen::topModal() == nullptr;
                      },
                      [p] {
                          auto* bar = menuBar (*p);
                          hands::clickAt (*bar, *menuTitleCentre (*bar, "Setup"));
                      } });
    road.push_back ({ "click \"Enable USB Controller\"",
                      [] {
                          auto* menu = screen::topModal();
                          return menu != nullptr && menu->getNumChildComponents() > kEnableUsbControllerRow
                                 && menu->getChildComponent (kEnableUsbControllerRow)->isShowing();
                      },
                      [] { hands::click (*screen::topModal()->getChildComponent (kEnableUsbControllerRow)); } });
    road.push_back ({ "the menu closed", [] { return screen::topModal() == nullptr; }, {} });
    return road;
}
} // namespace apptest
