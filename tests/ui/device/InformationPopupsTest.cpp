/*
 * Tests what the two device popups show: their layout, the rows filled while they are built and
 * the rows refreshed by timerCallback. Simulated devices with different model codes feed the data,
 * and popups are built directly, without a call-out box. Values stored on a node or its model are
 * read by building a new popup, while live values go from the simulated device through a poll to
 * the node and reach the labels at the next tick. Tests therefore change the state first, poll
 * where the value is a polled one, and then build or tick. The last tests cover the functions that
 * make a popup for a given node, including a node that belongs to a TE subwoofer's output channel.
 */
#include "SettingsDialogRig.h"
#include "devices/ModelCatalogue.h"
#include "hnet/HNetCommand.h"
#include "sim/SimTwowayGen2.h"
#include "support/RecordingUpdaters.h"
#include "support/ui/DrawnText.h"
#include "ui/common/Makers.h"
#include "ui/device/DeviceControlComponent.h"
#include "ui/device/DeviceSettingsDialogs.h"
#include "ui/device/PopupDeviceControl.h"

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr uint32_t kMonitor = 0x10A001;     // V830A, ring 1 index 0
constexpr uint32_t kSecondRing = 0x10A002;  // V820A, ring 2 index 3
constexpr uint32_t kFirstGeneration = 0x20A003;   // U740A
constexpr uint32_t kWooferExtension = 0x30A004;   // N920A
constexpr uint32_t kMainUnit = 0x30A005;          // V845B
constexpr uint32_t kTopHalf = 0x40A006;           // RIDU870Z
constexpr uint32_t kBottomHalf = 0x40A007;        // DUZI870D
constexpr uint32_t kInterface110 = 0x50A008;      // Z110A
constexpr uint32_t kInterface130 = 0x50A009;      // Z130A
constexpr uint32_t kSubwoofer = 0x60A00A;         // T620A

// The popups made by full() and compact() belong to the test and are not put on screen. Tests call
// timerCallback themselves, so that a tick happens at a known point between two checks.
class InformationPopups : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        // The rows hold id, model code, ring and index. Ring and index matter to the identity
        // test, which expects particular MIDI ids for kMonitor and kSecondRing.
        start ({ { kMonitor, "V830A", 1, 0, true },
                 { kSecondRing, "V820A", 2, 3, true },
                 { kFirstGeneration, "U740A", 1, 1, true },
                 { kWooferExtension, "N920A", 1, 2, true },
                 { kMainUnit, "V845B", 1, 3, true },
                 { kTopHalf, "RIDU870Z", 1, 4, true },
                 { kBottomHalf, "DUZI870D", 1, 5, true },
                 { kInterface110, "Z110A", 2, 0, true },
                 { kInterface130, "Z130A", 2, 1, true },
                 { kSubwoofer, "T620A", 2, 2, true } },
               false);
    }

    std::unique_ptr<PopupDeviceControl> full (uint32_t id)
    {
        return std::make_unique<PopupDeviceControl> (rig.controller(), node (id), &tile);
    }
    std::unique_ptr<DeviceControlComponent> compact (uint32_t id)
    {
        return std::make_unique<DeviceControlComponent> (rig.controller(), node (id), &tile);
    }

    // Dereferences the node's model without a check, so it must not be called while a test has set
    // the model to null.
    DeviceModel& model (uint32_t id) { return *node (id)->model(); }

    // Pairs the unit with the woofer extension: each model names the other's serial text.
    void pair (uint32_t mainUnit, uint32_t wooferExtension, bool namedBack = true)
    {
        // With namedBack false the link is one-sided: the main unit names the extension, but the
        // extension names "12345" in place of the unit's serial.
        const auto lock = lockNodes();
        model (mainUnit).setWooferSystemSerial (model (wooferExtension).getSerialText());
        model (wooferExtension).setWooferSystemSerial (namedBack ? node (mainUnit)->serialText() : juce::String ("12345"));
    }

    void giveWooferSystemData (uint32_t wooferExtension, int mode, int crossover, float flatness, float correlated)
    {
        // The setters report whether they took the value, so a value the model refuses fails here
        // and not later as a puzzling label text.
        const auto lock = lockNodes();
        auto& m = model (wooferExtension);
        EXPECT_TRUE (m.setBassExtensionMode (mode, false));
        EXPECT_TRUE (m.setBassExtensionXO (crossover, false));
        EXPECT_TRUE (m.setRatings (flatness, correlated));
    }

    // Gives write access to what the simulated device will report. A change shows in a popup only
    // after pollAll() and then a tick.
    sim::SimNodeStatus& status (uint32_t id) { return rig.controllerRig.device (id).state.nodeStatus; }

    void pollAll() { rig.controllerRig.untilFullPass(); }
};

