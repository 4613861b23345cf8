#include "support/ui/PageRig.h"
#include "support/core/CloudStandInRig.h"
#include "platform/DefaultProgram.h"
#include "platform/HttpClient.h"
#include "core/AppProperties.h"
#include "core/CloudHook.h"
#include "core/CompanionLinkHook.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "sim/SimLegacyAdapter.h"
#include "sim/SimReferenceController.h"
#include "ui/common/HovrinLookAndFeel.h"
#include "ui/panel/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Frames = std::vector<std::string>;

// start() puts kFirst and kSecond on the network of each test; kSubwoofer joins only where a test
// passes it as an extra node.
constexpr uint32_t kFirst = 0x400101, kSecond = 0x400102, kSubwoofer = 0x400103;

// Press and current position are the same and the click count is 1, so the event reads as a plain
// press without a drag. The caller picks the button, since the popups are tested with the left and
// the right one.
juce::MouseEvent pressAt (juce::Component& on, juce::Point<float> at, juce::ModifierKeys buttons)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, buttons, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on, now, at, now, 1, false);
}

// The monitor control panel on the page rig's network: two in-group two-way monitors.
class MonitorPanel : public ::testing::Test
{
protected:
    ~MonitorPanel() override
    {
        // The page goes first, while the rig it refers to is still alive and before the flags
        // below change. The three flags are globals, so a bypass or dim left on by one test would
        // otherwise be seen by the next.
        page.reset();
        calibrationBypassActive.store (false);
        bassManagementBypassActive.store (false);
        dimActive.store (false);
    }

    // Must run before any other helper, as they all reach into the rig it builds. A failed
    // assertion in here leaves only this function; the calling test carries on. The second
    // argument chooses whether a legacy adapter or a reference controller sits at address one.
    void start (std::vector<uitest::RigNode> extra = {},
                uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter)
    {
        std::vector<uitest::RigNode> nodes { { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, true } };
        nodes.insert (nodes.end(), extra.begin(), extra.end());
        ASSERT_TRUE (rig.start (addressOne, nodes));
    }

    MonitorControllerComponent& openPage()
    {
        // The new component is fully built before the assignment destroys the former one, so for a
        // moment two pages exist. References from an earlier openPage dangle afterwards, which is
        // why tests that reopen fetch p again.
        page = std::make_unique<MonitorControllerComponent> (rig.controller());
        return *page;
    }

    // The stored level and the adapter's record, as a loaded setup leaves them.
    void storeLevel (SetupModel& setup, float dB)
    {
        // Takes no lock itself: its callers run it inside withSetup, which holds nodeListMutex.
        // Setup and adapter record get the same level, so the page finds no difference between
        // them when it opens.
        setup.storeVolumeLevel (dB);
        auto record = adapter().volumeSettings();
        record.level = dB;
        adapter().vol.set (record);
    }

    void calibrateGroup()
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setCalibrationTexts ("", "Calibrated");
    }

    // Runs the change with nodeListMutex held until the callback returns, so several setters in
    // one callback appear as one step to other holders of the lock.
    void withSetup (const std::function<void (SetupModel&)>& change)
    {
        const Lock lock (rig.controller().nodeListMutex);
        change (rig.setup());
    }

    // Dereferences the active group without a check, so it may not be used once a test has
    // deactivated the group. Its callers hold nodeListMutex around the call.
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }
    Adapter& adapter() { return rig.controllerRig.adapter(); }
    juce::String stateOf (uint32_t id) { return rig.controllerRig.node (id)->state(); }

    // A real click: the button's own toggle, then its listeners, once the message arrives.
    static void click (juce::Button& button)
    {
        // triggerClick only posts a message, so nothing has happened before the pump. JUCE drops
        // the click when the button is disabled by the time the message arrives.
        button.triggerClick();
        uitest::pump (30);
    }

    void clearWire() { rig.controllerRig.network().clearLog(); }

    // The target is an SPL and calibrated is the level in dB that produces it, so their difference
    // is the offset between both scales: 73 and -20 give 73 + 20 = 93. A calibrated value of -120
    // counts as not calibrated.
    void setReference (int target, float calibrated)
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setLoudness (-23, target, calibrated);
    }

    // The synchronous notification runs the label's listeners before the call returns, so the
    // typed level can be checked without pumping. It needs an open page held by the fixture.
    void type (const juce::String& text) { page->levelLabel.setText (text, juce::sendNotificationSync); }

    uitest::PageRig rig;
    std::unique_ptr<MonitorControllerComponent> page;
};

TEST_F (MonitorPanel, ControlsTextsAndSettings)
{
    start();
    auto& p = openPage();

    EXPECT_EQ (p.getName(), "MonitorController");
    EXPECT_EQ (p.getComponentID(), "MonitorController");
    EXPECT_EQ (p.hexGridHostKind(), HexGridHost::Kind::monitorControlPanel);
    EXPECT_EQ (dynamic_cast<SystemStateView*> (&p), &p);
    EXPECT_EQ (p.getWidth(), 600);
    EXPECT_EQ (p.getHeight(), 400);

    const char* const presetTip =
        "Set system level to preset level. A new preset level value can be set by first adjusting the system level "
        "to the desired level and then clicking the Set Current Level to Preset -menu from the Group Preset : Set "
        "Preset Levels -menu.";
    // The last column tells whether a click flips the button by itself. Where it is false, as for
    // calibrationButton, the shown state changes only when code sets it, and tests set it by hand
    // before clicking.
    const struct
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
        bool toggles;
    } buttons[] {
        { p.muteAllButton, "Mute All", "Toggles system mute.", true },
        { p.dimAllButton, "Dim All", "Dim system level -20dB.", true },
        // The captions after the first refresh: the group's presets, no calibration.
        { p.presetLevel1Button, "-40.0 dB", presetTip, true },
        { p.presetLevel2Button, "-50.0 dB", presetTip, true },
        { p.bassManagementButton, "Bass Man",
          "Bypass the bass management processing and direct all main channel frequencies to the monitors, including "
          "the low bass frequencies.",
          true },
        { p.referenceLevelButton, "No Ref Level",
          "Standard loudness SPL level (calibration from the Group Preset : Standard Loudness SPL Calibration -menu)",
          true },
        { p.playAllButton, "Play All", "Clear system mute and solo states.", false },
        { p.calibrationButton, "Not Calibrated",
          "Bypass of the system acoustic calibration settings. Not calibrated -status means that the group has not "
          "been calibrated.",
          false },
    };
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button.getButtonText(), b.text);
        EXPECT_EQ (b.button.getTooltip(), b.tooltip) << b.text;
        EXPECT_EQ (b.button.getClickingTogglesState(), b.toggles) << b.text;
    }

    // This is the text the page opens with. The first timerCallback replaces it, and that read-out
    // writes the unit as dBSPL without the inner space.
    EXPECT_EQ (p.splLabel.getText(), "120 dB SPL");
    EXPECT_EQ (p.splLabel.getTooltip(), "Microphone sound pressure level (Z-weighted).");
    EXPECT_EQ (p.maxLevelLabel.getName(), "maxLevelLabel");
    EXPECT_EQ (p.maxLevelLabel.getText(), "Level Restriction Set");
    EXPECT_EQ (p.maxLevelLabel.getTooltip(),
               "Level Restriction can be changed from the Setup : Max Level Restriction : Set to Current Level menu");
    EXPECT_EQ (p.clickModeCombo.getTooltip(), "Select action when a monitor or subwoofer icon is clicked in the layout.");
    EXPECT_EQ (p.clickModeCombo.getTextWhenNothingSelected(), "Solo");
    EXPECT_EQ (p.clickModeCombo.getTextWhenNoChoicesAvailable(), "(no choices)");
    ASSERT_EQ (p.clickModeCombo.getNumItems(), 4);
    const char* const modes[] { "Solo", "Mute", "Info", "Edit" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p.clickModeCombo.getItemText (i), modes[i]);
        // Item ids start at 1 because JUCE reserves 0 for no selection.
        EXPECT_EQ (p.clickModeCombo.getItemId (i), i + 1);
    }

    EXPECT_EQ (p.volumeSlider.getName(), "MainVolumeSlider");
    EXPECT_EQ (p.volumeSlider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (p.volumeSlider.getMinimum(), -100.0);
    EXPECT_EQ (p.volumeSlider.getMaximum(), 0.0);
    EXPECT_EQ (p.volumeSlider.getInterval(), 0.5);
    EXPECT_TRUE (p.volumeSlider.isEnabled());
    EXPECT_TRUE (p.levelLabel.isEditableOnSingleClick());
    // The Tessel ID icon waits for the companion application's link.
    EXPECT_FALSE (p.tesselIdIcon.isVisible());
    EXPECT_EQ (p.tesselIdIcon.getTooltip(), "No connection to TesselID");
    EXPECT_EQ (p.headerIcons.powerIcon.getTooltip(), "Power down system");
    EXPECT_EQ (p.presetButtons.size(), 15u) << "one per possible group preset";
}

