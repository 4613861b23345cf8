/*
 * Tests the editor window for one device's level, delay, phase and filter bands on a rig of four
 * devices whose request frames are logged. A changed level goes to the device at once but reaches
 * the model only on confirming, whereas a filter row stores its change in the model at once and
 * has to be taken back on cancelling. The tests therefore compare the frames sent, the groups'
 * models, the setup file and the boxes shown. Answers to questions have to be queued before the
 * closing that asks for them. Models are read and changed under the node-list lock, which is
 * released before an editor is built or closed.
 */
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/MidiGroupKeys.h"
#include "support/ui/PageRig.h"
#include "ui/common/CalibrationPageView.h"
#include "ui/common/SystemStateView.h"
#include "ui/common/ToolWindows.h"
#include "ui/device/AcousticEditorComponent.h"
#include "ui/device/DeviceSettingsDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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
using Strings = std::vector<std::string>;
using EditorTestLock = std::lock_guard<NodeListLock>;

constexpr uint32_t kEditedMonitor = 1001;     // V830A, TwowayGen2
constexpr uint32_t kEditedWooferUnit = 1002;  // N920A, WooferExtensionGen2
constexpr uint32_t kEditedUnitPartner = 1003; // V845B, ThreewayGen2 (optional gain)
constexpr uint32_t kEditedSubwoofer = 1004;   // T630A, SubwooferGen2

// A page the shell shows: the monitor control panel (counting its tooltip refreshes) or the
// calibration page (with its confirmation), by its component ID.
struct RecordingEditorPage : juce::Component, SystemStateView, CalibrationPageView
{
    explicit RecordingEditorPage (const juce::String& id) { setComponentID (id); }
    void updateFromSystemState() override {}
    void refreshCurrentPresetTooltip() override { ++tooltipRefreshes; }
    bool isCalibrationConfirmed() const override { return confirmed; }
    int tooltipRefreshes = 0;
    bool confirmed = false;
};

// One device block of a setup document: its "key:value" lines.
using SetupBlock = std::map<juce::String, juce::String>;

// The group member's block of the device (the node's own block carries no level).

SetupBlock deviceBlockOf (const juce::File& setup, uint32_t uniqueId)
{
    // Gathers pairs until a line starting with Data_End, then returns the block or drops it and
    // starts afresh. Asking for Level_Sensitivity as well as the serial skips the node's own
    // block, which has the same serial. The first match wins, and an empty map means that no
    // finished block matched.
    juce::StringArray lines;
    lines.addLines (setup.loadFileAsString());
    SetupBlock block;
    for (const auto& line : lines)
    {
        if (line.startsWith ("Data_End"))
        {
            // The count is tested before at(), which throws for a missing key.
            if (block.count ("Serial") != 0 && block.at ("Serial") == juce::String (uniqueId)
                && block.count ("Level_Sensitivity") != 0)
                return block;
            block.clear();
            continue;
        }
        // Splits at the first colon only, so "a:b:c" gives the key "a" and the value "b:c". Lines
        // without a colon are skipped, and a key met twice in a block keeps its later value.
        if (line.containsChar (':'))
            block[line.upToFirstOccurrenceOf (":", false, false).trim()] = line.fromFirstOccurrenceOf (":", false, false).trim();
    }
    return {};
}

class AcousticEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, { { kEditedMonitor, "V830A", 1, 0, true },
                                                                         { kEditedWooferUnit, "N920A", 1, 1, true },
                                                                         { kEditedUnitPartner, "V845B", 1, 2, true },
                                                                         { kEditedSubwoofer, "T630A", 1, 3, true } }));
        // Held to the end of SetUp, because the group and the models are touched below.
        const EditorTestLock lock (rig.controller().nodeListMutex);
        ASSERT_NE (rig.controller().getActiveGroup(), nullptr);
        // Pairs the two devices: the woofer unit stores its partner's serial, by which the editor
        // looks the partner up.
        model (kEditedWooferUnit).setWooferSystemSerial (node (kEditedUnitPartner)->serialText());
        // Tool windows are placed against the active window, so one has to be set before a test
        // opens an editor.
        rig.screens.activeWindow = &rig.host.main;
    }

    void TearDown() override
    {
        // Answers a test left unused are dropped first, so that a question asked during the
        // closing cannot pick one up. The windows then go while the rig and its controller still
        // exist.
        rig.prompts.answers.clear();
        uicommon::closeToolWindows ({});
    }

    // An unknown id is reported as a failure but null is still returned, so callers that
    // dereference the result need an id that the rig was started with.
    std::shared_ptr<NodeRecord> node (uint32_t id)
    {
        auto found = rig.controllerRig.node (id);
        EXPECT_NE (found, nullptr) << id;
        return found;
    }

    // The caller holds the node-list lock.
    DeviceModel& model (uint32_t id) { return *node (id)->model(); }

    // The group's own model of the device (the caller holds the node-list lock); null when absent.
    static DeviceModel* memberModel (const GroupRecord& group, uint32_t id)
    {
        // The pointer returned belongs to the group's member list and must not be used once the
        // group has dropped that member.
        for (const auto& member : group.getMembers())
            if (member->getUniqueId() == id)
                return member.get();
        return nullptr;
    }

    struct TwoGroups
    {
        GroupRecord* first = nullptr;
        GroupRecord* second = nullptr;
        DeviceModel* firstModel = nullptr;    // the edited monitor's model, the first group playing
        DeviceModel* secondModel = nullptr;   // its model in the second group; null when absent
    };

    // A copy of the group made and the first one activated.
    TwoGroups twoGroupsOfTheEditedMonitor()
    {
        // The copy becomes group 2. Activating group 1 afterwards makes the starting point
        // certain, whichever group the copying left active.
        rig.setup().addGroupCopy();
        rig.controller().activateGroup (1);
        const EditorTestLock lock (rig.controller().nodeListMutex);
        TwoGroups groups;
        groups.first = rig.setup().groupRecord (1);
        groups.second = rig.setup().groupRecord (2);
        // The node's model follows the active group, so this is the first group's model only
        // because group 1 was just activated.
        groups.firstModel = node (kEditedMonitor)->model();
        groups.secondModel = memberModel (*groups.second, kEditedMonitor);
        return groups;
    }

    // The gains of the model's filter bands.
    std::vector<double> bandGains (DeviceModel* model)
    {
        // Takes the lock itself and returns a copy, so the gains can be compared later, after the
        // model has changed and without the lock.
        const EditorTestLock lock (rig.controller().nodeListMutex);
        std::vector<double> gains;
        for (const auto& band : model->getFilterList())
            gains.push_back (band.gain);
        return gains;
    }

    // Reads the model's level, not the device's: an edit shows here only after it has been
    // confirmed.
    double storedLevel (uint32_t id)
    {
        const EditorTestLock lock (rig.controller().nodeListMutex);
        return model (id).getLevelSensitivity();
    }

    // Opens the editor of the node in a tool window as the cells do; the editor shown.
    AcousticEditorComponent& open (uint32_t id)
    {
        uicommon::MakerArguments arguments;
        arguments.node = node (id).get();
        auto editor = devicesettings::makeAcousticEditor (rig.controller(), arguments);
        EXPECT_NE (editor, nullptr);
        // The pointer is taken before release() hands the editor to the window, which owns it from
        // then on.
        auto* made = dynamic_cast<AcousticEditorComponent*> (editor.get());
        uicommon::openToolWindow (editor.release(), "Acoustic editor", 900, 600);
        // When the node already has a window, no second one appears, so the reference from such a
        // call must not be used.
        return *made;
    }

    static int openWindows()
    {
        // Closed windows can leave null entries in the list, so its size would count too many.
        int count = 0;
        for (auto& window : openToolWindows)
            count += window != nullptr ? 1 : 0;
        return count;
    }

    // The request frames each device received since the last clear, without the address, cut
    // to command, subcommand and band.
    Strings framesTo (uint32_t id)
    {
        // The first byte of a request is the device address and picks out the device's frames, in
        // the order they were sent. In the hex text each byte takes two digits and a space, so
        // position 3 skips the address and 8 characters cover three bytes: "05 10 01 00 ..." gives
        // "10 01 00".
        const int address = node (id)->address();
        Strings frames;
        for (const auto& request : rig.controllerRig.network().log())
            if (! request.plain.empty() && request.plain[0] == address)
                frames.push_back (request.plainHex().substr (3, 8));
        return frames;
    }

    // Empties the log for all devices at once, so framesTo afterwards reports only what was sent
    // since.
    void clearLog() { rig.controllerRig.network().clearLog(); }

    // Saves the setup under the test's root; its group folder made.
    juce::File saveSetup()
    {
        // The parent folder has to exist before the setup is written. The group folder is asked
        // for only after the writing, when the setup has a path. From then on a confirmed change
        // goes to this file, and the curves are looked for in the group folder.
        const juce::File setup = rig.controllerRig.folders.at ("Setups/studio.rux");
        EXPECT_TRUE (setup.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (rig.controller().WriteSetup (setup.getFullPathName(), false));
        EXPECT_TRUE (juce::File (rig.controller().getCurrentGroupFolder()).createDirectory().wasOk());
        return setup;
    }

    // Title and text must both match. The list of shown boxes is not cleared during a test, so the
    // result is a running total.
    int boxesTitled (const juce::String& title, const juce::String& text)
    {
        int count = 0;
        for (const auto& shown : rig.prompts.shown)
            count += shown.title == title && shown.text == text ? 1 : 0;
        return count;
    }

    // Also a running total, so a test that asks more than once compares it with the count taken
    // before the step.
    int questions()
    {
        int count = 0;
        for (const auto& shown : rig.prompts.shown)
            count += shown.kind == uitest::ScriptedPrompts::Kind::question ? 1 : 0;
        return count;
    }

    static void closeByTitleBar (AcousticEditorComponent& editor)
    {
        // The editor's direct parent is its window. The cast is to a reference and throws if that
        // ever changes, instead of skipping the close. The editor goes with its window, so the
        // caller's reference is not to be used afterwards.
        dynamic_cast<WindowWrapper&> (*editor.getParentComponent()).closeButtonPressed();
    }

    uitest::PageRig rig;
};

