/*
 * Runs the general settings page: headphone sensitivity and impedance, LED and screen saver
 * settings, microphone, noise dose and live monitor readouts. On opening it registers for monitor
 * updates, queries the adapter, keeps snapshots and then fills the controls. Edits are passed on
 * at once, UI and headphone records through the group the page opened on and dose records straight
 * to the adapter. Monitor updates come in through changeListenerCallback and refresh the readouts.
 * The destructor reads commitOnClose and either commits the remaining values or puts the
 * snapshotted UI, connector, microphone, dose, impedance and warning values back.
 */
#include "PanelZ120Settings.h"

#include "ReplyNumbers.h"
#include "WindowZ120Acu.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "ui/common/Prompts.h"

#include <array>
#include <cmath>
#include <mutex>

using refcontroller::truncated;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kX720PageHeight = 530;
// ID 1 is the first combo item, at index 0, which is why switchSensitivityUnit takes an index
// above 0 as the milliwatt unit.
constexpr int kVoltUnitId = 1;

// The "stand" value of each exposure standard, in the order of the combo box's items.
constexpr std::array<const char*, 7> kStandardValues { "MODE1", "MODE2", "OSHA", "NIOSH", "DOD3", "DOD4", "EU" };

// The level a sensitivity in dB(1V) gives for one milliwatt into `ohms`.
double milliwattAddend (double ohms)
{
    // 32 ohms give 20 * log10 (1 / sqrt (0.032)), about 14.95 dB. 1000 ohms give 0 dB, as one
    // milliwatt is then reached at one volt. The impedance must be above zero.
    return 20.0 * std::log10 (1.0 / std::sqrt (ohms * 0.001));
}
} // namespace

PanelZ120Settings::PanelZ120Settings (Adapter& adapterToUse, WindowZ120Acu& owner, MainController& controllerToUse)
    : Z120SettingsPage (adapterToUse, owner, controllerToUse)
{
    buildControls();
    // Listening before the first read, so that the monitor values that come while the page opens reach it.
    adapter.monitorUpdated.addChangeListener (this);

    // Records are read after their query, and the snapshots must be complete before a handler can
    // change a record, as discard restores from them.
    adapter.queryUi();
    uiSnapshot = adapter.currentGroupUiSettings();
    adapter.queryConnectors();
    connectorSnapshot = adapter.connectorSettings();
    adapter.queryVolume();
    volumeSnapshot = adapter.volumeSettings();
    microphoneSnapshot = adapter.microphoneSettings();
    adapter.queryDose();
    doseSnapshot = adapter.doseSettings();

    // The unit switch runs once the page is up: the unit label and the impedance follow it.
    sensitivityUnit->setSelectedId (kVoltUnitId, juce::sendNotificationAsync);

    openedGroup.with ([this] (GroupRecord& group) { impedanceSnapshot = group.headphoneImpedance; });
    // The impedance lives in the group, not in an adapter record. A notification here would make
    // sliderValueChanged send a newly computed headphone sensitivity.
    impedance->setValue (impedanceSnapshot, juce::dontSendNotification);

    refreshFromAdapter();

    analogCalibrate->setEnabled (false);
    digitalCalibrate->setEnabled (false);

    // Missing properties count as not set: the page then keeps its height and the equaliser
    // controls are hidden.
    const bool x720 = appProperties != nullptr && appProperties->getBoolValue ("configX720", false);
    if (x720)
        setSize (getWidth(), kX720PageHeight);
    for (auto* component : equalizerBand)
        component->setVisible (x720);
    loadEqualiser->setEnabled (false);
    showHeadphoneEqAtOpen();
    headphoneSerial->onTextChange = [this] { loadEqualiser->setEnabled (true); };

    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            doseWarningOffSnapshot = setup->soundDoseWarningOff;
    }
    warnings->setToggleState (doseWarningOffSnapshot, juce::dontSendNotification);
}

PanelZ120Settings::~PanelZ120Settings()
{
    // Leaves the broadcaster before anything else, so no monitor update reaches a page that is
    // closing.
    adapter.monitorUpdated.removeChangeListener (this);
    if (commitOnClose)
        commit();
    else
        discard();
}

