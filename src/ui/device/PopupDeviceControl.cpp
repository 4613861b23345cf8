/*
 * Builds the popup's labels and buttons, fills them once from readConstructionValues() and then
 * refreshes the live rows from readTickValues() every 500 ms. The constructor's order matters: the
 * children are created, the size lays out the title and the right-hand column, the optional rows
 * are hidden, and only then do the values bring back those that apply. The model code read at that
 * point is kept and later decides which rows go and what Settings opens. Solo and mute act in
 * place, while the firmware, settings and test buttons first leave the call-out box and then open
 * their window.
 */
#include "PopupDeviceControl.h"

#include "InfoPopupActions.h"
#include "InfoPopupStyle.h"
#include "InfoPopupValues.h"
#include "InterfaceWebPage.h"
#include "NodeToolWindows.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "ui/common/Makers.h"
#include "ui/common/ThemeColours.h"

#include <mutex>
#include <vector>

namespace
{
constexpr int kPopupWidth = 430;
constexpr int kPopupHeight = 370;
constexpr int kTickMs = 500;
constexpr float kFirmwareStateMinimumScale = 0.6f;
constexpr int kColumnInset = 90;   // the right-hand column starts this far from the right edge

const auto kCaption = juce::Justification::centredRight;
const auto kValue = juce::Justification::centredLeft;

// Captions are right-aligned and end at x 132, and most values begin at 136, which leaves a gap of
// 4 between the two columns.
void placeCaption (juce::Component& parent, juce::Label& label, const juce::String& text, int y, int height = 15)
{
    infopopup::styleCaption (label, kCaption);
    infopopup::setText (label, text);
    infopopup::placeLabel (parent, label, { 0, y, 132, height });
}

void placeValue (juce::Component& parent, juce::Label& label, juce::Rectangle<int> bounds,
                 juce::Justification justification = kValue)
{
    infopopup::styleValue (label, justification);
    infopopup::placeLabel (parent, label, bounds);
}

void setVisibleAll (bool visible, std::initializer_list<juce::Component*> components)
{
    for (auto* component : components)
        component->setVisible (visible);
}

// The classes whose own acoustic editor Settings opens, woofer-system partner or not.
bool keepsOwnAcousticEditor (const juce::String& className)
{
    // For these classes the woofer-system serial is not looked at, so the search below never
    // replaces them with another unit.
    return className == ModelCatalogue::kWooferExtensionGen2 || className == ModelCatalogue::kSubwooferGen2
           || className == ModelCatalogue::kSubwooferGen1;
}

// The node whose acoustic editor Settings opens: the node, or the first in-group woofer
// extension whose serial text is the node's woofer-system serial.
std::shared_ptr<NodeRecord> acousticSettingsTarget (MainController& controller, const std::shared_ptr<NodeRecord>& node)
{
    // Held for the whole search, so the node's partner serial and the units compared with it are
    // read under one lock.
    const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
    DeviceModel* model = node->model();
    if (model == nullptr || keepsOwnAcousticEditor (node->className()))
        return node;
    const auto partnerSerial = model->getWooferSystemSerial();
    if (partnerSerial.isEmpty())
        return node;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    for (auto& each : controller.copyNodeList (nodes))
    {
        // Class, serial and group must all fit: with a partner serial of 55, an extension 55
        // outside the group is passed over, and the node's own editor opens unless another unit
        // fits.
        DeviceModel* unit = each->model();
        if (unit != nullptr && each->className() == ModelCatalogue::kWooferExtensionGen2
            && unit->getSerialText() == partnerSerial && unit->getGroupOn())
            return std::move (each);
    }
    return node;
}
} // namespace

PopupDeviceControl::PopupDeviceControl (MainController& controllerToUse, std::shared_ptr<NodeRecord> nodeToShow,
                                        juce::Component* openedBy)
    : controller (controllerToUse), node (std::move (nodeToShow)), opener (openedBy)
{
    // Checked in debug builds only, yet showConstructionValues() dereferences the node, so callers
    // must pass one.
    jassert (node != nullptr);
    buildChildren();
    // Triggers resized() at once, which positions the title, separator and buttons just added.
    setSize (kPopupWidth, kPopupHeight);
    // These rows depend on the node and start hidden. showConstructionValues() runs next and shows
    // the woofer-system rows and the partner's version where they apply; hiding them after it
    // would undo that.
    setVisibleAll (false, { &rows.partnerFirmwareVersionValue, &rows.modeCaption, &rows.modeValue, &rows.wooferCrossoverCaption,
                            &rows.wooferCrossoverValue, &rows.flatnessCaption, &rows.flatnessValue, &rows.correlatedCaption,
                            &rows.correlatedValue });
    showConstructionValues();
}

