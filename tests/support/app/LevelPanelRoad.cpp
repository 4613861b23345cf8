#include "LevelPanelRoad.h"

#include "UserHands.h"
#include "app/AppGlobals.h"
#include "app/KeyboardCommands.h"
#include "core/AppProperties.h"
#include "ui/common/ShellHost.h"

#include <optional>

namespace apptest
{
namespace
{
// The Settings menu's items counted by the down key: MIDI Settings, Theme, Level Panel.
constexpr int kLevelPanelItem = 3;
// The Visible submenu's items: Never, For 2sec., For 3sec.; the first is highlighted as it opens.
constexpr int kThreeSecondsBelowNever = 2;

juce::MenuBarComponent* menuBarInLevelPanelRoad (ProgramFixture& program)
{
    return program.mainContent() != nullptr ? screen::find<juce::MenuBarComponent> (*program.mainContent()) : nullptr;
}

// The open menu windows, the root first: the framework names each one "menu".
juce::Array<juce::Component*> openMenuWindows()
{
    juce::Array<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* each = desktop.getComponent (i); each->getName() == "menu" && each->isShowing())
            menus.add (each);
    return menus;
}

std::optional<juce::Point<int>> settingsTitleCentre (juce::MenuBarComponent& bar)
{
    const int index = bar.getModel() != nullptr ? bar.getModel()->getMenuBarNames().indexOf ("Settings") : -1;
    if (index < 0 || index >= bar.getNumChildComponents())
        return std::nullopt;
    return bar.getChildComponent (index)->getBounds().getCentre();
}
} // namespace

std::vector<RoadStep> showLevelPanelsForThreeSecondsAndHideTheWindow (ProgramFixture& program)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "open the Settings menu",
                      [p] {
                          auto* bar = menuBarInLevelPanelRoad (*p);
                          return bar != nullptr && settingsTitleCentre (*bar).has_value() && screen::topModal() == nullptr;
                      },
                      [p] {
                          auto* bar = menuBarInLevelPanelRoad (*p);
                          hands::clickAt (*bar, *settingsTitleCentre (*bar));
                      } });
    road.push_back ({ "Level Panel (the third item), its submenu opened", [] { return openMenuWindows().size() == 1; },
                      [] {
                          auto* menu = openMenuWindows().getLast();
                          for (int i = 0; i < kLevelPanelItem; ++i)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::rightKey));
                      } });
    road.push_back ({ "Visible (the first item), its submenu opened", [] { return openMenuWindows().size() == 2; },
                      [] { hands::press (*openMenuWindows().getLast(), juce::KeyPress (juce::KeyPress::rightKey)); } });
    road.push_back ({ "\"For 3sec.\"", [] { return openMenuWindows().size() == 3; },
                      [] {
                          auto* menu = openMenuWindows().getLast();
                          for (int i = 0; i < kThreeSecondsBelowNever; ++i)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Hide UI once the choice is stored",
                      [] {
                          return screen::topModal() == nullptr && appProperties != nullptr
                                 && appProperties->getValue ("toastPanelDelay_s", "") == "3";
                      },
                      [] {
                          if (commandManager == nullptr || ! commandManager->invokeDirectly (KeyboardCommands::hideUi, false))
                              ADD_FAILURE() << "the Hide UI command did not run";
                      } });
    road.push_back ({ "the window hidden", [] { return uiHidden; }, {} });
    return road;
}
} // namespace apptest