// ---- what it shows ----

TEST_F (AcousticEditor, ShowsTheRowsOfItsClassAndLaysThemOut)
{
    // One device for each set of rows: neither extra row, the optional gain, and the phase.
    const struct
    {
        uint32_t id;
        bool optionalGain;
        bool phase;
    } cases[] = { { kEditedMonitor, false, false }, { kEditedUnitPartner, true, false }, { kEditedSubwoofer, false, true } };
    {
        // The crossover is set before the editors are built so that the phase caption reads 85Hz,
        // and the block releases the lock before the loop starts.
        const EditorTestLock lock (rig.controller().nodeListMutex);
        (void) model (kEditedSubwoofer).setCrossoverFrequency (85, false);
    }
    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.id);
        // Built on its own, without a window, so the 600 by 400 checked next is the size the
        // editor gives itself.
        AcousticEditorComponent editor (rig.controller(), node (expected.id));
        EXPECT_EQ (editor.getWidth(), 600);
        EXPECT_EQ (editor.getHeight(), 400);
        EXPECT_EQ (editor.levelRow().label.getText(), "Level Compensation (dB)");
        EXPECT_EQ (editor.optionalGainRow().label.getText(), "Optional Gain (dB)");
        EXPECT_EQ (editor.timeOfFlightRow().label.getText(), "Time Of Flight Delay (ms)");
        EXPECT_EQ (editor.optionalGainRow().label.isVisible(), expected.optionalGain);
        EXPECT_EQ (editor.optionalGainRow().control.isVisible(), expected.optionalGain);
        EXPECT_EQ (editor.phaseRow().label.isVisible(), expected.phase);
        EXPECT_EQ (editor.phaseRow().control.isVisible(), expected.phase);
        if (expected.phase)
        {
            EXPECT_EQ (editor.phaseRow().label.getText(), "Phase (degrees) - Crossover 85Hz");
        }
        // The ranges are checked for hidden rows too, since all four controls exist whichever rows
        // the device shows.
        const struct
        {
            juce::Slider& control;
            double minimum, maximum, step;
        } ranges[] = { { editor.levelRow().control, -60, 0, 0.1 },
                       { editor.optionalGainRow().control, 0, 18, 6 },
                       { editor.timeOfFlightRow().control, 0, 80, 0.01 },
                       { editor.phaseRow().control, -180, 180, 15 } };
        for (const auto& range : ranges)
        {
            EXPECT_EQ (range.control.getMinimum(), range.minimum);
            EXPECT_EQ (range.control.getMaximum(), range.maximum);
            EXPECT_EQ (range.control.getInterval(), range.step);
            EXPECT_EQ (range.control.getSliderStyle(), juce::Slider::IncDecButtons);
            EXPECT_EQ (range.control.getTextBoxWidth(), 80);
            EXPECT_EQ (range.control.getTextBoxHeight(), 25);
        }
        EXPECT_EQ (editor.confirmButton().getButtonText(), "Confirm");
        EXPECT_EQ (editor.confirmButton().getTooltip(), "Confirm changes and exit.");
        EXPECT_EQ (editor.cancelButton().getButtonText(), "Cancel");
        EXPECT_EQ (editor.cancelButton().getTooltip(), "Cancel changes and exit.");
        EXPECT_FALSE (editor.confirmButton().isEnabled());
        // Both flags start at the opposite of the value expected, so a call that left them alone
        // would fail the checks.
        bool viewportClicks = true, rowClicks = false;
        editor.filterViewport().getInterceptsMouseClicks (viewportClicks, rowClicks);
        EXPECT_FALSE (viewportClicks);
        EXPECT_TRUE (rowClicks);
        EXPECT_EQ (editor.filterViewport().getViewedComponent(), &editor.filterRows());

        editor.setSize (900, 600);
        // At 900 by 600 the graph takes the upper 300 pixels. The filter list starts 8 below it at
        // 308 and ends at 208 + 684 = 892, which leaves 8 pixels on the right.
        EXPECT_EQ (editor.responseGraph().getBounds(), juce::Rectangle<int> (0, 0, 900, 300));
        EXPECT_EQ (editor.filterViewport().getBounds(), juce::Rectangle<int> (208, 308, 684, 220));
        EXPECT_EQ (editor.filterRows().getWidth(), 684);
        // The rows take the list's whole width and scroll up and down only: no bar along the bottom.
        EXPECT_FALSE (editor.filterViewport().getHorizontalScrollBar().isVisible());
        // The buttons mirror each other: Cancel starts 10 pixels from the left edge, and Confirm
        // ends at 740 + 150 = 890, 10 from the right. Both end at 564 + 32 = 596, 4 above the
        // bottom.
        EXPECT_EQ (editor.cancelButton().getBounds(), juce::Rectangle<int> (10, 564, 150, 32));
        EXPECT_EQ (editor.confirmButton().getBounds(), juce::Rectangle<int> (740, 564, 150, 32));
        EXPECT_EQ (editor.levelRow().label.getBounds(), juce::Rectangle<int> (8, 308, 184, 24));
        EXPECT_EQ (editor.levelRow().control.getBounds(), juce::Rectangle<int> (8, 332, 184, 25));
        // The time of flight follows the shown optional gain after a 10-pixel gap each.
        EXPECT_EQ (editor.timeOfFlightRow().label.getY(), expected.optionalGain ? 426 : 367);
        if (expected.id == kEditedSubwoofer)
        {
            EXPECT_TRUE (uitest::saveScreenshot (editor, "acoustic-editor-subwoofer"));
        }
    }
}