TEST_F (MonitorPanel, ButtonOnColoursFollowTheTheme)
{
    start();
    calibrateGroup();
    auto& p = openPage();
    // Mute and bass bypass share one colour, dim has its own, and the presets, reference level and
    // calibration share a third. The comparison covers the alpha byte too, hence the leading FF.
    const struct
    {
        juce::TextButton& button;
        juce::uint32 onColour;
    } rows[] {
        { p.muteAllButton, 0xFF6E1E00 },      { p.bassManagementButton, 0xFF6E1E00 }, { p.dimAllButton, 0xFFB47814 },
        { p.presetLevel1Button, 0xFF007A53 }, { p.presetLevel2Button, 0xFF007A53 },   { p.referenceLevelButton, 0xFF007A53 },
        { p.calibrationButton, 0xFF007A53 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.button.findColour (juce::TextButton::buttonOnColourId).getARGB(), row.onColour)
            << row.button.getButtonText();
    // The off colour must come unchanged from the look and feel; only the on colour is the
    // button's own.
    EXPECT_EQ (p.calibrationButton.findColour (juce::TextButton::buttonColourId),
               rig.lookAndFeel->findColour (juce::TextButton::buttonColourId));
    // Drawn in the embedded bold face.
    ASSERT_NE (p.levelLabel.getFont().getTypefacePtr(), nullptr);
    EXPECT_EQ (p.levelLabel.getFont().getTypefacePtr()->getStyle(), "Bold");
    EXPECT_TRUE (HovrinLookAndFeel::usesEmbeddedTypeface (p.levelLabel.getFont()));
    EXPECT_FLOAT_EQ (p.levelLabel.getFont().getHeight(), 36.0f);
}

TEST_F (MonitorPanel, ConstructionFollowsTheSetup)
{
    start();
    // Limit and level are stored before the page exists, so these values can only come from what
    // the constructor reads. Both are -10, which puts the level exactly at the restriction and
    // shows the label.
    withSetup ([this] (SetupModel& setup) {
        setup.setMaxLevelLimit (-10.0f);
        storeLevel (setup, -10.0f);
    });
    {
        auto& p = openPage();
        EXPECT_EQ (p.volumeSlider.getMaximum(), -10.0);
        EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -10.0);
        EXPECT_TRUE (p.maxLevelLabel.isVisible());
        EXPECT_EQ (p.levelLabel.getText(), "-10.0 dB");
    }

    // Without a restriction the label never shows, even at 0 dB.
    withSetup ([this] (SetupModel& setup) {
        setup.setMaxLevelLimit (0.0f);
        storeLevel (setup, 0.0f);
    });
    auto& p = openPage();
    // Level and limit are equal here as well, but a limit of 0 dB is the top of the full range and
    // counts as no restriction.
    EXPECT_FALSE (p.maxLevelLabel.isVisible());
    EXPECT_EQ (p.volumeSlider.getMaximum(), 0.0);
}

TEST_F (MonitorPanel, StoredClickModeIsSelectedAndApplied)
{
    start();
    // The stored word is matched without regard to case, and "solo-x" still counts as solo. A
    // known mode is written back in its plain form. An unknown one such as "foo" selects nothing
    // in the box, stays stored as it is, and leaves the cells in "select".
    const struct
    {
        const char* stored;
        int position;
        const char* savedAs;
        const char* cellMode;
    } rows[] {
        { "solo-x", 0, "solo", "solo" },
        { "EDIT", 3, "edit", "edit" },
        { "Mute", 1, "mute", "mute" },
        { "foo", -1, "foo", "select" },
    };
    for (const auto& row : rows)
    {
        rig.properties.setValue ("clickmode", row.stored);
        auto& p = openPage();
        // A click as soon as the page shows acts in the mode the box shows.
        EXPECT_EQ (p.grid().cellAt (1, 0)->clickMode(), row.cellMode) << row.stored << " before any message";
        // The first check above runs before any message is handled; the saved property is read
        // only after the queued notifications have had their turn.
        uitest::pump (50);
        EXPECT_EQ (p.clickModeCombo.getSelectedItemIndex(), row.position) << row.stored;
        EXPECT_EQ (rig.properties.getValue ("clickmode", "?"), row.savedAs) << row.stored;
        EXPECT_EQ (p.grid().cellAt (1, 0)->clickMode(), row.cellMode) << row.stored;
    }
}

TEST_F (MonitorPanel, OpeningThePageClearsSoloStates)
{
    start();
    withSetup ([this] (SetupModel& setup) { setup.setDeviceSoloed (*rig.controllerRig.node (kFirst), true, true); });
    // Confirms that the monitor really is soloed beforehand; without this, the "normal" below
    // would prove nothing.
    ASSERT_EQ (stateOf (kFirst), "soloed");
    openPage();
    uitest::pump (50);
    EXPECT_EQ (stateOf (kFirst), "normal");
    EXPECT_EQ (stateOf (kSecond), "normal");
}

