#pragma once

#include "MonitorSettingsDialog.h"

// The woofer-system row of a woofer unit's settings dialog.
struct WooferSystemControls
{
    juce::Label wooferSystemCaption;
    juce::Label alignCaption;
    juce::ComboBox wooferSystemCombo;
};

// The settings dialog of a woofer unit: the monitor rows (name, group status, calibration group
// id, inputs) with the crossover section hidden, and the monitor of the active group the unit
// forms its woofer system with. The pairing is stored in both sides' models and sent nowhere;
// leaving or joining the group updates the paired monitor through the setup model.
// The name editor reports through its text-change callback; the dialog never listens to it.
class WooferSettingsComponent : public MonitorSettingsDialog, public juce::TextEditor::Listener
{
public:
    WooferSettingsComponent (MainController& controller, std::shared_ptr<NodeRecord> node, juce::Component* tile);

    void comboBoxChanged (juce::ComboBox* combo) override;

    WooferSystemControls& wooferSystem() { return wooferRow; }

private:
    void buildWooferSystemRow();
    // Fills the combo from a copy of the node list and shows the last monitor naming the unit
    // ("None" when none does). The notification comes asynchronously, so the pairing step runs
    // once after opening and leaves exactly the shown monitor paired.
    void showPartnerCandidates();
    void applyPartner();

    WooferSystemControls wooferRow;
};