PopupDeviceControl::~PopupDeviceControl()
{
    // Ticks write into the labels, so the timer ends before they are destroyed.
    stopTimer();
}

// The labels of the rows get fixed bounds here, while the title, separator, buttons and firmware
// state get theirs in resized(). The children are added by reference and stay owned by this
// object.
void PopupDeviceControl::buildChildren()
{
    auto& r = rows;
    infopopup::styleTitle (r.title, juce::Justification::centred);
    addAndMakeVisible (r.title);
    infopopup::styleSeparator (r.separator, juce::Colour (0xFFF0FFFF));
    addAndMakeVisible (r.separator);

    placeCaption (*this, r.modelCaption, TRANS ("Model:"), 42);
    placeValue (*this, r.modelValue, { 136, 42, 101, 15 });
    placeCaption (*this, r.serialCaption, TRANS ("Serial:"), 57);
    placeValue (*this, r.serialValue, { 136, 57, 101, 15 });
    placeCaption (*this, r.idCaption, TRANS ("ID:"), 73);
    placeValue (*this, r.idValue, { 136, 73, 101, 15 });
    placeCaption (*this, r.midiIdCaption, TRANS ("MIDI ID:"), 87);
    placeValue (*this, r.midiIdValue, { 136, 87, 101, 15 });
    placeCaption (*this, r.statusCaption, TRANS ("Status:"), 104, 12);
    placeValue (*this, r.statusValue, { 136, 105, 85, 15 });
    placeCaption (*this, r.storedSwitchCaption, TRANS ("Stored Switch:"), 120);
    placeValue (*this, r.storedSwitchValue, { 136, 120, 40, 15 });
    placeCaption (*this, r.bassCaption, TRANS ("Bass Man (Hz):"), 136);
    placeValue (*this, r.bassValue, { 136, 136, 72, 15 });
    placeCaption (*this, r.inputsCaption, TRANS ("Input(s) in Use:"), 152);
    placeValue (*this, r.inputsValue, { 136, 152, 152, 15 });
    placeCaption (*this, r.levelCaption, TRANS ("I/O Level (dBFS):"), 179);
    // The input level is right-aligned up to x 168, the slash is centred in 168 to 184 and the
    // output level is left-aligned from 180, so the three read as one pair of values.
    placeValue (*this, r.inputLevelValue, { 128, 179, 40, 15 }, juce::Justification::centredRight);
    placeValue (*this, r.levelSlash, { 168, 179, 16, 15 }, juce::Justification::centred);
    infopopup::setText (r.levelSlash, "/");
    placeValue (*this, r.outputLevelValue, { 180, 179, 40, 15 });
    placeCaption (*this, r.temperatureCaption, TRANS ("Temp. (deg C):"), 195);
    placeValue (*this, r.temperatureValue, { 136, 195, 40, 15 });
    placeCaption (*this, r.calibratedCaption, TRANS ("Calibrated:"), 218);
    placeValue (*this, r.calibratedValue, { 136, 219, 41, 15 });
    placeCaption (*this, r.firmwareVersionCaption, TRANS ("Firmware Version:"), 244);
    placeValue (*this, r.firmwareVersionValue, { 136, 244, 184, 15 });
    placeValue (*this, r.partnerFirmwareVersionValue, { 136, 260, 184, 15 });
    placeCaption (*this, r.modeCaption, TRANS ("Mode:"), 277);
    placeValue (*this, r.modeValue, { 136, 278, 136, 15 });
    placeCaption (*this, r.wooferCrossoverCaption, TRANS ("WS Crossover (Hz):"), 292);
    placeValue (*this, r.wooferCrossoverValue, { 136, 292, 72, 18 });
    placeCaption (*this, r.flatnessCaption, TRANS ("Flatness (%):"), 308);
    placeValue (*this, r.flatnessValue, { 136, 307, 40, 16 });
    placeCaption (*this, r.correlatedCaption, TRANS ("Correlated (%):"), 325);
    placeValue (*this, r.correlatedValue, { 136, 324, 40, 16 });
    for (size_t pair = 0; pair < 2; ++pair)
    {
        // The pairs sit 14 apart, and each channel text starts 3 lower than its driver text. The
        // second channel text ends at 370 (360 + 10), the height of the popup.
        const int y = pair == 0 ? 343 : 357;
        const int channelY = pair == 0 ? 346 : 360;
        infopopup::styleValue (r.driverStatus[pair], kValue, 10.0f);
        infopopup::placeLabel (*this, r.driverStatus[pair], { 3, y, 104, 16 });
        infopopup::styleValue (r.channelStatus[pair], kValue, 10.0f);
        infopopup::placeLabel (*this, r.channelStatus[pair], { 104, channelY, 288, 10 });
    }

    const std::pair<juce::TextButton*, const char*> buttons[] { { &r.solo, "SOLO" }, { &r.mute, "MUTE" }, { &r.test, "Test" } };
    for (const auto& [button, text] : buttons)
        button->setButtonText (TRANS (text));
    r.solo.setTooltip (TRANS ("Solo monitor."));
    r.mute.setTooltip (TRANS ("Mute monitor."));
    r.test.setTooltip (TRANS ("Open the test controls page."));
    r.firmware.setButtonText (TRANS ("Firmware"));
    r.firmware.setTooltip (TRANS ("Open the firmware update page."));
    r.settings.setButtonText (TRANS ("Settings"));
    r.settings.setTooltip (TRANS ("Open the Acoustic settings page."));
    infopopup::styleValue (r.firmwareState, juce::Justification::centred);
    r.firmwareState.setFont (juce::Font (12.0f, juce::Font::italic));
    // "Update available" is wider than the column: drawn a little narrower rather than cut off.
    r.firmwareState.setMinimumHorizontalScale (kFirmwareStateMinimumScale);
    for (juce::Component* child : std::initializer_list<juce::Component*> { &r.solo, &r.mute, &r.test, &r.firmwareState,
                                                                             &r.firmware, &r.settings })
        addAndMakeVisible (child);
    for (juce::Button* button : { &r.solo, &r.mute, &r.test, &r.firmware, &r.settings })
        button->addListener (this);
}