TEST_F (MonitorPanel, WiredKnobDisablesTheSlider)
{
    start();
    auto* usb = dynamic_cast<sim::SimLegacyAdapter*> (rig.controllerRig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    ASSERT_NE (usb, nullptr);
    // The knob is recognised from events the simulated adapter reports, one taken per controller
    // pass. This has to happen before openPage, so that the page is built with the knob already
    // known.
    for (int i = 0; i < 4; ++i)
    {
        usb->queueEvent (0x30);
        rig.controllerRig.passes (1);
    }
    ASSERT_TRUE (adapter().hasWiredPotentiometer());
    auto& p = openPage();
    EXPECT_FALSE (p.volumeSlider.isEnabled());

    // A typed level does not reach the system while the knob controls it.
    const double before = p.volumeSlider.getValue();
    type ("20");
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), before);
}

TEST_F (MonitorPanel, Layout)
{
    start();
    auto& p = openPage();
    // The positions hold for a page of 900 by 600; resizing lays out the children at once, so no
    // pump is needed.
    p.setSize (900, 600);

    EXPECT_EQ (p.volumeSlider.getBounds(), juce::Rectangle<int> (158, 82, 60, 486));
    EXPECT_EQ (p.levelLabel.getBounds(), juce::Rectangle<int> (100, 30, 212, 40));
    EXPECT_EQ (p.maxLevelLabel.getBounds(), juce::Rectangle<int> (81, 2, 150, 24));
    EXPECT_EQ (p.tesselIdIcon.getBounds(), juce::Rectangle<int> (780, 16, 30, 30));
    EXPECT_EQ (p.headerIcons.cloudIcon.getBounds(), juce::Rectangle<int> (820, 16, 30, 30));
    EXPECT_EQ (p.headerIcons.powerIcon.getBounds(), juce::Rectangle<int> (860, 16, 30, 30));
    EXPECT_EQ (p.playAllButton.getBounds(), juce::Rectangle<int> (401, 563, 100, 30));
    EXPECT_EQ (p.splLabel.getBounds(), juce::Rectangle<int> (160, 570, 120, 40));
    EXPECT_EQ (p.grid().getBounds(), juce::Rectangle<int> (208, 83, 484, 484));

    // The left column: 32 px buttons 25 px apart from 64 px below the header.
    const juce::Component* column[] { &p.muteAllButton,      &p.dimAllButton,       &p.referenceLevelButton,
                                      &p.presetLevel1Button, &p.presetLevel2Button, &p.bassManagementButton,
                                      &p.calibrationButton,  &p.clickModeCombo };
    // Each step is 32 px of button plus 25 px of gap. From 114 this puts the reference level
    // button at 228, the first preset at 285 and the click mode box at 513.
    int y = 114;
    for (const auto* control : column)
    {
        EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (10, y, 120, 32));
        y += 57;
    }
    // The bar starts at the right edge of the column, 10 + 120 = 130. It runs from the middle of
    // the reference level button, 228 + 16 = 244, to the middle of the first preset button, 285 +
    // 16 = 301, which makes it 57 px high.
    EXPECT_EQ (p.linkBar.getBounds(), juce::Rectangle<int> (130, 244, 16, 57));
    EXPECT_TRUE (p.grid().isVisible());
    EXPECT_TRUE (p.playAllButton.isVisible());

    // The grid and the Play All button go together: at 499 px they are hidden, from 500 px on they
    // show again.
    p.setSize (499, 600);
    EXPECT_FALSE (p.grid().isVisible());
    EXPECT_FALSE (p.playAllButton.isVisible());
    p.setSize (500, 600);
    EXPECT_TRUE (p.grid().isVisible());
    EXPECT_TRUE (p.playAllButton.isVisible());
}

TEST_F (MonitorPanel, LevelReadOut)
{
    start();
    auto& p = openPage();

    // The lowest slider value is still a level and reads in dB; only values below it read as
    // muted, as the end of this test shows.
    p.volumeSlider.setValue (-100.0, juce::dontSendNotification);
    p.updateLevelText();
    EXPECT_EQ (p.levelLabel.getText(), "-100.0 dB");

    setReference (73, -20.0f);
    p.referenceLevelButton.setToggleState (true, juce::dontSendNotification);
    // With the offset 73 - (-20) = 93, a level of -30 dB reads as 93 - 30 = 63 dB SPL.
    // updateLevelText also stores that offset in the adapter's record, and puts 0 there when the
    // reference is off.
    p.volumeSlider.setValue (-30.0, juce::dontSendNotification);
    p.updateLevelText();
    EXPECT_EQ (p.levelLabel.getText(), "63.0 dBSPL");
    EXPECT_DOUBLE_EQ (adapter().volumeSettings().ref, 93.0);

    p.referenceLevelButton.setToggleState (false, juce::dontSendNotification);
    p.updateLevelText();
    EXPECT_EQ (p.levelLabel.getText(), "-30.0 dB");
    EXPECT_DOUBLE_EQ (adapter().volumeSettings().ref, 0.0);

    // The reference level on without a calibrated level reads in dB.
    setReference (73, -120.0f);
    p.referenceLevelButton.setToggleState (true, juce::dontSendNotification);
    p.updateLevelText();
    EXPECT_EQ (p.levelLabel.getText(), "-30.0 dB");

    // Below the slider's range.
    p.volumeValue = -100.5;
    p.updateLevelText();
    EXPECT_EQ (p.levelLabel.getText(), "MUTED");
}

TEST_F (MonitorPanel, TypedLevels)
{
    start();
    // With the reference on, the text is an SPL and the offset of 93 comes off: 70 gives -23, and
    // 90 gives -3, which a limit of -10 cuts to -10. With it off, a positive number is taken as
    // attenuation, so 5 becomes -5 and is cut likewise. Refused texts leave the start level of
    // -50.
    const struct
    {
        const char* name;
        bool reference;
        float limit;
        const char* text;
        double expected;   // the level afterwards; the start is -50 dB
    } rows[] {
        { "positive read as attenuation", false, 0.0f, "20", -20.0 },
        { "negative", false, 0.0f, "-20", -20.0 },
        { "with a unit", false, 0.0f, "20dB", -50.0 },
        { "empty", false, 0.0f, "", -50.0 },
        { "a minus sign", false, 0.0f, "-", -50.0 },
        { "a point", false, 0.0f, ".", -50.0 },
        { "minus inside", false, 0.0f, "1-2", -50.0 },
        { "dB SPL", true, 0.0f, "70", -23.0 },
        { "dB SPL under a restriction", true, -10.0f, "70", -23.0 },
        { "dB SPL above a restriction", true, -10.0f, "90", -10.0 },
        { "under a restriction", false, -10.0f, "20", -20.0 },
        { "limited to the restriction", false, -10.0f, "5", -10.0 },
    };
    setReference (73, -20.0f);
    for (const auto& row : rows)
    {
        // The limit and the start level are set anew for each row, and a fresh page is opened so
        // that its slider range follows the new limit.
        withSetup ([&row] (SetupModel& setup) { setup.setMaxLevelLimit (row.limit); });
        rig.controller().setVolume (-50.0f, "");
        auto& p = openPage();
        p.referenceLevelButton.setToggleState (row.reference, juce::dontSendNotification);
        type (row.text);
        EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), row.expected) << row.name;
        EXPECT_FLOAT_EQ (rig.controller().getVolume(), (float) row.expected) << row.name;
        // The read-out shows the level again, whatever was typed.
        EXPECT_TRUE (p.levelLabel.getText().endsWith ("dB") || p.levelLabel.getText().endsWith ("dBSPL")) << row.name;
    }
}

