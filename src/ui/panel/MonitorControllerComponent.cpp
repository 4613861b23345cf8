/*
 * Builds the page, lays it out, paints it and takes it down again. The constructor listens to the
 * controller first, then creates the grid and the preset buttons, binds the slider to volumeValue
 * and sets the page's size last, because that runs resized(), which needs the grid to exist. Setup
 * values are read under nodeListMutex, and the destructor ends the version check's thread before
 * the grid goes. Pictures are coloured in loadPictures() and kept, so paint() only draws them; a
 * new theme or a new size makes them again.
 */
#include "MonitorControllerComponent.h"

#include "BinaryData.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/CompanionLinkHook.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "ui/common/DelayedCall.h"
#include "ui/common/ShellHost.h"
#include "ui/common/ThemeColours.h"

#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 400;
constexpr int kTimerPeriodMs = 500;
constexpr int kSoftwareUpdateDelayMs = 10000;
constexpr int kIpcClientDelayMs = 2000;
constexpr int kArmSignalDetectionDelayMs = 3000;

// Layout.
constexpr int kHeaderHeight = 50;
constexpr int kButtonHeight = 32;
// Controls in the left column repeat every 32 + 25 = 57 px, the height resized() gives linkBar as
// a plain number; the two must change together.
constexpr int kButtonGap = 25;
constexpr int kColumnX = 10;
constexpr int kColumnWidth = 120;
constexpr int kColumnTop = kHeaderHeight + 64;
constexpr int kIconSize = 30;
constexpr int kGridLeft = 208;
constexpr int kNarrowPageWidth = 500;

// The colours the adapter and microphone drawings are made in.
const juce::Colour kDrawnFirstColour (0xFFD7D7D7);
// replaceColour() matches exactly, so both values must equal the colours used in the SVG files, or
// the pictures keep their drawn colours.
const juce::Colour kDrawnSecondColour (0xFF3C3C3C);

std::unique_ptr<juce::Drawable> picture (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// With togglesOnClick the button flips its own state before buttonClicked() sees it; without it
// the state changes only when the page sets it. The texts are also the keys that TRANS looks up.
void styleButton (juce::TextButton& button, const char* text, const char* tooltip, bool togglesOnClick)
{
    button.setButtonText (TRANS (text));
    button.setTooltip (TRANS (tooltip));
    button.setClickingTogglesState (togglesOnClick);
}

const char* const kPresetLevelTooltip =
    "Set system level to preset level. A new preset level value can be set by first adjusting the system level to "
    "the desired level and then clicking the Set Current Level to Preset -menu from the Group Preset : Set Preset "
    "Levels -menu.";
} // namespace

// Null without a shell, without a page or while another page is shown. The ID compared here is the
// one the constructor sets, so the two strings must stay equal.
MonitorControllerComponent* MonitorControllerComponent::shownPanel()
{
    ShellHost* host = getMainComponent();
    juce::Component* page = host != nullptr ? host->currentPage() : nullptr;
    if (page == nullptr || page->getComponentID() != "MonitorController")
        return nullptr;
    return dynamic_cast<MonitorControllerComponent*> (page);
}

