#include "KnobRoad.h"

#include "UserHands.h"

#include <optional>

namespace apptest
{
namespace
{
// The Setup menu's items counted by the down key: RUX System Power, the two automatic ones,
// Shut Down Group Off Monitors, Enable USB Controller.
constexpr int kEnableUsbControllerItem = 5;

juce::MenuBarComponent* menuBarInKnobRoad (ProgramFixture& program)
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
                          auto* bar = menuBarInKnobRoad (*p);
                          return bar != nullptr && menuTitleCentre (*bar, "Setup").has_value() && screen::topModal() == nullptr;
                      },
                      [p] {
                          auto* bar = menuBarInKnobRoad (*p);
                          hands::clickAt (*bar, *menuTitleCentre (*bar, "Setup"));
                      } });
    // The item is picked with the keys, as the File menu's road does: the framework's menu
    // takes a click only once its own mouse tracking saw the pointer rest on the item.
    road.push_back ({ "\"Enable USB Controller\" (the fifth item, separators skipped)", [] { return screen::topModal() != nullptr; },
                      [] {
                          auto* menu = screen::topModal();
                          for (int i = 0; i < kEnableUsbControllerItem; ++i)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the menu closed", [] { return screen::topModal() == nullptr; }, {} });
    return road;
}
} // namespace apptest
