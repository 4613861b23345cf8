/*
 * Tests InfoPanel against a simulated adapter and network: layout, texts, colours, microphone
 * reading, buttons, logo and closing timer. The fixture starts a rig with one loudspeaker; a test
 * then sets levels, group data or device state and opens a panel, which shows that state from its
 * construction on. Where an already open panel has to follow a change, the test sends the change
 * message itself or pumps the message loop. start() has to run before the other helpers, which all
 * work on the started rig.
 */
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "sim/SimLegacyAdapter.h"
#include "sim/SimNetworkJson.h"
#include "ui/common/ThemeColours.h"
#include "ui/panel/InfoPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr uint32_t kInGroup = 0x10A001;
// This and the next constant are event codes queued on the simulated adapter; the second carries
// the raw RMS value.
constexpr uint8_t kMicrophoneAttached = 0x32;
constexpr uint8_t kMicrophoneRms = 0xDD;

class LevelPanel : public ::testing::Test
{
protected:
    void start (uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter)
    {
        ASSERT_TRUE (rig.start (addressOne, { { kInGroup, "V830A", 1, 0, true } }));
    }

    MainController& controller() { return rig.controller(); }
    Adapter& adapter() { return *controller().getAdapter(); }
    // The delay is in seconds: 3 gives a 3000 ms timer, while 0 or less starts none.
    std::unique_ptr<InfoPanel> open (int delay = 3) { return std::make_unique<InfoPanel> (controller(), delay); }

    // Reads the whole record, changes three fields and writes it back, so the other volume
    // settings survive. Leaving out mute and dim clears them.
    void setLevel (double level, bool mute = false, bool dim = false)
    {
        auto volume = adapter().volumeSettings();
        volume.level = level;
        volume.mute = mute;
        volume.dim = dim;
        adapter().vol.set (volume);
    }

    // The rig starts with its first group active.
    void noActiveGroup()
    {
        // Index 0 stands for no active group; groups count from 1.
        controller().activateGroup (0);
        ASSERT_EQ (rig.setup().getActiveGroupIndex(), 0);
    }

    // The first group, active, changed as the test needs.
    void activeGroup (const std::function<void (GroupRecord&)>& change)
    {
        controller().activateGroup (1);
        // Taken only after the activation, and held while change runs, so the record is edited
        // under the node list lock.
        const Lock lock (controller().nodeListMutex);
        GroupRecord* group = rig.setup().getActiveGroupRecord();
        ASSERT_NE (group, nullptr);
        change (*group);
    }

    // Expected colours come from the rig's own look and feel, so the tests compare theme entries
    // and not fixed values.
    juce::Colour theme (int colourId) { return rig.lookAndFeel->findColour (colourId); }
    static juce::Colour background (juce::Label& label) { return label.findColour (juce::Label::backgroundColourId); }

    uitest::PageRig rig;
};
} // namespace