// A subwoofer crossing over at 1 plays the full band: the caption says so, not "1Hz".
TEST_F (AcousticEditor, PhaseCaptionOfAFullBandSubwoofer)
{
    for (const auto& [crossover, caption] : { std::pair<int, const char*> { 1, "Phase (degrees) - Crossover Full Band" },
                                              std::pair<int, const char*> { 120, "Phase (degrees) - Crossover 120Hz" } })
    {
        {
            // The inner block ends the lock before the editor is built, and each crossover gets a
            // new editor.
            const EditorTestLock lock (rig.controller().nodeListMutex);
            (void) model (kEditedSubwoofer).setCrossoverFrequency (crossover, false);
        }
        AcousticEditorComponent editor (rig.controller(), node (kEditedSubwoofer));
        EXPECT_EQ (editor.phaseRow().label.getText(), caption);
    }
}

TEST_F (AcousticEditor, WooferUnitFindsItsPartnerBySerialAndEditsAlonePartnerless)
{
    {
        AcousticEditorComponent editor (rig.controller(), node (kEditedWooferUnit));
        EXPECT_EQ (editor.partner(), node (kEditedUnitPartner));
        // The partner's bands are recorded on opening because a cancelled edit has to be taken
        // back on the partner too.
        EXPECT_FALSE (editor.partnerBandsAtOpening().empty());
    }
    {
        const EditorTestLock lock (rig.controller().nodeListMutex);
        // A serial that matches no node must leave the editor usable without a partner, and then
        // there are no partner bands to keep.
        model (kEditedWooferUnit).setWooferSystemSerial ("no such serial");
    }
    AcousticEditorComponent alone (rig.controller(), node (kEditedWooferUnit));
    EXPECT_EQ (alone.partner(), nullptr);
    EXPECT_TRUE (alone.partnerBandsAtOpening().empty());
}

// ---- the response curves ----

