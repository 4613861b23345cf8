/*
 * Shows an adapter's live state in a small popup and offers its firmware update. The constructor
 * lays out the rows from a fixed table, reads the name, serial number and firmware state once and
 * starts a timer; each tick then polls the adapter and rewrites the changing rows. The firmware
 * state kept from construction decides the button's text and later the question asked before the
 * update is launched.
 */
#include "AdapterInfoComponent.h"

#include "AdapterFirmwareLauncher.h"
#include "adapter/Adapter.h"
#include "ui/common/Prompts.h"

#include <locale>
#include <sstream>

namespace
{
constexpr int kTickMs = 500;
constexpr int kPotentiometerAttachedCount = 4;   // the knob counts as attached after four reports

struct RowLayout
{
    int y;
    const char* caption;
    const char* initialText;
    int valueWidth;
    const char* tooltip;   // none when empty
};

// In the order of AdapterInfoComponent::Row.
const RowLayout kRows[] = {
    { 38, "Model:", "TAV Adapter", 85, "" },
    { 56, "Status:", "Normal", 85, "The TAV adapter status." },
    { 79, "Potentiometer:", "Disconnected", 85, "The wired potentiometer status." },
    { 95, "Level:", "-", 72, "The wired volume potentiometer level." },
    { 134, "Microphone:", "Disconnected", 100, "The TAV microphone status." },
    { 149, "Serial:", "-", 101, "The TAV microphone serial number." },
    { 165, "Peak:", "-", 40, "The measured TAV microphone peak level." },
    { 181, "RMS:", "-", 40, "The measured TAV microphone RMS level." },
    { 205, "RF Remote Commands:", "Disconnected", 100, "" },
    { 221, "Last Command:", "-", 111, "Last RF remote command received." },
    { 245, "Firmware Version:", "-", 232, "The current firmware version." },
};
// Checks only the number of entries; their order must be kept in step with Row by hand, since the
// enum value is the index.
static_assert (std::size (kRows) == AdapterInfoComponent::rowCount);

std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float fontHeight, bool bold)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (juce::Font (fontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label->setEditable (false, false, false);
    return label;
}
} // namespace

AdapterInfoComponent::AdapterInfoComponent (Adapter& shown, juce::Component* openedBy) : adapter (shown), opener (openedBy)
{
    // 1. The children and the size.
    title = makeLabel ({}, 15.0f, true);
    title->setJustificationType (juce::Justification::centred);
    title->setColour (juce::Label::backgroundColourId, juce::Colour (0x82575959));
    addAndMakeVisible (*title);

    separator = makeLabel ({}, 10.0f, false);
    separator->setColour (juce::Label::backgroundColourId, juce::Colour (0xFFF0FFFF));
    addAndMakeVisible (*separator);

    for (size_t row = 0; row < (size_t) rowCount; ++row)
    {
        const auto& layout = kRows[row];
        captions[row] = makeLabel (TRANS (layout.caption), 12.0f, true);
        captions[row]->setJustificationType (juce::Justification::centredRight);
        captions[row]->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        captions[row]->setBounds (0, layout.y, 128, 15);
        addAndMakeVisible (*captions[row]);

        values[row] = makeLabel (TRANS (layout.initialText), 12.0f, false);
        values[row]->setJustificationType (juce::Justification::centredLeft);
        values[row]->setBounds (130, layout.y, layout.valueWidth, 15);
        // Reads the first character, so a row without a tooltip needs "" in the table, not a null
        // pointer.
        if (*layout.tooltip != 0)
            values[row]->setTooltip (TRANS (layout.tooltip));
        addAndMakeVisible (*values[row]);
    }

    update = std::make_unique<juce::TextButton> (TRANS ("update"));
    update->setTooltip (TRANS ("Start to update the firmware."));
    update->setBounds (320, 228, 80, 20);
    update->addListener (this);
    addAndMakeVisible (*update);

    // Calls resized(), which uses the title and the separator, so both must exist by now.
    setSize (400, 270);

    // 2. to 4.
    title->setText (adapter.displayName(), juce::dontSendNotification);
    // Ticks arrive through the message loop, so rows not filled below show the table's initial
    // text for about the first half second.
    startTimer (kTickMs);
    value (firmwareVersionRow).setText (adapter.versionText(), juce::dontSendNotification);

    // 5. The update button by the firmware state.
    juce::String stateText;
    firmwareState = adapter.firmwareStatus (stateText);
    // State 0 keeps the button enabled so that current firmware can be written again; a state
    // other than 0 and 1 disables it.
    update->setButtonText (firmwareState == 0 ? TRANS ("Up-to-date") : TRANS ("update"));
    update->setEnabled (firmwareState == 0 || firmwareState == 1);

    // 6. Asked once: it is an exchange with the adapter.
    value (serialRow).setText (adapter.readMicrophoneSerial(), juce::dontSendNotification);
}