TEST_F (LevelPanel, BuiltAsLaidOut)
{
    start();
    auto panel = open();
    EXPECT_EQ (panel->getWidth(), 400);
    EXPECT_EQ (panel->getHeight(), 180);
    EXPECT_EQ (panel->groupLabel.getBounds(), juce::Rectangle<int> (52, 18, 340, 28));
    EXPECT_EQ (panel->levelLabel.getBounds(), juce::Rectangle<int> (56, 80, 160, 60));
    EXPECT_EQ (panel->statusLabel.getBounds(), juce::Rectangle<int> (239, 112, 157, 22));
    EXPECT_EQ (panel->micCaption.getText(), "Mic (dB SPL)");
    EXPECT_EQ (panel->statusCaption.getText(), "System Status:");
    EXPECT_EQ (panel->groupCaption.getText(), "Group Preset:");
    EXPECT_EQ (panel->levelLabel.getFont().getHeight(), 60.0f);

    // The rows hold references to the panel's buttons, so the panel must outlive the table. Each
    // button is 18 high and starts 22 below the one before, which leaves gaps of 4.
    const struct
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
        int y;
        int onColour;
    } buttons[] = {
        { panel->muteButton, "M", "Mute", 5, themeRedColourId },
        { panel->dimButton, "D", "Dim", 27, themeAmberColourId },
        { panel->preset1Button, "P1", "Preset Level1", 49, themeGreenColourId },
        { panel->preset2Button, "P2", "Preset Level2", 71, themeGreenColourId },
        { panel->bassManagementButton, "BM", "Bass management bypass", 93, themeRedColourId },
        { panel->calibrationButton, "C", "Calibration bypass", 115, themeGreenColourId },
    };
    for (const auto& row : buttons)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_EQ (row.button.getTooltip(), row.tooltip);
        EXPECT_EQ (row.button.getBounds(), juce::Rectangle<int> (0, row.y, 40, 18));
        EXPECT_TRUE (row.button.getClickingTogglesState());
        EXPECT_EQ (row.button.findColour (juce::TextButton::buttonOnColourId), theme (row.onColour));
    }
    EXPECT_FALSE (panel->calibrationButton.isEnabled());

    // A theme change recolours the buttons.
    juce::LookAndFeel_V4 other;
    other.setColour (themeRedColourId, juce::Colours::hotpink);
    panel->setLookAndFeel (&other);
    EXPECT_EQ (panel->muteButton.findColour (juce::TextButton::buttonOnColourId), juce::Colours::hotpink);
    // other is declared after panel and so destroyed before it; the panel has to let go of it
    // first.
    panel->setLookAndFeel (nullptr);
}

TEST_F (LevelPanel, GroupAndLevelTexts)
{
    start();
    noActiveGroup();
    setLevel (-30.0);
    {
        auto panel = open();
        EXPECT_EQ (panel->groupLabel.getText(), "No Group Selected");
        EXPECT_EQ (panel->groupLabel.getTooltip(), "No Group Selected");
        EXPECT_EQ (panel->levelLabel.getText(), "-30.0");
        EXPECT_EQ (panel->levelCaption.getText(), "Level (dBFS)");
    }

    activeGroup ([] (GroupRecord& group) { group.setName ("Room"); });
    {
        auto panel = open();
        EXPECT_EQ (panel->groupLabel.getText(), "Room");
        EXPECT_EQ (panel->groupLabel.getTooltip(), "Room");
        EXPECT_EQ (panel->levelLabel.getText(), "-30.0") << "no reference level";
        EXPECT_EQ (panel->levelCaption.getText(), "Level (dBFS)");
    }

    {
        const Lock lock (controller().nodeListMutex);
        GroupRecord* group = rig.setup().getActiveGroupRecord();
        // 73 dB SPL at -23 dB makes an offset of 73 + 23 = 96, so a level of -30 shows as 66.0
        // and, further down, -20 as 76.0.
        group->setLoudness (-23, 73, -23.0f);
        group->setReferenceLevelActive (true);
    }
    auto panel = open();
    EXPECT_EQ (panel->levelLabel.getText(), "66.0");
    EXPECT_EQ (panel->levelCaption.getText(), "Level (dB SPL)");

    // A level change reaches the open panel.
    setLevel (-20.0);
    // Listeners run before this call returns, so the label can be checked without pumping
    // messages.
    controller().levelChanged.sendSynchronousChangeMessage();
    EXPECT_EQ (panel->levelLabel.getText(), "76.0");
}

