/*
 * Builds the Z120A reference controller popup and keeps its controls in step with the adapter and
 * the main controller. The constructor makes and sizes the controls, sets their toggle behaviour
 * and colours, registers as a listener and then reads the first values. From then on
 * changeListenerCallback picks the refresh methods by the broadcaster that fired; they write to
 * the controls without notification, so showing a value does not send it back as a command. User
 * actions go the other way: a click or an input choice either changes one field in a copied
 * settings record and hands that to the adapter, or calls the controller directly.
 */
#include "PopupZ120Info.h"

#include "AdapterFirmwareLauncher.h"
#include "ReplyNumbers.h"
#include "WindowZ120Acu.h"
#include "adapter/Adapter.h"
#include "core/MainController.h"
#include "hnet/DeviceWord.h"
#include "ui/common/Prompts.h"
#include "ui/common/ShellHost.h"
#include "ui/common/ThemeColours.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
constexpr int kPopupWidth = 480;
constexpr int kPopupHeight = 400;
// JUCE lets one button per radio group ID be lit among sibling components. All the buttons here
// share this popup as parent, so the three sets need different IDs.
constexpr int kModeRadioGroup = 1;
constexpr int kOutputRadioGroup = 2;
constexpr int kGroupRadioGroup = 3;
constexpr int kSettingsWidth = 800;
constexpr int kSettingsHeight = 650;
constexpr int kGroupCount = 4;

// Columns: buttons on the left, the meters in the middle, the selectors at the right edge.
constexpr int kLeftColumnX = 10;
constexpr int kPopupButtonWidth = 80;
constexpr int kPopupButtonHeight = 26;
constexpr int kRightColumnWidth = 100;
constexpr int kRightMargin = 10;
constexpr int kMiddleX = 100;
constexpr int kBarWidth = 190;
constexpr int kBarHeight = 10;
// Works out at 100 + 190 + 5 = 295, so the 70 pixel text ends at 365, just short of the right
// column, which starts at 370 for a 480 pixel popup.
constexpr int kMeterTextX = kMiddleX + kBarWidth + 5;
constexpr int kMeterTextWidth = 70;
constexpr int kRuleY = 32;

// Where a mic bar goes while no microphone is plugged: below its range, so it shows empty.
constexpr double kUnpluggedMicBar = -120.0;

// Passed to the controller with the mute, dim and preset requests made here, naming where they
// came from.
const char* const kMonitorSource = "infoZ120";

struct ButtonText
{
    const char* caption;
    const char* tooltip;
};

// Indexed by PopupZ120Info::ButtonId.
constexpr std::array<ButtonText, PopupZ120Info::buttonCount> kButtonTexts { {
    { "MONO", "Output signal mono." },
    { "DIFF", "Output L&R  signal difference." },
    { "INVERT", "Output L/R  signal inverted." },
    { "MUTE", "Mute system." },
    { "DIM", "DIM system -20dB" },
    { "PRESET", "Set preset level." },
    { "BASS M", "Bypass Bass Management." },
    { "HEADPHONE", "Headphone output" },
    { "ANALOG", "Analog output" },
    { "DIGITAL", "Digital output" },
    { "GROUP 1", "TAV group 1." },
    { "GROUP 2", "TAV group 2." },
    { "GROUP 3", "TAV group 3." },
    { "GROUP 4", "TAV group 4." },
    { "Settings", "Open Settings page." },
    { "update", "Open the firmware update page." },
} };

// One row per meter: the bar's range, its step and its top edge. A step of 0 leaves the bar
// continuous, while a step of 1 makes the slider snap to whole numbers.
struct MeterSpec
{
    double minimum, maximum, step;
    const char* tooltip;
    int y;
};