MonitorControllerComponent::MonitorControllerComponent (MainController& mainController)
    : headerIcons (*this, mainController), controller (mainController)
{
    // 1.
    setName ("MonitorController");
    setComponentID ("MonitorController");
    // Listening before the first read, so that a change while the panel opens (the adapter's
    // kind learnt, a group switch) reaches it.
    registerListeners();

    // 2.
    addAndMakeVisible (linkBar);

    // 3. Only members of the active group appear in their cells.
    int ringCount = HexLayoutComponent::kMaxRingCount;
    double volume = kMinimumLevel;
    {
        const Lock lock (controller.nodeListMutex);
        if (const SetupModel* setup = controller.getSetupModel())
        {
            ringCount = setup->gridSize;
            volume = setup->getVolumeLevel();
        }
    }
    layoutGrid = std::make_unique<HexLayoutComponent> (controller, ringCount, false);
    addAndMakeVisible (*layoutGrid);
    controller.copyNodeList (nodeListCopy);
    layoutGrid->setDevices (nodeListCopy, true);

    // 4.
    showPresetMenu = [] (juce::PopupMenu& menu) { return menu.show(); };
    rebuildPresetButtons();

    // 5.
    volumeSlider.setSliderStyle (juce::Slider::LinearVertical);
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    updateVolumeRange();
    volumeSlider.addListener (this);
    // volumeValue is filled before referTo(), because the slider then takes over whatever it
    // holds. From there on, writing volumeValue moves the slider, and moving the slider changes
    // volumeValue.
    volumeValue = volume;
    volumeSlider.getValueObject().referTo (volumeValue);
    addAndMakeVisible (volumeSlider);

    // 6. and 7.
    buildControls();
    tesselPicture = picture (BinaryData::tessel_id_icon_svg, BinaryData::tessel_id_icon_svgSize);

    // 8. Signal sensing stays off until the delayed arming.
    controller.signalDetectionArmed.store (false);
    controller.resetSignalDetection();

    // 9. and 10.
    if (Adapter* adapter = controller.getAdapter())
        muteAllButton.setToggleState (adapter->volumeSettings().mute, juce::dontSendNotification);
    const float limit = maxLevelLimit();
    maxLevelLabel.setVisible (limit != 0.0f && volume >= limit);

    // 11. to 13.
    startTimer (kTimerPeriodMs);
    // A disabled MasterSlider ignores the wheel too, so with a wired knob neither dragging nor
    // scrolling moves the level from here.
    volumeSlider.setEnabled (! knobControlsLevel());

    // 14.
    updateFromSystemState();
    updateLevelText();
    // Called by hand, so that fonts, colours and pictures have their values from the start instead
    // of waiting for a change of theme.
    lookAndFeelChanged();

    // 15. Power and cloud icons hear their own mouse (PageHeaderIcons).
    splLabel.addMouseListener (this, false);
    if (commandManager != nullptr)
        addKeyListener (commandManager->getKeyMappings());

    // 16.
    levelLabel.setEditable (true, false, false);
    levelLabel.onTextChange = [this] { applyTypedLevel(); };

    // 17. to 19.
    selectStoredClickMode();
    updateCalibrationButton();
    updatePowerIcon (false);
    controller.checkInternetConnection();
    updateCloudIcon();
    scheduleDelayedCalls();

    // 20.
    setSize (kPageWidth, kPageHeight);
}

// Waits at versionCheck.reset() until the worker thread has ended, so closing the page can take as
// long as a cancelled request needs to return. The page must also leave the broadcasters' listener
// lists here, or they would call a deleted object.
MonitorControllerComponent::~MonitorControllerComponent()
{
    delayedCallsLive.store (false);
    versionCheck.reset();   // its request cancelled, its thread joined
    controller.signalDetectionArmed.store (false);
    controller.resetSignalDetection();
    stopTimer();

    if (commandManager != nullptr)
        removeKeyListener (commandManager->getKeyMappings());
    splLabel.removeMouseListener (this);

    // Also runs when the page closes before the delayed startIpcClient() call is due, so
    // deleteClient() can come without a start from this page.
    if (CompanionLinkHook* link = CompanionLinkHook::installed())
        link->deleteClient();

    presetButtons.clear();
    layoutGrid.reset();
    unregisterListeners();
    (void) makeVersionText();
}