// Counts direct children only; a button nested inside another child would not be included.
int countButtons (juce::Component& popup)
{
    int buttons = 0;
    for (auto* child : popup.getChildren())
        buttons += dynamic_cast<juce::Button*> (child) != nullptr ? 1 : 0;
    return buttons;
}

// ---- the children ----

TEST_F (InformationPopups, TheFullPopupIsBuiltAsItsTableSays)
{
    auto popup = full (kMonitor);
    auto& r = popup->children();
    EXPECT_EQ (popup->getWidth(), 430);
    EXPECT_EQ (popup->getHeight(), 370);
    // Hidden children count as well, so the woofer-system rows are part of this number although
    // they cannot be seen yet.
    EXPECT_EQ (popup->getNumChildComponents(), 47);
    EXPECT_EQ (countButtons (*popup), 5);
    EXPECT_EQ (r.bassCaption.getText(), "Bass Man (Hz):");
    EXPECT_EQ (r.levelCaption.getText(), "I/O Level (dBFS):");
    // The popup is 430 wide, so a title that starts at 3 and is 424 wide leaves 3 pixels on the
    // right too: 3 + 424 + 3 = 430.
    EXPECT_EQ (r.title.getBounds(), juce::Rectangle<int> (3, 3, 424, 24));
    EXPECT_EQ (r.separator.getBounds(), juce::Rectangle<int> (3, 30, 424, 2));
    EXPECT_EQ (r.solo.getBounds(), juce::Rectangle<int> (340, 48, 80, 20));
    EXPECT_EQ (r.settings.getBounds(), juce::Rectangle<int> (340, 312, 80, 20));
    EXPECT_FALSE (r.modelValue.isEditableOnSingleClick() || r.modelValue.isEditableOnDoubleClick());

    const std::pair<juce::TextButton*, const char*> tooltips[] {
        { &r.solo, "Solo monitor." },
        { &r.mute, "Mute monitor." },
        { &r.test, "Open the test controls page." },
        { &r.firmware, "Open the firmware update page." },
        { &r.settings, "Open the Acoustic settings page." },
    };
    for (const auto& [button, tooltip] : tooltips)
        EXPECT_EQ (button->getTooltip(), tooltip) << button->getButtonText();
    // The same two colours are expected in the compact popup, so changing them in one place breaks
    // both layout tests.
    EXPECT_EQ (r.solo.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF007A53));
    EXPECT_EQ (r.mute.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF6E1E00));

    // The woofer-system rows wait for data; a node that is not a two-box half has none.
    for (juce::Component* hidden : std::initializer_list<juce::Component*> { &r.modeCaption, &r.wooferCrossoverValue,
                                                                              &r.flatnessValue, &r.correlatedCaption,
                                                                              &r.partnerFirmwareVersionValue })
        EXPECT_FALSE (hidden->isVisible());
    // No tick has run yet, so these are the starting texts of the live rows. The status is empty,
    // while an unused driver row holds a single space.
    EXPECT_EQ (r.inputLevelValue.getText(), "N/A");
    EXPECT_EQ (r.outputLevelValue.getText(), "N/A");
    EXPECT_EQ (r.statusValue.getText(), "");
    EXPECT_EQ (r.driverStatus[0].getText(), " ");
}