TEST_F (AcousticEditor, CurvesComeFromTheGroupOrWorkingFolder)
{
    // Zero stands both for a missing curve and for one without points.
    const auto measurementPoints = [] (AcousticEditorComponent& editor) {
        for (const auto* curve : editor.responseGraph().shownCurves())
            if (curve->name() == "Measurement")
                return (int) curve->points().size();
        return 0;
    };
    // Writes a result file that lists three frequencies and a single loudspeaker, identified by
    // its serial. Three points in the graph therefore show that the curve came from such a file.
    const auto resultFile = [this] (const juce::File& folder, uint32_t id) {
        const juce::String serial = node (id)->serialText();
        EXPECT_TRUE (folder.getChildFile ("totav.json")
                         .replaceWithText (R"({"f": [100, 150, 250], "speaker": [{"uid": ")" + serial
                                           + R"(", "raw": {"Hmsmdb": [1, 2, 3]}}]})"));
    };
    const juce::String notFound = "Calibration data not found!";

    // An unsaved setup reads the loudspeaker's own curve file, flat without one.
    {
        AcousticEditorComponent editor (rig.controller(), node (kEditedMonitor));
        EXPECT_EQ (measurementPoints (editor), 544);
        EXPECT_EQ (boxesTitled ("Error", notFound), 0);
    }

    saveSetup();
    // Asked for after saving, since this folder belongs to the saved setup.
    const juce::File group (rig.controller().getCurrentGroupFolder());
    resultFile (group, kEditedMonitor);
    {
        AcousticEditorComponent editor (rig.controller(), node (kEditedMonitor));
        EXPECT_EQ (measurementPoints (editor), 3) << "the result file's curve of the node";
    }
    // A woofer unit reads its text curve file even beside a result file.
    ASSERT_TRUE (group.getChildFile (node (kEditedWooferUnit)->serialText() + "_we.tt")
                     .replaceWithText ("curve.\n50\t1\t2\t3\n60\t1\t2\t3\n"));
    {
        AcousticEditorComponent editor (rig.controller(), node (kEditedWooferUnit));
        // The two data lines below the heading give two points. The result file beside it names
        // only the monitor, so the points cannot come from there, and its lack of this unit brings
        // up no box.
        EXPECT_EQ (measurementPoints (editor), 2);
    }
    EXPECT_EQ (boxesTitled ("Error", notFound), 0);

    // A result file without the node: no curve, a box and a log line.
    {
        // This device has no entry in the group's result file, which lists just the monitor's
        // serial.
        AcousticEditorComponent editor (rig.controller(), node (kEditedUnitPartner));
        EXPECT_EQ (measurementPoints (editor), 0);
    }
    EXPECT_EQ (boxesTitled ("Error", notFound), 1);
    EXPECT_EQ (rig.prompts.shown.back().kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown.back().icon, juce::MessageBoxIconType::WarningIcon);
    // Logged once, as this is the only opening so far that found no data.
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("Response data not found for the acoustic editor.."), 1);

    // On a confirmed calibration page the working folder's result counts.
    auto* page = new RecordingEditorPage ("FitOra");
    // Confirmed before the page is shown and the editor is built, because the editor's choice of
    // folder depends on it.
    page->confirmed = true;
    rig.host.setContentComponent (page);
    const juce::File working (rig.controller().workingFolder);
    ASSERT_TRUE (working.createDirectory().wasOk());
    // The group folder's file still lacks this device, so the three points below can only come
    // from the working folder.
    resultFile (working, kEditedUnitPartner);
    {
        AcousticEditorComponent editor (rig.controller(), node (kEditedUnitPartner));
        EXPECT_EQ (measurementPoints (editor), 3);
    }
}

// ---- editing ----

TEST_F (AcousticEditor, ValueControlsChangeTheDevicesOnly)
{
    auto& editor = open (kEditedMonitor);
    // Read before the edit, to show afterwards that moving the control did not touch the model.
    const double stored = storedLevel (kEditedMonitor);
    // Cleared after the opening, so that only frames caused by the edit are counted.
    clearLog();
    // The synchronous notification runs the editor's handler inside this call, so the frame is
    // already logged on the next line.
    editor.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (framesTo (kEditedMonitor), (Strings { "10 01 00" })) << "a level frame";
    EXPECT_EQ (storedLevel (kEditedMonitor), stored);
    EXPECT_TRUE (editor.confirmButton().isEnabled());

    // A woofer unit's change goes to its partner as well.
    auto& unit = open (kEditedWooferUnit);
    clearLog();
    unit.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_EQ (framesTo (kEditedWooferUnit), (Strings { "10 01 00" }));
    // One change of the unit gives one level frame to each of the two devices.
    EXPECT_EQ (framesTo (kEditedUnitPartner), (Strings { "10 01 00" }));
}

