#pragma once

#include "FirstRoad.h"
#include "UserHands.h"

namespace apptest
{
// On the monitor control panel: a right click on the first cell whose node's model code is
// `modelCode`, "Show Info" (the fourth item: Solo, Mute, Play All, Show Info) from its menu,
// then the information popup of the kind `Popup` in its call-out box, which `check` may look at
// (it runs once `readyToCheck` answers true); a click beside the box closes it.
template <typename Popup>
std::vector<RoadStep> showInfoOfCell (ProgramFixture& program, const juce::String& modelCode,
                                      std::function<bool (Popup&)> readyToCheck, std::function<void (Popup&)> check);

// The first showing component on the desktop that matches; null when none shows.
juce::Component* findShowingOnDesktop (const std::function<bool (juce::Component&)>& matches);
// The first cell of the current page showing a node of the model code.
juce::Component* cellShowing (ProgramFixture& program, const juce::String& modelCode);

template <typename Popup>
Popup* popupOnDesktop()
{
    return dynamic_cast<Popup*> (findShowingOnDesktop ([] (juce::Component& c) { return dynamic_cast<Popup*> (&c) != nullptr; }));
}

template <typename Popup>
std::vector<RoadStep> showInfoOfCell (ProgramFixture& program, const juce::String& modelCode,
                                      std::function<bool (Popup&)> readyToCheck, std::function<void (Popup&)> check)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "right click on the " + modelCode + " cell",
                      [p, modelCode] { return cellShowing (*p, modelCode) != nullptr && screen::topModal() == nullptr; },
                      [p, modelCode] { hands::rightClick (*cellShowing (*p, modelCode)); } });
    road.push_back ({ "\"Show Info\" from the cell menu", [] { return screen::topModal() != nullptr; },
                      [] {
                          auto* menu = screen::topModal();
                          for (int item = 0; item < 4; ++item)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the information popup of the " + modelCode,
                      [readyToCheck] {
                          auto* popup = popupOnDesktop<Popup>();
                          return popup != nullptr && (! readyToCheck || readyToCheck (*popup));
                      },
                      [check] {
                          if (check)
                              check (*popupOnDesktop<Popup>());
                      } });
    road.push_back ({ "a click beside the box closes the popup", [] { return popupOnDesktop<Popup>() != nullptr; },
                      [p] {
                          auto* main = p->mainContent();
                          hands::clickAt (*main, { 4, main->getHeight() - 4 });
                      } });
    road.push_back ({ "the popup closed", [] { return popupOnDesktop<Popup>() == nullptr; }, {} });
    return road;
}
} // namespace apptest