TEST_F (LevelPanel, LevelAndStatusColours)
{
    start();
    const struct
    {
        const char* what;
        bool mute, dim;
        int colour;
    } rows[] = {
        { "plain", false, false, themeBackgroundColourId },
        { "muted", true, false, themeRedColourId },
        { "dimmed", false, true, themeAmberColourId },
        { "muted and dimmed", true, true, themeRedColourId },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        setLevel (-30.0, row.mute, row.dim);
        auto panel = open();
        EXPECT_EQ (background (panel->levelLabel), theme (row.colour));
        EXPECT_EQ (panel->muteButton.getToggleState(), row.mute);
        EXPECT_EQ (panel->dimButton.getToggleState(), row.dim);
    }

    {
        // The last row left the level muted and dimmed, which does not affect the system status.
        auto panel = open();
        EXPECT_EQ (panel->statusLabel.getText(), "OK");
        EXPECT_EQ (background (panel->statusLabel), theme (themeBackgroundColourId));
    }
    {
        // The scope releases the lock before the next panel is opened.
        const Lock lock (controller().nodeListMutex);
        rig.controllerRig.node (kInGroup)->setOnline (false);
    }
    {
        auto panel = open();
        EXPECT_EQ (panel->statusLabel.getText(), "LS Offline");
        EXPECT_EQ (background (panel->statusLabel), theme (themeRedColourId));
    }

    rig.controllerRig.hid->unplug (sim::kSimAdapterPath);
    // The loss of the adapter is noticed by polling, so this runs passes until the link drops,
    // five at the most. The loudspeaker is still offline here, which shows that the adapter's
    // status takes precedence.
    for (int i = 0; i < 5 && controller().adapterLinked.load(); ++i)
        rig.controllerRig.passes (1);
    auto panel = open();
    EXPECT_EQ (panel->statusLabel.getText(), "Adapter Offline");
    EXPECT_EQ (background (panel->statusLabel), theme (themeRedColourId));
}

TEST_F (LevelPanel, MicrophoneLevel)
{
    start();
    EXPECT_EQ (open()->micLevelLabel.getText(), "-") << "no microphone";

    auto* usb = dynamic_cast<sim::SimLegacyAdapter*> (rig.controllerRig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    ASSERT_NE (usb, nullptr);
    // 20 log10 (raw / 2^31) = -40.5 dB.
    usb->queueEvent (kMicrophoneAttached);
    // About 20.27 million of 2^31, rounded to a whole raw value.
    usb->queueEvent (kMicrophoneRms, (int32_t) std::lround (2147483648.0 * std::pow (10.0, -40.5 / 20.0)));
    // The poll pass picks up the queued events; without it the label would have no reading to
    // show.
    rig.controllerRig.passes (1);
    adapter().setMicrophoneSensitivity (2.7);
    adapter().setMicrophoneSensitivityCorrection (0.0);
    // The parts are cut to whole numbers before they are added: -40.5 becomes -40 and 2.7 becomes
    // 2, so -40 + 2 + 0 + 114 = 76.0, where the uncut sum would be 76.2.
    EXPECT_EQ (open()->micLevelLabel.getText(), "76.0");

    // Sensitivities beyond any whole number are held, not wrapped.
    adapter().setMicrophoneSensitivity (std::nan (""));
    adapter().setMicrophoneSensitivityCorrection (1e300);
    // The NaN sensitivity counts as 0 and the correction is held at the largest 32-bit integer,
    // 2147483647.
    EXPECT_EQ (open()->micLevelLabel.getText(), juce::String::formatted ("%.1f", -40.0 + 2147483647.0 + 114.0));
}

TEST_F (LevelPanel, ButtonsFollowTheGroupAndActThroughTheController)
{
    start();
    noActiveGroup();
    setLevel (-30.0);
    {
        auto panel = open();
        EXPECT_FALSE (panel->bassManagementButton.isEnabled()) << "no bass-managed subwoofer";
        panel->preset1Button.triggerClick();
        // triggerClick only posts the click, so messages must run before the check. As nothing is
        // expected to change, there is no condition to wait for and a fixed time is used.
        uitest::pump (50);
        EXPECT_DOUBLE_EQ (adapter().volumeSettings().level, -30.0) << "no active group: the presets call nothing";
        EXPECT_FALSE (panel->calibrationButton.getToggleState());
    }

    activeGroup ([] (GroupRecord& group) {
        group.setPresetLevel (1, -40.0f);
        group.setPresetLevel (2, -30.0f);
        group.setCalibrationTexts ("Calibrated", "Calibrated 1.1.2026");
    });
    {
        const Lock lock (controller().nodeListMutex);
        // The limit lies below both presets. setLevel writes the record directly, so the -30 set
        // next is not held to it and can match preset 2.
        rig.setup().setMaxLevelLimit (-45.0f);
    }
    setLevel (-30.0);
    auto panel = open();
    EXPECT_FALSE (panel->preset1Button.getToggleState());
    EXPECT_TRUE (panel->preset2Button.getToggleState()) << "the level equals preset 2";
    EXPECT_TRUE (panel->calibrationButton.getToggleState()) << "calibrated, not bypassed";

    panel->preset1Button.triggerClick();
    // Preset 1 asks for -40, which the controller holds to the limit of -45.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return adapter().volumeSettings().level == -45.0; }))
        << adapter().volumeSettings().level;
    // The click itself toggles the button on; the panel's refresh turns it off again, because -45
    // is not the preset's -40.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return ! panel->preset1Button.getToggleState(); })) << "the level is not -40";
    EXPECT_FALSE (panel->preset2Button.getToggleState());

    panel->muteButton.triggerClick();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return controller().isMuteActive(); }));
    panel->dimButton.triggerClick();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return controller().isDimActive(); }));
}

