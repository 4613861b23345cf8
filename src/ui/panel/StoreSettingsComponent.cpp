// The store dialog's controls, their arrangement, the options loaded from the setup and the
// coupling of the two level sliders.
#include "StoreSettingsComponent.h"

#include "StoreSettingsOptions.h"
#include "core/MainController.h"
#include "core/SetupModel.h"
#include "devices/DeviceRecord.h"
#include "ui/common/Prompts.h"
#include "ui/common/ThemeColours.h"
#include "ui/common/ToolWindows.h"

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// At 800 by 600 the columns stay clear of each other: the store column ends at 10 + 150 = 160, the
// grid covers 170 to 630, and the right-hand column runs from 800 - 160 = 640 to 790. A change to
// one of these widths needs the others checked with it.
constexpr int kDialogWidth = 800;
constexpr int kDialogHeight = 600;
constexpr int kLeft = 10;
constexpr int kRightColumnInset = 160;
constexpr int kStoreColumnWidth = 150;
constexpr int kOptionCaptionWidth = 216;
constexpr int kGroupNameWidth = 200;
constexpr int kRowHeight = 24;
constexpr int kStoreButtonHeight = 32;
constexpr int kSliderWidth = 152;
constexpr int kSliderHeight = 32;
constexpr int kValueBoxWidth = 80;
constexpr int kGridSide = 460;
constexpr double kLevelMin = -60.0;
constexpr double kLevelMax = 0.0;
constexpr double kLevelStep = 0.5;
constexpr float kTextPoints = 15.0f;
constexpr float kGroupNamePoints = 14.0f;
const juce::Colour kSeparatorColour (0xFFF0FFFFu);

void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kTextPoints, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
}

// Item ids start at 1 because JUCE keeps id 0 for "nothing selected"; loadOptions goes by position
// instead, so id 3 is position 2. The first item doubles as the text shown while nothing is
// selected, which is how a box looks when loadOptions finds no setup.
void setUpCombo (juce::ComboBox& box, const juce::StringArray& items, const juce::String& tooltip)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNothingSelected (items[0]);
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
    box.setTooltip (tooltip);
}

// The range must be set before loadOptions sets a value, since the slider clamps and snaps to it:
// -72 becomes -60 and -12.3 becomes -12.5. The text box stays editable (the false is its read-only
// flag), so values can also be typed.
void setUpLevelSlider (juce::Slider& slider, const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, kValueBoxWidth, kSliderHeight);
    slider.setRange (kLevelMin, kLevelMax, kLevelStep);
    slider.setTooltip (tooltip);
}
} // namespace

// The steps depend on each other: buildControls gives the boxes their items and the sliders their
// range, which loadOptions needs, and buildLayout creates the grid, which must exist when setSize
// calls resized(), because resized() skips a null grid and would leave it without bounds.
StoreSettingsComponent::StoreSettingsComponent (MainController& controllerToUse) : controller (controllerToUse)
{
    setName ("Store Group Settings to the Monitors");
    buildControls();
    buildLayout();
    loadOptions();

    setSize (kDialogWidth, kDialogHeight);
    // These colours are copied from the look-and-feel once, here, so a later theme change does not
    // reach this button, unlike the background, which paint() looks up each time.
    factoryResetButton.setColour (juce::TextButton::buttonColourId, getLookAndFeel().findColour (themeRedColourId));
    factoryResetButton.setColour (juce::TextButton::buttonOnColourId, getLookAndFeel().findColour (themeRedColourId));
    factoryResetButton.setColour (juce::TextButton::textColourOffId,
                                  getLookAndFeel().findColour (juce::TextButton::textColourOnId));

    // Without an active group (a setup made from code) there is nothing to store or reset.
    juce::String groupName;
    bool hasGroup = false;
    {
        // The lock covers only the reading of the setup: the name is copied out and the widgets
        // are changed after it is released, so none of their code runs while the node list is
        // held.
        const Lock lock (controller.nodeListMutex);
        // Index 0 counts as no group: the name stays empty and Store and Factory Reset are
        // disabled, while Cancel still works.
        if (const SetupModel* setup = controller.getSetupModel(); setup != nullptr && setup->getActiveGroupIndex() > 0)
        {
            groupName = setup->groupName (setup->getActiveGroupIndex());
            hasGroup = true;
        }
    }
    groupNameLabel.setText (groupName, juce::dontSendNotification);
    storeButton.setEnabled (hasGroup);
    factoryResetButton.setEnabled (hasGroup);
}

