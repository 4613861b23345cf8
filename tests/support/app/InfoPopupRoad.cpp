#include "InfoPopupRoad.h"

#include "node/NodeRecord.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/layout/HexLayoutComponent.h"
#include "ui/panel/MonitorControllerComponent.h"

namespace apptest
{
namespace
{
juce::Component* findIn (juce::Component& root, const std::function<bool (juce::Component&)>& matches)
{
    if (matches (root) && root.isShowing())
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findIn (*child, matches))
            return found;
    return nullptr;
}
} // namespace

juce::Component* findShowingOnDesktop (const std::function<bool (juce::Component&)>& matches)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = findIn (*desktop.getComponent (i), matches))
            return found;
    return nullptr;
}

std::vector<RoadStep> pickFromCellMenu (ProgramFixture& program, const juce::String& modelCode, const juce::String& item,
                                        int downs)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "right click on the " + modelCode + " cell",
                      [p, modelCode] { return cellShowing (*p, modelCode) != nullptr && screen::topModal() == nullptr; },
                      [p, modelCode] { hands::rightClick (*cellShowing (*p, modelCode)); } });
    road.push_back ({ "\"" + item + "\" from the cell menu", [] { return screen::topModal() != nullptr; },
                      [downs] {
                          auto* menu = screen::topModal();
                          for (int pressed = 0; pressed < downs; ++pressed)
                              hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    return road;
}

RoadStep clickReferenceControllerOnThePanel (ProgramFixture& program)
{
    auto* p = &program;
    return { "the reference controller's area on the panel",
             [p] { return dynamic_cast<MonitorControllerComponent*> (p->currentPage()) != nullptr && screen::topModal() == nullptr; },
             [p] {
                 auto* panel = dynamic_cast<MonitorControllerComponent*> (p->currentPage());
                 hands::clickAt (*panel, panel->adapterPictureArea().getCentre().toInt());
             } };
}

juce::Component* cellShowing (ProgramFixture& program, const juce::String& modelCode)
{
    auto* page = program.currentPage();
    auto* grid = page != nullptr ? screen::find<HexLayoutComponent> (*page) : nullptr;
    if (grid == nullptr)
        return nullptr;
    for (const auto& ring : grid->getRings())
        for (const auto& cell : ring)
            if (cell != nullptr && cell->isShowing() && cell->node() != nullptr && cell->node()->modelCode() == modelCode)
                return cell.get();
    return nullptr;
}
HexDeviceComponent* cellOf (juce::Component& page, uint32_t uniqueId)
{
    auto* grid = screen::find<HexLayoutComponent> (page);
    if (grid != nullptr)
        for (const auto& ring : grid->getRings())
            for (const auto& cell : ring)
                if (cell != nullptr && cell->node() != nullptr && cell->node()->uniqueId() == (int64_t) uniqueId)
                    return cell.get();
    return nullptr;
}
} // namespace apptest