TEST_F (MonitorPanel, PresetLevelOne)
{
    start();
    auto& p = openPage();
    // Opening the page may send frames of its own; clearing the log leaves those of the click.
    clearWire();
    click (p.presetLevel1Button);

    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -40.0);
    EXPECT_EQ (rig.controllerRig.broadcasts (0x1F), Frames { "FF 1F 01 47 AE" });
    // Preset one is also recorded at the adapter, level and state together. The second preset
    // leaves these two fields alone, as a later test checks.
    EXPECT_DOUBLE_EQ (adapter().volumeSettings().presetLevel, -40.0);
    EXPECT_TRUE (adapter().volumeSettings().presetState);
    EXPECT_TRUE (rig.prompts.shown.empty());
}

TEST_F (MonitorPanel, PresetAboveTheRestrictionIsRefused)
{
    start();
    withSetup ([this] (SetupModel& setup) {
        // The group's first preset is -40 dB and lies above this limit of -50. The stored level of
        // -60 is below both, so a refused preset is told apart from one that is cut to the limit.
        setup.setMaxLevelLimit (-50.0f);
        storeLevel (setup, -60.0f);
    });
    auto& p = openPage();
    click (p.presetLevel1Button);

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Info");
    EXPECT_EQ (rig.prompts.shown[0].text, "The Preset Level is higher than Max Level Restriction, preset level cannot be set.");
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -60.0);
    EXPECT_FLOAT_EQ (rig.controller().getVolume(), -60.0f);
}

TEST_F (MonitorPanel, PresetLevelTwoSendsNoAdapterRecord)
{
    start();
    // Moves the second preset from its -50 to -30 so that the level after the click can only come
    // from the setup's value.
    withSetup ([] (SetupModel& setup) { setup.setPresetLevel (2, -30.0f); });
    auto& p = openPage();
    // A copy taken after opening, since the page's own refreshes may write to the record; only a
    // change made by the click would show as a difference.
    const auto before = adapter().volumeSettings();
    click (p.presetLevel2Button);
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -30.0);
    EXPECT_FLOAT_EQ (rig.controller().getVolume(), -30.0f);
    EXPECT_EQ (adapter().volumeSettings().presetState, before.presetState);
    EXPECT_DOUBLE_EQ (adapter().volumeSettings().presetLevel, before.presetLevel);
}

TEST_F (MonitorPanel, SystemButtons)
{
    start();
    // The calibration button is disabled while the group is not calibrated, and a disabled button
    // ignores triggerClick, so the bypass steps below need this first.
    calibrateGroup();
    auto& p = openPage();
    uitest::pump (50);

    clearWire();
    click (p.muteAllButton);
    EXPECT_TRUE (rig.setup().volumeMute);
    EXPECT_EQ (rig.controllerRig.frames (0x2B), Frames { "01 2B 01" });
    EXPECT_EQ (stateOf (kFirst), "muted");
    EXPECT_EQ (stateOf (kSecond), "muted");

    // Play All must undo the mute at three places: the button's shown state, the setup's flag and
    // the state of each monitor.
    click (p.playAllButton);
    EXPECT_FALSE (p.muteAllButton.getToggleState());
    EXPECT_FALSE (rig.setup().volumeMute);
    EXPECT_EQ (stateOf (kFirst), "normal");
    EXPECT_EQ (stateOf (kSecond), "normal");

    // Set before the log is cleared, so the frames of this move are not counted with those of the
    // dim.
    p.volumeSlider.setValue (-30.0, juce::sendNotificationSync);
    clearWire();
    click (p.dimAllButton);
    // The dim, then the level once more from the full refresh.
    EXPECT_EQ (rig.controllerRig.broadcasts (0x1F), (Frames { "FF 1F 00 67 9F", "FF 1F 00 67 9F" }));

    // Shown on while the calibration is active: a click asks for the bypass; shown off ends it.
    p.calibrationButton.setToggleState (true, juce::dontSendNotification);
    click (p.calibrationButton);
    EXPECT_TRUE (rig.controller().isCalibrationBypassActive());
    p.calibrationButton.setToggleState (false, juce::dontSendNotification);
    click (p.calibrationButton);
    EXPECT_FALSE (rig.controller().isCalibrationBypassActive());

    // No bass-managed subwoofer: every click leaves the bypass button disabled.
    EXPECT_FALSE (p.bassManagementButton.isEnabled());
}

TEST_F (MonitorPanel, BassManagementBypass)
{
    // The crossover frequency is what makes the added subwoofer bass-managed. It is set before the
    // page opens, because the bypass button is enabled only when the setup has such a subwoofer.
    start ({ { kSubwoofer, "T630A", 1, 2, true } });
    {
        const Lock lock (rig.controller().nodeListMutex);
        (void) rig.controllerRig.node (kSubwoofer)->model()->setCrossoverFrequency (85, false);
    }
    ASSERT_TRUE (rig.setup().hasBassManagedSubwoofer());
    auto& p = openPage();
    clearWire();
    click (p.bassManagementButton);
    EXPECT_EQ (rig.controllerRig.broadcasts (0x2D), Frames { "FF 2D 01" });
    EXPECT_EQ (rig.controllerRig.broadcasts (0x3D), Frames { "FF 3D 00 01" });
    EXPECT_TRUE (p.bassManagementButton.isEnabled());
}