StoreSettingsComponent::~StoreSettingsComponent() = default;

// Adds the controls up to the start-up slider; buildLayout adds the grid and then the others, so
// the child order, which is also the painting order, follows the order of the members. The
// listeners are attached before loadOptions runs, which therefore sets its values without
// notification.
void StoreSettingsComponent::buildControls()
{
    storeButton.setButtonText (TRANS ("Store"));
    storeButton.setTooltip (TRANS ("Store selected settings with the acoustic settings of the current group preset to the monitors and exit."));
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setTooltip (TRANS ("Cancel changes and exit."));
    setUpCaption (startupCaption, TRANS ("Startup Level (dB)"));
    setUpCaption (informationText, TRANS ("Store the current group acoustic settings to the memory of the RUX monitors and subwoofers. "
                                          "Set optional settings, like ZPS Power Saving, before storing."));
    informationText.setJustificationType (juce::Justification::topLeft);

    setUpCombo (zpsDelayBox, storeoptions::zpsDelayItems(),
                TRANS ("Select how the ZPS energy saving mode should be enabled (not available for all models). NOTE: AES/EBU clock "
                       "signal in the digital input will prevent sleep mode if it exists."));
    setUpCaption (zpsDelayCaption, TRANS ("ZPS Sleep Delay"));
    setUpCombo (zpsSensitivityBox, storeoptions::zpsSensitivityItems(),
                TRANS ("Select the ZPS energy saving analog input sensitivity (High setting wakes up monitors with smallest "
                       "signal). High = -75dBu, Medium = -68dBu, Low = -61dBu."));
    setUpCaption (zpsSensitivityCaption, TRANS ("ZPS Sensitivity"));
    setUpCombo (ledBox, storeoptions::ledItems(), TRANS ("Select LEDs should be enabled (not available for all models)."));
    setUpCaption (ledCaption, TRANS ("LED"));
    setUpCombo (inputBox, storeoptions::inputItems(),
                TRANS ("Select the input mode to be used in standalone use (not available for all models). Automatic: If a "
                       "digital signal exists, the digital input is active. Otherwise the analog input is activated. Analog: "
                       "Analog input is always active. Digital: Digital input is always active."));
    setUpCaption (inputCaption, TRANS ("Input Selection"));
    setUpLevelSlider (startupSlider, TRANS ("Startup level used when monitor/subwoofer is started without TAV (default 0dB). "
                                            "TIP: set this lower to avoid monitors playing at full level in standalone mode."));

    setUpCaption (storedSwitchNote, TRANS ("Stored settings will be activated when the RUX monitors and subwoofers have the Stored "
                                           "Switch in the On position (if available on back panel), and are powered up without TAV."));
    storedSwitchNote.setJustificationType (juce::Justification::topLeft);
    groupNameLabel.setFont (juce::Font (kGroupNamePoints, juce::Font::bold));
    groupNameLabel.setJustificationType (juce::Justification::centredLeft);
    groupNameLabel.setTooltip (TRANS ("Group preset name."));
    // A label without text, drawn as a line: its background colour fills the 150 by 2 pixels it is
    // given below.
    separator.setColour (juce::Label::backgroundColourId, kSeparatorColour);
    factoryResetButton.setButtonText (TRANS ("Factory Reset"));
    factoryResetButton.setTooltip (TRANS ("Clears the memory of the RUX monitors and subwoofers currently active in the group."));
    setUpCaption (maxLevelCaption, TRANS ("Max Level Restriction (dB)"));
    setUpLevelSlider (maxLevelSlider, TRANS ("Max Level Restriction is used when monitor/subwoofer is started without TAV (default "
                                             "0dB). TIP: set this lower to avoid monitors playing at full level in standalone mode."));

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &storeButton, &cancelButton, &startupCaption, &informationText, &zpsDelayBox, &zpsDelayCaption,
             &zpsSensitivityBox, &zpsSensitivityCaption, &ledBox, &ledCaption, &inputBox, &inputCaption, &startupSlider })
        addAndMakeVisible (control);
    // The grid comes between the start-up slider and the stored-switch note (buildLayout).

    for (juce::Button* button : { (juce::Button*) &storeButton, (juce::Button*) &cancelButton, (juce::Button*) &factoryResetButton })
        button->addListener (this);
    for (juce::ComboBox* box : { &zpsDelayBox, &zpsSensitivityBox, &ledBox, &inputBox })
        box->addListener (this);
    startupSlider.addListener (this);
    maxLevelSlider.addListener (this);

    // Fixed places: everything but the right-hand column, the bottom row and the grid.
    groupNameLabel.setBounds (kLeft, 53, kGroupNameWidth, kRowHeight);
    separator.setBounds (kLeft, 76, kStoreColumnWidth, 2);
    startupCaption.setBounds (kLeft, 96, kStoreColumnWidth, kRowHeight);
    startupSlider.setBounds (kLeft, 121, kSliderWidth, kSliderHeight);
    maxLevelCaption.setBounds (kLeft, 163, kStoreColumnWidth, kRowHeight);
    maxLevelSlider.setBounds (kLeft, 188, kSliderWidth, kSliderHeight);
    // Each option box starts where its 24-pixel caption ends, 235 + 24 = 259 for the sleep delay,
    // so moving a caption means moving its box by the same amount.
    zpsDelayCaption.setBounds (kLeft, 235, kOptionCaptionWidth, kRowHeight);
    zpsDelayBox.setBounds (kLeft, 259, kStoreColumnWidth, kRowHeight);
    zpsSensitivityCaption.setBounds (kLeft, 291, kOptionCaptionWidth, kRowHeight);
    zpsSensitivityBox.setBounds (kLeft, 315, kStoreColumnWidth, kRowHeight);
    ledCaption.setBounds (kLeft, 363, kOptionCaptionWidth, kRowHeight);
    ledBox.setBounds (kLeft, 387, kStoreColumnWidth, kRowHeight);
    inputCaption.setBounds (kLeft, 433, kOptionCaptionWidth, kRowHeight);
    inputBox.setBounds (kLeft, 457, kStoreColumnWidth, kRowHeight);
}