TEST_F (InformationPopups, TheCompactPopupIsBuiltAsItsTableSays)
{
    auto popup = compact (kSubwoofer);
    auto& r = popup->children();
    EXPECT_EQ (popup->getWidth(), 250);
    EXPECT_EQ (popup->getHeight(), 475);
    EXPECT_EQ (popup->getNumChildComponents(), 45);
    EXPECT_EQ (countButtons (*popup), 3);
    EXPECT_EQ (r.soloMuteCaption.getText(), "Solo / Mute:");
    EXPECT_EQ (r.bassCaption.getText(), "Bass Management (Hz):");
    EXPECT_EQ (r.firmware.getBounds(), juce::Rectangle<int> (160, 443, 80, 24));
    // Unlike the full popup, the compact one gives its solo button no tooltip.
    EXPECT_EQ (r.solo.getTooltip(), "");
    EXPECT_EQ (r.solo.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF007A53));
    EXPECT_EQ (r.mute.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF6E1E00));
    // The compact popup does not hide rows that have no data; it shows "N/A" in them, so every
    // child is visible from the start.
    for (auto* child : popup->getChildren())
        EXPECT_TRUE (child->isVisible());
    EXPECT_TRUE (uitest::saveScreenshot (*popup, "info-popup-compact"));
}

TEST_F (InformationPopups, SoloAndMuteStartOnExactlyForTheirState)
{
    struct Case
    {
        const char* state;
        bool solo, mute;
    };
    // The last case shows that the whole text must match: "soloed_flashing" begins with "soloed"
    // but lights neither button.
    for (const Case& c : { Case { "soloed", true, false }, Case { "muted", false, true }, Case { "normal", false, false },
                           Case { "soloed_flashing", false, false } })
    {
        SCOPED_TRACE (c.state);
        // Stored before either popup is built, since the toggles are set during construction and
        // no tick follows here.
        node (kMonitor)->storeState (c.state);
        auto popup = full (kMonitor);
        EXPECT_EQ (popup->children().solo.getToggleState(), c.solo);
        EXPECT_EQ (popup->children().mute.getToggleState(), c.mute);
        auto small = compact (kMonitor);
        EXPECT_EQ (small->children().solo.getToggleState(), c.solo);
        EXPECT_EQ (small->children().mute.getToggleState(), c.mute);
    }
}

// ---- construction ----

TEST_F (InformationPopups, IdentityRowsShowTheNode)
{
    auto popup = full (kMonitor);
    auto& r = popup->children();
    EXPECT_EQ (r.title.getText(), node (kMonitor)->name());
    EXPECT_EQ (r.modelValue.getText(), "V830A");
    EXPECT_EQ (r.serialValue.getText(), node (kMonitor)->serialNumber());
    // The unique id in decimal: 0x10A001 is 1048576 + 40961 = 1089537.
    EXPECT_EQ (r.idValue.getText(), "1089537");
    // The MIDI id depends on the unit's place: ring 1, index 0 gives 2, and ring 2, index 3 gives
    // 11 further down.
    EXPECT_EQ (r.midiIdValue.getText(), "2");
    EXPECT_EQ (r.firmwareVersionValue.getText(), node (kMonitor)->versionText());
    EXPECT_EQ (full (kSecondRing)->children().midiIdValue.getText(), "11");
}

TEST_F (InformationPopups, InputRowFollowsTheStoredSelection)
{
    // The known texts behave like a sum of 4 for analog, 1 for digital A and 2 for digital B: 5 =
    // 4 + 1 reads "Analog + Dig.A" and 7 = 4 + 1 + 2 names all three. Values outside that range,
    // such as 9 and -1, give an empty text and not "N/A".
    const std::pair<int, const char*> cases[] { { 0, "none" }, { 3, "Dig.A+B" }, { 4, "Analog" }, { 5, "Analog + Dig.A" },
                                                { 7, "Analog + Dig.A+B" }, { 9, "" }, { -1, "" } };
    for (const auto& [mode, text] : cases)
    {
        SCOPED_TRACE (mode);
        {
            const auto lock = lockNodes();
            model (kMonitor).setInputMode (mode, false, false, false, false);
        }
        // Both popups are built anew for each mode, because the row is filled from the model
        // during construction.
        EXPECT_EQ (full (kMonitor)->children().inputsValue.getText(), text);
        EXPECT_EQ (compact (kMonitor)->children().inputsValue.getText(), text);
    }
}

