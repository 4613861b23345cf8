#include "InfoPopupRoad.h"

#include "node/NodeRecord.h"
#include "ui/device/AcousticEditorComponent.h"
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

std::vector<RoadStep> confirmLevelInTheAcousticEditor (ProgramFixture& program, uint32_t uniqueId, const juce::String& level)
{
    auto* p = &program;
    const auto editor = [] { return popupOnDesktop<AcousticEditorComponent>(); };
    std::vector<RoadStep> road;
    road.push_back ({ "a click on the device's cell",
                      [p, uniqueId] {
                          auto* panel = dynamic_cast<MonitorControllerComponent*> (p->currentPage());
                          return panel != nullptr && panel->clickModeCombo.getText() == "Edit" && screen::topModal() == nullptr
                                 && cellOf (*panel, uniqueId) != nullptr;
                      },
                      [p, uniqueId] { hands::click (*cellOf (*p->currentPage(), uniqueId)); } });
    road.push_back ({ "the acoustic editor (any box about its curves dismissed)", [editor] { return editor() != nullptr; },
                      [] {
                          auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
                          if (box != nullptr && box->getName() == "Error")
                              hands::click (*screen::findButton (*box, "OK"));
                      } });
    road.push_back ({ "a click on the level caption brings its window the keyboard",
                      [editor] { return editor() != nullptr && screen::topModal() == nullptr; },
                      [editor] { hands::click (editor()->levelRow().label); } });
    road.push_back ({ level + " typed into Level Compensation",
                      [editor] {
                          auto* shown = editor();
                          return shown != nullptr && shown->getPeer() != nullptr && shown->getPeer()->isFocused()
                                 && screen::find<juce::Label> (shown->levelRow().control) != nullptr;
                      },
                      [editor, level] {
                          auto& box = *screen::find<juce::Label> (editor()->levelRow().control);
                          hands::typeInto (box, level);
                          hands::press (box, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Confirm, enabled by the change",
                      [editor] { return editor() != nullptr && editor()->confirmButton().isEnabled(); },
                      [editor] { hands::click (editor()->confirmButton()); } });
    road.push_back ({ "the editor closed", [editor] { return editor() == nullptr; }, {} });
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