// Indexed by PopupZ120Info::MeterId.
constexpr std::array<MeterSpec, PopupZ120Info::meterCount> kMeters { {
    { -80.0, 10.0, 0.0, "Left channel input level (dB).", 100 },
    { -80.0, 10.0, 0.0, "Right channel input level (dB).", 114 },
    { -80.0, 10.0, 0.0, "Left channel output level (dB).", 146 },
    { -80.0, 10.0, 0.0, "Right channel output level (dB).", 160 },
    { 0.0, 100.0, 1.0, "Daily noise dose (%).", 192 },
    { 40.0, 120.0, 1.0, "Microphone peak level (dB).", 224 },
    { 40.0, 120.0, 1.0, "Microphone RMS level (dB).", 238 },
    { 0.0, 100.0, 1.0, "CPU usage (%).", 270 },
} };

struct Heading
{
    const char* text;
    int y;
};

// Each heading is 16 pixels high and ends where the first bar below it begins: 84 + 16 = 100 for
// the input meters, 254 + 16 = 270 for the CPU. Moving a meter means moving its heading too.
constexpr std::array<Heading, 5> kHeadings { {
    { "Input level:", 84 },
    { "Ouput level:", 130 },
    { "Sound Exposure:", 176 },
    { "Microphone level:", 208 },
    { "CPU usage:", 254 },
} };

using refcontroller::truncated;

// A bar value the slider can place: not a number shows as empty.
double barValue (double value)
{
    // The slider holds a value below its range at its minimum, so -DBL_MAX becomes -80 on a level
    // bar and 40 on a microphone bar.
    return std::isnan (value) ? -DBL_MAX : value;
}

// The level as the controller's single-precision number, out-of-range values held at its ends.
float singlePrecision (double value)
{
    // NaN is handled first because it fails every comparison and the limits below cannot hold it.
    if (std::isnan (value))
        return std::numeric_limits<float>::quiet_NaN();
    // The limits are applied while the value is still a double, since converting one beyond the
    // float range is undefined. For example, 1e300 becomes FLT_MAX.
    return (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, value);
}

// As a default output stream prints a double: up to six significant digits.
juce::String streamed (double value)
{
    std::ostringstream out;
    // The classic locale keeps a point as the decimal sign and adds no digit grouping, whatever
    // the global locale is. -18.3456789 comes out as "-18.3457".
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}
} // namespace

PopupZ120Info::PopupZ120Info (Adapter& adapterToUse, MainController& controllerToUse, juce::Component* openingComponent)
    : adapter (adapterToUse), controller (controllerToUse), opener (openingComponent)
{
    // The controls have to exist before setSize, which calls resized, where the right column is
    // placed.
    buildControls();
    setSize (kPopupWidth, kPopupHeight);

    // With this set, JUCE flips a button before it calls buttonClicked, so the handler reads the
    // new state from the button. Settings and update are plain push buttons with no state to keep.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (i != settingsButton && i != firmwareButton)
            buttons[i]->setClickingTogglesState (true);
    for (auto id : { monoButton, differenceButton, invertButton })
        buttons[(size_t) id]->setRadioGroupId (kModeRadioGroup);
    for (auto id : { headphoneButton, analogButton, digitalButton })
        buttons[(size_t) id]->setRadioGroupId (kOutputRadioGroup);
    for (int n = 0; n < kGroupCount; ++n)
        buttons[(size_t) (group1Button + n)]->setRadioGroupId (kGroupRadioGroup);

    // Comes before the first refreshGroups, which may replace the green of the group buttons with
    // amber; the other way round, that amber would be lost.
    setOnColours();

    // Listening before the first read, so that a change while the popup opens reaches it.
    controller.levelChanged.addChangeListener (this);
    adapter.monitorUpdated.addChangeListener (this);
    controller.controllerStateChanged.addChangeListener (this);
    refreshVolume();
    refreshGroups();
    refreshAudioMode();
    refreshMeters();
    refreshConnectors();

    // The identity is read once, here; no refresh method touches these three labels.
    const auto info = adapter.deviceInfo();
    serial->setText (info.sn, juce::dontSendNotification);
    firmwareVersion->setText (info.fwVer, juce::dontSendNotification);
    hardwareVersion->setText (info.hwVer, juce::dontSendNotification);

    juce::String statusText;
    // The call also fills statusText, but only the returned state is kept. The update button is
    // shown for state 1 alone and stays as it is for the popup's lifetime.
    firmwareState = adapter.firmwareStatus (statusText);
    auto& firmware = *buttons[firmwareButton];
    firmware.setButtonText (TRANS ("update"));
    firmware.setVisible (firmwareState == 1);
}