TEST_F (MonitorPanel, PressOnTheAdapterPictureOpensTheAdapterPopup)
{
    start();
    uitest::ScopedTestMaker adapterPopup (uicommon::ContentKind::adapterPopup, "adapterPopup");
    uitest::ScopedTestMaker referencePopup (uicommon::ContentKind::referenceControllerPopup, "referencePopup");
    auto& p = openPage();
    // release() leaves the fixture's pointer empty and gives the component to the host window, so
    // from here on it is reached through p alone and type() cannot be used.
    rig.host.setContentComponent (page.release());

    p.mouseDown (pressAt (p, p.adapterPictureArea().getCentre(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (adapterPopup.made, 1);
    EXPECT_EQ (adapterPopup.argumentsPassed.adapter, &adapter());
    EXPECT_EQ (referencePopup.made, 0);

    // Outside the picture nothing opens.
    p.mouseDown (pressAt (p, { 300.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (adapterPopup.made, 1);
    // Closes the popup and lets its messages run while the test makers and the page still exist.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    uitest::pump (50);
}

TEST_F (MonitorPanel, PressOnTheReferenceControllerOpensItsPopup)
{
    // The press lands on the same picture area as in the adapter test; the device at address one
    // decides which popup opens. Here the right button is used, and it opens the popup too.
    start ({}, uitest::PageRig::AddressOne::referenceController);
    uitest::ScopedTestMaker adapterPopup (uicommon::ContentKind::adapterPopup, "adapterPopup");
    uitest::ScopedTestMaker referencePopup (uicommon::ContentKind::referenceControllerPopup, "referencePopup");
    auto& p = openPage();
    rig.host.setContentComponent (page.release());

    p.mouseDown (pressAt (p, p.adapterPictureArea().getCentre(), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (referencePopup.made, 1);
    EXPECT_EQ (adapterPopup.made, 0);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    uitest::pump (50);
}

TEST_F (MonitorPanel, DelayedCallsOutliveThePage)
{
    start();
    // Signal sensing must be enabled and the system powered before the page opens, so that opening
    // it disarms sensing and queues the call that arms it again.
    withSetup ([] (SetupModel& setup) {
        setup.signalDetectionEnabled = true;
        setup.systemPowerStatus = 1;
    });
    rig.controller().signalDetectionArmed.store (true);
    openPage();
    EXPECT_FALSE (rig.controller().signalDetectionArmed.load()) << "disarmed until the delayed call";

    std::vector<int> delays;
    for (const auto& call : rig.delayedCalls.calls)
        delays.push_back (call.milliseconds);
    // The delays are compared in the order in which the page queued them, not in the order in
    // which they would fall due.
    EXPECT_EQ (delays, (std::vector<int> { 10000, 2000, 3000 }));

    // Armed again by hand so that the next check shows the destructor disarming it, not the value
    // left by the constructor.
    rig.controller().signalDetectionArmed.store (true);
    page.reset();
    EXPECT_FALSE (rig.controller().signalDetectionArmed.load());
    EXPECT_EQ (rig.host.versionTextMade, 1);

    // Broadcasts and the queued calls find no page.
    rig.controller().levelChanged.sendChangeMessage();
    rig.controller().controllerStateChanged.sendChangeMessage();
    adapter().monitorUpdated.sendChangeMessage();
    uitest::pump (30);
    // Runs the queued calls at once, without their delays. Those that need the page must notice
    // that it is gone, while the arming call works on the controller alone and must still act.
    rig.delayedCalls.runAll();
    EXPECT_TRUE (rig.controller().signalDetectionArmed.load()) << "the 3000 ms call arms signal sensing";
}

// ---- refreshes ----

TEST_F (MonitorPanel, PresetButtonsFollowTheReferenceLevel)
{
    start();
    auto& p = openPage();
    // Captions add the offset of 93 to the preset: -40 gives 53, -50 gives 43 and -40.5 gives
    // 52.5, with a decimal only where it is needed. The first row has the reference switched on
    // but no calibrated level, so the button is disabled, shown off, and the captions stay in dB.
    const struct
    {
        bool referenceOn;
        float calibrated;
        float preset1;
        const char* referenceCaption;
        bool referenceEnabled;
        const char* caption1;
        const char* caption2;
    } rows[] {
        { true, -120.0f, -40.0f, "No Ref Level", false, "-40.0 dB", "-50.0 dB" },
        { false, -20.0f, -40.0f, "SPL", true, "-40.0 dB", "-50.0 dB" },
        { true, -20.0f, -40.0f, "SPL", true, "53 dBSPL", "43 dBSPL" },
        { true, -20.0f, -40.5f, "SPL", true, "52.5 dBSPL", "43 dBSPL" },
    };
    for (const auto& row : rows)
    {
        {
            const Lock lock (rig.controller().nodeListMutex);
            group().setReferenceLevelActive (row.referenceOn);
            group().setLoudness (-23, 73, row.calibrated);
            group().setPresetLevel (1, row.preset1);
            group().setPresetLevel (2, -50.0f);
        }
        p.updatePresetButtons();
        SCOPED_TRACE (row.caption1);
        EXPECT_EQ (p.referenceLevelButton.getButtonText(), row.referenceCaption);
        EXPECT_EQ (p.referenceLevelButton.isEnabled(), row.referenceEnabled);
        EXPECT_EQ (p.referenceLevelButton.getToggleState(), row.referenceOn && row.referenceEnabled);
        // The link bar follows whether a reference level exists, not whether it is switched on: in
        // the second row it shows although the button is off.
        EXPECT_EQ (p.linkBar.isVisible(), row.referenceEnabled);
        EXPECT_EQ (p.presetLevel1Button.getButtonText(), row.caption1);
        EXPECT_EQ (p.presetLevel2Button.getButtonText(), row.caption2);
    }
}

TEST_F (MonitorPanel, PresetTogglesFollowTheAdapterLevel)
{
    start();
    auto& p = openPage();
    // Writes the level into the adapter's record and refreshes by hand. The refresh compares that
    // level with the group's two presets, lights the matching button and stores in presetState
    // whether it was the first.
    const auto atLevel = [&] (double level) {
        auto record = adapter().volumeSettings();
        record.level = level;
        adapter().vol.set (record);
        p.updatePresetButtons();
    };
    atLevel (-40.0);
    EXPECT_TRUE (p.presetLevel1Button.getToggleState());
    EXPECT_FALSE (p.presetLevel2Button.getToggleState());
    EXPECT_TRUE (adapter().volumeSettings().presetState);
    atLevel (-50.0);
    EXPECT_FALSE (p.presetLevel1Button.getToggleState());
    EXPECT_TRUE (p.presetLevel2Button.getToggleState());
    EXPECT_FALSE (adapter().volumeSettings().presetState);

    // Without an active group nothing changes.
    {
        const Lock lock (rig.controller().nodeListMutex);
        rig.setup().activateGroup (0);
    }
    // The level now equals the first preset, yet the second button stays lit from before: without
    // a group the refresh leaves the toggles untouched.
    atLevel (-40.0);
    EXPECT_FALSE (p.presetLevel1Button.getToggleState());
    EXPECT_TRUE (p.presetLevel2Button.getToggleState());
}

TEST_F (MonitorPanel, CalibrationButton)
{
    start();
    auto& p = openPage();
    const auto calibrated = [&] (const juce::String& text) {
        const Lock lock (rig.controller().nodeListMutex);
        group().setCalibrationTexts ("", text);
    };

    calibrated ("Not calibrated!");
    p.updateCalibrationButton();
    EXPECT_EQ (p.calibrationButton.getButtonText(), "Not Calibrated");
    EXPECT_FALSE (p.calibrationButton.isEnabled());

    // Text after the word, such as a date, is not part of the caption; the button shows the bare
    // status.
    calibrated ("Calibrated 2026-12-01");
    p.updateCalibrationButton();
    EXPECT_EQ (p.calibrationButton.getButtonText(), "Calibrated");
    EXPECT_TRUE (p.calibrationButton.isEnabled());
    EXPECT_TRUE (p.calibrationButton.getToggleState());

    {
        const Lock lock (rig.controller().nodeListMutex);
        const juce::String text ("CalibrationStatusFlag:4\n");
        // The stream reads from the string's own memory because the last argument asks for no
        // copy, so the string has to be declared first and outlive it.
        juce::MemoryInputStream record (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        // The stream ends before "Data_End": the key read counts all the same.
        (void) rig.controllerRig.node (kSecond)->model()->readSetupRecord (record);
    }
    p.updateCalibrationButton();
    // A status flag of 4 on one monitor is enough for the asterisk, although the group's text has
    // not changed.
    EXPECT_EQ (p.calibrationButton.getButtonText(), "Calibrated*");

    // The bypass takes precedence over the asterisk in the caption. The flag is global; the
    // fixture's destructor clears it.
    calibrationBypassActive.store (true);
    p.updateCalibrationButton();
    EXPECT_EQ (p.calibrationButton.getButtonText(), "Cal Bypassed");
    EXPECT_FALSE (p.calibrationButton.getToggleState());
}

TEST_F (MonitorPanel, RefreshLevelFollowsTheAdapter)
{
    start();
    withSetup ([] (SetupModel& setup) { setup.setMaxLevelLimit (-30.0f); });
    auto& p = openPage();
    p.volumeSlider.setValue (-40.0, juce::dontSendNotification);
    // Hidden by hand so that the refresh has to show it again once the level has moved from -40 to
    // the limit of -30.
    p.maxLevelLabel.setVisible (false);
    int sliderNotifications = 0;
    p.volumeSlider.onValueChange = [&] { ++sliderNotifications; };

    auto record = adapter().volumeSettings();
    record.level = -30.0;
    adapter().vol.set (record);
    p.refreshLevel();
    // Gives a notification that was queued instead of sent at once the chance to be counted. The
    // slider must follow the adapter silently, or the level would be sent out again.
    uitest::pump (30);
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -30.0);
    EXPECT_TRUE (p.maxLevelLabel.isVisible()) << "at the restriction";
    EXPECT_EQ (sliderNotifications, 0);

    // Equal levels leave the label as it is.
    p.maxLevelLabel.setVisible (false);
    p.refreshLevel();
    EXPECT_FALSE (p.maxLevelLabel.isVisible());
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -30.0);
}

TEST_F (MonitorPanel, UpdateFromSystemState)
{
    start();
    auto& p = openPage();
    withSetup ([] (SetupModel& setup) {
        setup.volumeDim = true;
        setup.volumeMute = true;
        setup.subwooferBypass = true;
    });
    auto record = adapter().volumeSettings();
    record.level = -25.0;
    adapter().vol.set (record);
    // Cleared first, because the update is expected to set it.
    rig.controller().networkChanged.store (false);
    // The button is switched on by hand and the setup asks for the bypass too, yet without a
    // bass-managed subwoofer the update must both disable it and switch it off.
    p.bassManagementButton.setToggleState (true, juce::dontSendNotification);

    p.updateFromSystemState();
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -25.0);
    EXPECT_TRUE (rig.controller().networkChanged.load());
    EXPECT_TRUE (p.dimAllButton.getToggleState());
    EXPECT_TRUE (p.muteAllButton.getToggleState());
    EXPECT_FALSE (p.bassManagementButton.isEnabled()) << "no bass-managed subwoofer";
    EXPECT_FALSE (p.bassManagementButton.getToggleState());
}

TEST_F (MonitorPanel, SplReadOut)
{
    start();
    auto& p = openPage();
    adapter().microphonePresent.store (0);
    p.timerCallback();
    EXPECT_EQ (p.splLabel.getText(), "");

    // -60 dB full scale from the legacy adapter's raw value.
    adapter().microphonePresent.store (1);
    // 2147483 is about a thousandth of 2 to the power of 31, and a factor of 0.001 is -60 dB.
    adapter().microphoneRmsRaw.store (2147483);
    adapter().setMicrophoneSensitivityCorrection (1.7);
    adapter().setMicrophoneSensitivity (-30.2);
    p.timerCallback();
    EXPECT_EQ (p.splLabel.getText(), "25 dBSPL");
}

TEST_F (MonitorPanel, SplReadOutOfTheReferenceController)
{
    start ({}, uitest::PageRig::AddressOne::referenceController);
    auto& p = openPage();
    auto values = adapter().monitorValues();
    // The reference controller delivers the sound pressure level itself, so no sensitivity enters
    // the calculation; 85.4 is shown as a whole number.
    values.micRms = 85.4;
    values.micPlugged = true;
    adapter().mon.set (values);
    adapter().online.store (true);
    p.timerCallback();
    EXPECT_EQ (p.splLabel.getText(), "85 dBSPL");
}

// ---- notifications and prompts ----

TEST_F (MonitorPanel, LevelNotificationMovesTheSlider)
{
    start();
    auto& p = openPage();
    auto record = adapter().volumeSettings();
    record.level = -33.0;
    // The record is written before the message is sent: the notification carries no level, and the
    // page reads it from the adapter when the message is handled.
    adapter().vol.set (record);
    rig.controller().levelChanged.sendChangeMessage();
    uitest::pump (30);
    EXPECT_DOUBLE_EQ (p.volumeSlider.getValue(), -33.0);
}

TEST_F (MonitorPanel, PowerOffPrompt)
{
    start();
    withSetup ([] (SetupModel& setup) { setup.systemPowerStatus = 0; });
    auto& p = openPage();
    // Drops the calls queued by opening the page, so that the list holds just what the prompt's
    // answer adds.
    rig.delayedCalls.calls.clear();
    clearWire();

    rig.prompts.answers = { false };
    // Called directly instead of through a change message, so the prompt has been asked and
    // answered when the call returns. With Cancel, neither a frame nor a delayed call may follow.
    p.changeListenerCallback (&rig.controller().signalDetectionPowerOff);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::question);
    EXPECT_EQ (rig.prompts.shown[0].title, "RUX System Power");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Ok");
    EXPECT_EQ (rig.prompts.shown[0].secondButton, "Cancel");
    EXPECT_EQ (p.headerIcons.powerIcon.getTooltip(), "Power up system");
    EXPECT_TRUE (rig.controllerRig.network().log().empty());
    EXPECT_TRUE (rig.delayedCalls.calls.empty());

    rig.prompts.answers = { true };
    p.changeListenerCallback (&rig.controller().signalDetectionPowerOff);
    EXPECT_FALSE (rig.controllerRig.network().log().empty()) << "the power-up frames";
    ASSERT_EQ (rig.delayedCalls.calls.size(), 1u);
    EXPECT_EQ (rig.delayedCalls.calls[0].milliseconds, 3000);
}

TEST_F (MonitorPanel, ControllerStateAndStartupNotifications)
{
    start();
    auto& p = openPage();
    p.changeListenerCallback (&rig.controller().controllerStateChanged);
    EXPECT_TRUE (rig.host.closeFilters.contains ("group")) << "every tool window but the reference controller's";

    p.changeListenerCallback (&rig.controller().startupLevelActive);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    // This box is only shown and wants no answer, which is why no scripted answer is prepared for
    // it.
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[0].title, "Startup Level");
    EXPECT_EQ (rig.prompts.shown[0].text, "Startup level active, please turn the wired potentiometer below the "
                                          "startup level to activate potentiomenter.");
}

TEST_F (MonitorPanel, DailyDosePrompt)
{
    start ({}, uitest::PageRig::AddressOne::referenceController);
    auto& p = openPage();
    Z120DoseSettings dose;
    dose.dose = 100.0;
    dose.weight = "C";
    dose.stand = "MODE2";
    adapter().dose.set (dose);
    // Simulates one new reading: the rest of the monitor record is kept, and the callback runs
    // synchronously.
    const auto monitorDose = [&] (double d) {
        auto values = adapter().monitorValues();
        values.dose = d;
        adapter().mon.set (values);
        p.changeListenerCallback (&adapter().monitorUpdated);
    };

    rig.prompts.answers = { false };
    monitorDose (100.0);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Sound exposure dose");
    EXPECT_EQ (rig.prompts.shown[0].text, "Your daily sound exposure dose is full! Are you starting a new session "
                                          "and want to reset the daily sound exposure dose?");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Yes");
    EXPECT_DOUBLE_EQ (adapter().dose.get().dose, 100.0) << "No keeps the dose";

    // The dose is still full, but the question has been put already, so a repeated reading must
    // not ask again.
    monitorDose (100.0);
    EXPECT_EQ (rig.prompts.shown.size(), 1u);

    auto* device = dynamic_cast<sim::SimReferenceController*> (
        rig.controllerRig.network().findDevice (sim::makeAdapterState (6).uniqueId));
    ASSERT_NE (device, nullptr);
    // The simulated device gets the full dose as well, so that the zeros read from it at the end
    // are the result of the reset and not its starting values.
    device->monitor.dose = 100.0;
    device->dose.weight = "C";
    device->dose.stand = "MODE2";
    rig.prompts.answers = { true };
    // A reading below the full dose makes the question possible again; the next full one then asks
    // for the second time.
    monitorDose (0.0);
    monitorDose (100.0);
    EXPECT_EQ (rig.prompts.shown.size(), 2u);
    // The reset changes only the dose. Weighting and standard have to survive, since the settings
    // are sent to the controller as one record.
    EXPECT_DOUBLE_EQ (adapter().dose.get().dose, 0.0);
    EXPECT_EQ (adapter().dose.get().weight, "C");
    EXPECT_EQ (adapter().dose.get().stand, "MODE2");
    // The reset reaches the controller, which meters afresh.
    EXPECT_EQ (device->dose.dose, 0.0);
    EXPECT_TRUE (adapter().queryMonitor());
    EXPECT_DOUBLE_EQ (adapter().monitorValues().dose, 0.0);
}

TEST_F (MonitorPanel, SplTooltipFollowsTheWeighting)
{
    start ({}, uitest::PageRig::AddressOne::referenceController);
    auto& p = openPage();
    Z120DoseSettings dose;
    dose.weight = "a";
    adapter().dose.set (dose);
    // The tooltip is brought up to date when the mouse enters the label, so the new weighting
    // shows only after this event. The lower-case letter in the record appears as a capital.
    p.mouseEnter (pressAt (p.splLabel, {}, {}));
    EXPECT_EQ (p.splLabel.getTooltip(), "Microphone sound pressure level (A-weighted).");
}

TEST_F (MonitorPanel, LegacyAdapterSplTooltipIsZWeighted)
{
    start();
    auto& p = openPage();
    Z120DoseSettings dose;
    // A weighting is stored on purpose: with the legacy adapter the tooltip must ignore it.
    dose.weight = "C";
    adapter().dose.set (dose);
    p.mouseEnter (pressAt (p.splLabel, {}, {}));
    EXPECT_EQ (p.splLabel.getTooltip(), "Microphone sound pressure level (Z-weighted).");
}

// ---- the companion link and the version check ----

class RecordingCompanionLink : public CompanionLinkHook
{
public:
    // Installs itself as the program-wide hook and removes itself at its end, so it must exist
    // before the page's calls run. Copying is ruled out because the end of a copy would remove the
    // hook while the first object is still in use.
    RecordingCompanionLink() { install (this); }
    ~RecordingCompanionLink() override { install (nullptr); }
    RecordingCompanionLink (const RecordingCompanionLink&) = delete;
    RecordingCompanionLink& operator= (const RecordingCompanionLink&) = delete;

    void createClient() override { ++created; client = true; }
    bool clientExists() const override { return client; }
    void deleteClient() override { client = false; }
    void sendTesselIdBypass() override { ++bypassesSent; }

    // The tests also write this flag directly, to pretend that a client exists without running the
    // page's delayed call.
    bool client = false;
    int created = 0;
    int bypassesSent = 0;
};

class AnsweringCloud : public CloudHook
{
public:
    explicit AnsweringCloud (juce::String reply) : answer (std::move (reply)) { install (this); }
    ~AnsweringCloud() override { install (nullptr); }
    AnsweringCloud (const AnsweringCloud&) = delete;
    AnsweringCloud& operator= (const AnsweringCloud&) = delete;

    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override { return true; }
    // Asked on the page's worker thread: counted only once the hook is no longer touched.
    juce::String checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> = {}) override
    {
        juce::String reply = answer;
        ++asked;
        return reply;
    }

    // Constant, because the page's worker thread reads it while the test thread polls the atomic
    // counter beside it.
    const juce::String answer;
    std::atomic<int> asked { 0 };
};

TEST_F (MonitorPanel, TesselIdStatus)
{
    start ({}, uitest::PageRig::AddressOne::referenceController);
    RecordingCompanionLink link;
    auto& p = openPage();
    EXPECT_FALSE (p.tesselIdIcon.isVisible());

    // The icon needs an existing client. Its text then depends on the adapter's records: with tid
    // set it reads as on while the output is the headphone, and as bypassed when the output is
    // analog.
    link.client = true;
    auto audio = adapter().audioSettings();
    audio.tid = true;
    adapter().audio.set (audio);
    auto connectors = adapter().connectorSettings();
    connectors.out = "HEADPHONE";
    adapter().conn.set (connectors);
    link.bypassesSent = 0;
    p.updateTesselIdStatus();
    EXPECT_TRUE (p.tesselIdIcon.isVisible());
    EXPECT_EQ (p.tesselIdIcon.getTooltip(), "TesselID On");
    EXPECT_EQ (link.bypassesSent, 1);

    connectors.out = "ANALOG";
    adapter().conn.set (connectors);
    p.updateTesselIdStatus();
    EXPECT_EQ (p.tesselIdIcon.getTooltip(), "TesselID bypassed");

    page.reset();
    EXPECT_FALSE (link.client) << "the page deletes the client";
}

TEST_F (MonitorPanel, CompanionClientIsMadeOnlyWhileThePageLives)
{
    start();
    RecordingCompanionLink link;
    openPage();
    page.reset();
    // The page has gone while its calls were still queued. Running them must not make a client
    // that no page would delete.
    rig.delayedCalls.runAll();
    EXPECT_EQ (link.created, 0);

    openPage();
    rig.delayedCalls.runAll();
    EXPECT_EQ (link.created, 1);
}

// The main view makes the new panel before the old one goes: the old one's end deletes the
// client and must leave the new one's start-up calls alive.
TEST_F (MonitorPanel, APanelThatReplacesAnotherStillMakesTheCompanionClient)
{
    start();
    RecordingCompanionLink link;
    AnsweringCloud cloud ("yes");
    openPage();
    rig.delayedCalls.runAll();
    ASSERT_EQ (link.created, 1);

    rig.delayedCalls.calls.clear();
    // Built while the old page is still alive, in the order the main view uses. The calls were
    // cleared just before, so the ones run later were queued by the newer panel.
    auto newer = std::make_unique<MonitorControllerComponent> (rig.controller());
    page.reset();
    EXPECT_FALSE (link.client) << "the old panel deleted its client";
    // The old panel may already have asked, so the count is compared with its present value and
    // not with zero. The old panel's worker has ended with its destructor, so a further rise comes
    // from the new one.
    const int askedBefore = cloud.asked.load();
    rig.delayedCalls.runAll();
    EXPECT_EQ (link.created, 2) << "the new panel's call made the client again";
    EXPECT_TRUE (link.client);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return cloud.asked.load() > askedBefore; }, 30000))
        << "the new panel asks for a newer version too";
    newer.reset();
    EXPECT_FALSE (link.client);
}

