#include "MidiSettingsRoad.h"

#include "UserHands.h"
#include "ui/remote/MidiSettingsComponent.h"

namespace apptest
{
namespace
{
MidiSettingsComponent* openDialog()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* found = screen::find<MidiSettingsComponent> (*desktop.getComponent (i)))
            return found;
    return nullptr;
}

// The centre of a menu bar's item, where the bar's look and feel lays the items out.
juce::Point<int> menuCentre (juce::MenuBarComponent& bar, int index)
{
    auto* model = bar.getModel();
    const auto names = model != nullptr ? model->getMenuBarNames() : juce::StringArray();
    int x = 0;
    for (int i = 0; i < index && i < names.size(); ++i)
        x += bar.getLookAndFeel().getMenuBarItemWidth (bar, i, names[i]);
    const int width = index < names.size() ? bar.getLookAndFeel().getMenuBarItemWidth (bar, index, names[index]) : 0;
    return { x + width / 2, bar.getHeight() / 2 };
}

// The input device combo: the dialog's first combo box.
juce::ComboBox* inputComboOf (MidiSettingsComponent* dialog)
{
    if (dialog != nullptr)
        for (auto* child : dialog->getChildren())
            if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                return combo;
    return nullptr;
}

} // namespace

std::vector<RoadStep> assignMidiMute (ProgramFixture& program, const juce::String& inputName, int muteNumber)
{
    auto* p = &program;
    std::vector<RoadStep> road;
    road.push_back ({ "open the Settings menu", [p] { return p->currentPage() != nullptr && screen::topModal() == nullptr; },
                      [p] {
                          auto* bar = screen::find<juce::MenuBarComponent> (*p->mainContent());
                          if (bar == nullptr)
                              { ADD_FAILURE() << "no menu bar"; return; }
                          const auto names = bar->getModel()->getMenuBarNames();
                          const int settings = names.indexOf ("Settings");
                          if (settings < 0)
                              { ADD_FAILURE() << "no Settings menu in " << names.joinIntoString (", "); return; }
                          hands::clickAt (*bar, menuCentre (*bar, settings));
                      } });
    road.push_back ({ "MIDI Settings (the first item)", [] { return screen::topModal() != nullptr; },
                      [] {
                          auto* menu = screen::topModal();
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*menu, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "enable the MIDI interface", [] { return openDialog() != nullptr && openDialog()->isShowing(); },
                      [] {
                          auto* toggle = screen::findButton (*openDialog(), "Enable TAV MIDI interface");
                          if (toggle == nullptr)
                              { ADD_FAILURE() << "no enable toggle"; return; }
                          hands::click (*toggle);
                      } });
    road.push_back ({ "open the input device list",
                      [] { return screen::findButton (*openDialog(), "Enable TAV MIDI interface")->getToggleState(); },
                      [] {
                          auto* combo = inputComboOf (openDialog());
                          if (combo == nullptr)
                              { ADD_FAILURE() << "no input device combo"; return; }
                          hands::click (*combo);
                      } });
    road.push_back ({ "pick " + inputName,
                      [] { return dynamic_cast<juce::Component*> (screen::topModal()) != nullptr
                                  && screen::find<MidiSettingsComponent> (*screen::topModal()) == nullptr; },
                      [inputName] {
                          auto* list = screen::topModal();
                          auto* dialog = openDialog();
                          auto* combo = inputComboOf (dialog);
                          // Down once per item up to the wanted one, then return.
                          for (int i = 0; i < combo->getNumItems(); ++i)
                          {
                              hands::press (*list, juce::KeyPress (juce::KeyPress::downKey));
                              if (combo->getItemText (i) == inputName)
                                  break;
                          }
                          hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the mute row's number stepped up with its + button",
                      [inputName] {
                          auto* combo = inputComboOf (openDialog());
                          return combo != nullptr && combo->getText() == inputName
                                 && screen::find<MidiSettingsComponent> (*screen::topModal()) != nullptr;
                      },
                      [muteNumber] {
                          auto& number = *openDialog()->rowOf (MidiFunction::mute).number;
                          auto* plus = screen::findButton (number, "+");
                          if (plus == nullptr)
                              { ADD_FAILURE() << "the mute number has no + button"; return; }
                          for (int clicks = 0; clicks < 128 && (int) number.getValue() < muteNumber; ++clicks)
                              hands::click (*plus);
                      } });
    road.push_back ({ "Confirm",
                      [muteNumber] { return (int) openDialog()->rowOf (MidiFunction::mute).number->getValue() == muteNumber; },
                      [] { hands::click (*screen::findButton (*openDialog(), "Confirm")); } });
    road.push_back ({ "the dialog closed", [] { return openDialog() == nullptr; }, {} });
    return road;
}
} // namespace apptest