void PopupDeviceControl::showConstructionValues()
{
    using infopopup::setText;
    auto& r = rows;
    const auto values = infopopup::readConstructionValues (controller, *node);
    // Kept in a member because ticks and button clicks test it without reading the node again.
    modelCode = values.modelCode;

    setText (r.title, values.name);
    setText (r.modelValue, values.modelCode);
    setText (r.statusValue, {});
    setText (r.storedSwitchValue, {});
    // Placeholder until the first tick, which brings the levels, temperature, status and stored
    // switch. The flatness and correlated texts set below are replaced only when there is a woofer
    // system.
    setText (r.inputLevelValue, "N/A");
    setText (r.outputLevelValue, "N/A");
    setText (r.temperatureValue, {});
    for (size_t pair = 0; pair < 2; ++pair)
    {
        setText (r.driverStatus[pair], " ");
        setText (r.channelStatus[pair], " ");
    }
    setText (r.inputsValue, values.inputs);
    setText (r.bassValue, values.bassManagement);
    setText (r.flatnessValue, "N/A");
    setText (r.correlatedValue, "N/A");

    // Without a woofer system its rows stay hidden, as the constructor left them.
    if (values.wooferSystem.has_value())
    {
        const auto& wooferSystem = *values.wooferSystem;
        setText (r.modeValue, wooferSystem.mode);
        setText (r.wooferCrossoverValue, wooferSystem.crossover);
        setText (r.flatnessValue, wooferSystem.flatness);
        setText (r.correlatedValue, wooferSystem.correlated);
        setVisibleAll (true, { &r.modeCaption, &r.modeValue, &r.wooferCrossoverCaption, &r.wooferCrossoverValue,
                               &r.flatnessCaption, &r.flatnessValue, &r.correlatedCaption, &r.correlatedValue });
        if (wooferSystem.fromPartner)
        {
            setText (r.partnerFirmwareVersionValue, wooferSystem.partnerVersion);
            // The version text is set for any partner, but it is shown only if this node's own
            // code is that of the two-box upper half.
            r.partnerFirmwareVersionValue.setVisible (modelCode == ModelCatalogue::kTwoBoxUpperHalf);
        }
    }
    setText (r.calibratedValue, values.calibrated);

    infopopup::setUpSoloAndMute (r.solo, r.mute, *this, values.state);

    // Ticks are delivered by the message loop, so none comes in before the constructor has
    // finished, and the rows set after this line are filled by then.
    startTimer (kTickMs);

    setText (r.firmwareVersionValue, values.versionText);
    // State 1 alone announces an update; a state of 0 or 2 shows as up to date.
    setText (r.firmwareState, values.firmwareUpdateState == 1 ? TRANS ("Update available") : TRANS ("Up-to-date"));
    setText (r.serialValue, values.serialNumber);
    setText (r.idValue, values.uniqueId);
    setText (r.midiIdValue, values.midiId);
}