TEST_F (InformationPopups, BassRowSendsTheStoredCrossoverOnceAndShowsIt)
{
    // The first popup of a node whose device refuses the crossover frame reads "N/A".
    rig.controllerRig.device (kMonitor).setFault ((uint8_t) HNetCommand::Crossover, sim::SimFault::refusal());
    // Building the popup sends the crossover frame, so the refusal shows right away. The compact
    // popup built next reads the same, as the fault is still set.
    EXPECT_EQ (full (kMonitor)->children().bassValue.getText(), "N/A");
    EXPECT_EQ (compact (kMonitor)->children().bassValue.getText(), "N/A");
    rig.controllerRig.device (kMonitor).clearFaults();

    // 0 and 1 are special values with texts of their own; 85 is shown as the plain number.
    const std::pair<int, const char*> cases[] { { 0, "85Hz / A-HP" }, { 1, "Full Band" }, { 85, "85" } };
    for (const auto& [crossover, text] : cases)
    {
        SCOPED_TRACE (crossover);
        {
            const auto lock = lockNodes();
            ASSERT_TRUE (model (kMonitor).setCrossoverFrequency (crossover, false));
        }
        // The log is emptied at the start of each case, so the check after the loop looks at the
        // frames sent since the last case began, when a frame had already been acknowledged.
        rig.controllerRig.network().clearLog();
        EXPECT_EQ (full (kMonitor)->children().bassValue.getText(), text);
        EXPECT_EQ (compact (kMonitor)->children().bassValue.getText(), text);
    }
    // Sent once: after the first acknowledged frame no popup sends it again.
    EXPECT_TRUE (rig.controllerRig.frames ((int) HNetCommand::Crossover).empty());
}

TEST_F (InformationPopups, CalibratedReadsYesOnlyForACalibration)
{
    // The flag is not simply tested for being above zero: 1, 3 and 4 count as calibrated, but 5
    // does not, and neither do 0 and -1. The first entry spells out the pair type, which the
    // braced entries after it take over.
    for (const auto& [flag, text] : { std::pair<int, const char*> { 3, "Yes" }, { 1, "Yes" }, { 4, "Yes" }, { 0, "No" },
                                      { -1, "No" }, { 5, "No" } })
    {
        SCOPED_TRACE (flag);
        {
            const auto lock = lockNodes();
            const juce::String line ("CalibrationStatusFlag:" + juce::String (flag) + "\n");
            // The stream reads straight from the string's memory because the last argument asks
            // for no copy, so the string has to outlive the stream.
            juce::MemoryInputStream record (line.toRawUTF8(), line.getNumBytesAsUTF8(), false);
            (void) model (kMonitor).readSetupRecord (record);
            // The result of the read is discarded above, so this makes sure that the flag really
            // arrived before the label is judged.
            ASSERT_EQ (model (kMonitor).getCalibrationStatusFlag(), flag);
        }
        EXPECT_EQ (full (kMonitor)->children().calibratedValue.getText(), text);
    }
}

TEST_F (InformationPopups, FirmwareStateFromTheUpdaters)
{
    // The node keeps a pointer to the fixture's factory, which is why the last line of the test
    // sets it back to null.
    node (kMonitor)->setFirmwareUpdaterFactory (&firmwareUpdaters);
    struct Case
    {
        const char* updaterText;
        const char* label;
        const char* button;
    };
    // The two popups can differ for the same updater text: with "No image." the full popup's label
    // says "Up-to-date" while the compact popup's button still offers "update". The final full
    // stop of the updater's text is dropped in both.
    for (const Case& c : { Case { "Update available.", "Update available", "update" },
                           Case { "Up-to-date.", "Up-to-date", "Up-to-date" },
                           Case { "No image.", "Up-to-date", "update" } })
    {
        SCOPED_TRACE (c.updaterText);
        // By value: an updater can be made after the loop (the list of cases is gone by then).
        firmwareUpdaters.configureGen2 = [text = c.updaterText] (RecordingGen2Updater& updater) { updater.stateText = text; };
        // An updater that exists from an earlier round has already been configured, so its text is
        // changed directly; the function set above serves one made later.
        if (firmwareUpdaters.gen2 != nullptr)
            firmwareUpdaters.gen2->stateText = c.updaterText;
        auto popup = full (kMonitor);
        EXPECT_EQ (popup->children().firmwareState.getText(), c.label);
        // Checks that the label is wide enough to draw the text without cutting it short.
        EXPECT_TRUE (uitest::drawsWholeText (popup->children().firmwareState));
        auto small = compact (kMonitor);
        EXPECT_EQ (small->children().firmware.getButtonText(), c.button);
        // The button stays enabled in all three cases, even when it reads "Up-to-date".
        EXPECT_TRUE (small->children().firmware.isEnabled());
    }
    // A first-generation subwoofer can never be updated: -1.
    EXPECT_EQ (compact (kSubwoofer)->children().firmware.getButtonText(), "update");
    node (kMonitor)->setFirmwareUpdaterFactory (nullptr);
}