TEST_F (MonitorPanel, SoftwareUpdateQuestion)
{
    start();
    {
        AnsweringCloud cloud ("yes");
        openPage();
        rig.delayedCalls.runAll();
        // The answer comes from the worker thread and the question is put on the message thread,
        // so both need pumping. The 30 seconds are an upper bound; the wait ends as soon as the
        // prompt appears.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.prompts.shown.empty(); }, 30000))
            << "no question; the cloud was asked " << cloud.asked.load() << " times";
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, "Software update available");
        EXPECT_EQ (rig.prompts.shown[0].text, "Do you want to download the new TAV version?");
        // The page must go before the block ends, because the cloud hook is declared in the block
        // and the page's worker may still use it until the page is destroyed.
        page.reset();
    }
    rig.prompts.shown.clear();
    {
        AnsweringCloud cloud ("no");
        openPage();
        rig.delayedCalls.runAll();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return cloud.asked.load() > 0; }, 30000)) << "the cloud was not asked";
        // The count rises before the page has handled the answer, so a little more pumping is
        // needed before the absence of a question means anything.
        uitest::pump (30);
        EXPECT_TRUE (rig.prompts.shown.empty());
        page.reset();
    }
    {
        // The page goes before the answer arrives.
        AnsweringCloud cloud ("yes");
        openPage();
        rig.delayedCalls.runAll();
        page.reset();
        ASSERT_TRUE (uitest::pumpUntil ([&] { return cloud.asked.load() > 0; }, 30000)) << "the cloud was not asked";
        uitest::pump (30);
        EXPECT_TRUE (rig.prompts.shown.empty());
    }
}

