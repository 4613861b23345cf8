/*
 * Shows the level, the active group, the microphone reading and the system status, and passes
 * clicks on to the controller. Clicks do not update the labels themselves: the controller's
 * broadcasters call changeListenerCallback, which reads the state again and redraws the part
 * concerned. Setup and group values come through readGroupView, which copies them under the
 * node-list lock. Display updates use dontSendNotification, so that showing a state is not taken
 * for a click. With a positive delay the panel closes and deletes itself by timer.
 */
#include "InfoPanel.h"

#include "BinaryData.h"
#include "adapter/Adapter.h"
#include "core/AppProperties.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "ui/common/ThemeColours.h"

#include <algorithm>
#include <mutex>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// Handed to the controller with each change made from this panel.
const char* const kSource = "toast";
constexpr int kSplReference = 114;              // the USB adapter's microphone read-out offset
const juce::Colour kLightThemeLogo (0xff007a53);

// What the panel shows of the setup and its active group, copied under the node-list lock.
struct GroupView
{
    // The defaults describe a missing setup or group. maximum and bassManaged belong to the setup
    // and are filled in even when no group is active.
    bool active = false;
    juce::String name;
    float preset1 = 0.0f, preset2 = 0.0f;
    bool referenceLevelActive = false;
    bool calibrated = false;
    float maximum = 0.0f;
    bool bassManaged = false;
};

// Returns a copy so that callers set labels and call the controller after the lock is released;
// the setup and group pointers do not leave this function.
GroupView readGroupView (MainController& controller)
{
    GroupView view;
    const Lock lock (controller.nodeListMutex);
    const SetupModel* setup = controller.getSetupModel();
    if (setup == nullptr)
        return view;
    view.maximum = setup->getMaxLevelLimit();
    view.bassManaged = setup->hasBassManagedSubwoofer();
    // Index 0 counts as no active group, so the record is not asked for then.
    const GroupRecord* group = setup->getActiveGroupIndex() != 0 ? setup->getActiveGroupRecord() : nullptr;
    if (group == nullptr)
        return view;
    view.active = true;
    view.name = group->name();
    view.preset1 = group->getPresetLevel (1);
    view.preset2 = group->getPresetLevel (2);
    view.referenceLevelActive = group->isReferenceLevelActive();
    juce::String status, text;
    group->getCalibrationTexts (status, text);
    // Calibration is recognised by its text: anything other than kNotCalibrated counts as
    // calibrated. The status text is fetched along with it but not used.
    view.calibrated = text != GroupRecord::kNotCalibrated;
    return view;
}

void setUp (juce::Label& label, float fontHeight, juce::Justification justification, juce::Rectangle<int> bounds)
{
    label.setFont (juce::Font (fontHeight, juce::Font::bold));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setBounds (bounds);
}
} // namespace