// Texts such as "120 dB" are first fillings; updateLevelText() replaces that one before the
// constructor ends. Children added later lie above earlier ones, so the order of the calls below
// is also the stacking order.
void MonitorControllerComponent::buildControls()
{
    styleButton (muteAllButton, "Mute All", "Toggles system mute.", true);
    styleButton (dimAllButton, "Dim All", "Dim system level -20dB.", true);
    styleButton (presetLevel1Button, "-40 dB", kPresetLevelTooltip, true);
    styleButton (presetLevel2Button, "-20 dB", kPresetLevelTooltip, true);
    styleButton (bassManagementButton, "Bass Man",
                 "Bypass the bass management processing and direct all main channel frequencies to the monitors, "
                 "including the low bass frequencies.",
                 true);

    splLabel.setText (TRANS ("120 dB SPL"), juce::dontSendNotification);
    splLabel.setFont (juce::Font (20.0f, juce::Font::plain));
    splLabel.setJustificationType (juce::Justification::centredLeft);
    splLabel.setEditable (false);
    splLabel.setTooltip (TRANS ("Microphone sound pressure level (Z-weighted)."));

    clickModeCombo.setEditableText (false);
    clickModeCombo.setJustificationType (juce::Justification::centredLeft);
    clickModeCombo.setTextWhenNothingSelected (TRANS ("Solo"));
    clickModeCombo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    clickModeCombo.setTooltip (TRANS ("Select action when a monitor or subwoofer icon is clicked in the layout."));

    styleButton (referenceLevelButton, "No Ref Level",
                 "Standard loudness SPL level (calibration from the Group Preset : Standard Loudness SPL Calibration "
                 "-menu)",
                 true);
    styleButton (playAllButton, "Play All", "Clear system mute and solo states.", false);
    // The page sets its state: on while the calibration is active.
    styleButton (calibrationButton, "Calibrated",
                 "Bypass of the system acoustic calibration settings. Not calibrated -status means that the group has "
                 "not been calibrated.",
                 false);

    levelLabel.setText (TRANS ("120 dB"), juce::dontSendNotification);
    levelLabel.setJustificationType (juce::Justification::centred);

    maxLevelLabel.setText (TRANS ("Level Restriction Set"), juce::dontSendNotification);
    maxLevelLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    maxLevelLabel.setJustificationType (juce::Justification::centred);
    maxLevelLabel.setTooltip (
        TRANS ("Level Restriction can be changed from the Setup : Max Level Restriction : Set to Current Level menu"));

    for (juce::Button* button : { (juce::Button*) &muteAllButton, (juce::Button*) &dimAllButton,
                                  (juce::Button*) &presetLevel1Button, (juce::Button*) &presetLevel2Button,
                                  (juce::Button*) &bassManagementButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    addAndMakeVisible (splLabel);
    addAndMakeVisible (clickModeCombo);
    clickModeCombo.addListener (this);
    for (juce::Button* button : { (juce::Button*) &referenceLevelButton, (juce::Button*) &playAllButton,
                                  (juce::Button*) &calibrationButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    addAndMakeVisible (levelLabel);
    addAndMakeVisible (maxLevelLabel);
    addAndMakeVisible (tesselIdIcon);
    // Raised above the children added before it; false leaves the keyboard focus where it is.
    // resized() later puts splLabel above it.
    playAllButton.toFront (false);
}

// The one list behind both registering and unregistering, so a broadcaster added here is handled
// at both ends. The adapter's two are included only if the controller has an adapter at the moment
// of the call.
std::vector<juce::ChangeBroadcaster*> MonitorControllerComponent::heardBroadcasters() const
{
    std::vector<juce::ChangeBroadcaster*> sources {
        &controller.startupLevelActive, &controller.signalDetectionPowerOff, &controller.controllerStateChanged,
        &controller.levelChanged,       &controller.levelViewChanged,        &controller.adapterConnected,
        &controller.groupViewChanged,   &controller.muteToggled,             &controller.dimToggled,
        &controller.levelTextChanged,   &controller.bassManagementBypassToggled, &controller.powerStateChanged,
        &controller.onlineStateChanged,
    };
    if (Adapter* adapter = controller.getAdapter())
    {
        sources.push_back (&adapter->potentiometerChanged);
        sources.push_back (&adapter->monitorUpdated);
    }
    return sources;
}

void MonitorControllerComponent::registerListeners()
{
    for (juce::ChangeBroadcaster* source : heardBroadcasters())
        source->addChangeListener (this);
}

void MonitorControllerComponent::unregisterListeners()
{
    for (juce::ChangeBroadcaster* source : heardBroadcasters())
        source->removeChangeListener (this);
}

void MonitorControllerComponent::selectStoredClickMode()
{
    const char* const modes[] { "Solo", "Mute", "Info", "Edit" };
    // IDs run from 1 to 4 because a ComboBox reserves 0 for nothing selected; the positions used
    // for lookups run from 0 to 3.
    for (int i = 0; i < 4; ++i)
        clickModeCombo.addItem (TRANS (modes[i]), i + 1);

    const juce::String stored = appProperties != nullptr ? appProperties->getValue ("clickmode", "edit") : "edit";
    int position = -1;
    if (stored.equalsIgnoreCase ("solo") || stored.equalsIgnoreCase ("solo-x"))
        position = 0;
    else if (stored.equalsIgnoreCase ("mute"))
        position = 1;
    else if (stored.equalsIgnoreCase ("info"))
        position = 2;
    else if (stored.equalsIgnoreCase ("edit"))
        position = 3;
    // An unknown stored text leaves the box unselected: it shows its "Solo" placeholder, no change
    // is sent and the cells keep the mode they had.
    if (position < 0)
        return;
    clickModeCombo.setSelectedItemIndex (position, juce::sendNotificationAsync);
    // The change itself is handled later, but a click on a cell before that already acts in the
    // mode the box shows.
    giveCellsTheClickMode();
}

void MonitorControllerComponent::scheduleDelayedCalls()
{
    delayedCallsLive.store (true);
    // A call that runs after the page is gone finds the pointer cleared. The liveness is the
    // page's own: a page made before this one and deleted after it must not silence this one.
    juce::Component::SafePointer<MonitorControllerComponent> page (this);
    uicommon::callAfterDelay (kSoftwareUpdateDelayMs, [page] {
        if (page != nullptr)
            page->askSoftwareUpdate();
    });
    uicommon::callAfterDelay (kIpcClientDelayMs, [page] {
        if (page != nullptr)
            page->startIpcClient();
    });
    // The controller outlives every page.
    MainController* const arming = &controller;
    uicommon::callAfterDelay (kArmSignalDetectionDelayMs, [arming] { arming->armSignalDetection(); });
}

void MonitorControllerComponent::updateVolumeRange()
{
    // A limit of 0 serves as the top of the full range; with a limit of -20 the slider's upper end
    // is -20, so it cannot be dragged past the restriction.
    volumeSlider.setRange (kMinimumLevel, maxLevelLimit(), kLevelInterval);
}

// Gives 0 without a setup, the same value that stands for no restriction, which is why
// sliderValueChanged() and applyTypedLevel() test for 0 before they clamp.
float MonitorControllerComponent::maxLevelLimit() const
{
    const Lock lock (controller.nodeListMutex);
    const SetupModel* setup = controller.getSetupModel();
    return setup != nullptr ? setup->getMaxLevelLimit() : 0.0f;
}

// True hands the level to the hardware: the constructor disables the slider and applyTypedLevel()
// drops what was typed. No adapter gives false.
bool MonitorControllerComponent::knobControlsLevel() const
{
    const Adapter* adapter = controller.getAdapter();
    return adapter != nullptr && adapter->hasWiredPotentiometer();
}

// ---- layout and painting ----

void MonitorControllerComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    tesselIdIcon.setBounds (w - 120, 16, kIconSize, kIconSize);
    headerIcons.cloudIcon.setBounds (w - 80, 16, kIconSize, kIconSize);
    headerIcons.powerIcon.setBounds (w - 40, 16, kIconSize, kIconSize);
    levelLabel.setBounds (100, 30, 212, 40);
    maxLevelLabel.setBounds (81, 2, 150, 24);

    juce::Component* const column[] { &muteAllButton,       &dimAllButton,         &referenceLevelButton,
                                      &presetLevel1Button,  &presetLevel2Button,   &bassManagementButton,
                                      &calibrationButton,   &clickModeCombo };
    // The first control sits at y 114 and the others follow at 171, 228, 285 and so on; the
    // array's order is the order on screen, and linkBar below depends on referenceLevelButton
    // being directly above presetLevel1Button.
    int y = kColumnTop;
    for (juce::Component* control : column)
    {
        control->setBounds (kColumnX, y, kColumnWidth, kButtonHeight);
        y += kButtonHeight + kButtonGap;
    }
    // The reference button spans 228 to 260 and the first preset button starts at 285, so the link
    // covers 244 to 301, centre to centre; its bracket is drawn from 257 to 290 and so ends beside
    // both.
    linkBar.setBounds (referenceLevelButton.getRight(), referenceLevelButton.getBounds().getCentreY(), 16, 57);

    // The pictures fill the column's bottom 32 px: the adapter left, the microphone right.
    const int pictureY = h - 10 - kButtonHeight;
    // Also the click target that mouseDown() tests to open the adapter popup, whether or not the
    // picture is painted.
    adapterArea = juce::Rectangle<int> (kColumnX, pictureY, 88, kButtonHeight).toFloat();
    microphoneArea = juce::Rectangle<int> (kColumnX + 88, pictureY, 32, kButtonHeight).toFloat();
    loadPictures();

    volumeSlider.setBounds (158, 82, 60, h - 114);

    layoutPresetColumn();

    const int presetColumnX = w - presetColumnExtent (w);
    const int gridAreaWidth = presetColumnX - kGridLeft;
    // The largest square that fits below the header and left of the preset column, centred in the
    // spare space. With h 400 and an area 300 wide the side is 300, x stays at 208 and y is 50 +
    // 25 = 75. jmax keeps the side from going negative on a narrow page.
    const int side = juce::jmax (0, juce::jmin (h - kHeaderHeight, gridAreaWidth));
    layoutGrid->setBounds (kGridLeft + (gridAreaWidth - side) / 2, kHeaderHeight + (h - kHeaderHeight - side) / 2,
                           side, side);

    playAllButton.setBounds (w / 2 - 49, h - 37, 100, 30);
    splLabel.setBounds (160, h - 30, 120, 40);
    splLabel.toFront (false);

    const bool wide = w >= kNarrowPageWidth;
    playAllButton.setVisible (wide);
    layoutGrid->setVisible (wide);
}

// The drawables are read anew at each call because replaceColour() overwrites the drawn colours,
// so a second theme could not find them in a picture already coloured. The second colour goes
// first: if the theme's first colour happened to equal it, the reverse order would make those
// parts transparent too.
void MonitorControllerComponent::loadPictures()
{
    const Adapter* adapter = controller.getAdapter();
    const bool referenceController = adapter != nullptr && adapter->generationCode.load() == Adapter::kReferenceControllerGeneration;
    adapterPicture = referenceController ? picture (BinaryData::_z120_svg, BinaryData::_z120_svgSize)
                                         : picture (BinaryData::adapter_svg, BinaryData::adapter_svgSize);
    microphonePicture = picture (BinaryData::microphone_svg, BinaryData::microphone_svgSize);

    // The second colour's parts become see-through; the first takes the theme's picture colour.
    if (adapterPicture != nullptr)
    {
        (void) adapterPicture->replaceColour (kDrawnSecondColour, pictureSecondColour.withAlpha ((juce::uint8) 0));
        (void) adapterPicture->replaceColour (kDrawnFirstColour, pictureFirstColour);
    }
    if (microphonePicture != nullptr)
        (void) microphonePicture->replaceColour (kDrawnFirstColour, pictureFirstColour);
}

void MonitorControllerComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    headerIcons.paintPictures (g);
    if (tesselPicture != nullptr && tesselIdIcon.isVisible())
        tesselPicture->drawWithin (g, tesselIdIcon.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);

    const Adapter* adapter = controller.getAdapter();
    // The adapter's picture stands here only while it has no cell on the grid.
    if (adapterPicture != nullptr && adapter != nullptr && adapter->xPos == -1 && adapter->yPos == -1
        && adapter->zPos == 1)
        adapterPicture->drawWithin (g, adapterArea, juce::RectanglePlacement::centred, 1.0f);
    if (microphonePicture != nullptr)
    {
        // Opacity 0 keeps the microphone's place in the layout while nothing is seen of it; no
        // adapter counts as no microphone.
        const bool present = adapter != nullptr && adapter->isMicrophonePresent();
        microphonePicture->drawWithin (g, microphoneArea, juce::RectanglePlacement::centred, present ? 1.0f : 0.0f);
    }
}

void MonitorControllerComponent::lookAndFeelChanged()
{
    // The default typeface's bold style: a family named "Bold" does not exist and would fall
    // back to whatever the system has.
    levelLabel.setFont (juce::Font (36.0f, juce::Font::bold));

    auto& theme = getLookAndFeel();
    const auto mute = theme.findColour (themeRedColourId);
    const auto accent = theme.findColour (themeGreenColourId);
    const auto dim = theme.findColour (themeAmberColourId);
    // The red theme colour marks muting and the bass management bypass, amber the dimming, and
    // green the states that pick or calibrate a level.
    muteAllButton.setColour (juce::TextButton::buttonOnColourId, mute);
    bassManagementButton.setColour (juce::TextButton::buttonOnColourId, mute);
    dimAllButton.setColour (juce::TextButton::buttonOnColourId, dim);
    for (juce::TextButton* button : { &presetLevel1Button, &presetLevel2Button, &referenceLevelButton, &calibrationButton })
        button->setColour (juce::TextButton::buttonOnColourId, accent);
    colourPresetButtons();
    calibrationButton.setColour (juce::TextButton::buttonColourId, theme.findColour (juce::TextButton::buttonColourId));

    // Both colours must be set before loadPictures(), which writes them into the drawables.
    pictureFirstColour = theme.findColour (themeTextColourId);
    pictureSecondColour = theme.findColour (themeBackgroundColourId);
    loadPictures();

    updatePowerIcon (false);
    updateTesselIdStatus();
    updateCloudIcon();
}

