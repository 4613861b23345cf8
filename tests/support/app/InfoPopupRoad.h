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

// On the monitor control panel: a right click on the first cell whose node's model code is
// `modelCode`, then the item `downs` presses of the down key into its menu (the separators
// skipped: Solo 1, Mute 2, Play All 3, Show Info 4, Acoustic Editor 5, Test Controls 6).
std::vector<RoadStep> pickFromCellMenu (ProgramFixture& program, const juce::String& modelCode, const juce::String& item,
                                        int downs);

// The first two steps of showInfoOfCell and the popup's step, which `act` ends (a click on
// one of its buttons); the popup stays open unless `act` closes it.
template <typename Popup>
std::vector<RoadStep> openInfoOfCell (ProgramFixture& program, const juce::String& modelCode,
                                      std::function<bool (Popup&)> readyToCheck, std::function<void (Popup&)> act);

// On the monitor control panel in its click mode "Edit" (the default): a click on the device's
// cell opens its acoustic editor (any box about its curves dismissed), `level` typed into Level
// Compensation, Confirm (which writes the setup), up to the editor closed.
std::vector<RoadStep> confirmLevelInTheAcousticEditor (ProgramFixture& program, uint32_t uniqueId, const juce::String& level);

// On the monitor control panel: a click on the reference controller's picture, which opens its
// popup (`PopupZ120Info`) in a call-out box.
RoadStep clickReferenceControllerOnThePanel (ProgramFixture& program);

// The first showing component on the desktop that matches; null when none shows.
juce::Component* findShowingOnDesktop (const std::function<bool (juce::Component&)>& matches);
// The first cell of the current page showing a node of the model code.
juce::Component* cellShowing (ProgramFixture& program, const juce::String& modelCode);
// The cell of a device on a page's grid; null when the grid shows it nowhere.
HexDeviceComponent* cellOf (juce::Component& page, uint32_t uniqueId);

template <typename Popup>
Popup* popupOnDesktop()
{
    return dynamic_cast<Popup*> (findShowingOnDesktop ([] (juce::Component& c) { return dynamic_cast<Popup*> (&c) != nullptr; }));
}

template <typename Popup>
std::vector<RoadStep> openInfoOfCell (ProgramFixture& program, const juce::String& modelCode,
                                      std::function<bool (Popup&)> readyToCheck, std::function<void (Popup&)> act)
{
    auto road = pickFromCellMenu (program, modelCode, "Show Info", 4);
    road.push_back ({ "the information popup of the " + modelCode,
                      [readyToCheck] {
                          auto* popup = popupOnDesktop<Popup>();
                          return popup != nullptr && (! readyToCheck || readyToCheck (*popup));
                      },
                      [act] {
                          if (act)
                              act (*popupOnDesktop<Popup>());
                      } });
    return road;
}

template <typename Popup>
std::vector<RoadStep> showInfoOfCell (ProgramFixture& program, const juce::String& modelCode,
                                      std::function<bool (Popup&)> readyToCheck, std::function<void (Popup&)> check)
{
    auto* p = &program;
    auto road = openInfoOfCell<Popup> (program, modelCode, std::move (readyToCheck), std::move (check));
    road.push_back ({ "a click beside the box closes the popup", [] { return popupOnDesktop<Popup>() != nullptr; },
                      [p] {
                          auto* main = p->mainContent();
                          hands::clickAt (*main, { 4, main->getHeight() - 4 });
                      } });
    road.push_back ({ "the popup closed", [] { return popupOnDesktop<Popup>() == nullptr; }, {} });
    return road;
}
} // namespace apptest