void PopupDeviceControl::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PopupDeviceControl::resized()
{
    auto& r = rows;
    r.title.setBounds (3, 3, getWidth() - 6, 24);
    r.separator.setBounds (3, 30, getWidth() - 6, 2);
    // With a width of 430 the column starts at 340, and its items, 80 wide, end at 420, 10 short
    // of the edge.
    const int x = getWidth() - kColumnInset;
    r.solo.setBounds (x, 48, 80, 20);
    r.mute.setBounds (x, 80, 80, 20);
    r.test.setBounds (x, 184, 80, 20);
    r.firmwareState.setBounds (x, 228, 80, 15);
    r.firmware.setBounds (x, 244, 80, 20);
    r.settings.setBounds (x, 312, 80, 20);
}

void PopupDeviceControl::timerCallback()
{
    using infopopup::setText;
    auto& r = rows;
    const auto values = infopopup::readTickValues (controller, *node, true);
    setText (r.outputLevelValue, values.live.outputLevel);
    setText (r.inputLevelValue, values.live.inputLevel);
    setText (r.temperatureValue, values.live.temperature);
    setText (r.statusValue, values.live.status);
    setText (r.storedSwitchValue, values.live.storedSwitch);

    // Pointers let the loop index the two members in step with the label arrays, without copying
    // the optionals.
    const std::optional<infopopup::DriverStatusPair>* pairs[] { &values.driverStatus.first, &values.driverStatus.second };
    for (size_t pair = 0; pair < 2; ++pair)
    {
        if (! pairs[pair]->has_value())
            continue;   // a pair showing no node keeps its text
        setText (r.driverStatus[pair], (*pairs[pair])->status);
        setText (r.channelStatus[pair], (*pairs[pair])->channels);
    }
    // Repeated on each tick but decided by the stored model code, so the outcome is the same each
    // time; hiding a hidden row changes nothing.
    hideInterfaceUnitRows();
}

void PopupDeviceControl::hideInterfaceUnitRows()
{
    // This test guards the one further down too: Settings is hidden only for a member of the
    // family whose code also holds "Z110", and other members keep that button.
    if (! ModelCatalogue::namesAesEbuInterfaceFamily (modelCode))
        return;
    auto& r = rows;
    setVisibleAll (false, { &r.solo, &r.mute, &r.test, &r.midiIdCaption, &r.midiIdValue, &r.calibratedCaption,
                            &r.calibratedValue });
    if (modelCode.contains ("Z110"))
        r.settings.setVisible (false);
}

void PopupDeviceControl::buttonClicked (juce::Button* button)
{
    auto& r = rows;
    if (button == &r.solo)
    {
        infopopup::soloClicked (controller, *node, r.solo, r.mute);
        return;
    }
    if (button == &r.mute)
    {
        infopopup::muteClicked (controller, *node, r.solo, r.mute);
        return;
    }
    const bool leaves = button == &r.firmware || button == &r.settings || button == &r.test;
    // Thanks to the short circuit the box is left only for the three buttons that open a window.
    // If leaving it reports failure, no window opens.
    if (! leaves || ! infopopup::leaveCallOutBox (*this))
        return;
    // The box deletes this popup after the current message; nothing below outlives it.
    if (button == &r.firmware)
        uicommon::showFirmwareUpdateWindow (controller);
    else if (button == &r.settings)
        openAcousticSettings();
    else
        devicesettings::openTestControls (controller, *node, opener.getComponent());
}

void PopupDeviceControl::openAcousticSettings()
{
    // A code holding "Z130A" gets its web page in place of an acoustic editor, and the result of
    // that call is dropped.
    if (modelCode.contains ("Z130A"))
    {
        (void) devicesettings::openInterfaceWebPage (controller, *node);
        return;
    }
    // The target may be another node than the one shown, namely the woofer extension it works
    // with. The local shared pointer keeps it alive during the call, which takes only a reference.
    const auto target = acousticSettingsTarget (controller, node);
    devicesettings::openAcousticEditor (controller, *target, opener.getComponent());
}