TEST_F (InformationPopups, ANodeWithoutAModelReadsNotAvailableAndIsSentNothing)
{
    // The pointer is remembered so that the node can get its own model back at the end.
    DeviceModel* own = node (kMonitor)->model();
    node (kMonitor)->setModel (nullptr);
    // From here on the log holds only what building the popup and one tick would send, and the
    // test expects no frame at all.
    rig.controllerRig.network().clearLog();
    auto popup = full (kMonitor);
    // The tick belongs to the test: the stored-switch row is one that asks the device on each
    // tick, so without it the check for no frames would miss that path.
    popup->timerCallback();
    auto& r = popup->children();
    EXPECT_EQ (r.inputsValue.getText(), "N/A");
    EXPECT_EQ (r.bassValue.getText(), "N/A");
    EXPECT_EQ (r.calibratedValue.getText(), "N/A");
    EXPECT_EQ (r.storedSwitchValue.getText(), "N/A");
    EXPECT_TRUE (rig.controllerRig.frames().empty());
    node (kMonitor)->setModel (own);
}

// ---- woofer-system rows ----

TEST_F (InformationPopups, AWooferExtensionShowsItsOwnData)
{
    // No pairing is made here, since an extension shows the data of its own model. Mode 2 reads
    // "Directivity back" and crossover 1 reads "Full Band".
    giveWooferSystemData (kWooferExtension, 2, 1, -1.0f, 87.5f);
    auto popup = full (kWooferExtension);
    auto& r = popup->children();
    EXPECT_TRUE (r.modeValue.isVisible());
    EXPECT_EQ (r.modeValue.getText(), "Directivity back");
    EXPECT_EQ (r.wooferCrossoverValue.getText(), "Full Band");
    // Ratings appear without trailing zeros, so -1.0 becomes "-1", while 87.5 keeps its decimal.
    EXPECT_EQ (r.flatnessValue.getText(), "-1");
    EXPECT_EQ (r.correlatedValue.getText(), "87.5");
    EXPECT_FALSE (r.partnerFirmwareVersionValue.isVisible());

    auto small = compact (kWooferExtension);
    // The compact popup has no separate row for this value: the bass row changes its caption and
    // shows the woofer crossover instead.
    EXPECT_EQ (small->children().bassCaption.getText(), "WS Crossover (Hz):");
    EXPECT_EQ (small->children().bassValue.getText(), "Full Band");
    EXPECT_EQ (small->children().modeValue.getText(), "Directivity back");
}

TEST_F (InformationPopups, AMainUnitShowsItsInGroupPartnersData)
{
    pair (kMainUnit, kWooferExtension);
    // The data is stored on the extension only, so whatever the main unit's popup shows below must
    // have come through the link. A crossover of 60 has no special text and appears as the number.
    giveWooferSystemData (kWooferExtension, 1, 60, 92.3077f, 87.5f);
    auto popup = full (kMainUnit);
    auto& r = popup->children();
    for (juce::Component* shown : std::initializer_list<juce::Component*> { &r.modeCaption, &r.modeValue, &r.wooferCrossoverCaption,
                                                                             &r.wooferCrossoverValue, &r.flatnessValue, &r.correlatedValue })
        EXPECT_TRUE (shown->isVisible());
    EXPECT_EQ (r.modeValue.getText(), "Directivity continous");
    EXPECT_EQ (r.wooferCrossoverValue.getText(), "60");
    EXPECT_EQ (r.flatnessValue.getText(), "92.3077");
    EXPECT_EQ (r.correlatedValue.getText(), "87.5");
    EXPECT_FALSE (r.partnerFirmwareVersionValue.isVisible()) << "only the two-box upper half shows the partner's version";

    auto small = compact (kMainUnit);
    EXPECT_EQ (small->children().bassValue.getText(), "60");
    EXPECT_EQ (small->children().modeValue.getText(), "Directivity continous");
}

