// The Common page's controls: what they say, their ranges and their fixed places.
#include "PanelZ120Settings.h"

#include <array>

namespace
{
// The page size is fixed: the controls are placed by absolute numbers and resized() is empty, so
// nothing moves if the page is given another size.
constexpr int kPageWidth = 790;
constexpr int kPageHeight = 550;
constexpr int kSideBarWidth = 80;
constexpr int kRuleHeight = 2;
constexpr int kSerialLength = 20;
constexpr float kCaptionHeight = 14.0f;
constexpr float kValueHeight = 12.0f;
// A font height like the two above, not the height of a side bar, which is passed to addSideBar
// band by band.
constexpr float kSideBarHeight = 10.0f;

// The bands from the top: each starts where the rule above it ends.
constexpr int kMicrophoneTop = 0;
constexpr int kMicrophoneHeight = 83;
// Traced through, the exposure band starts at 0 + 83 + 2 = 85, the interface band at 85 + 240 + 2
// = 327 and the equaliser band at 327 + 68 + 2 = 397. A changed height moves the bands below it
// together with their controls.
constexpr int kExposureTop = kMicrophoneTop + kMicrophoneHeight + kRuleHeight;
constexpr int kExposureHeight = 240;
constexpr int kInterfaceTop = kExposureTop + kExposureHeight + kRuleHeight;
constexpr int kInterfaceHeight = 68;
constexpr int kEqualizerTop = kInterfaceTop + kInterfaceHeight + kRuleHeight;
// The last band ends at 397 + 95 = 492, inside the page height of 550.
constexpr int kEqualizerHeight = 95;

// These strings are built during static initialisation, before a translation can be counted on, so
// TRANS is applied where they are used. The English text is also the lookup key: a word changed
// here no longer matches an existing translation.
const juce::String kStandardTooltip ("Select a sound exposure stardard to be used to calculate dose.");
const juce::String kAnalogTooltip ("Connect the measurement microphone and press the Calibrate button to calibrate the reference SPL level. "
                                   "Measure to enable the Sound Exposure measurement when the Analog output active.");
const juce::String kDigitalTooltip ("Connect the measurement microphone and press the Calibrate button to calibrate the reference SPL level. "
                                    "Measure to enable the Sound Exposure measurement when the Digital output is active.");

// The order fixes the item ids: buildControls gives entry i the id i + 1, so "H.870 mode 1" is 1
// and "EU-OSHA" is 7. Ids begin at 1 because JUCE keeps 0 for no selection. An entry inserted in
// the middle shifts the ids after it.
constexpr std::array<const char*, 7> kStandardItems { "H.870 mode 1", "H.870 mode 2", "OSHA/MSHA", "NIOSH/ACGIH",
                                                      "DOD 3dB",      "DOD 4dB",      "EU-OSHA" };
// The position has a meaning: index 0 bypasses or clears the correction, and indexes 1 to 4 are
// passed to headphoneeq::correctionName as the variant. The order therefore has to agree with
// itemOfSuffix, which turns a stored name back into an index.
constexpr std::array<const char*, 5> kHeadphoneCalibrationItems {
    "No calibration", "Hovrin X720A Leather (Cable on the Left)", "Hovrin X720A Leather (Cable on the Right)",
    "Hovrin X720A Velvet (Cable on the Left)", "Hovrin X720A Velvet (Cable on the Right)"
};

juce::Font pageFont (float height, bool bold)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

// The label gets no parent here and is not yet shown; the caller keeps it in a member and decides
// whether it is visible or hidden.
std::unique_ptr<juce::Label> valueLabel (const juce::String& text, juce::Rectangle<int> bounds, bool bold = false)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (pageFont (kValueHeight, bold));
    label->setBounds (bounds);
    return label;
}

std::unique_ptr<juce::TextButton> textButton (const juce::String& text, const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setTooltip (tooltip);
    button->setBounds (bounds);
    return button;
}

std::unique_ptr<juce::ToggleButton> toggle (const juce::String& text, const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    auto button = std::make_unique<juce::ToggleButton> (text);
    button->setTooltip (tooltip);
    button->setBounds (bounds);
    return button;
}
} // namespace