// Asks the cloud stand-in, whose latest-version route is held, as the program's hook does.
class HeldCloud : public CloudHook
{
public:
    explicit HeldCloud (MainController& mainController) : controller (mainController) { install (this); }
    ~HeldCloud() override { install (nullptr); }
    HeldCloud (const HeldCloud&) = delete;
    HeldCloud& operator= (const HeldCloud&) = delete;

    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override { return true; }
    juce::String checkLatestVersion (std::shared_ptr<platform::HttpCancelToken> cancel = {}) override
    {
        platform::HttpRequest request;
        request.address = controller.cloudFitoraUrl + "tav-latest-version.php";
        // Ten minutes, far longer than the test runs, so that the request to the held route can
        // end here only by its cancel token.
        request.timeoutMs = 600000;
        request.cancel = std::move (cancel);
        (void) controller.cloudTransport().send (request);
        // Set after send has returned, which lets the test see whether the worker is still waiting
        // inside the request.
        returned = true;
        return "yes";
    }

    MainController& controller;
    std::atomic<bool> returned { false };
};

TEST_F (MonitorPanel, TheVersionCheckEndsWithThePage)
{
    start();
    controllertest::CloudStandInRig cloud (rig.controllerRig.folders.at ("cloud"));
    ASSERT_TRUE (cloud.started);
    cloud.connect (rig.controller());
    sim::CloudRoute held;
    held.held = true;
    // The path must be the one that HeldCloud asks for; a held route takes the request and leaves
    // it unanswered.
    cloud.server->setRoute ("GET", std::string (sim::CloudServer::kFitoraRootPath) + "tav-latest-version.php", held);
    HeldCloud hook (rig.controller());

    openPage();
    rig.delayedCalls.runAll();
    // Waits up to 1000 times 10 ms for the request to arrive. Destroying the page earlier could
    // end the worker before it is inside the request, and the cancelling would go untested.
    for (int i = 0; i < 1000 && cloud.server->requests().empty(); ++i)
        uitest::pump (10);
    ASSERT_FALSE (cloud.server->requests().empty());
    EXPECT_FALSE (hook.returned.load());
    page.reset();
    EXPECT_TRUE (hook.returned.load()) << "the worker has ended when the page's destructor returns";
    uitest::pump (30);
    EXPECT_TRUE (rig.prompts.shown.empty());
}

