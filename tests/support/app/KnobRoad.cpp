#include "KnobRoad.h"

#include "UserHands.h"

namespace apptest
{
namespace
{
// The Setup menu's rows as the menu lays them out, separators included.
constexpr int kEnableUsbControllerRow = 6;

juce::Component* menuBarItemNamed (ProgramFixture& program, const juce::String& name)
{
    auto* bar = program.mainContent() != nullptr ? screen::find<juce::MenuBarComponent> (*program.mainContent()) : nullptr;
    if (bar == nullptr)
        return nullptr;
    for (auto* item : bar->getChildren())
        if (item->getName() == name && item->isShowing())
            return item;
    return nullptr;
}
} // namespace

std::vector<RoadStep> enableUsbControllerFromSetupMenu (ProgramFixture& program)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "open the Setup menu",
                      [p] { return menuBarItemNamed (*p, "Setup") != nullptr && screen::topModal() == nullptr; },
                      [p] { hands::click (*menuBarItemNamed (*p, "Setup")); } });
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