// For labels that no member of their own owns. The returned reference stays valid while
// decorations grows, since the vector moves the pointers and not the labels; buildControls relies
// on this when it keeps the addresses of captions.
juce::Label& PanelZ120Settings::addLabel (const juce::String& text, juce::Rectangle<int> bounds, float height, bool bold)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (pageFont (height, bold));
    label->setBounds (bounds);
    addAndMakeVisible (*label);
    decorations.push_back (std::move (label));
    return static_cast<juce::Label&> (*decorations.back());
}

juce::Label& PanelZ120Settings::addSideBar (const juce::String& caption, int top, int height)
{
    auto& bar = addLabel (caption, { 0, top, kSideBarWidth, height }, kSideBarHeight, true);
    bar.setJustificationType (juce::Justification::centred);
    // The colour is copied at this moment; a later change of look and feel does not reach the bar.
    bar.setColour (juce::Label::backgroundColourId, getLookAndFeel().findColour (juce::TextButton::buttonColourId));
    return bar;
}

void PanelZ120Settings::addRule (int top)
{
    auto& rule = addLabel ({}, { 0, top, kPageWidth, kRuleHeight }, kValueHeight, false);
    rule.setColour (juce::Label::backgroundColourId, getLookAndFeel().findColour (juce::TextButton::buttonColourId));
}

std::unique_ptr<juce::Slider> PanelZ120Settings::makeSlider (double min, double max, double step, int boxWidth,
                                                             const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, boxWidth, 20);
    // The step also rounds typed values: with the brightness range of 0 to 100 in steps of 10, a
    // typed 37 becomes 40.
    slider->setRange (min, max, step);
    slider->setTooltip (tooltip);
    slider->setBounds (bounds);
    slider->addListener (this);
    addAndMakeVisible (*slider);
    return slider;
}

std::unique_ptr<juce::ComboBox> PanelZ120Settings::makeCombo (const juce::String& nothingSelected, const juce::String& tooltip,
                                                              juce::Rectangle<int> bounds)
{
    auto combo = std::make_unique<juce::ComboBox>();
    combo->setEditableText (false);
    combo->setJustificationType (juce::Justification::centredLeft);
    // Painted only while nothing is selected. It is not an item, so getSelectedItemIndex still
    // returns -1 even when this text reads like a choice.
    combo->setTextWhenNothingSelected (nothingSelected);
    combo->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    combo->setTooltip (tooltip);
    combo->setBounds (bounds);
    combo->addListener (this);
    addAndMakeVisible (*combo);
    return combo;
}

std::unique_ptr<juce::TextEditor> PanelZ120Settings::makeSerialBox (const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    auto box = std::make_unique<juce::TextEditor>();
    box->setMultiLine (false);
    // Limits typing to 20 characters but not to certain characters; the file name check in the
    // loading code is what refuses a serial that cannot name a file.
    box->setInputRestrictions (kSerialLength);
    box->setText ("123456", false);
    box->setTooltip (tooltip);
    box->setBounds (bounds);
    addAndMakeVisible (*box);
    return box;
}

