/*
 * Lays out a fixed-size popup of caption and value labels for one node, fills it once and then
 * keeps part of it current. Construction runs in order: the children are added and placed, the
 * size is set, a snapshot of the node is written into the labels, and a timer is started. From
 * then on each tick overwrites five of the value labels, while the others keep the snapshot.
 * Button clicks are handed to shared popup functions, which receive the controller and, for solo
 * and mute, the node.
 */
#include "DeviceControlComponent.h"

#include "InfoPopupActions.h"
#include "InfoPopupStyle.h"
#include "InfoPopupValues.h"
#include "ui/common/Makers.h"
#include "ui/common/ThemeColours.h"

namespace
{
constexpr int kDeviceControlWidth = 250;
constexpr int kDeviceControlHeight = 475;
constexpr int kControlTickMs = 500;
constexpr int kFirmwareColumnInset = 90;   // the firmware button starts this far from the right edge

const auto kControlCaption = juce::Justification::centredLeft;
const auto kControlValue = juce::Justification::centredRight;
const auto kValueTop = juce::Justification::topRight;

// The text is set here because captions stay fixed, apart from the bass caption, which
// showConstructionValues may replace.
void placeControlCaption (juce::Component& parent, juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds,
                   juce::Justification justification = kControlCaption)
{
    infopopup::styleCaption (label, justification);
    infopopup::setText (label, text);
    infopopup::placeLabel (parent, label, bounds);
}

// Takes no text: the values are written later by showConstructionValues and the ticks. Only the
// level slash gets its text while the children are built.
void placeControlValue (juce::Component& parent, juce::Label& label, juce::Rectangle<int> bounds,
                 juce::Justification justification = kControlValue)
{
    infopopup::styleValue (label, justification);
    infopopup::placeLabel (parent, label, bounds);
}
} // namespace

// Background and letter both follow the toggle state. A disabled button keeps the same colours but
// draws its letter at half opacity. The final false keeps drawText from putting an ellipsis in
// place of a letter that fits tightly.
void LetterButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& buttonLook = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    buttonLook.drawButtonBackground (g, *this, background, highlighted, down);
    g.setFont (buttonLook.getTextButtonFont (*this, getHeight()));
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

DeviceControlComponent::DeviceControlComponent (MainController& controllerToUse, std::shared_ptr<NodeRecord> nodeToShow,
                                                juce::Component* openedBy)
    : controller (controllerToUse), node (std::move (nodeToShow)), opener (openedBy)
{
    // The node must not be null: reading the values and handling solo or mute dereference it, and
    // this assertion checks only in debug builds. makeCompactInformationPopup returns early when
    // it finds no node.
    jassert (node != nullptr);
    buildChildren();
    // Changing the size calls resized(), which is what gives the firmware button its bounds;
    // buildChildren only adds it.
    setSize (kDeviceControlWidth, kDeviceControlHeight);
    showConstructionValues();
}

DeviceControlComponent::~DeviceControlComponent()
{
    // Stops the ticks while the labels they write to still exist; the members are destroyed before
    // the Timer base class would stop itself.
    stopTimer();
}