InfoPanel::InfoPanel (MainController& owner, int delay) : delaySeconds (delay), controller (owner)
{
    const auto topLeft = juce::Justification::topLeft;
    const auto left = juce::Justification::centredLeft;
    setUp (groupCaption, 12.0f, topLeft, { 52, 3, 328, 17 });
    groupCaption.setText (TRANS ("Group Preset:"), juce::dontSendNotification);
    setUp (groupLabel, 25.0f, topLeft, { 52, 18, 340, 28 });
    setUp (levelCaption, 12.0f, left, { 52, 52, 152, 17 });
    levelCaption.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setUp (levelLabel, 60.0f, left, { 56, 80, 160, 60 });
    setUp (micCaption, 12.0f, left, { 239, 52, 157, 17 });
    micCaption.setText (TRANS ("Mic (dB SPL)"), juce::dontSendNotification);
    setUp (micLevelLabel, 20.0f, left, { 239, 68, 150, 22 });
    setUp (statusCaption, 12.0f, left, { 239, 96, 152, 17 });
    statusCaption.setText (TRANS ("System Status:"), juce::dontSendNotification);
    setUp (statusLabel, 20.0f, left, { 239, 112, 157, 22 });
    for (auto* label : { &levelLabel, &groupLabel, &statusLabel, &micLevelLabel, &micCaption, &levelCaption, &statusCaption,
                         &groupCaption })
        addAndMakeVisible (label);

    // The table holds references to the member buttons, so the loop below sets up the members
    // themselves. Its texts are looked up through TRANS there.
    const struct
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
    } buttons[] = {
        { muteButton, "M", "Mute" },
        { dimButton, "D", "Dim" },
        { preset1Button, "P1", "Preset Level1" },
        { preset2Button, "P2", "Preset Level2" },
        { bassManagementButton, "BM", "Bass management bypass" },
        { calibrationButton, "C", "Calibration bypass" },
    };
    int y = 5;
    for (const auto& each : buttons)
    {
        each.button.setButtonText (TRANS (each.text));
        each.button.setTooltip (TRANS (each.tooltip));
        // The button flips its own state before buttonClicked runs, which can therefore read the
        // toggle state as the state asked for.
        each.button.setClickingTogglesState (true);
        each.button.setBounds (0, y, 40, 18);
        each.button.addListener (this);
        addAndMakeVisible (each.button);
        // A button of 18 and a gap of 4: the six start at 5, 27, 49, 71, 93 and 115, and the last
        // ends at 133 of the panel's 180.
        y += 22;
    }
    setButtonColours();
    setSize (400, 180);

    // The timer takes milliseconds, so a delay of 5 becomes 5000. With zero or less no timer runs
    // and the panel stays until its owner removes it.
    if (delaySeconds > 0)
        startTimer (delaySeconds * 1000);

    // Listening before the first read, so that a change while the panel opens reaches it.
    for (auto* broadcaster : { &controller.levelChanged, &controller.levelTextChanged, &controller.bassManagementBypassToggled,
                               &controller.dimToggled, &controller.muteToggled, &controller.systemChanged,
                               &controller.levelViewChanged, &controller.groupViewChanged })
        broadcaster->addChangeListener (this);
    refresh();
}

InfoPanel::~InfoPanel()
{
    stopTimer();
    // Has to name the same broadcasters as the constructor. They keep plain pointers to their
    // listeners, and one left registered would be called after the panel is gone. The controller
    // must therefore outlive the panel.
    for (auto* broadcaster : { &controller.levelChanged, &controller.levelTextChanged, &controller.bassManagementBypassToggled,
                               &controller.dimToggled, &controller.muteToggled, &controller.systemChanged,
                               &controller.levelViewChanged, &controller.groupViewChanged })
        broadcaster->removeChangeListener (this);
}

// Copies the theme's colours into the buttons, so a change of theme reaches them only by running
// this again, as lookAndFeelChanged does.
void InfoPanel::setButtonColours()
{
    auto& theme = getLookAndFeel();
    const auto on = [&theme] (juce::TextButton& button, int themeColour) {
        button.setColour (juce::TextButton::buttonOnColourId, theme.findColour (themeColour));
    };
    on (muteButton, themeRedColourId);
    on (bassManagementButton, themeRedColourId);
    on (dimButton, themeAmberColourId);
    on (preset1Button, themeGreenColourId);
    on (preset2Button, themeGreenColourId);
    on (calibrationButton, themeGreenColourId);
    calibrationButton.setColour (juce::TextButton::buttonColourId, theme.findColour (juce::TextButton::buttonColourId));
}

void InfoPanel::lookAndFeelChanged()
{
    setButtonColours();
}

// ---- refreshes ----

void InfoPanel::refresh()
{
    // updateLevel and updateStatus each read the adapter and the group for themselves, so either
    // can also run alone when a narrower change arrives.
    updateLevel();

    const GroupView view = readGroupView (controller);
    const juce::String groupText = view.active ? view.name : TRANS ("No Group Selected");
    groupLabel.setText (groupText, juce::dontSendNotification);
    groupLabel.setTooltip (groupText);

    micLevelLabel.setText (microphoneText(), juce::dontSendNotification);
    updateStatus();
}