// "Yes" hands the product page to the desktop's opener as one argument.
TEST_F (MonitorPanel, TheProductPageOpensWithTheDefaultProgram)
{
    start();
    std::vector<juce::StringArray> launched;
    // The launcher records the arguments and starts nothing; returning true reports success to the
    // caller.
    platform::setProgramLauncher ([&launched] (const juce::StringArray& arguments) {
        launched.push_back (arguments);
        return true;
    });
    // The characters after the question mark would split or expand the address in a shell, so
    // finding it whole shows that it was passed as a single argument.
    const juce::String address ("https://example.invalid/tav?a=1;b=$(x)");
    appProperties->setValue ("ProductPageAddress", address);
    auto& p = openPage();
    rig.prompts.answers.push_back (true);
    p.offerSoftwareUpdate();
    // Restored before the assertions, since a failed ASSERT leaves the test at once and the
    // launcher would keep a reference to the destroyed vector.
    platform::setProgramLauncher ({});
    ASSERT_EQ (launched.size(), 1u);
    ASSERT_EQ (launched[0].size(), 2);
    EXPECT_EQ (launched[0][1], address);
}

TEST_F (MonitorPanel, StatesScreenshot)
{
    start ({}, uitest::PageRig::AddressOne::referenceController);
    calibrateGroup();
    {
        const Lock lock (rig.controller().nodeListMutex);
        group().setReferenceLevelActive (true);
        group().setLoudness (-23, 73, -20.0f);
        const juce::String text ("CalibrationStatusFlag:4\n");
        juce::MemoryInputStream record (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        (void) rig.controllerRig.node (kFirst)->model()->readSetupRecord (record);
    }
    auto values = adapter().monitorValues();
    values.micRms = 78.0;
    values.micPlugged = true;
    adapter().mon.set (values);
    adapter().online.store (true);

    auto& p = openPage();
    p.setSize (900, 600);
    // Called by hand so that the sound level is on the picture without waiting for the timer.
    p.timerCallback();
    EXPECT_EQ (p.calibrationButton.getButtonText(), "Calibrated*");
    EXPECT_TRUE (p.referenceLevelButton.getToggleState());
    EXPECT_EQ (p.splLabel.getText(), "78 dBSPL");
    EXPECT_TRUE (uitest::saveScreenshot (p, "monitor-panel-states"));
}

TEST_F (MonitorPanel, Screenshot)
{
    start();
    auto& p = openPage();
    // The same size as in the layout test, wide enough for the grid and the Play All button to
    // show.
    p.setSize (900, 600);
    EXPECT_TRUE (uitest::saveScreenshot (p, "monitor-panel"));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