TEST_F (LevelPanel, TheLogoTakesTheThemesColour)
{
    start();
    auto panel = open();
    juce::Image image (juce::Image::ARGB, 400, 180, true);
    // "Dark" with a capital is there to show that the comparison is case-sensitive.
    for (const char* theme : { "dark", "light", "Dark" })
    {
        SCOPED_TRACE (theme);
        rig.properties.setValue ("theme", theme);
        juce::Graphics g (image);
        panel->paint (g);
        ASSERT_NE (panel->logo, nullptr);
        // replaceColour returns true only if it found the green, so it serves as a probe. It also
        // turns that green red, so the "Dark" round passes only if paint colours the logo afresh.
        const bool recoloured = panel->logo->replaceColour (juce::Colour (0xff007a53), juce::Colours::red);
        EXPECT_EQ (recoloured, juce::String (theme) != "dark") << "only exactly \"dark\" keeps the white";
    }
}

TEST_F (LevelPanel, LeavesWhenItsTimeIsUpUnlessTheMouseRestsOnIt)
{
    start();
    EXPECT_FALSE (open (0)->isTimerRunning()) << "0: it never leaves by itself";
    EXPECT_FALSE (open (-1)->isTimerRunning());

    // The panel deletes itself when its time is up, so no smart pointer may own it; the
    // SafePointer turns null when it is gone.
    juce::Component::SafePointer<InfoPanel> panel (new InfoPanel (controller(), 3));
    EXPECT_EQ (panel->getTimerInterval(), 3000);
    bool over = true;
    // Stands in for the real mouse position; the test switches the answer through the captured
    // variable.
    panel->mouseIsOver = [&over] { return over; };
    // Called directly to avoid waiting three seconds. With the mouse over it, the panel stays and
    // its timer keeps running, so it can leave on a later tick.
    panel->timerCallback();
    ASSERT_NE (panel.getComponent(), nullptr);
    EXPECT_TRUE (panel->isTimerRunning());

    over = false;
    panel->timerCallback();
    EXPECT_EQ (panel.getComponent(), nullptr);
}

TEST_F (LevelPanel, Screenshot)
{
    start();
    activeGroup ([] (GroupRecord& group) { group.setName ("Room"); });
    // Dimmed, so the picture includes the amber level background and a lit Dim button.
    setLevel (-30.0, false, true);
    auto panel = open();
    EXPECT_TRUE (uitest::saveScreenshot (*panel, "level-panel-window"));
}
} // namespace
} // namespace TAV_FILE_ID