TEST_F (AcousticEditor, FilterChangesEnableConfirmAndTheGraphFollowsOtherWindows)
{
    auto& editor = open (kEditedMonitor);
    auto& row = *editor.filterRows().rows().back();
    // A filter row has to enable Confirm just as the level control does, though it changes the
    // model by another path.
    row.gainControl().setValue (-3.0, juce::sendNotificationSync);
    EXPECT_TRUE (editor.confirmButton().isEnabled());

    // Collects the levels of the summed filter curve alone, so that two states of the graph can be
    // compared point by point.
    const auto filterSum = [&editor] {
        std::vector<float> levels;
        for (const auto* curve : editor.responseGraph().shownCurves())
            if (curve->name() == "Filter Sum")
                for (const auto& point : curve->points())
                    levels.push_back (point.level);
        return levels;
    };
    // Taken after the row's own change, so any difference found later comes from the notch set
    // below.
    const auto before = filterSum();
    {
        const EditorTestLock lock (rig.controller().nodeListMutex);
        float f = 1000.0f, g = -10.0f, q = 1.0f;
        // Changes the model behind the editor's back, as another window would.
        model (kEditedMonitor).setNotch (0, &f, &g, &q, false);
    }
    // This message is what tells the graph to update. It is sent synchronously and after the lock
    // is released, so the curve is already new when it is read again.
    rig.controller().filterSettingsChanged.sendSynchronousChangeMessage();
    const auto after = filterSum();
    // Equal sizes make sure that the difference checked next lies in the levels and not in the
    // number of points.
    ASSERT_EQ (after.size(), before.size());
    EXPECT_NE (after, before);
}

// ---- closing ----