PopupZ120Info::~PopupZ120Info()
{
    // The broadcasters keep plain pointers to their listeners, so each registration from the
    // constructor is undone here; otherwise a later change would call into a destroyed popup. Both
    // the controller and the adapter must therefore outlive it.
    controller.levelChanged.removeChangeListener (this);
    adapter.monitorUpdated.removeChangeListener (this);
    controller.controllerStateChanged.removeChangeListener (this);
}

// Makes a fixed text that the popup owns through the captions list. The returned reference stays
// valid as the list grows, because the vector moves the owning pointers and not the labels.
juce::Label& PopupZ120Info::addLabel (const juce::String& text, juce::Rectangle<int> bounds)
{
    auto& label = *captions.emplace_back (std::make_unique<juce::Label> (juce::String(), text));
    label.setBounds (bounds);
    addAndMakeVisible (label);
    return label;
}

// Creates the controls and places everything except the right-hand column, which resized positions
// from the popup's width. The buttons are made before the input selector, and resized relies on
// that order.
void PopupZ120Info::buildControls()
{
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i] = std::make_unique<juce::TextButton> (TRANS (kButtonTexts[i].caption));
        buttons[i]->setTooltip (TRANS (kButtonTexts[i].tooltip));
        buttons[i]->addListener (this);
        addAndMakeVisible (*buttons[i]);
    }
    const std::array<std::pair<ButtonId, int>, 7> leftColumn { {
        { monoButton, 45 }, { differenceButton, 75 }, { invertButton, 105 },
        { muteButton, 150 }, { dimButton, 180 }, { presetButton, 210 }, { bassManagementButton, 240 },
    } };
    for (const auto& [id, y] : leftColumn)
        buttons[(size_t) id]->setBounds (kLeftColumnX, y, kPopupButtonWidth, kPopupButtonHeight);
    buttons[firmwareButton]->setBounds (250, 362, kPopupButtonWidth, kPopupButtonHeight);

    input = std::make_unique<juce::ComboBox>();
    // The IDs 1 to 3 are the ones refreshConnectors selects, and the order of the items is the one
    // comboBoxChanged indexes. ID 0 cannot be used, since a ComboBox takes it as no selection. A
    // new input has to be added in all three places.
    input->addItem (TRANS ("ANALOG"), 1);
    input->addItem (TRANS ("DIGITAL"), 2);
    input->addItem (TRANS ("USB"), 3);
    input->setTextWhenNothingSelected (TRANS ("ANALOG"));
    input->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    input->setEditableText (false);
    input->setTooltip (TRANS ("Selected audio input."));
    input->addListener (this);
    addAndMakeVisible (*input);

    title = std::make_unique<juce::Label> (juce::String(), TRANS ("Hovrin Z120A"));
    title->setFont (juce::Font (15.0f, juce::Font::bold));
    title->setJustificationType (juce::Justification::centred);
    title->setBounds (0, 5, kPopupWidth, 24);
    addAndMakeVisible (*title);

    level = std::make_unique<juce::Label>();
    level->setFont (juce::Font (30.0f, juce::Font::bold));
    level->setJustificationType (juce::Justification::centred);
    level->setBounds (kMiddleX, 40, kBarWidth + kMeterTextWidth, 40);
    addAndMakeVisible (*level);

    for (const auto& heading : kHeadings)
        addLabel (TRANS (heading.text), { kMiddleX - 4, heading.y, 250, 16 });

    for (size_t i = 0; i < bars.size(); ++i)
    {
        const auto& spec = kMeters[i];
        bars[i] = std::make_unique<juce::Slider> (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        bars[i]->setRange (spec.minimum, spec.maximum, spec.step);
        bars[i]->setTooltip (TRANS (spec.tooltip));
        // The bars only display values, so they let mouse clicks through and cannot be dragged.
        bars[i]->setInterceptsMouseClicks (false, false);
        bars[i]->addListener (this);
        bars[i]->setBounds (kMiddleX, spec.y, kBarWidth, kBarHeight);
        addAndMakeVisible (*bars[i]);

        meterTexts[i] = std::make_unique<juce::Label>();
        meterTexts[i]->setTooltip (TRANS (spec.tooltip));
        meterTexts[i]->setFont (juce::Font (12.0f, juce::Font::plain));
        // The text is 14 pixels high against the bar's 10, so it starts 2 pixels higher to stay
        // centred. With bars 14 pixels apart, as at 100 and 114, the texts span 98 to 112 and 112
        // to 126 and just avoid overlapping.
        meterTexts[i]->setBounds (kMeterTextX, spec.y - 2, kMeterTextWidth, 14);
        addAndMakeVisible (*meterTexts[i]);
    }

    addLabel (TRANS ("Serial:"), { kLeftColumnX, 340, 80, 18 });
    addLabel (TRANS ("FW Version:"), { kLeftColumnX, 358, 80, 18 }).setTooltip (TRANS ("The current firmware version."));
    addLabel (TRANS ("HW Version:"), { kLeftColumnX, 376, 80, 18 }).setTooltip (TRANS ("The hardware version."));
    serial = std::make_unique<juce::Label>();
    firmwareVersion = std::make_unique<juce::Label>();
    firmwareVersion->setTooltip (TRANS ("The current firmware version."));
    hardwareVersion = std::make_unique<juce::Label>();
    hardwareVersion->setTooltip (TRANS ("The hardware version."));
    // The value rows start at 340 and go down by 18, matching the captions placed at 340, 358 and
    // 376.
    int y = 340;
    for (auto* text : { serial.get(), firmwareVersion.get(), hardwareVersion.get() })
    {
        text->setBounds (kLeftColumnX + 80, y, 150, 18);
        addAndMakeVisible (*text);
        y += 18;
    }
}