void DeviceControlComponent::buildChildren()
{
    auto& r = rows;
    infopopup::styleTitle (r.title, juce::Justification::centredLeft);
    infopopup::placeLabel (*this, r.title, { 3, 3, 243, 24 });

    // One y position per separator: the loop below runs to the size of the separators array, so
    // both must keep the same length. The rows are placed by hand between these values; the model
    // row, for example, covers y 38 to 53 between the rules at 30 and 60. Moving a rule means
    // moving its neighbouring rows too.
    static const int separatorYs[] { 30, 60, 87, 119, 147, 177, 207, 237, 267, 313, 356, 386 };
    for (size_t i = 0; i < r.separators.size(); ++i)
    {
        auto& separator = r.separators[i];
        // The rule under the title is brighter than the rest and is the one that gets no outline
        // colour here.
        infopopup::styleSeparator (separator, i == 0 ? juce::Colour (0xFFF0FFFF) : juce::Colour (0xFF495358));
        if (i > 0)
            separator.setColour (juce::Label::outlineColourId, juce::Colour (0xFF506060));
        infopopup::placeLabel (*this, separator, { 5, separatorYs[i], 240, 2 });
    }

    placeControlCaption (*this, r.modelCaption, TRANS ("Model:"), { 0, 38, 100, 15 });
    placeControlValue (*this, r.modelValue, { 144, 38, 101, 15 });
    placeControlCaption (*this, r.serialCaption, TRANS ("Serial:"), { 0, 65, 100, 15 });
    placeControlValue (*this, r.serialValue, { 144, 65, 101, 15 });
    placeControlCaption (*this, r.idCaption, TRANS ("ID:"), { 0, 97, 100, 15 });
    placeControlValue (*this, r.idValue, { 144, 97, 101, 15 });
    placeControlCaption (*this, r.statusCaption, TRANS ("Status:"), { 0, 125, 104, 15 });
    placeControlValue (*this, r.statusValue, { 160, 126, 85, 15 });
    placeControlCaption (*this, r.soloMuteCaption, TRANS ("Solo / Mute:"), { 0, 155, 140, 15 });
    r.solo.setButtonText (TRANS ("S"));
    r.mute.setButtonText (TRANS ("M"));
    addAndMakeVisible (r.solo);
    r.solo.setBounds (178, 151, 24, 24);
    addAndMakeVisible (r.mute);
    r.mute.setBounds (216, 151, 24, 24);
    placeControlCaption (*this, r.storedSwitchCaption, TRANS ("Stored Switch:"), { 0, 186, 104, 15 });
    placeControlValue (*this, r.storedSwitchValue, { 200, 186, 40, 15 }, kValueTop);
    placeControlCaption (*this, r.levelCaption, TRANS ("I/O Level (dBFS):"), { 0, 216, 140, 15 });
    // The three labels read as one text such as "-20 / -10": the input level is right-aligned up
    // to x 200, the slash is centred in 196 to 212, and the output level is left-aligned from 212.
    placeControlValue (*this, r.inputLevelValue, { 160, 216, 40, 15 });
    placeControlValue (*this, r.levelSlash, { 196, 216, 16, 15 }, juce::Justification::centred);
    infopopup::setText (r.levelSlash, "/");
    placeControlValue (*this, r.outputLevelValue, { 212, 216, 40, 15 }, juce::Justification::centredLeft);
    placeControlCaption (*this, r.temperatureCaption, TRANS ("Temp. (deg C):"), { 0, 245, 104, 15 });
    placeControlValue (*this, r.temperatureValue, { 200, 245, 40, 15 }, kValueTop);
    placeControlCaption (*this, r.bassCaption, TRANS ("Bass Management (Hz):"), { 0, 275, 140, 15 });
    placeControlValue (*this, r.bassValue, { 168, 275, 72, 15 });
    placeControlCaption (*this, r.modeCaption, TRANS ("Mode:"), { 0, 295, 96, 15 });
    placeControlValue (*this, r.modeValue, { 104, 295, 136, 15 });
    placeControlCaption (*this, r.flatnessCaption, TRANS ("Flatness (%):"), { 0, 320, 176, 15 });
    placeControlValue (*this, r.flatnessValue, { 201, 319, 40, 16 }, kValueTop);
    placeControlCaption (*this, r.correlatedCaption, TRANS ("Correlated (%):"), { 0, 336, 176, 15 });
    placeControlValue (*this, r.correlatedValue, { 201, 335, 40, 16 }, kValueTop);
    placeControlCaption (*this, r.inputsCaption, TRANS ("Input(s) in Use:"), { 0, 361, 136, 56 }, juce::Justification::topLeft);
    placeControlValue (*this, r.inputsValue, { 96, 361, 152, 56 }, kValueTop);
    placeControlCaption (*this, r.firmwareVersionCaption, TRANS ("Firmware Version:"), { 0, 395, 176, 15 });
    placeControlValue (*this, r.firmwareVersionValue, { 8, 419, 232, 15 }, kValueTop);
    addAndMakeVisible (r.firmware);

    // The list type is spelled out because the buttons have two different classes, from which no
    // common element type could be deduced.
    for (juce::Button* button : std::initializer_list<juce::Button*> { &r.solo, &r.mute, &r.firmware })
        button->addListener (this);
}