// Runs the callback on the active group with the node list lock held, and does nothing without
// one, so callers must preset their results. The reference must not be kept after the call. The
// group active now need not be the one the page opened on.
template <class Use>
void PanelZ120Settings::withActiveGroup (Use&& use)
{
    const Lock lock (controller.nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        use (*group);
}

// Finishes a session whose changes are kept. UI and headphone edits were passed on by their
// handlers, so what remains is the connectors, the impedance and the warning switch, which belongs
// to the setup rather than to a group.
void PanelZ120Settings::commit()
{
    const auto connectors = adapter.connectorSettings();
    const int ohms = truncated (impedance->getValue());
    const Lock lock (controller.nodeListMutex);
    // The adapter's connectors belong to the page's group only while that group plays.
    const bool plays = groupPlays();
    openedGroup.with ([&] (GroupRecord& group) {
        if (plays)
            group.connector.set (connectors);
        group.headphoneImpedance = ohms;
    });
    if (SetupModel* setup = controller.getSetupModel())
        setup->soundDoseWarningOff = warnings->getToggleState();
}

void PanelZ120Settings::discard()
{
    // Once another group plays, the controller keeps that group's records: the page's group
    // gets its own back in data only.
    putGroupRecord (&GroupRecord::ui, uiSnapshot, [this] {
        adapter.setUi (uiSnapshot, true);
        adapter.setConnectors (connectorSnapshot, true);
        // The page changes no volume field, so the controller gets its present levels, mute and
        // dim again with every key: sending the ones found at opening would undo a level or mute
        // set meanwhile on the panel, the knob or the controller.
        adapter.setVolume (adapter.volumeSettings(), true);
    });
    // The controller's own records, whatever group plays.
    adapter.setMicrophone (microphoneSnapshot);
    adapter.setDose (doseSnapshot, true);
    // Impedance edits go into the group while the slider moves, so they have to be undone here.
    openedGroup.with ([this] (GroupRecord& group) { group.headphoneImpedance = impedanceSnapshot; });
    const Lock lock (controller.nodeListMutex);
    if (SetupModel* setup = controller.getSetupModel())
        setup->soundDoseWarningOff = doseWarningOffSnapshot;
}

void PanelZ120Settings::refreshFromAdapter()
{
    sensitivity->setValue (groupHeadphone().spl1vrms, juce::dontSendNotification);

    const auto ui = groupUi();
    ledSync->setToggleState (ui.ledSync, juce::dontSendNotification);
    ledBrightness->setValue (ui.ledBr, juce::dontSendNotification);
    screenSaver->setValue (ui.screenSaverT, juce::dontSendNotification);

    microphoneSerial->setText (adapter.microphoneSettings().sn, false);

    const auto dose = adapter.doseSettings();
    weighting->setText (dose.weight, juce::dontSendNotification);
    // IDs count from 1, so NIOSH at index 3 selects ID 4. A standard that is not in the list shows
    // as ID 1, MODE1, without changing the record.
    int standardId = 1;
    for (size_t i = 0; i < kStandardValues.size(); ++i)
        if (dose.stand == kStandardValues[i])
            standardId = (int) i + 1;
    standard->setSelectedId (standardId, juce::dontSendNotification);

    // Passing false leaves the level text alone until a monitor update arrives.
    showMonitorValues (false);
}

void PanelZ120Settings::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &adapter.monitorUpdated)
        showMonitorValues (true);
}

void PanelZ120Settings::showMonitorValues (bool withSpl)
{
    const auto values = adapter.monitorValues();
    microphoneStatus->setText (values.micPlugged ? TRANS ("Connected") : TRANS ("Disconnected"), juce::dontSendNotification);
    if (withSpl)
        currentSpl->setText (values.outSplRms >= 0.0 ? juce::String (truncated (values.outSplRms)) + " dB SPL" : juce::String ("0"),
                             juce::dontSendNotification);
    doseValue->setText (juce::String (values.dose, 1) + " %", juce::dontSendNotification);

    const auto out = adapter.connectorSettings().out;
    // The zero defaults matter: without an active group both references stay 0, so an analog or
    // digital output falls through to the microphone branch. The headphone branch needs no
    // reference.
    double analogReference = 0.0;
    double digitalReference = 0.0;
    withActiveGroup ([&] (GroupRecord& group) {
        analogReference = group.analogOut.get().referenceSpl;
        digitalReference = group.digitalOut.get().referenceSpl;
    });
    if (out.equalsIgnoreCase ("HEADPHONE"))
        currentSource->setText ("Headphone", juce::dontSendNotification);
    else if (out.equalsIgnoreCase ("ANALOG") && analogReference > 0.0)
        currentSource->setText ("Analog", juce::dontSendNotification);
    else if (out.equalsIgnoreCase ("DIGITAL") && digitalReference > 0.0)
        currentSource->setText ("Digital", juce::dontSendNotification);
    else
    {
        // The microphone reading replaces the level written above, here without a unit; a negative
        // value shows as 0.
        currentSource->setText ("Microphone", juce::dontSendNotification);
        if (withSpl)
            currentSpl->setText (values.micRms >= 0.0 ? juce::String (truncated (values.micRms)) : juce::String ("0"),
                                 juce::dontSendNotification);
    }
}