// Sets the colours of the lit state only. Settings and update are left out because they never
// toggle.
void PopupZ120Info::setOnColours()
{
    const auto green = findColour (themeGreenColourId);
    for (auto id : { monoButton, differenceButton, invertButton, presetButton, headphoneButton, analogButton, digitalButton,
                     group1Button, group2Button, group3Button, group4Button })
        buttons[(size_t) id]->setColour (juce::TextButton::buttonOnColourId, green);
    buttons[muteButton]->setColour (juce::TextButton::buttonOnColourId, findColour (themeRedColourId));
    buttons[bassManagementButton]->setColour (juce::TextButton::buttonOnColourId, findColour (themeRedColourId));
    buttons[dimButton]->setColour (juce::TextButton::buttonOnColourId, findColour (themeAmberColourId));
}

void PopupZ120Info::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (findColour (juce::Label::textColourId).withAlpha (0.5f));
    g.drawHorizontalLine (kRuleY, 10.0f, (float) getWidth() - 10.0f);
}

void PopupZ120Info::resized()
{
    // A size change before the controls exist has nothing to place. The input selector is made
    // after the buttons, so once it is there the buttons can be used as well.
    if (input == nullptr)
        return;
    // Measured from the right edge: 480 - 100 - 10 = 370 at the normal width.
    const int x = getWidth() - kRightColumnWidth - kRightMargin;
    input->setBounds (x, 45, kRightColumnWidth, 24);
    const std::array<std::pair<ButtonId, int>, 8> rightColumn { {
        { headphoneButton, 75 }, { analogButton, 105 }, { digitalButton, 135 },
        { group1Button, 180 }, { group2Button, 210 }, { group3Button, 240 }, { group4Button, 270 },
        { settingsButton, 340 },
    } };
    for (const auto& [id, y] : rightColumn)
        buttons[(size_t) id]->setBounds (x, y, kRightColumnWidth, kPopupButtonHeight);
}