// Creates the grid with the setup's size, or with the largest ring count when there is no setup.
// The lock ends before the grid is built and before copyNodeList is called.
void StoreSettingsComponent::buildLayout()
{
    int ringCount = HexLayoutComponent::kMaxRingCount;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
            ringCount = setup->gridSize;
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    controller.copyNodeList (nodeListCopy);
    layoutGrid->setDevices (nodeListCopy, true);
    layoutGrid->refreshCells();

    // Added after the grid, so these lie in front where bounds meet: the group name reaches down
    // to 53 + 24 = 77, while the grid starts at 76.
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &storedSwitchNote, &groupNameLabel, &separator, &factoryResetButton, &maxLevelCaption, &maxLevelSlider })
        addAndMakeVisible (control);
}

// Copies the values under the lock and sets the widgets after it. Without a setup it returns early
// and the controls stay as they were.
void StoreSettingsComponent::loadOptions()
{
    float startupLevel = 0.0f, maxLevel = 0.0f;
    int zpsDelay = 0, zpsSensitivity = 0, ledDisable = 0, inputMode = 0;
    {
        const Lock lock (controller.nodeListMutex);
        const SetupModel* setup = controller.getSetupModel();
        if (setup == nullptr)
            return;
        startupLevel = setup->startupLevel;
        maxLevel = setup->getMaxLevelLimit();
        zpsDelay = (int) setup->getZpsDelay();
        zpsSensitivity = (int) setup->getZpsSensitivity();
        ledDisable = setup->ledDisable;
        inputMode = setup->getInputMode();
    }
    // With a notification, sliderValueChanged would treat loading as a move: a setup with start-up
    // -10 and max -20 would have one slider changed and a message shown.
    startupSlider.setValue (startupLevel, juce::dontSendNotification);
    maxLevelSlider.setValue (maxLevel, juce::dontSendNotification);
    // Raw setup values become item positions; one that has no item, such as a delay of 45 minutes,
    // selects the first, "Never Sleep".
    zpsDelayBox.setSelectedItemIndex (storeoptions::zpsDelayPosition (zpsDelay), juce::dontSendNotification);
    zpsSensitivityBox.setSelectedItemIndex (storeoptions::zpsSensitivityPosition (zpsSensitivity), juce::dontSendNotification);
    ledBox.setSelectedItemIndex (storeoptions::ledPosition (ledDisable), juce::dontSendNotification);
    inputBox.setSelectedItemIndex (storeoptions::inputPosition (inputMode), juce::dontSendNotification);
}