TEST_F (InformationPopups, APartnerOutOfTheGroupOrNotNamingTheUnitBackIsNone)
{
    // The data is there in both rounds, so a missing row can only be due to the link or the group.
    giveWooferSystemData (kWooferExtension, 1, 60, 92.3077f, 87.5f);
    // Exactly one condition fails in each round. With false, the extension is in the group but
    // names another serial; with true, the names match both ways but the extension is out of the
    // group.
    for (const bool namedBack : { false, true })
    {
        SCOPED_TRACE (namedBack);
        pair (kMainUnit, kWooferExtension, namedBack);
        {
            const auto lock = lockNodes();
            model (kWooferExtension).setGroupOn (! namedBack);
        }
        auto popup = full (kMainUnit);
        // The full popup hides the rows, whereas the compact popup below keeps them visible, reads
        // "N/A" and returns to its ordinary bass caption.
        EXPECT_FALSE (popup->children().modeValue.isVisible());
        EXPECT_FALSE (popup->children().flatnessCaption.isVisible());
        auto small = compact (kMainUnit);
        EXPECT_EQ (small->children().bassCaption.getText(), "Bass Management (Hz):");
        EXPECT_EQ (small->children().modeValue.getText(), "N/A");
        EXPECT_EQ (small->children().flatnessValue.getText(), "N/A");
    }
}

TEST_F (InformationPopups, TheUpperHalfShowsItsLowerHalfsVersion)
{
    pair (kTopHalf, kBottomHalf);
    auto popup = full (kTopHalf);
    EXPECT_TRUE (popup->children().partnerFirmwareVersionValue.isVisible());
    EXPECT_EQ (popup->children().partnerFirmwareVersionValue.getText(), node (kBottomHalf)->versionText());
    // The woofer-system rows appear for a paired upper half even though this test stored no mode,
    // crossover or ratings.
    EXPECT_TRUE (popup->children().modeValue.isVisible());
}

// ---- the tick ----

TEST_F (InformationPopups, CompactDesignTextsStayUntilTheFirstTick)
{
    auto popup = compact (kSubwoofer);
    auto& r = popup->children();
    // These five texts are part of the popup's design and say nothing about the device; the tick
    // below replaces the status and the three measured values.
    EXPECT_EQ (r.statusValue.getText(), "Normal");
    EXPECT_EQ (r.storedSwitchValue.getText(), "On");
    EXPECT_EQ (r.inputLevelValue.getText(), "-20");
    EXPECT_EQ (r.outputLevelValue.getText(), "-10");
    EXPECT_EQ (r.temperatureValue.getText(), "50");
    popup->timerCallback();
    EXPECT_EQ (r.statusValue.getText(), node (kSubwoofer)->state());
    EXPECT_EQ (r.inputLevelValue.getText(), "N/A");
    EXPECT_EQ (r.outputLevelValue.getText(), "N/A");
    EXPECT_EQ (r.temperatureValue.getText(), "N/A");
}