// Shows the level with one decimal, so -23.46 reads "-23.5 dB", along with the mute, dim and
// preset states. The bass management bypass comes from the controller, the rest from the adapter's
// volume record.
void PopupZ120Info::refreshVolume()
{
    const auto volume = adapter.volumeSettings();
    level->setText (juce::String::formatted ("%.1f dB", (double) singlePrecision (volume.level)), juce::dontSendNotification);
    buttons[muteButton]->setToggleState (volume.mute, juce::dontSendNotification);
    buttons[dimButton]->setToggleState (volume.dim, juce::dontSendNotification);
    buttons[bassManagementButton]->setToggleState (controller.isBassManagementBypassActive(), juce::dontSendNotification);
    buttons[presetButton]->setToggleState (volume.presetState, juce::dontSendNotification);
}

void PopupZ120Info::refreshGroups()
{
    const auto groups = adapter.groupSettings();
    for (int n = 1; n <= kGroupCount; ++n)
    {
        auto& group = *buttons[(size_t) (group1Button + n - 1)];
        // A group without a name cannot be chosen. Names are indexed from 0 while the active group
        // is numbered from 1, so active 3 lights the button of name[2], and a number outside 1 to
        // 4 lights none.
        group.setEnabled (groups.name[(size_t) (n - 1)].isNotEmpty());
        group.setToggleState (groups.active == n, juce::dontSendNotification);
    }

    // Amber while the output's level is set at the controller itself.
    const auto connectors = adapter.connectorSettings();
    // Headphones count in every case, the analog and digital outputs only with their own flag set.
    // With "ANALOG" selected, adjD has no influence and adjA alone decides between amber and
    // green.
    const bool adjustedAtController = connectors.out == "HEADPHONE" || (connectors.out == "ANALOG" && connectors.adjA)
                                      || (connectors.out == "DIGITAL" && connectors.adjD);
    const auto onColour = findColour (adjustedAtController ? themeAmberColourId : themeGreenColourId);
    for (int n = 0; n < kGroupCount; ++n)
        buttons[(size_t) (group1Button + n)]->setColour (juce::TextButton::buttonOnColourId, onColour);
}

void PopupZ120Info::refreshAudioMode()
{
    const auto audio = adapter.audioSettings();
    // The record's word for the inverted mode is "INV", not the caption "INVERT". A mode such as
    // "NORMAL" matches nothing and leaves the three buttons unlit.
    lightMatching ({ { monoButton, "MONO" }, { differenceButton, "DIFF" }, { invertButton, "INV" } }, audio.mode);

    buttons[bassManagementButton]->setEnabled (audio.bmEnabled);
    // While bass management is not enabled the button is both disabled and unlit, even if bmState
    // is set. Where refreshVolume runs in the same pass it runs first, so the state set here is
    // the one that remains.
    buttons[bassManagementButton]->setToggleState (audio.bmEnabled && audio.bmState, juce::dontSendNotification);
}