// The start-up level never above the max level restriction: the slider just moved gives way.
void StoreSettingsComponent::sliderValueChanged (juce::Slider* slider)
{
    // Equal levels are allowed. With the max at -10, a start-up level moved to -9.5 goes back to
    // -10; with the start-up at -20, a max moved to -25 goes up to -20.
    const double startupLevel = startupSlider.getValue();
    const double maxLevel = maxLevelSlider.getValue();
    if (maxLevel >= startupLevel)
        return;
    if (slider == &startupSlider)
    {
        // Without notification, so the correction does not call this method again; the message
        // then names the limit the slider was set to.
        startupSlider.setValue (maxLevel, juce::dontSendNotification);
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Info"),
                                                 TRANS ("Startup Level cannot be above the Max Level Restriction: ")
                                                     + devicerecord::formatDecimal (maxLevel) + " dB.");
    }
    else if (slider == &maxLevelSlider)
    {
        maxLevelSlider.setValue (startupLevel, juce::dontSendNotification);
        uicommon::prompts().showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, TRANS ("Info"),
                                                 TRANS ("Max level restriction cannot be below the Startup Level: ")
                                                     + devicerecord::formatDecimal (startupLevel) + " dB.");
    }
}

// Cancel ends in the deletion of this object and its buttons, so nothing that touches a member may
// follow the if chain.
void StoreSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &storeButton)
        storeSettings();
    else if (button == &cancelButton)
        closeWindow();
    else if (button == &factoryResetButton)
        factoryReset();
}

// Deletes the tool window that holds the dialog, and so the dialog.
void StoreSettingsComponent::closeWindow()
{
    // Does nothing when no WindowWrapper holds the dialog. After the call this object may be gone,
    // so it must stay the last statement.
    if (auto* window = findParentComponentOfClass<WindowWrapper>())
        window->closeButtonPressed();
}

void StoreSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StoreSettingsComponent::resized()
{
    // Places only what follows the right edge, the bottom edge or the centre; buildControls has
    // fixed the rest. At 800 by 600 the grid takes y from 300 - 224 = 76 to 536, leaving 24 pixels
    // above the bottom buttons at 560.
    const int w = getWidth();
    const int h = getHeight();
    factoryResetButton.setBounds (w - kRightColumnInset, 56, kStoreColumnWidth, kStoreButtonHeight);
    informationText.setBounds (w - kRightColumnInset, 101, kStoreColumnWidth, 168);
    storedSwitchNote.setBounds (w - kRightColumnInset, 277, kStoreColumnWidth, 220);
    cancelButton.setBounds (kLeft, h - 40, kStoreColumnWidth, kStoreButtonHeight);
    storeButton.setBounds (w - kRightColumnInset, h - 40, kStoreColumnWidth, kStoreButtonHeight);
    if (layoutGrid != nullptr)
        layoutGrid->setBounds (w / 2 - kGridSide / 2, h / 2 - 224, kGridSide, kGridSide);
}