TEST_F (InformationPopups, LiveRowsFollowThePoll)
{
    // Clip and protection are set on the first-generation unit as well, to show that its popup
    // ignores them: its status row keeps showing the node's state and its measured values stay
    // "N/A".
    status (kFirstGeneration).clip = true;
    status (kFirstGeneration).protection = true;
    status (kMonitor).clip = true;
    status (kMonitor).protection = true;
    status (kMonitor).temperature = 41;
    status (kMonitor).inputLevel = -12;
    status (kMonitor).outputLevel44 = -7;
    pollAll();

    auto firstGeneration = full (kFirstGeneration);
    firstGeneration->timerCallback();
    auto& g = firstGeneration->children();
    EXPECT_EQ (g.outputLevelValue.getText(), "N/A");
    EXPECT_EQ (g.inputLevelValue.getText(), "N/A");
    EXPECT_EQ (g.temperatureValue.getText(), "N/A");
    EXPECT_EQ (g.statusValue.getText(), node (kFirstGeneration)->state());

    auto monitor = full (kMonitor);
    monitor->timerCallback();
    auto& m = monitor->children();
    // Clip and protection are both on, and clipping takes precedence. Once clip is cleared below,
    // the same popup reports the protection that was on all along.
    EXPECT_EQ (m.statusValue.getText(), "Clipped!");
    EXPECT_EQ (m.temperatureValue.getText(), "41");
    EXPECT_EQ (m.inputLevelValue.getText(), "-12");

    status (kMonitor).clip = false;
    pollAll();
    // The same popup is ticked again and not rebuilt, which shows that the live rows follow the
    // node between ticks.
    monitor->timerCallback();
    EXPECT_EQ (m.statusValue.getText(), "Protection On!");
}

TEST_F (InformationPopups, StoredSwitchAsksTheDeviceOnEachTick)
{
    // Casting to a reference throws if the simulated V830A is of another class, so the test cannot
    // go on with the wrong device.
    auto& settings = dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (kMonitor)).settings;
    auto popup = full (kMonitor);
    settings.statusBytes[3] = 0x01;
    // There is no poll between changing the byte and this tick: the tick itself asks the device,
    // so the row changes at once from "On" for 1 to "Off" for 0.
    popup->timerCallback();
    EXPECT_EQ (popup->children().storedSwitchValue.getText(), "On");
    settings.statusBytes[3] = 0x00;
    popup->timerCallback();
    EXPECT_EQ (popup->children().storedSwitchValue.getText(), "Off");

    auto woofer = full (kWooferExtension);
    woofer->timerCallback();
    EXPECT_EQ (woofer->children().storedSwitchValue.getText(), "N/A");
}

TEST_F (InformationPopups, DriverStatusOfTheTwoBoxHalves)
{
    pair (kTopHalf, kBottomHalf);
    // The value is shown as its four lowest bits, each printed as its weight or 0, highest first:
    // 5 = 4 + 1 gives "0 4 0 1" and 11 = 8 + 2 + 1 gives "8 0 2 1".
    status (kBottomHalf).value48 = 5;
    status (kBottomHalf).statusWords = { 1, 2, 3, 4 };
    status (kTopHalf).value48 = 11;
    // The words are stored from channel 1 upwards but printed from channel 4 down, so { 3, 7, 12,
    // 0 } ends with "Ch1: 3".
    status (kTopHalf).statusWords = { 3, 7, 12, 0 };
    pollAll();

    auto top = full (kTopHalf);
    top->timerCallback();
    auto& t = top->children();
    EXPECT_EQ (t.driverStatus[0].getText(), "DrvStatus: 8 0 2 1");
    EXPECT_EQ (t.channelStatus[0].getText(), " Ch4: 0 Ch3: 12 Ch2: 7 Ch1: 3");
    // On the upper half, row 0 is the unit's own status and row 1 that of its lower half.
    EXPECT_EQ (t.driverStatus[1].getText(), "DrvStatus: 0 4 0 1");
    EXPECT_EQ (t.channelStatus[1].getText(), " Ch4: 4 Ch3: 3 Ch2: 2 Ch1: 1");

    // The lower half finds no woofer extension of its partner's serial: its own status first.
    auto bottom = full (kBottomHalf);
    bottom->timerCallback();
    EXPECT_EQ (bottom->children().driverStatus[0].getText(), "DrvStatus: 0 4 0 1");
    EXPECT_EQ (bottom->children().driverStatus[1].getText(), " ");
    EXPECT_EQ (bottom->children().channelStatus[1].getText(), " ");

    auto monitor = full (kMonitor);
    monitor->timerCallback();
    // A unit that is not a two-box half keeps the single space in all four rows, even after a
    // tick.
    for (size_t pairIndex = 0; pairIndex < 2; ++pairIndex)
    {
        EXPECT_EQ (monitor->children().driverStatus[pairIndex].getText(), " ");
        EXPECT_EQ (monitor->children().channelStatus[pairIndex].getText(), " ");
    }
}