// Reads the monitor values once, so the bars and texts of one pass come from the same record.
void PopupZ120Info::refreshMeters()
{
    const auto values = adapter.monitorValues();
    const std::array<std::pair<MeterId, double>, 4> peaks { {
        { inputLeftMeter, values.inPeakLeft }, { inputRightMeter, values.inPeakRight },
        { outputLeftMeter, values.outPeakLeft }, { outputRightMeter, values.outPeakRight },
    } };
    for (const auto& [id, value] : peaks)
    {
        bars[(size_t) id]->setValue (barValue (value), juce::dontSendNotification);
        meterTexts[(size_t) id]->setText (streamed (value) + " dB", juce::dontSendNotification);
    }

    meterTexts[doseMeter]->setText (juce::String::formatted ("%.1f", values.dose) + " %", juce::dontSendNotification);
    // The text keeps one decimal while the bar gets the whole part: a dose of 45.7 reads "45.7 %"
    // with the bar at 45. A NaN dose puts the bar at 0.
    bars[doseMeter]->setValue (truncated (values.dose), juce::dontSendNotification);

    if (values.micPlugged)
    {
        // The texts cut off the fraction, but the bars get the full value and snap to the nearest
        // whole step, so 72.7 reads "72 dB" with the bar at 73.
        meterTexts[micRmsMeter]->setText (juce::String (truncated (values.micRms)) + " dB", juce::dontSendNotification);
        meterTexts[micPeakMeter]->setText (juce::String (truncated (values.micPeak)) + " dB", juce::dontSendNotification);
        bars[micRmsMeter]->setValue (barValue (values.micRms), juce::dontSendNotification);
        bars[micPeakMeter]->setValue (barValue (values.micPeak), juce::dontSendNotification);
    }
    else
    {
        meterTexts[micRmsMeter]->setText ("-", juce::dontSendNotification);
        meterTexts[micPeakMeter]->setText ("-", juce::dontSendNotification);
        bars[micRmsMeter]->setValue (kUnpluggedMicBar, juce::dontSendNotification);
        bars[micPeakMeter]->setValue (kUnpluggedMicBar, juce::dontSendNotification);
    }

    meterTexts[cpuMeter]->setText (juce::String (truncated (values.cpu)) + "  %", juce::dontSendNotification);
    bars[cpuMeter]->setValue (barValue (values.cpu), juce::dontSendNotification);
}

void PopupZ120Info::refreshConnectors()
{
    const auto connectors = adapter.connectorSettings();
    // An input name other than these three leaves the selector as it was. Its items show
    // translated captions, so the record's own words are compared here.
    if (connectors.in == "ANALOG")
        input->setSelectedId (1, juce::dontSendNotification);
    else if (connectors.in == "DIGITAL")
        input->setSelectedId (2, juce::dontSendNotification);
    else if (connectors.in == "USB_AUDIO")
        input->setSelectedId (3, juce::dontSendNotification);

    lightMatching ({ { headphoneButton, "HEADPHONE" }, { analogButton, "ANALOG" }, { digitalButton, "DIGITAL" } }, connectors.out);
}

void PopupZ120Info::lightMatching (std::initializer_list<std::pair<ButtonId, const char*>> choices, const juce::String& value)
{
    for (const auto& [id, text] : choices)
        buttons[(size_t) id]->setToggleState (value == text, juce::dontSendNotification);
}

void PopupZ120Info::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    title->setText (TRANS ("Z120A Vozuvodav Uruderizud"), juce::dontSendNotification);
    // A change message carries no data, only its source, so the broadcaster's address decides
    // which records are read again.
    if (source == &controller.levelChanged)
    {
        refreshVolume();
    }
    else if (source == &adapter.monitorUpdated)
    {
        refreshMeters();
    }
    else if (source == &controller.controllerStateChanged)
    {
        // refreshVolume goes before refreshAudioMode because both set the bass management button
        // and the later one prevails. The meters are left out, as they have their own broadcaster.
        refreshVolume();
        refreshConnectors();
        refreshAudioMode();
        refreshGroups();
    }
}

void PopupZ120Info::buttonClicked (juce::Button* clicked)
{
    // Buttons are told apart by address, so translated captions play no part in the dispatch.
    const auto isButton = [this, clicked] (ButtonId id) { return clicked == buttons[(size_t) id].get(); };

    // A radio group also reports the button it switches off; only the lit one acts.
    if (clicked->getRadioGroupId() != 0 && ! clicked->getToggleState())
        return;

    if (isButton (headphoneButton))
        selectOutput ("HEADPHONE");
    else if (isButton (analogButton))
        selectOutput ("ANALOG");
    else if (isButton (digitalButton))
        selectOutput ("DIGITAL");
    else if (isButton (monoButton))
        toggleMode (*clicked, "MONO");
    else if (isButton (differenceButton))
        toggleMode (*clicked, "DIFF");
    else if (isButton (invertButton))
        toggleMode (*clicked, "INV");
    else if (isButton (muteButton))
        controller.setMute (clicked->getToggleState(), kMonitorSource);
    else if (isButton (dimButton))
        controller.setDim (clicked->getToggleState(), kMonitorSource);
    else if (isButton (presetButton))
        pressPreset (clicked->getToggleState());
    else if (isButton (bassManagementButton))
    {
        // The whole record is handed back, so it is read fresh and only bmState is changed; the
        // other audio settings keep their current values.
        auto audio = adapter.audioSettings();
        audio.bmState = clicked->getToggleState();
        adapter.setAudio (audio, false);
    }
    else if (isButton (settingsButton))
        openSettings();
    else if (isButton (firmwareButton))
        askForFirmwareUpdate();
    else
    {
        // Only the group buttons remain at this point. The controller counts groups from 1, so
        // group3Button is found at n = 2 and activates group 3.
        for (int n = 0; n < kGroupCount; ++n)
            if (isButton ((ButtonId) (group1Button + n)))
                controller.activateGroup (n + 1);
    }
}