juce::String InfoPanel::microphoneText()
{
    Adapter* adapter = controller.getAdapter();
    if (adapter == nullptr || ! adapter->isMicrophonePresent())
        return "-";
    // Summed wide: the sensitivities come from setup files and may be anything.
    double level = adapter->microphoneRmsDb();
    // For the reference controller's generation the reading is shown as it is. For others the
    // offsets are added: -60 with a sensitivity of 6 and a correction of 0 gives -60 + 6 + 0 + 114
    // = 60.0.
    if (adapter->generation() != Adapter::kReferenceControllerGeneration)
        level += (double) DeviceModel::wholeNumber (adapter->microphoneSensitivity())
                 + (double) DeviceModel::wholeNumber (adapter->microphoneSensitivityCorrection()) + kSplReference;
    return juce::String::formatted ("%.1f", level);
}

void InfoPanel::updateLevel()
{
    // Default settings stand in when there is no adapter, so the label still gets a number.
    Z120VolumeSettings volume;
    if (Adapter* adapter = controller.getAdapter())
        volume = adapter->volumeSettings();
    const auto level = (float) volume.level;

    int signal = 0, target = 0;
    float calibrated = GroupRecord::kNoCalibratedLevel;
    controller.getActiveGroupLoudness (signal, target, calibrated);
    const GroupView view = readGroupView (controller);

    // The level is shown as sound pressure only when the active group uses its reference level and
    // has a calibrated level above the "none" value; otherwise it stays in dBFS.
    if (view.active && view.referenceLevelActive && calibrated > GroupRecord::kNoCalibratedLevel)
    {
        // The distance from the calibrated level is added to the target loudness: a level of -20
        // against a calibrated -10 and a target of 85 reads 75.0.
        levelLabel.setText (juce::String::formatted ("%.1f", (double) (level - calibrated + (float) target)),
                            juce::dontSendNotification);
        levelCaption.setText (TRANS ("Level (dB SPL)"), juce::dontSendNotification);
    }
    else
    {
        levelCaption.setText (TRANS ("Level (dBFS)"), juce::dontSendNotification);
        levelLabel.setText (juce::String::formatted ("%.1f", (double) level), juce::dontSendNotification);
    }

    // Mute wins over dim when both are set.
    const int background = volume.mute ? themeRedColourId : volume.dim ? themeAmberColourId : themeBackgroundColourId;
    levelLabel.setColour (juce::Label::backgroundColourId, getLookAndFeel().findColour (background));
}

void InfoPanel::updateStatus()
{
    Adapter* adapter = controller.getAdapter();
    Z120VolumeSettings volume;
    bool online = false;
    if (adapter != nullptr)
    {
        online = adapter->isUsbLinkUp();
        volume = adapter->volumeSettings();
    }

    // Offline is assumed until an adapter with a working USB link is found; the loudspeakers are
    // not looked at before that.
    juce::String status = TRANS ("Adapter Offline");
    int background = themeRedColourId;
    if (online)
    {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        controller.copyNodeList (nodes);
        // One offline node in the active group is enough for "LS Offline". Null entries and nodes
        // outside the group do not count, so an empty list gives "OK".
        const bool loudspeakerOffline = std::any_of (nodes.begin(), nodes.end(), [] (const auto& node) {
            return node != nullptr && node->inGroup() && ! node->online();
        });
        status = loudspeakerOffline ? TRANS ("LS Offline") : TRANS ("OK");
        background = loudspeakerOffline ? themeRedColourId : themeBackgroundColourId;
    }
    statusLabel.setText (status, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::backgroundColourId, getLookAndFeel().findColour (background));

    muteButton.setToggleState (volume.mute, juce::dontSendNotification);
    dimButton.setToggleState (volume.dim, juce::dontSendNotification);

    const GroupView view = readGroupView (controller);
    // Depends on the setup alone: the button can be used without an active group as long as the
    // setup has a bass-managed subwoofer.
    bassManagementButton.setEnabled (view.bassManaged);
    bassManagementButton.setToggleState (bassManagementBypassActive.load(), juce::dontSendNotification);

    // This button is kept disabled and serves as a lamp, lit while the active group is calibrated
    // and the bypass is off. buttonClicked has no branch for it.
    calibrationButton.setEnabled (false);
    const auto level = (float) volume.level;
    calibrationButton.setToggleState (view.active && view.calibrated && ! calibrationBypassActive.load(),
                                      juce::dontSendNotification);
    // The comparison is exact, with the level narrowed to the presets' float type: a level 0.1
    // away lights neither button, and two equal presets light both.
    preset1Button.setToggleState (view.active && level == view.preset1, juce::dontSendNotification);
    preset2Button.setToggleState (view.active && level == view.preset2, juce::dontSendNotification);
}