void PanelZ120Settings::sliderValueChanged (juce::Slider* slider)
{
    if (slider == screenSaver.get())
        sendUi (&Z120UiSettings::screenSaverT, truncated (slider->getValue()));
    else if (slider == ledBrightness.get())
        sendUi (&Z120UiSettings::ledBr, truncated (slider->getValue()));
    else if (slider == sensitivity.get())
    {
        window.markSettingsChanged();
        // The record holds dB at 1 V. With 100 on the slider, the volt unit sends 100, while the
        // milliwatt unit at 32 ohms sends about 114.95.
        const bool volts = sensitivityUnit->getSelectedId() == kVoltUnitId;
        sendHeadphoneSensitivity (volts ? sensitivity->getValue() : milliwattSensitivity (impedance->getValue()));
    }
    else if (slider == impedance.get())
    {
        window.markSettingsChanged();
        const int ohms = truncated (impedance->getValue());
        openedGroup.with ([ohms] (GroupRecord& group) { group.headphoneImpedance = ohms; });
        // The same slider number means another 1 V level at a new impedance, so the sensitivity is
        // computed and sent again.
        sendHeadphoneSensitivity (milliwattSensitivity (impedance->getValue()));
    }
}

double PanelZ120Settings::milliwattSensitivity (double ohms) const
{
    return sensitivity->getValue() + milliwattAddend (ohms);
}

// The member pointer names the field, so the screen saver and brightness sliders share one path
// that reads, changes and sends the record.
void PanelZ120Settings::sendUi (int Z120UiSettings::*field, int value)
{
    window.markSettingsChanged();
    auto ui = groupUi();
    ui.*field = value;
    putGroupRecord (&GroupRecord::ui, ui, [&] { adapter.setUi (ui, false); });
}

// Sent with the whole volume record after it, while the page's group plays.
void PanelZ120Settings::sendHeadphoneSensitivity (double spl1vrms)
{
    auto headphone = groupHeadphone();
    headphone.spl1vrms = spl1vrms;
    putGroupRecord (&GroupRecord::headphone, headphone, [&] {
        adapter.setHeadphone (headphone, false);
        adapter.setVolume (adapter.volumeSettings(), true);
    });
}

Z120UiSettings PanelZ120Settings::groupUi() const
{
    return groupRecord (&GroupRecord::ui, adapter.currentGroupUiSettings());
}

Z120HeadphoneSettings PanelZ120Settings::groupHeadphone() const
{
    return groupRecord (&GroupRecord::headphone, adapter.currentGroupHeadphoneSettings());
}

void PanelZ120Settings::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == weighting.get())
    {
        window.markSettingsChanged();
        // Dose settings are the controller's own, so they bypass the group. Starting from the
        // present record keeps the fields that are not being edited.
        auto dose = adapter.doseSettings();
        dose.weight = weighting->getText();
        adapter.setDose (dose, false);
    }
    else if (comboBox == standard.get())
    {
        window.markSettingsChanged();
        auto dose = adapter.doseSettings();
        const int index = standard->getSelectedItemIndex();
        // JUCE gives index -1 when nothing is selected; the range check turns that into MODE1.
        dose.stand = index >= 0 && index < (int) kStandardValues.size() ? kStandardValues[(size_t) index] : kStandardValues[0];
        adapter.setDose (dose, false);
    }
    else if (comboBox == sensitivityUnit.get())
        switchSensitivityUnit();
    else if (comboBox == headphoneCalibration.get())
        selectHeadphoneVariant();
}

void PanelZ120Settings::switchSensitivityUnit()
{
    const bool milliwatts = sensitivityUnit->getSelectedItemIndex() > 0;
    // Back in volts the slider must show the stored 1 V level, not the number typed for
    // milliwatts: 100 entered at 32 ohms comes back as about 114.95. Nothing is sent, as the
    // record has not changed.
    if (! milliwatts)
        sensitivity->setValue (groupHeadphone().spl1vrms, juce::dontSendNotification);
    impedance->setVisible (milliwatts);
    ohmText->setVisible (milliwatts);
    sensitivityUnitText->setText (sensitivityUnit->getText(), juce::dontSendNotification);
}

void PanelZ120Settings::buttonClicked (juce::Button* button)
{
    if (button == ledSync.get())
    {
        window.markSettingsChanged();
        auto ui = groupUi();
        ui.ledSync = ledSync->getToggleState();
        putGroupRecord (&GroupRecord::ui, ui, [&] { adapter.setUi (ui, false); });
    }
    else if (button == doseReset.get())
        resetDose();
    else if (button == loadCalibration.get())
        loadMicrophoneCalibration();
    else if (button == loadEqualiser.get())
        loadOrClearHeadphoneEq();
}

void PanelZ120Settings::resetDose()
{
    // A refusal leaves both the snapshot and the adapter's record untouched.
    if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Confirm Reset"),
                                           TRANS ("The Daily noise dose metering will be reset. Are you sure that you want to reset?"),
                                           TRANS ("Yes"), TRANS ("No"), this))
        return;
    // The snapshot follows, so a discard never brings the metered dose back.
    doseSnapshot.dose = 0.0;
    // Reads the present record, so that a weighting or standard chosen on the page survives the
    // reset.
    auto dose = adapter.doseSettings();
    dose.dose = 0.0;
    adapter.setDose (dose, false);
}
