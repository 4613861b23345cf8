/*
 * Extends the monitor settings dialog with a row that picks the monitor a woofer unit works with.
 * The base constructor builds the common rows, then this one hides the crossover part, adds the
 * combo and fills it. A selection, including the one made while filling, comes back through
 * comboBoxChanged to applyPartner, which hands the chosen serial text to woofersystem::pair. The
 * candidates are not kept: the item text alone carries the choice.
 */
#include "WooferSettingsComponent.h"

#include "SettingsDialogFrame.h"
#include "WooferSystemPartners.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include <mutex>

#include <utility>

namespace
{
constexpr int kWooferHeight = 240;
constexpr int kNoneId = 1;

const char* const kWooferSystemTooltip = "Selected the monitor to calibrate with the Woofer System.";
} // namespace

WooferSettingsComponent::WooferSettingsComponent (MainController& mainController, std::shared_ptr<NodeRecord> dialogNode,
                                                  juce::Component* openingTile)
    : MonitorSettingsDialog (mainController, std::move (dialogNode), openingTile, kWooferHeight)
{
    // The unit takes its crossover from the monitor it is paired with: the section stays hidden.
    auto& frame = controls();
    for (juce::Component* crossoverPart : std::initializer_list<juce::Component*> {
             &frame.bassManagementHeading, &frame.crossoverCaption, &frame.crossoverCombo, &frame.globalNote })
        crossoverPart->setVisible (false);

    buildWooferSystemRow();
    // Needs the row built first: the listener must be in place to receive the notification of the
    // initial selection.
    showPartnerCandidates();
}

void WooferSettingsComponent::buildWooferSystemRow()
{
    using namespace settingsframe;
    auto place = [this] (juce::Component& control, int x, int y, int w, int h) {
        control.setBounds (x, y, w, h);
        addAndMakeVisible (control);
    };
    setUpCaption (wooferRow.wooferSystemCaption, "Woofer System");
    place (wooferRow.wooferSystemCaption, 156, 166, 136, 18);
    setUpCaption (wooferRow.alignCaption, "Align");
    place (wooferRow.alignCaption, 156, 184, 136, 18);
    setUpCombo (wooferRow.wooferSystemCombo, kWooferSystemTooltip);
    place (wooferRow.wooferSystemCombo, 156, 206, 136, 24);
    wooferRow.wooferSystemCombo.addListener (this);
}

void WooferSettingsComponent::showPartnerCandidates()
{
    juce::String own;
    {
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        // Without a model the serial text stays empty, which the selection below takes as no
        // partner.
        if (DeviceModel* model = node->model())
            own = model->getSerialText();
    }
    const auto candidates = woofersystem::listCandidates (controller);

    auto& combo = wooferRow.wooferSystemCombo;
    combo.clear (juce::dontSendNotification);
    // Item ids start at 1 because a JUCE combo box uses 0 for no selection. Candidate 0 therefore
    // has id 2 and index 1, which matches the index that shownItemIndex returns.
    combo.addItem ("None", kNoneId);
    for (size_t i = 0; i < candidates.size(); ++i)
        combo.addItem (candidates[i].itemText, kNoneId + 1 + (int) i);
    // Without a model the unit names nobody: "None" shows and the pairing step changes nothing.
    const int shown = own.isEmpty() ? 0 : woofersystem::shownItemIndex (candidates, own);
    // Clearing the combo left nothing selected, so even choosing "None" counts as a change and is
    // notified.
    combo.setSelectedItemIndex (shown, juce::sendNotificationAsync);
}

void WooferSettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    // Combos of the common rows must reach the base class, or their changes would be lost.
    if (combo == &wooferRow.wooferSystemCombo)
        applyPartner();
    else
        MonitorSettingsDialog::comboBoxChanged (combo);
}

void WooferSettingsComponent::applyPartner()
{
    // "None" holds no colon and gives an empty serial text, so the pairing only resets monitors
    // that name this unit.
    woofersystem::pair (controller, *node, woofersystem::partnerOfItemText (wooferRow.wooferSystemCombo.getText()));
}