// ---- notifications and clicks ----

void InfoPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    Adapter* adapter = controller.getAdapter();
    // A change message carries no value, only its source, so each branch reads the current state.
    // Level and group changes refresh everything; the others touch just the part they concern.
    if (source == &controller.levelChanged || source == &controller.levelViewChanged || source == &controller.groupViewChanged)
        refresh();
    else if (source == &controller.bassManagementBypassToggled)
        bassManagementButton.setToggleState (bassManagementBypassActive.load(), juce::dontSendNotification);
    else if (source == &controller.muteToggled)
        muteButton.setToggleState (adapter != nullptr && adapter->volumeSettings().mute, juce::dontSendNotification);
    else if (source == &controller.dimToggled)
        dimButton.setToggleState (adapter != nullptr && adapter->volumeSettings().dim, juce::dontSendNotification);
    else if (source == &controller.levelTextChanged)
        updateLevel();
    else if (source == &controller.systemChanged)
        updateStatus();
}

// The toggle has already flipped, so its state is the one requested. The presets go through
// applyPreset, which needs the group's values.
void InfoPanel::buttonClicked (juce::Button* button)
{
    if (button == &muteButton)
        controller.setMute (muteButton.getToggleState(), kSource);
    else if (button == &dimButton)
        controller.setDim (dimButton.getToggleState(), kSource);
    else if (button == &preset1Button)
        applyPreset (1);
    else if (button == &preset2Button)
        applyPreset (2);
    else if (button == &bassManagementButton)
        controller.setBassManagementBypass (bassManagementButton.getToggleState(), kSource);
}

void InfoPanel::applyPreset (int which)
{
    // Read at the click, so the preset is that of the group active now and not of the one last
    // drawn.
    const GroupView view = readGroupView (controller);
    if (! view.active)
        return;
    // The setup's maximum caps the preset: with a maximum of -10, a preset of -5 sets -10.
    controller.setVolume (std::min (view.maximum, which == 1 ? view.preset1 : view.preset2), kSource);
}

// ---- painting and leaving ----

void InfoPanel::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    // Parsed afresh at every paint, so the logo starts out white each time and the recolouring
    // below follows the current theme in both directions.
    logo = juce::Drawable::createFromImageData (BinaryData::Hovrin_logo_white_svg, BinaryData::Hovrin_logo_white_svgSize);
    if (logo == nullptr)
        return;
    // Missing properties or a missing entry count as the dark theme, which leaves the logo white.
    const bool dark = appProperties == nullptr || appProperties->getValue ("theme", "dark") == "dark";
    if (! dark)
        (void) logo->replaceColour (juce::Colours::white, kLightThemeLogo);
    // A strip 12 high that starts 24 above the bottom edge, so from 156 to 168 in a panel of 180;
    // the logo keeps its proportions within it.
    logo->drawWithin (g, juce::Rectangle<float> (0.0f, (float) getHeight() - 24.0f, (float) getWidth(), 12.0f),
                      juce::RectanglePlacement::centred, 1.0f);
}

void InfoPanel::timerCallback()
{
    // The timer keeps running here, so a panel under the mouse is tried again after another full
    // delay. An unset mouseIsOver counts as the mouse being elsewhere.
    if (mouseIsOver != nullptr && mouseIsOver())
        return;
    stopTimer();
    setVisible (false);
    // Requires a panel created with new and not held by an owning pointer, which would delete it a
    // second time. No member may be touched after this line.
    delete this;
}