TEST_F (AcousticEditor, ClosingStoresOrTakesBackTheChanges)
{
    const juce::File setup = saveSetup();
    {
        const EditorTestLock lock (rig.controller().nodeListMutex);
        // A record holding just this key sets the flag to 3, so the 4 found in the file later
        // proves that storing an edit marks the device.
        const juce::String record ("CalibrationStatusFlag:3\nData_End\n");
        // The stream reads the string's memory without copying it, so the string has to outlive
        // the stream.
        juce::MemoryInputStream flag (record.toRawUTF8(), record.getNumBytesAsUTF8(), false);
        (void) model (kEditedMonitor).readSetupRecord (flag);
        ASSERT_EQ (model (kEditedMonitor).getCalibrationStatusFlag(), 3);
    }
    // Shown before the editor is opened, so that its counter catches the refresh after each stored
    // change.
    auto* panel = new RecordingEditorPage ("MonitorController");
    rig.host.setContentComponent (panel);
    const double stored = storedLevel (kEditedMonitor);
    const juce::String fileBefore = setup.loadFileAsString();

    // Untouched: nothing asked, sent or written.
    clearLog();
    // The log was cleared before this opening, so the empty list below covers both opening and
    // closing the editor.
    closeByTitleBar (open (kEditedMonitor));
    EXPECT_EQ (questions(), 0);
    EXPECT_TRUE (framesTo (kEditedMonitor).empty());

    // Cancel, then "No": the stored level and every band of the opening go out again.
    auto& cancelled = open (kEditedMonitor);
    // Read now, because the editor is gone once it has been cancelled.
    const size_t bands = cancelled.bandsAtOpening().size();
    cancelled.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    // Cleared after the edit, so the log below holds only the frames that take the edit back.
    clearLog();
    // Queues the second button's answer, "No", for the question that the cancelling asks.
    rig.prompts.answers = { false };
    // The handler is called directly and runs at once, so the closing needs no pumping.
    cancelled.buttonClicked (&cancelled.cancelButton());
    ASSERT_EQ (questions(), 1);
    EXPECT_EQ (rig.prompts.shown.back().title, "Save settings");
    EXPECT_EQ (rig.prompts.shown.back().text, "Settings have changed. Do you want to save changes before exiting?");
    EXPECT_EQ (rig.prompts.shown.back().firstButton, "Yes");
    EXPECT_EQ (rig.prompts.shown.back().secondButton, "No");
    EXPECT_EQ (rig.prompts.shown.back().icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (openWindows(), 0);
    // Level and delay, then one biquad frame per band of the opening, in their order.
    Strings expected { "10 01 00", "10 02 00" };
    // The band number is written as two upper-case hex digits: band 10 gives "10 0E 0A".
    for (size_t band = 0; band < bands; ++band)
        expected.push_back ("10 0E " + juce::String::toHexString ((int) band).paddedLeft ('0', 2).toUpperCase().toStdString());
    EXPECT_EQ (framesTo (kEditedMonitor), expected);
    EXPECT_EQ (storedLevel (kEditedMonitor), stored);
    EXPECT_EQ (setup.loadFileAsString(), fileBefore);
    // Taking a change back is not a stored change, so the panel is not refreshed.
    EXPECT_EQ (panel->tooltipRefreshes, 0);

    // Title-bar close, then "Yes", and Confirm: stored, marked and written.
    for (const bool confirm : { false, true })
    {
        SCOPED_TRACE (confirm ? "Confirm" : "Yes");
        auto& editor = open (kEditedMonitor);
        // The two passes use different levels. With -6 in both, the second would find the stored
        // value already there and prove nothing.
        editor.levelRow().control.setValue (confirm ? -7.0 : -6.0, juce::sendNotificationSync);
        // Queued in both passes, but Confirm asks nothing and leaves it unused.
        rig.prompts.answers = { true };
        const int asked = questions();
        if (confirm)
            editor.buttonClicked (&editor.confirmButton());
        else
            closeByTitleBar (editor);
        EXPECT_EQ (questions(), asked + (confirm ? 0 : 1));
        EXPECT_EQ (storedLevel (kEditedMonitor), confirm ? -7.0 : -6.0);
        // Read from the file on disk, so that the writing is tested and not just the model.
        const auto block = deviceBlockOf (setup, kEditedMonitor);
        ASSERT_EQ (block.count ("Level_Sensitivity"), 1u);
        EXPECT_EQ (block.at ("Level_Sensitivity").getDoubleValue(), confirm ? -7.0 : -6.0);
        EXPECT_EQ (block.at ("CalibrationStatusFlag"), "4");
        // Each stored change refreshes the tooltip once: 1 after "Yes", 2 after Confirm.
        EXPECT_EQ (panel->tooltipRefreshes, confirm ? 2 : 1);
    }
    EXPECT_EQ (boxesTitled ("Error", "The setup could not be saved."), 0);

    // A setup file that cannot be replaced: told.
    ASSERT_TRUE (setup.deleteFile());
    // A folder now stands under the setup's own name, so the file cannot be written there.
    ASSERT_TRUE (setup.createDirectory().wasOk());
    auto& failing = open (kEditedMonitor);
    failing.levelRow().control.setValue (-8.0, juce::sendNotificationSync);
    failing.buttonClicked (&failing.confirmButton());
    EXPECT_EQ (boxesTitled ("Error", "The setup could not be saved."), 1);
}

// The program ending with a change never confirmed: taken back as after "No", nothing asked.
TEST_F (AcousticEditor, TheShutDownTakesAChangeBackWithoutAsking)
{
    const juce::File setup = saveSetup();
    const double stored = storedLevel (kEditedMonitor);
    const juce::String fileBefore = setup.loadFileAsString();
    auto& editor = open (kEditedMonitor);
    editor.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    // Cleared after the edit, so that the first frame seen is the one that restores the level.
    clearLog();

    // Closes like an answered "No" without needing an answer: none is queued, and the question
    // count stays at zero.
    uicommon::closeToolWindowsTakingBackEdits();
    EXPECT_EQ (openWindows(), 0);
    EXPECT_EQ (questions(), 0);
    const auto frames = framesTo (kEditedMonitor);
    // Makes sure there are frames at all before the first one is read.
    ASSERT_GE (frames.size(), 2u);
    EXPECT_EQ (frames[0], "10 01 00") << "the stored level goes out again";
    EXPECT_EQ (storedLevel (kEditedMonitor), stored);
    EXPECT_EQ (setup.loadFileAsString(), fileBefore);
}

TEST_F (AcousticEditor, ConfirmOnAnUnsavedSetupWritesNothingAndTellsNothing)
{
    // The test depends on a setup without a path; with one, Confirm would write a file.
    ASSERT_TRUE (rig.controller().getCurrentSetupPath().isEmpty());
    auto& editor = open (kEditedMonitor);
    editor.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    editor.buttonClicked (&editor.confirmButton());
    EXPECT_EQ (storedLevel (kEditedMonitor), -6.0);
    // Not having a file to write is no error here, so neither a question nor a box may appear,
    // while the level is still stored in the model.
    EXPECT_TRUE (rig.prompts.shown.empty());
}

TEST_F (AcousticEditor, WooferUnitTakesBackItsPartnersMirroredBands)
{
    auto& editor = open (kEditedWooferUnit);
    editor.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    clearLog();
    rig.prompts.answers = { false };
    editor.buttonClicked (&editor.cancelButton());
    // Only the level was edited, yet a band frame is expected at the partner: taking back resends
    // bands even when they were not changed.
    const auto partnerFrames = framesTo (kEditedUnitPartner);
    // The unit's first notch (id 4) is the partner's notch 13 (band 0x10).
    EXPECT_NE (std::find (partnerFrames.begin(), partnerFrames.end(), "10 0E 10"), partnerFrames.end());
    EXPECT_FALSE (framesTo (kEditedWooferUnit).empty());
}

TEST_F (AcousticEditor, EditorsOfOneNodeShareAWindow)
{
    auto& first = open (kEditedMonitor);
    // The second editor of the same node gets no window of its own, so the reference returned here
    // is not kept.
    open (kEditedMonitor);
    EXPECT_EQ (openWindows(), 1);
    open (kEditedSubwoofer);
    EXPECT_EQ (openWindows(), 2);
    // The key has to differ between nodes, or the subwoofer's editor would have been taken for the
    // monitor's.
    EXPECT_NE (first.getToolWindowKey(), AcousticEditorComponent (rig.controller(), node (kEditedSubwoofer)).getToolWindowKey());
}

TEST_F (AcousticEditor, AnotherGroupMadeActiveLeavesTheDevicesAndFileAlone)
{
    const juce::File setup = saveSetup();
    const TwoGroups groups = twoGroupsOfTheEditedMonitor();
    GroupRecord* const first = groups.first;
    DeviceModel* const firstModel = groups.firstModel;
    DeviceModel* const secondModel = groups.secondModel;
    ASSERT_EQ (rig.controller().getActiveGroup(), first);
    ASSERT_NE (secondModel, nullptr);
    // The second group's gains are recorded before the editor opens and must stay as they are to
    // the end.
    const auto secondBefore = bandGains (secondModel);

    auto& editor = open (kEditedMonitor);
    const auto atOpening = bandGains (firstModel);
    // This change is stored in the first group's model at once, while the level below only goes to
    // the device. So there is something to take back in the model even without a confirmation.
    editor.filterRows().rows().back()->gainControl().setValue (-4.0, juce::sendNotificationSync);
    editor.levelRow().control.setValue (-6.0, juce::sendNotificationSync);
    ASSERT_NE (bandGains (firstModel), atOpening) << "a row stores its change";
    const juce::String fileBefore = setup.loadFileAsString();

    rig.controller().activateGroup (2);
    // Cleared after the switch, so that frames sent by activating the group are not counted
    // against the editor.
    clearLog();
    // A "Yes" is ready although no question is expected. If one were asked, the answer would let
    // the edit be stored and the checks below would fail.
    rig.prompts.answers = { true };
    closeByTitleBar (editor);
    EXPECT_EQ (questions(), 0);
    EXPECT_TRUE (framesTo (kEditedMonitor).empty());
    EXPECT_EQ (setup.loadFileAsString(), fileBefore);
    EXPECT_EQ (bandGains (secondModel), secondBefore);
    // The first group's model gets its opening bands back although that group no longer plays.
    // Nothing is sent for it, as the devices now follow group 2.
    EXPECT_EQ (bandGains (firstModel), atOpening);
}

// Open past the monitor page, the editor sees the user pick another group with a MIDI group
// command: its rows change neither group's models any more, and Cancel leaves both as they were.
TEST_F (AcousticEditor, AGroupPickedByMidiWhileOpenKeepsItsRowsOffTheOtherGroup)
{
    const TwoGroups groups = twoGroupsOfTheEditedMonitor();
    GroupRecord* const second = groups.second;
    DeviceModel* const firstModel = groups.firstModel;
    DeviceModel* const secondModel = groups.secondModel;
    ASSERT_NE (secondModel, nullptr);
    const auto secondBefore = bandGains (secondModel);

    auto& editor = open (kEditedMonitor);
    // No edit is made before the group changes, so these gains must still hold at the end.
    const auto atOpening = bandGains (firstModel);
    uitest::MidiGroupKeys keys (rig);
    ASSERT_TRUE (keys.pickGroup (2));
    // The command is taken while messages are pumped, so the test waits until the second group is
    // active before it touches a row.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return rig.controller().getActiveGroup() == second; })) << "the command was taken";
    clearLog();

    // The node's model now belongs to the second group, so a row that wrote to it without checking
    // would change the wrong group.
    editor.filterRows().rows().back()->gainControl().setValue (-4.0, juce::sendNotificationSync);
    EXPECT_EQ (bandGains (secondModel), secondBefore) << "the row edits no group the editor was not opened for";
    EXPECT_TRUE (framesTo (kEditedMonitor).empty());
    // Unlike a direct call of buttonClicked, this click is delivered as a message, so the test
    // pumps until the window is gone.
    editor.cancelButton().triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([] { return openWindows() == 0; }));

    EXPECT_EQ (bandGains (secondModel), secondBefore);
    EXPECT_EQ (bandGains (firstModel), atOpening);
    EXPECT_TRUE (framesTo (kEditedMonitor).empty());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