// Writes the snapshot and the starting texts. Name, model, serial, id, inputs, bass management and
// firmware version are not read again, so a later change shows only in a newly opened popup.
void DeviceControlComponent::showConstructionValues()
{
    using infopopup::setText;
    auto& r = rows;
    const auto values = infopopup::readConstructionValues (controller, *node);

    setText (r.title, values.name);
    setText (r.modelValue, values.modelCode);
    // The live rows keep their design texts until the first tick.
    setText (r.statusValue, "Normal");
    setText (r.storedSwitchValue, "On");
    setText (r.inputLevelValue, "-20");
    setText (r.outputLevelValue, "-10");
    setText (r.temperatureValue, "50");
    setText (r.inputsValue, values.inputs);
    setText (r.bassValue, values.bassManagement);
    setText (r.modeValue, "N/A");
    setText (r.flatnessValue, "N/A");
    setText (r.correlatedValue, "N/A");

    // Has to follow the defaults above, since it replaces the bass caption and value and the three
    // "N/A" texts. Without a woofer system those defaults stay for as long as the popup is open.
    if (values.wooferSystem.has_value())
    {
        const auto& wooferSystem = *values.wooferSystem;
        setText (r.bassCaption, TRANS ("WS Crossover (Hz):"));
        setText (r.bassValue, wooferSystem.crossover);
        setText (r.modeValue, wooferSystem.mode);
        setText (r.flatnessValue, wooferSystem.flatness);
        setText (r.correlatedValue, wooferSystem.correlated);
    }

    infopopup::setUpSoloAndMute (r.solo, r.mute, *this, values.state);

    // Ticks arrive through the message loop, so the first one comes after the constructor has
    // returned and the rows below are filled.
    startTimer (kControlTickMs);

    setText (r.firmwareVersionValue, values.versionText);
    // State 0 counts as up to date and any other value as an available update. The button is
    // enabled in both cases, so the update window can be opened either way.
    r.firmware.setButtonText (values.firmwareUpdateState == 0 ? TRANS ("Up-to-date") : TRANS ("update"));
    r.firmware.setEnabled (true);
    setText (r.serialValue, values.serialNumber);
    setText (r.idValue, values.uniqueId);
}

void DeviceControlComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void DeviceControlComponent::resized()
{
    // At the popup's width of 250 the button starts at x 160 and ends at 240, leaving 10 pixels to
    // the right edge.
    rows.firmware.setBounds (getWidth() - kFirmwareColumnInset, 443, 80, 24);
}

// Runs twice a second and rereads the node each time; the solo and mute toggles are not touched
// here.
void DeviceControlComponent::timerCallback()
{
    using infopopup::setText;
    const auto values = infopopup::readTickValues (controller, *node, false);
    setText (rows.outputLevelValue, values.live.outputLevel);
    setText (rows.inputLevelValue, values.live.inputLevel);
    setText (rows.temperatureValue, values.live.temperature);
    setText (rows.statusValue, values.live.status);
    setText (rows.storedSwitchValue, values.live.storedSwitch);
}

// The sender is identified by address. Solo and mute each pass both toggles on, so the handler can
// work with the pair. For the firmware button, the update window opens only if leaveCallOutBox
// returns true.
void DeviceControlComponent::buttonClicked (juce::Button* button)
{
    auto& r = rows;
    if (button == &r.solo)
        infopopup::soloClicked (controller, *node, r.solo, r.mute);
    else if (button == &r.mute)
        infopopup::muteClicked (controller, *node, r.solo, r.mute);
    else if (button == &r.firmware && infopopup::leaveCallOutBox (*this))
        uicommon::showFirmwareUpdateWindow (controller);
}