// Builds the bands from the top down. Fixed texts go to decorations and controls to members. It
// has to run before showHeadphoneEqAtOpen and the loading methods, since these use the member
// pointers without testing them.
void PanelZ120Settings::buildControls()
{
    // The written return type matters: without it the lambda would return a Label by value, which
    // cannot be copied, and the equaliser band needs the address of the real label.
    const auto caption = [this] (const char* text, juce::Rectangle<int> bounds) -> juce::Label& {
        return addLabel (TRANS (text), bounds, kCaptionHeight, true);
    };
    const auto show = [this] (juce::Component& component) { addAndMakeVisible (component); };

    // 1. The measurement microphone.
    addSideBar (TRANS ("Measurement Microphone"), kMicrophoneTop, kMicrophoneHeight);
    caption ("Status:", { 90, kMicrophoneTop + 8, 160, 24 });
    microphoneStatus = valueLabel (TRANS ("Connected"), { 90, kMicrophoneTop + 40, 160, 24 });
    microphoneStatus->setTooltip (TRANS ("Microphone status."));
    show (*microphoneStatus);
    caption ("Serial", { 270, kMicrophoneTop + 8, 60, 24 });
    microphoneSerial = makeSerialBox (TRANS ("Microphone serial number without V800A or U720A model name."),
                                      { 340, kMicrophoneTop + 8, 160, 24 });
    loadCalibration = textButton (TRANS ("Load Cal"), TRANS ("Load the microphone calibration data and store it to Z120."),
                                  { 340, kMicrophoneTop + 42, 160, 28 });
    show (*loadCalibration);
    addRule (kMicrophoneTop + kMicrophoneHeight);

    // 2. Sound exposure.
    addSideBar (TRANS ("Sound Exposure"), kExposureTop, kExposureHeight);
    const int row = kExposureTop + 5;
    caption ("Current Source", { 90, row, 160, 24 });
    caption ("Current SPL (rms)", { 260, row, 170, 24 });
    caption ("Dose (%)", { 440, row, 120, 24 });
    currentSource = valueLabel ("None", { 90, row + 26, 160, 24 });
    currentSpl = valueLabel ("42  / 51 dB SPL", { 260, row + 26, 170, 24 });
    currentSpl->setTooltip (TRANS ("Rms level of the current source."));
    doseValue = valueLabel ("35%", { 440, row + 26, 120, 24 });
    doseReset = textButton (TRANS ("Reset"), {}, { 440, row + 54, 100, 24 });
    for (juce::Component* c : { (juce::Component*) currentSource.get(), (juce::Component*) currentSpl.get(),
                                (juce::Component*) doseValue.get(), (juce::Component*) doseReset.get() })
        show (*c);
    // Made with valueLabel instead of caption, because caption would show it at once; the font is
    // then raised to caption size.
    warningsCaptionText = valueLabel (TRANS ("Warnings:"), { 590, row, 120, 24 }, true);
    warningsCaptionText->setFont (pageFont (kCaptionHeight, true));
    warnings = toggle ("OFF", TRANS ("Sound exposure warnings ON/OFF"), { 590, row + 26, 80, 24 });
    // The warnings switch is not offered; it only carries the setup's flag through the page.
    addChildComponent (*warningsCaptionText);
    addChildComponent (*warnings);

    const int choices = kExposureTop + 90;
    addLabel (TRANS ("Standard"), { 90, choices, 100, 24 }, kValueHeight, true);
    standard = makeCombo (TRANS ("H.870 mode 1"), TRANS (kStandardTooltip), { 190, choices, 200, 24 });
    for (size_t i = 0; i < kStandardItems.size(); ++i)
        standard->addItem (TRANS (kStandardItems[i]), (int) i + 1);
    addLabel (TRANS ("SPL Weighting"), { 420, choices, 110, 24 }, kValueHeight, true);
    weighting = makeCombo (TRANS ("C"), TRANS ("Microphone weighting."), { 530, choices, 80, 24 });
    weighting->addItem (TRANS ("C"), 1);
    weighting->addItem (TRANS ("A"), 2);
    weighting->addItem (TRANS ("Z"), 3);

    // This is 85 + 124 = 209; the lowest row starts at 291 and ends at 315, before the band's end
    // at 325.
    const int columns = kExposureTop + 124;
    caption ("Headphone Sensitivity", { 90, columns, 230, 24 });
    sensitivityUnit = makeCombo (TRANS ("dB(1V)"), {}, { 90, columns + 26, 110, 24 });
    sensitivityUnit->addItem (TRANS ("dB(1V)"), 1);
    sensitivityUnit->addItem (TRANS ("dB(1mW)"), 2);
    sensitivity = makeSlider (80.0, 120.0, 0.1, 50, TRANS ("Headphone sentivitity"), { 90, columns + 54, 150, 24 });
    sensitivityUnitText = valueLabel (TRANS ("dB(1mW)"), { 245, columns + 54, 80, 24 }, true);
    // The impedance links the two sensitivity units. At 32 ohm, 1 V gives 1 / 32 W = 31.25 mW,
    // which is 10 log10 (31.25), about 15 dB, above 1 mW, so the same headphone reads about 15 dB
    // higher in dB(1V).
    impedance = makeSlider (8.0, 600.0, 1.0, 50, TRANS ("Headphone impedance"), { 90, columns + 82, 150, 24 });
    ohmText = valueLabel (TRANS ("ohm"), { 245, columns + 82, 50, 24 }, true);
    show (*sensitivityUnitText);
    show (*ohmText);

    caption ("Analog Out", { 340, columns, 200, 24 });
    addLabel (TRANS ("UnCalibrated"), { 340, columns + 26, 200, 24 }, kValueHeight, false).setTooltip (TRANS (kAnalogTooltip));
    analogCalibrate = textButton (TRANS ("Calibrate"), {}, { 340, columns + 54, 120, 26 });
    caption ("Digital Out", { 560, columns, 200, 24 });
    addLabel (TRANS ("UnCalibrated"), { 560, columns + 26, 200, 24 }, kValueHeight, false).setTooltip (TRANS (kDigitalTooltip));
    digitalCalibrate = textButton (TRANS ("Calibrate"), {}, { 560, columns + 54, 120, 26 });
    show (*analogCalibrate);
    show (*digitalCalibrate);
    addRule (kExposureTop + kExposureHeight);

    // 3. The controller's display.
    addSideBar (TRANS ("User Interface"), kInterfaceTop, kInterfaceHeight);
    caption ("Screen saver (s)", { 90, kInterfaceTop + 4, 190, 24 });
    caption ("LED Brightness (%)", { 300, kInterfaceTop + 4, 190, 24 });
    caption ("LEDs Off with Screen", { 510, kInterfaceTop + 4, 220, 24 });
    screenSaver = makeSlider (30.0, 600.0, 1.0, 40, TRANS ("Screen saver delay (seconds)"), { 90, kInterfaceTop + 34, 140, 24 });
    ledBrightness = makeSlider (0.0, 100.0, 10.0, 40, TRANS ("Led brightness (%)"), { 300, kInterfaceTop + 34, 140, 24 });
    ledSync = toggle (TRANS ("ON"), TRANS ("LEDs are syncronized with the screen"), { 510, kInterfaceTop + 34, 80, 24 });
    show (*ledSync);
    addRule (kInterfaceTop + kInterfaceHeight);

    // 4. The headphone-correction equaliser, shown only for the X720 configuration.
    equalizerBand.push_back (&addSideBar (TRANS ("Custom Equalizer"), kEqualizerTop, kEqualizerHeight));
    equalizerBand.push_back (&caption ("Selected Equalizer", { 90, kEqualizerTop + 5, 340, 24 }));
    headphoneCalibration = makeCombo (TRANS ("Hovrin X720A Velvet (Cable on the Left)"), TRANS ("Select the headphone calibration."),
                                      { 90, kEqualizerTop + 32, 340, 24 });
    for (size_t i = 0; i < kHeadphoneCalibrationItems.size(); ++i)
        headphoneCalibration->addItem (TRANS (kHeadphoneCalibrationItems[i]), (int) i + 1);
    // Kept apart because showHeadphoneSerial hides it with the serial box while the rest of the
    // band stays. As it is also in equalizerBand, code that makes that whole list visible brings
    // the serial back even under "No calibration", unless showHeadphoneSerial follows.
    headphoneSerialCaption = &caption ("Serial", { 450, kEqualizerTop + 5, 160, 24 });
    equalizerBand.push_back (headphoneSerialCaption);
    headphoneSerial = makeSerialBox (TRANS ("Type in the headphone serial number without the model name."),
                                     { 450, kEqualizerTop + 32, 160, 24 });
    loadEqualiser = textButton (TRANS ("Load to Z120"), TRANS ("Download a custom equalizer from the cloud and load it to Z120."),
                                { 450, kEqualizerTop + 62, 160, 26 });
    show (*loadEqualiser);
    // The list holds plain pointers; decorations and the members own the components. The rule
    // above the band is not in it, so it stays when the band is hidden.
    for (juce::Component* c : { (juce::Component*) headphoneCalibration.get(), (juce::Component*) headphoneSerial.get(),
                                (juce::Component*) loadEqualiser.get() })
        equalizerBand.push_back (c);

    // Runs after the last button is made, since an earlier place would meet empty pointers.
    // textButton and toggle add no listener, so a new button left out of this list is shown but
    // its clicks do not reach buttonClicked.
    for (juce::Button* button : { (juce::Button*) loadCalibration.get(), (juce::Button*) doseReset.get(),
                                  (juce::Button*) analogCalibrate.get(), (juce::Button*) digitalCalibrate.get(),
                                  (juce::Button*) warnings.get(), (juce::Button*) ledSync.get(), (juce::Button*) loadEqualiser.get() })
        button->addListener (this);

    setSize (kPageWidth, kPageHeight);
    // The sensitivity reaches 135 dB; it is set before the slider takes a value.
    sensitivity->setRange (80.0, 135.0, 0.1);
}