// As the controller's own PRESET key: on, the preset's level; off, back to the level from before
// it. The level goes through the volume path, so that the studio plays what the controller shows
// (in a group switch's silence, once the switch ends).
void PopupZ120Info::pressPreset (bool on)
{
    controller.pressReferenceControllerPreset (on, kMonitorSource);
}

// Replaces the output in a fresh copy of the connector record, so the input and the adjust flags
// go back unchanged.
void PopupZ120Info::selectOutput (const juce::String& output)
{
    auto connectors = adapter.connectorSettings();
    connectors.out = output;
    adapter.setConnectors (connectors, false);
}

void PopupZ120Info::toggleMode (juce::Button& clicked, const juce::String& mode)
{
    auto audio = adapter.audioSettings();
    // JUCE leaves a lit radio button lit when it is clicked again, so the record has to tell a
    // second click from a first. With "DIFF" active, clicking DIFF sets "NORMAL" and unlights the
    // button by hand; clicking MONO instead sets "MONO", and the radio group has already switched
    // DIFF off.
    if (audio.mode == mode)
    {
        audio.mode = "NORMAL";
        clicked.setToggleState (false, juce::dontSendNotification);
    }
    else
    {
        audio.mode = mode;
    }
    adapter.setAudio (audio, false);
}

void PopupZ120Info::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox != input.get())
        return;
    // In the order of the selector's items, with the words the connector record uses: the item
    // shown as "USB" is stored as "USB_AUDIO".
    static const std::array<const char*, 3> inputs { "ANALOG", "DIGITAL", "USB_AUDIO" };
    const int index = input->getSelectedItemIndex();
    // The index is -1 when no item is selected, and then nothing is sent.
    if (index < 0 || index >= (int) inputs.size())
        return;
    auto connectors = adapter.connectorSettings();
    connectors.in = inputs[(size_t) index];
    adapter.setConnectors (connectors, false);
}

void PopupZ120Info::openSettings()
{
    // The popup only acts from inside a call-out box; without one around it, the click does
    // nothing.
    auto* box = findParentComponentOfClass<juce::CallOutBox>();
    if (box == nullptr)
        return;
    // dismiss only posts a message, so the box is hidden at once instead of staying on screen
    // while the settings window opens. For the same reason this popup still exists when its
    // members are used below.
    box->setVisible (false);
    box->dismiss();
    openInToolWindow (new WindowZ120Acu (adapter, controller), TRANS ("Settings ") + " - Z120A", 0, kSettingsWidth,
                      kSettingsHeight);
}

void PopupZ120Info::askForFirmwareUpdate()
{
    auto* box = findParentComponentOfClass<juce::CallOutBox>();
    if (box == nullptr)
        return;
    box->dismiss();
    // The box, and this popup with it, may go while the question is shown.
    Adapter& updated = adapter;
    if (uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Firmware update"),
                                         TRANS ("Firmware will be updated, are you sure? "), TRANS ("Yes"), TRANS ("No")))
        refcontroller::launchAdapterFirmwareUpdate (updated);
}