TEST_F (InformationPopups, InterfaceUnitsHideTheirRowsOnEachTick)
{
    auto z110 = full (kInterface110);
    auto z130 = full (kInterface130);
    EXPECT_TRUE (z110->children().solo.isVisible()) << "until the first tick";
    // The rows are hidden by the tick and not during construction, so a popup of an interface unit
    // shows them until its timer has run once.
    z110->timerCallback();
    z130->timerCallback();
    for (auto* popup : { z110.get(), z130.get() })
    {
        auto& r = popup->children();
        for (juce::Component* hidden : std::initializer_list<juce::Component*> {
                 &r.solo, &r.mute, &r.test, &r.midiIdCaption, &r.midiIdValue, &r.calibratedCaption, &r.calibratedValue })
            EXPECT_FALSE (hidden->isVisible());
        EXPECT_TRUE (r.firmware.isVisible());
    }
    // The two interface models differ in one button: the Z130A keeps its settings button, the
    // Z110A loses it.
    EXPECT_FALSE (z110->children().settings.isVisible());
    EXPECT_TRUE (z130->children().settings.isVisible());
}

// ---- the makers ----

TEST_F (InformationPopups, MakersOpenThePopupOfANodeOfTheSetupOnly)
{
    uicommon::MakerArguments arguments;
    arguments.node = node (kMonitor).get();
    arguments.tile = &tile;
    // The popup is a temporary that is destroyed at the end of the statement; only its class is
    // checked.
    EXPECT_NE (dynamic_cast<PopupDeviceControl*> (devicesettings::makeNodeInformationPopup (rig.controller(), arguments).get()),
               nullptr);
    arguments.node = node (kSubwoofer).get();
    EXPECT_NE (dynamic_cast<DeviceControlComponent*> (devicesettings::makeCompactInformationPopup (rig.controller(), arguments).get()),
               nullptr);

    // A node that was never added to the controller's setup. Both makers have to return null for
    // it and not build a popup on a record the controller does not own.
    NodeRecord stranger;
    arguments.node = &stranger;
    EXPECT_EQ (devicesettings::makeNodeInformationPopup (rig.controller(), arguments), nullptr);
    EXPECT_EQ (devicesettings::makeCompactInformationPopup (rig.controller(), arguments), nullptr);
}

} // namespace

namespace
{
// A TE subwoofer's output channels are nodes of their own, shown in the compact popup.
class TeChannelInformationPopup : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override { start ({ { 0x20C002, "TE615A", 1, 0, true } }, false); }
};

TEST_F (TeChannelInformationPopup, ATeChannelShowsItsIdentityAndNoLiveValues)
{
    // The copied list holds shared pointers, so the chosen channel stays alive for as long as the
    // popup is tested.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    std::shared_ptr<NodeRecord> channel;
    for (auto& each : rig.controller().copyNodeList (nodes))
        if (each->isTeChannel() && channel == nullptr)
            channel = each;
    ASSERT_NE (channel, nullptr);
    // Confirms that the catalogue assigns the compact popup to the channel's model code, since the
    // maker is called directly below and that choice would otherwise go untested.
    ASSERT_TRUE (ModelCatalogue::usesCompactInfoPopup (channel->modelCode()));

    uicommon::MakerArguments arguments;
    arguments.node = channel.get();
    arguments.tile = &tile;
    auto made = devicesettings::makeCompactInformationPopup (rig.controller(), arguments);
    auto* popup = dynamic_cast<DeviceControlComponent*> (made.get());
    ASSERT_NE (popup, nullptr);
    auto& r = popup->children();
    EXPECT_EQ (r.modelValue.getText(), channel->modelCode());
    // The decimal form of 0x20C002, the id of the rig's only device: the channel shows the
    // subwoofer's unique id.
    EXPECT_EQ (r.idValue.getText(), "2146306");
    popup->timerCallback();
    // These rows started with design texts, so "N/A" here shows that the tick replaced them.
    EXPECT_EQ (r.inputLevelValue.getText(), "N/A");
    EXPECT_EQ (r.temperatureValue.getText(), "N/A");
    EXPECT_EQ (r.statusValue.getText(), channel->state());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