AdapterInfoComponent::~AdapterInfoComponent()
{
    stopTimer();
}

void AdapterInfoComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AdapterInfoComponent::resized()
{
    // Only these two follow the popup's width; the rows and the button keep the bounds set in the
    // constructor.
    title->setBounds (3, 3, getWidth(), 24);
    separator->setBounds (5, 30, getWidth(), 2);
}

juce::String AdapterInfoComponent::levelText (double dB)
{
    // The classic locale keeps "." as the decimal mark whatever the system's language. Six
    // significant digits turn -12.3456789 into "-12.3457", and 0 is shown as "0".
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.precision (6);
    out << dB;
    return out.str();
}

void AdapterInfoComponent::timerCallback()
{
    const auto set = [this] (Row row, const juce::String& text) { value (row).setText (text, juce::dontSendNotification); };
    set (lastCommandRow, adapter.lastKey.get());
    set (levelRow, levelText (adapter.potentiometerLevelDb()));
    // The count must be exactly 4, so 3 still shows "Disconnected", as does a busy adapter
    // whatever its count.
    const bool potentiometer = ! adapter.busy.load() && adapter.wiredPotentiometerCount.load() == kPotentiometerAttachedCount;
    set (potentiometerRow, potentiometer ? "Connected" : "Disconnected");
    set (microphoneRow, adapter.isMicrophonePresent() ? "Connected" : "Disconnected");
    (void) adapter.isUsbLinkUp();   // clears `online` while the USB transport is down
    // Has to be read after the call above, so that a lost USB link shows as "Offline" in the same
    // tick.
    set (statusRow, adapter.online.load() ? "Online" : "Offline");
    set (rmsRow, juce::String (adapter.microphoneRmsDb()));
    set (peakRow, juce::String (adapter.microphonePeakDb()));
    // A number replaces the initial "Disconnected" from the first tick on.
    set (remoteCommandsRow, juce::String (adapter.keyCodeCount.load()));
    set (firmwareVersionRow, adapter.versionText());
}

void AdapterInfoComponent::buttonClicked (juce::Button* button)
{
    if (button == update.get())
        askForFirmwareUpdate();
}

void AdapterInfoComponent::askForFirmwareUpdate()
{
    juce::String question;
    if (firmwareState == 0)
        question = TRANS ("Firmware already UP-TO-DATE, it will be redone, are you sure?");
    else if (firmwareState == 1)
        question = TRANS ("Firmware will be updated, are you sure? ");
    else
        return;

    // The question's modal loop may close the call-out box and delete this popup with it.
    Adapter& updated = adapter;
    const juce::Component::SafePointer<AdapterInfoComponent> popup (this);
    if (! uicommon::prompts().askQuestion (juce::MessageBoxIconType::QuestionIcon, TRANS ("Firmware update"), question,
                                           TRANS ("Yes"), TRANS ("No")))
        return;
    // Uses the local reference, because reading the member would go through a popup that may
    // already be deleted.
    refcontroller::launchAdapterFirmwareUpdate (updated);
    // The pointer is null if the popup went away during the question. dismiss() only posts a
    // message, so the popup is not deleted inside its own click callback.
    if (popup != nullptr)
        if (auto* box = popup->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}
