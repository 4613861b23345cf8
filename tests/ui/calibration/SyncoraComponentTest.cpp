/*
 * Drives the Syncora calibration page on a rig of simulated loudspeakers, room and reference
 * controller, and checks what the user sees, what goes over the wire and which phase ends up
 * stored. A test prepares the setup and the subwoofer's pair, opens the page, scripts the answers
 * to its questions and clicks Start; the sweep then runs on a worker thread. The pause observer is
 * the tests' way into that worker: it counts the settle waits, reads device state at a trial or
 * holds the worker still while the test cancels or switches group. It must therefore be installed
 * before the sweep starts, and what it shares with the test thread is atomic or guarded by a
 * mutex. The last test recomputes the acoustic result from the delays the devices had during each
 * trial and compares it with the phase the page stored.
 */
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "sim/SimNetwork.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"
#include "sim/SimSubwooferGen2.h"
#include "sim/SimTwowayGen2.h"
#include "support/ui/MidiGroupKeys.h"
#include "support/ui/GuiFixture.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingShellHost.h"
#include "ui/calibration/SyncoraComponent.h"
#include "ui/calibration/SyncoraProgressWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using SyncoraTestLock = std::lock_guard<NodeListLock>;
using SyncoraKind = uitest::ScriptedPrompts::Kind;

constexpr uint32_t kSyncoraLeft = 0x10A001, kSyncoraRight = 0x10A002, kSyncoraSub = 0x10B004;

sim::SimRoomEntry syncoraRoomEntry (double timeOfFlightMs, double sensitivityDb)
{
    sim::SimRoomEntry entry;
    entry.timeOfFlightMs = timeOfFlightMs;
    entry.sensitivityDb = sensitivityDb;
    return entry;
}

// The texts of the reference controller's set messages and the hex of every other frame, in the
// order the network received them.
std::vector<std::string> wireEvents (const sim::SimNetwork& network)
{
    // A text can span several frames, so characters gather in message until a zero byte ends it.
    // The text then takes the place of its last frame, which means other frames received between
    // its parts come before it in the result. Bytes after the zero are dropped, and a text whose
    // zero never arrived is not returned at all.
    std::vector<std::string> events;
    std::string message;
    for (const auto& hex : network.plainLog())
    {
        if (hex.rfind ("01 70 00", 0) != 0)
        {
            events.push_back (hex);
            continue;
        }
        const auto bytes = sim::fromHex (hex);
        bool ended = false;
        // The text starts after the three bytes matched by the prefix.
        for (size_t i = 3; i < bytes.size(); ++i)
        {
            if (bytes[i] == 0)
            {
                ended = true;
                break;
            }
            message += (char) bytes[i];
        }
        if (ended)
        {
            events.push_back (message);
            message.clear();
        }
    }
    return events;
}

// The markers, in this order, each inside some later event than the one before; the index of
// the first marker that is missing, or -1.
int firstMissing (const std::vector<std::string>& events, const std::vector<std::string>& markers, size_t from = 0)
{
    // One forward walk is enough because the markers are ordered. With events a, b, a and markers
    // a, a the walk matches events 0 and 2 and returns -1; with markers b, b it finds event 1,
    // reaches the end and returns 1, the index of the second b.
    size_t at = from;
    for (size_t m = 0; m < markers.size(); ++m)
    {
        while (at < events.size() && events[at].find (markers[m]) == std::string::npos)
            ++at;
        if (at == events.size())
            return (int) m;
        // Stepping past the match keeps one event from satisfying two markers, so a marker listed
        // 25 times needs 25 separate events.
        ++at;
    }
    return -1;
}

// Counts events that contain the marker, so two occurrences inside one event count once. It
// complements firstMissing, which proves that enough events came in order but not that there were
// no extra ones.
int countOf (const std::vector<std::string>& events, const std::string& marker)
{
    int n = 0;
    for (const auto& e : events)
        if (e.find (marker) != std::string::npos)
            ++n;
    return n;
}

// The page on the reference controller with the studio's left and right V830A and its T630A in
// the studio's room; the microphone is plugged and hears a quiet room.
class SyncoraPage : public ::testing::Test
{
protected:
    // The room is filled and attached before the rig starts. The right monitor gets its own
    // distance and level, so its values differ from those of the left one that the tests pair with
    // the subwoofer. The microphone is plugged in on the simulated device only after the start,
    // hence the monitor query at the end.
    void SetUp() override
    {
        room->setBackgroundLevelDb (40.0);
        room->setEntry (kSyncoraLeft, syncoraRoomEntry (4.0, -18.0));
        room->setEntry (kSyncoraRight, syncoraRoomEntry (4.5, -22.0));
        room->setEntry (kSyncoraSub, syncoraRoomEntry (5.0, -12.0));
        rig.controllerRig.network().setRoom (room);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::referenceController,
                                { { kSyncoraLeft, "V830A", 1, 0, true }, { kSyncoraRight, "V830A", 1, 1, true },
                                  { kSyncoraSub, "T630A", 1, 3, true } }));
        referenceController().monitor.micPlugged = true;
        ASSERT_TRUE (adapter().queryMonitor());
    }

    // Both hooks are set through static or free functions and outlive the fixture, while the
    // functions placed in them capture the fixture or locals of a test. Clearing them here also
    // covers a test that an ASSERT ended early, so the next test starts without them.
    void TearDown() override
    {
        platform::setPauseObserver ({});
        SyncoraComponent::setSweepLauncher ({});
    }

    // Writes the setup and reads the same file back, which gives the controller a setup with a
    // file; the page shows its Cancel button only then. Tests call this before pairing the
    // subwoofer or changing group membership, so that those changes are made on the setup as it
    // was read. An ASSERT failing in here returns from this helper only, not from the test that
    // called it.
    void saveSetup()
    {
        setupFile = rig.controllerRig.folders.at ("S/studio.rux");
        ASSERT_TRUE (setupFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (rig.controller().WriteSetup (setupFile.getFullPathName(), false));
        ASSERT_TRUE (rig.controller().ReadSetup (setupFile.getFullPathName()));
        rig.controllerRig.passes (5);
        ASSERT_TRUE (adapter().queryMonitor());
    }

    // The pair is recorded on the subwoofer's side, as the serial text of its monitor. The node
    // list is locked because both nodes are looked up and used here.
    void pairSubwooferWith (uint32_t monitor)
    {
        const SyncoraTestLock lock (rig.controller().nodeListMutex);
        rig.controllerRig.node (kSyncoraSub)->model()->setPhaseCalibratedWith (rig.controllerRig.node (monitor)->serialText());
    }

    // Reads the phase from the subwoofer's current model, so tests that expect no change take one
    // value before the sweep and compare it with a second one afterwards.
    int subwooferPhase()
    {
        const SyncoraTestLock lock (rig.controller().nodeListMutex);
        int phase = 0;
        (void) rig.controllerRig.node (kSyncoraSub)->model()->getPhase (&phase);
        return phase;
    }

    // Valid only after SetUp has started the rig with the reference controller in place; the cast
    // result is dereferenced without a check.
    sim::SimReferenceController& referenceController()
    {
        return *dynamic_cast<sim::SimReferenceController*> (&rig.controllerRig.network().device (0));
    }
    Adapter& adapter() { return *rig.controller().getAdapter(); }

    // Each call puts a new page in the host, so a test can leave through one button and open the
    // page again for the next.
    SyncoraComponent& openPage()
    {
        rig.host.setContentComponent (new SyncoraComponent (rig.controller()));
        uitest::pump (20);
        return page();
    }
    // Casts whatever page the host holds now, so it may be used only while the Syncora page is
    // showing. After Previous or Skip has replaced it, tests look at the host's page directly.
    SyncoraComponent& page() { return *dynamic_cast<SyncoraComponent*> (rig.host.page.get()); }

    // Searches every prompt recorded so far, not just the newest, and needs title and text to
    // match exactly. A box from an earlier step would satisfy it too, so clear the recorded
    // prompts first when the same box can appear twice.
    bool boxShown (const juce::String& title, const juce::String& text, int limitMs = 60000)
    {
        return uitest::pumpUntil ([&] {
            for (const auto& box : rig.prompts.shown)
                if (box.title == title && box.text == text)
                    return true;
            return false;
        }, limitMs);
    }

    // Every 2500 ms settle wait of the sweep polls the reference controller's "mon" until it
    // answers, as the controller thread would meanwhile; `onWait` sees the wait's number (from 1)
    // and the pause first.
    void observeSettleWaits (std::function<void (int ms, int settleWait)> onPause = {})
    {
        // The observer runs on the thread that pauses, which is the worker during a sweep. Pauses
        // other than 2500 ms reach onPause with settle number 0, so callers can tell them from
        // trials. The monitor is queried before onPause is called, at most ten times, so an
        // adapter that stays silent cannot block the sweep here.
        platform::setPauseObserver ([this, onPause] (int ms) {
            int settle = 0;
            if (ms == 2500)
            {
                settle = ++settleWaits;
                for (int tries = 0; tries < 10 && ! adapter().queryMonitor(); ++tries)
                {
                }
            }
            if (onPause)
                onPause (ms, settle);
        });
    }

    // Start Calibration with every question answered "yes".
    void startSweep()
    {
        // In a quiet room only the start question is asked and the second answer stays unused;
        // with high background noise the first answer accepts the noise and the second starts the
        // sweep.
        rig.prompts.answers = { true, true };
        page().startButton.triggerClick();
    }

    // Blocks the worker in the pause it is in until the user cancels.
    static void holdUntilCancelled()
    {
        // The loop watches the exit flag of the JUCE thread it runs on, so it must be called from
        // a pause observer on the worker. Called on the test's own thread it would keep that
        // thread from ever reaching the cancel.
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
    }

    // Presses Cancel on the progress dialog as a user would. The modal component may be the
    // progress thread's own window, in which case the alert window is asked from it, or the alert
    // window itself. With nothing modal both casts give null and the ASSERT reports it.
    void cancelTheWindow()
    {
        auto* window = dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Component::getCurrentlyModalComponent());
        juce::AlertWindow* dialog = window != nullptr ? window->getAlertWindow()
                                                      : dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Measuring");
        dialog->triggerButtonClick ("Cancel");
    }

    uitest::PageRig rig;
    std::shared_ptr<sim::SimRoom> room = std::make_shared<sim::SimRoom>();
    juce::File setupFile;
    // Written by the observer on the worker and read by the test thread, hence atomic. It keeps
    // counting for the life of the fixture and is not reset between sweeps.
    std::atomic<int> settleWaits { 0 };
};

TEST_F (SyncoraPage, ControlsTextsAndBounds)
{
    // As made, before a host sizes it.
    SyncoraComponent p (rig.controller());
    EXPECT_EQ (p.getComponentID(), "Syncora");
    EXPECT_EQ (p.hexGridHostKind(), HexGridHost::Kind::syncora);
    EXPECT_EQ (p.getWidth(), 600);
    EXPECT_EQ (p.getHeight(), 400);
    EXPECT_EQ (p.stepList.titleLabel().getText(), "Syncora - Phase Calibration of the Group");
    EXPECT_FALSE (p.cancelButton.isVisible()) << "a setup without a file has no Cancel";

    struct ButtonRow
    {
        juce::TextButton& button;
        const char* text;
        const char* tooltip;
        juce::Rectangle<int> bounds;
    };
    const ButtonRow buttons[] = {
        { p.skipButton, "Skip Syncora", "Skip the Syncora calibration and continue to the next phase.", { 440, 360, 150, 32 } },
        { p.startButton, "Start Calibration", "Start the subwoofer Syncora calibration.", { 440, 313, 150, 32 } },
        { p.previousButton, "Previous", "Back to the previous page.", { 10, 360, 150, 32 } },
        { p.cancelButton, "Cancel", "", { 10, 313, 150, 32 } },
    };
    for (const auto& row : buttons)
    {
        SCOPED_TRACE (row.text);
        EXPECT_EQ (row.button.getButtonText(), row.text);
        EXPECT_EQ (row.button.getTooltip(), row.tooltip);
        EXPECT_EQ (row.button.getBounds(), row.bounds);
    }
    EXPECT_EQ (p.instruction.getText(), "Click Start Calibration -button and follow instructions.");
    EXPECT_EQ (p.pairInstruction.getText(), "Click subwoofer and monitor icons to define a calibration pair. A pair marked [1] etc.");
    EXPECT_EQ (p.pairInstruction.getFont().getHeight(), 14.0f);
    EXPECT_TRUE (p.groupNameLabel.getFont().isBold());
    EXPECT_EQ (p.groupNameLabel.getText(), rig.controller().getActiveGroup()->name());

    EXPECT_EQ (p.stepList.getBounds(), juce::Rectangle<int> (75, 0, 450, 50));
    EXPECT_EQ (p.headerIcons.cloudIcon.getBounds(), juce::Rectangle<int> (520, 16, 30, 30));
    EXPECT_EQ (p.headerIcons.powerIcon.getBounds(), juce::Rectangle<int> (560, 16, 30, 30));
    EXPECT_EQ (p.groupNameLabel.getBounds(), juce::Rectangle<int> (10, 53, 200, 24));
    EXPECT_EQ (p.separator.getBounds(), juce::Rectangle<int> (10, 76, 150, 2));
    EXPECT_EQ (p.pairInstruction.getBounds(), juce::Rectangle<int> (10, 76, 150, 96));
    EXPECT_EQ (p.instruction.getBounds(), juce::Rectangle<int> (10, 196, 150, 75));
    // The free area is 290 wide and 360 high, so the square's side is 290. The 70 pixels left over
    // in height are split evenly, which puts the top at 40 + 35 = 75.
    EXPECT_EQ (p.grid().getBounds(), juce::Rectangle<int> (160, 75, 290, 290)) << "the largest square of 160..450 x 40..400";
    EXPECT_TRUE (uitest::saveScreenshot (p, "syncora-page"));

    // A lower page shrinks the instruction labels above Cancel.
    p.setSize (600, 250);
    // At the full height Cancel starts 400 - 313 = 87 pixels above the bottom edge. At a height of
    // 250 that is y = 163, so the upper label keeps 163 - 76 = 87 pixels, and the lower one, which
    // starts at 196, has no room left and gets height 0.
    EXPECT_EQ (p.pairInstruction.getBounds(), juce::Rectangle<int> (10, 76, 150, 87));
    EXPECT_EQ (p.instruction.getBounds().getHeight(), 0);

    saveSetup();
    EXPECT_TRUE (SyncoraComponent (rig.controller()).cancelButton.isVisible());
}

TEST_F (SyncoraPage, StartRunsItsChecksInOrder)
{
    saveSetup();
    int launches = 0;
    // The launcher is replaced by a counter, so passing all checks shows up as a launch without a
    // real sweep, and a check that fails must leave the count alone.
    SyncoraComponent::setSweepLauncher ([&launches] (MainController&, SyncoraComponent&) { ++launches; });
    auto& p = openPage();

    struct Row
    {
        const char* name;
        bool paired;
        bool memberOnline;
        bool plugged;
        double background;
        std::deque<bool> answers;
        const char* title;
        const char* text;
        SyncoraKind kind;
    };
    // Each row breaks one condition and leaves the others good, and the rows follow the order of
    // the checks. The first row answers the question with yes and still must not launch, because
    // that question only tells the user to select a pair.
    const Row rows[] = {
        { "no pair", false, true, true, 40, { true }, "Select the subwoofer and monitor pair(s)",
          "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor "
          "icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.",
          SyncoraKind::question },
        { "a member offline", true, false, true, 40, {}, "Loudspeakers offline",
          "One (or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try.",
          SyncoraKind::asyncBox },
        { "no microphone", true, true, false, 40, {}, "Microphone not connected",
          "The calibration microphone is not connected, please check the connection and re-try.", SyncoraKind::asyncBox },
        { "too quiet", true, true, true, 10, {}, "Microphone level problem",
          "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.", SyncoraKind::asyncBox },
        { "noisy, declined", true, true, true, 80, { false }, "High background noise level",
          "The background noise measured by the microphone is high. Continue anyway?", SyncoraKind::question },
        { "start declined", true, true, true, 40, { false }, "Start Syncora",
          "The system will automatically calibrate the correct phase between the subwoofer and monitor pair(s). Place the "
          "microphone in the listening position at ear height, and make sure the room is quiet when measuring.",
          SyncoraKind::question },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Every row sets all of the conditions again, including the ones it does not test, so
        // nothing carries over from the row before. An empty serial removes the pairing.
        if (row.paired)
            pairSubwooferWith (kSyncoraLeft);
        else
        {
            const SyncoraTestLock lock (rig.controller().nodeListMutex);
            rig.controllerRig.node (kSyncoraSub)->model()->setPhaseCalibratedWith ({});
        }
        rig.controllerRig.node (kSyncoraRight)->setOnline (row.memberOnline);
        referenceController().monitor.micPlugged = row.plugged;
        room->setBackgroundLevelDb (row.background);
        ASSERT_TRUE (adapter().queryMonitor());
        rig.prompts.shown.clear();
        rig.prompts.answers = row.answers;
        const auto sentBefore = rig.controllerRig.network().logSize();

        p.startButton.triggerClick();
        uitest::pump (20);
        // Exactly one prompt proves that the start stopped at this check and did not go on to a
        // later one.
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].kind, row.kind);
        EXPECT_EQ (rig.prompts.shown[0].title, row.title);
        EXPECT_EQ (rig.prompts.shown[0].text, row.text);
        if (row.kind == SyncoraKind::question)
        {
            const std::string title = row.title;
            EXPECT_EQ (rig.prompts.shown[0].firstButton, title == "Start Syncora" ? "Start" : title == "High background noise level" ? "Yes" : "OK");
            EXPECT_EQ (rig.prompts.shown[0].icon, title == "Select the subwoofer and monitor pair(s)" ? juce::MessageBoxIconType::InfoIcon
                                                                                                     : juce::MessageBoxIconType::QuestionIcon);
        }
        EXPECT_LE (rig.controllerRig.network().logSize(), sentBefore + 4) << "the checks send nothing to the devices";
    }
    EXPECT_EQ (launches, 0);

    // A device outside the group never stops the start, online or not; noise accepted, started.
    {
        const SyncoraTestLock lock (rig.controller().nodeListMutex);
        // Taking the right monitor out of the group is what makes its offline state irrelevant; in
        // the table above the same state stopped the start.
        rig.controllerRig.node (kSyncoraRight)->model()->setGroupOn (false);
    }
    rig.controllerRig.node (kSyncoraRight)->setOnline (false);
    room->setBackgroundLevelDb (80);
    ASSERT_TRUE (adapter().queryMonitor());
    rig.prompts.shown.clear();
    rig.prompts.answers = { true, true };
    p.startButton.triggerClick();
    uitest::pump (20);
    // Two prompts are expected, the noise question and the start question, both answered yes. The
    // button still says Skip because the replaced launcher completes no calibration.
    EXPECT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (launches, 1);
    EXPECT_EQ (p.skipButton.getButtonText(), "Skip Syncora");
}

TEST_F (SyncoraPage, SkipWritesCopiesAndShowsThePanelPreviousAndCancelLeave)
{
    saveSetup();
    // These makers stand in for the real pages, so leaving the Syncora page can be checked by the
    // name of the page that the host shows next.
    uitest::ScopedTestMaker panel (uicommon::PageKind::monitorControlPanel, "panel");
    uitest::ScopedTestMaker calibration (uicommon::PageKind::calibration, "calibration");

    openPage().previousButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (rig.host.page->getName(), "calibration");

    openPage().cancelButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (rig.host.mainViewShown, 1);

    // The counts are taken after saveSetup, which writes a setup itself, so the difference of one
    // belongs to the Skip click alone.
    const int saves = rig.controllerRig.capturedLog.count ("WriteSetup START");
    const int copies = rig.controllerRig.capturedLog.count ("CopyFitOraFiles START");
    openPage().skipButton.triggerClick();
    uitest::pump (20);
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("WriteSetup START"), saves + 1);
    EXPECT_EQ (rig.controllerRig.capturedLog.count ("CopyFitOraFiles START"), copies + 1) << "copied without a sweep";
    EXPECT_EQ (rig.host.page->getName(), "panel");
}

TEST_F (SyncoraPage, ASweepAlignsThePairAndConfirmsThePage)
{
    saveSetup();
    pairSubwooferWith (kSyncoraLeft);
    // Starts from weighting A, so that both the change to C for the sweep and the return to the
    // saved value can be seen.
    adapter().setDose ({ 0.0, "MODE1", "A" }, true);
    // Two upper-case hex digits, the form in which the wire log writes a byte, so the address can
    // be searched for in the logged frames.
    const auto subAddress = juce::String::toHexString (rig.controllerRig.node (kSyncoraSub)->address()).paddedLeft ('0', 2).toUpperCase();
    std::vector<std::string> weightingAtWaits;
    std::mutex waitsLock;
    observeSettleWaits ([&] (int, int settle) {
        if (settle == 0)
            return;
        const std::lock_guard<std::mutex> guard (waitsLock);
        weightingAtWaits.push_back (adapter().doseSettings().weight.toStdString());
    });
    openPage();
    rig.controllerRig.network().clearLog();
    startSweep();
    ASSERT_TRUE (boxShown ("Syncora completed", "Syncora was succesfully completed."));
    platform::setPauseObserver ({});

    // One pass tries the offsets from -180 to 180 degrees in steps of 15 with one settle wait
    // each: 360 / 15 + 1 = 25.
    EXPECT_EQ (settleWaits.load(), 25);
    EXPECT_EQ (page().skipButton.getButtonText(), "Confirm Syncora");
    EXPECT_EQ (page().skipButton.getTooltip(), "Confirm the calibration and continue to the next phase.");
    EXPECT_FALSE (rig.controller().measurementRunning.load());
    for (const auto& weighting : weightingAtWaits)
        EXPECT_EQ (weighting, "C");
    // Waits instead of checking at once, because the weighting may still be on its way back when
    // the completion box appears.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return adapter().doseSettings().weight == "A"; })) << "the saved weighting back";

    const auto events = wireEvents (rig.controllerRig.network());
    // The order of the run: the C-weighting, the countdown, per step the display and the trial
    // (the older-firmware routing: a broadcast mode frame), the pair prepared, the end.
    std::vector<std::string> markers { "\"weight\": \"C\"" };
    for (int n = 5; n >= 1; --n)
        markers.push_back ("Measurement starts in " + std::to_string (n) + "s");
    for (int step = 0; step < 25; ++step)
    {
        markers.push_back ("Calibrating, please wait...");
        markers.push_back ("FF 05 08");
    }
    markers.push_back ((subAddress + " 05 04").toStdString());   // the subwoofer back from the tone
    markers.push_back ("Finished!");
    markers.push_back ("\"weight\": \"A\"");
    EXPECT_EQ (firstMissing (events, markers), -1);
    // The marker list needs at least 25 steps in order; this count rules out any more.
    EXPECT_EQ (countOf (events, "Calibrating, please wait..."), 25);

    // Nothing plays the tone any more, and every member is back to normal.
    EXPECT_FALSE (rig.controllerRig.network().alignmentToneHz (kSyncoraSub).has_value());
    EXPECT_FALSE (rig.controllerRig.network().alignmentToneHz (kSyncoraLeft).has_value());
    for (const uint32_t id : { kSyncoraLeft, kSyncoraRight, kSyncoraSub })
        EXPECT_EQ (rig.controllerRig.node (id)->state(), "normal");
    const int phase = subwooferPhase();
    // A stored phase must be one of the trial offsets. The remainder test also holds for negative
    // values, since -165 % 15 is 0 in C++.
    EXPECT_TRUE (phase >= -180 && phase <= 180 && phase % 15 == 0) << phase;
}

TEST_F (SyncoraPage, CancelInTheCountdownAbortsAndCleansUp)
{
    saveSetup();
    pairSubwooferWith (kSyncoraLeft);
    const int phaseBefore = subwooferPhase();
    std::atomic<bool> held { false };
    platform::setPauseObserver ([&held] (int ms) {
        // Only the first one-second pause blocks, because exchange returns true from then on. The
        // worker is thus held right after the display showed 5 s, which is why the 4 s message
        // must be absent later.
        if (ms == 1000 && ! held.exchange (true))
            holdUntilCancelled();
    });
    openPage();
    rig.controllerRig.network().clearLog();
    startSweep();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return held.load(); }));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    cancelTheWindow();
    ASSERT_TRUE (boxShown ("Syncora", "Syncora aborted!"));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0);

    EXPECT_EQ (page().skipButton.getButtonText(), "Skip Syncora");
    EXPECT_FALSE (rig.controller().measurementRunning.load());
    const auto events = wireEvents (rig.controllerRig.network());
    EXPECT_EQ (countOf (events, "Calibrating, please wait..."), 0) << "no step started";
    EXPECT_EQ (countOf (events, "Measurement starts in 4s"), 0);
    EXPECT_EQ (firstMissing (events, { "\"weight\": \"C\"", "Measurement starts in 5s", "Finished!" }), -1);
    EXPECT_EQ (subwooferPhase(), phaseBefore);
    for (const uint32_t id : { kSyncoraLeft, kSyncoraSub })
        EXPECT_EQ (rig.controllerRig.node (id)->state(), "normal");
}

TEST_F (SyncoraPage, CancelMidSweepPutsThePairBack)
{
    saveSetup();
    pairSubwooferWith (kSyncoraLeft);
    const int phaseBefore = subwooferPhase();
    std::atomic<bool> held { false };
    observeSettleWaits ([&held] (int, int settle) {
        // The fifth wait belongs to the offset -180 + 4 * 15 = -120 degrees, so the sweep is well
        // under way but far from its end.
        if (settle == 5 && ! held.exchange (true))
            holdUntilCancelled();
    });
    openPage();
    startSweep();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return held.load(); }, 60000));
    EXPECT_TRUE (rig.controllerRig.network().alignmentToneHz (kSyncoraSub).has_value()) << "the pair plays while it is swept";
    // The worker is held in its pause at this point, so the frames logged from here on belong to
    // the cancel and its clean-up.
    const auto logBefore = rig.controllerRig.network().logSize();
    cancelTheWindow();
    ASSERT_TRUE (boxShown ("Syncora", "Syncora aborted!"));
    platform::setPauseObserver ({});

    const auto all = rig.controllerRig.network().plainLog();
    const std::vector<std::string> after (all.begin() + (std::ptrdiff_t) logBefore, all.end());
    const auto subAddress = juce::String::toHexString (rig.controllerRig.node (kSyncoraSub)->address()).paddedLeft ('0', 2).toUpperCase();
    EXPECT_EQ (countOf (after, "FF 05 08"), 0) << "no new step";
    EXPECT_GT (countOf (after, (subAddress + " 05 04").toStdString()), 0) << "the subwoofer's normal mode";
    EXPECT_FALSE (rig.controllerRig.network().alignmentToneHz (kSyncoraSub).has_value());
    EXPECT_FALSE (rig.controllerRig.network().alignmentToneHz (kSyncoraLeft).has_value());
    EXPECT_EQ (subwooferPhase(), phaseBefore) << "no phase stored";
    EXPECT_EQ (page().skipButton.getButtonText(), "Skip Syncora");
    EXPECT_FALSE (rig.controller().measurementRunning.load());
    for (const uint32_t id : { kSyncoraLeft, kSyncoraRight, kSyncoraSub })
        EXPECT_EQ (rig.controllerRig.node (id)->state(), "normal");
}

TEST_F (SyncoraPage, AGroupWithoutSubwooferCompletesAfterTheCountdown)
{
    saveSetup();
    {
        const SyncoraTestLock lock (rig.controller().nodeListMutex);
        // With the subwoofer outside the group no pair is required, so the start asks for none and
        // the sweep has no trial to run. It still counts down, sends its closing message and
        // completes.
        rig.controllerRig.node (kSyncoraSub)->model()->setGroupOn (false);
    }
    observeSettleWaits();
    openPage();
    rig.controllerRig.network().clearLog();
    startSweep();
    ASSERT_TRUE (boxShown ("Syncora completed", "Syncora was succesfully completed."));
    EXPECT_EQ (settleWaits.load(), 0);
    EXPECT_EQ (page().skipButton.getButtonText(), "Confirm Syncora");
    const auto events = wireEvents (rig.controllerRig.network());
    EXPECT_EQ (firstMissing (events, { "Measurement starts in 5s", "Measurement starts in 1s", "Finished!" }), -1);
    EXPECT_EQ (countOf (events, "Calibrating, please wait..."), 0);
}

TEST_F (SyncoraPage, NothingHeardWarnsAndStoresNoPhase)
{
    saveSetup();
    pairSubwooferWith (kSyncoraLeft);
    // The pair is far below the background: every reading is the room's.
    room->setEntry (kSyncoraLeft, syncoraRoomEntry (4.0, -200.0));
    room->setEntry (kSyncoraSub, syncoraRoomEntry (5.0, -200.0));
    const int phaseBefore = subwooferPhase();
    observeSettleWaits();
    openPage();
    startSweep();
    ASSERT_TRUE (boxShown ("Syncora",
                           "Syncora could not find the phase of subwoofer 1. Check the microphone and the pair, then try again."));
    EXPECT_EQ (subwooferPhase(), phaseBefore);
    EXPECT_EQ (page().skipButton.getButtonText(), "Skip Syncora");
    EXPECT_FALSE (rig.controllerRig.network().alignmentToneHz (kSyncoraSub).has_value());
}

TEST_F (SyncoraPage, AGroupPickedByMidiMidSweepGetsNoPhase)
{
    saveSetup();
    pairSubwooferWith (kSyncoraLeft);
    // A phase no sweep stores (not a trial offset), in the subwoofer of both groups.
    constexpr int kUnswept = 7;
    GroupRecord* first = nullptr;
    GroupRecord* second = nullptr;
    const auto storedPhaseIn = [this] (GroupRecord* group) {
        const SyncoraTestLock lock (rig.controller().nodeListMutex);
        const juce::String serial = rig.controllerRig.node (kSyncoraSub)->serialText();
        for (const auto& member : group->getMembers())
            if (member->getSerialText() == serial)
                return member->getPhase (nullptr);
        // Lies outside any valid phase, so a group that lacks the subwoofer fails the comparisons
        // instead of looking like a stored value.
        return -1000;
    };
    {
        const SyncoraTestLock lock (rig.controller().nodeListMutex);
        DeviceModel* subwoofer = rig.controllerRig.node (kSyncoraSub)->model();
        // The phase is set before the group is copied, so both groups start with the same value.
        // The copy becomes the active group, which is how its pointer is obtained.
        subwoofer->changeStoredValuesOnly ([subwoofer] { subwoofer->setPhase (kUnswept, false); });
        first = rig.controller().getActiveGroup();
        rig.setup().addGroupCopy();
        second = rig.controller().getActiveGroup();
    }
    // Back to the original group, so the sweep starts on the first one and the MIDI command has a
    // different group to switch to.
    rig.controller().activateGroup (1);
    ASSERT_EQ (storedPhaseIn (first), kUnswept);
    ASSERT_EQ (storedPhaseIn (second), kUnswept);

    // At the fifth trial the user picks the second group with a MIDI group command.
    uitest::MidiGroupKeys keys (rig);
    // A handshake between the two threads: held tells the test that the worker has reached the
    // fifth trial, and released lets the worker go on once the group change has been taken. The
    // wait also ends when the thread is asked to exit, so closing the progress window does not
    // leave it stuck.
    std::atomic<bool> held { false }, released { false };
    observeSettleWaits ([&] (int, int settle) {
        if (settle != 5 || held.exchange (true))
            return;
        while (! released.load() && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
    });
    openPage();
    startSweep();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return held.load(); }, 60000));
    ASSERT_TRUE (keys.pickGroup (2));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return rig.controller().getActiveGroup() == second; })) << "the command was taken";
    released = true;
    // The outcome, whichever it is; the questions of the start came before it.
    ASSERT_TRUE (uitest::pumpUntil ([&] {
        // Matches the completed box as well as the stopped one, so a wrong outcome fails at once
        // in the comparisons below instead of running into the time limit. The title "Start
        // Syncora" does not match, because it only ends with the word.
        return ! rig.prompts.shown.empty() && rig.prompts.shown.back().title.startsWith ("Syncora");
    }, 60000));
    platform::setPauseObserver ({});
    EXPECT_EQ (rig.prompts.shown.back().title, "Syncora");
    EXPECT_EQ (rig.prompts.shown.back().text, "The group " + first->name()
                                                  + " is no longer active: Syncora stopped. A phase found for it was stored in the "
                                                    "group without being sent to the devices.");

    const int firstPhase = storedPhaseIn (first);
    EXPECT_NE (firstPhase, kUnswept) << "the phase found is the swept group's";
    EXPECT_TRUE (firstPhase >= -180 && firstPhase <= 180 && firstPhase % 15 == 0) << firstPhase;
    EXPECT_EQ (storedPhaseIn (second), kUnswept) << "the group playing now was never swept";
    EXPECT_EQ (settleWaits.load(), 25) << "the pass ends, no further one starts";
    EXPECT_EQ (page().skipButton.getButtonText(), "Skip Syncora");
    EXPECT_FALSE (rig.controllerRig.network().alignmentToneHz (kSyncoraSub).has_value());
    EXPECT_FALSE (rig.controller().measurementRunning.load());
}

// What the end-to-end run found: the stored phase and, from the simulated devices while the
// tone played, each trial offset's delay words.
struct SyncoraAlignment
{
    // The phase error is an absolute angle from 0 to 180 degrees. The level is a loss in dB, 0
    // when both arrivals add fully in phase and larger the more they cancel.
    int storedPhase = 0;
    double phaseErrorDeg = 0.0;
    double sumBelowInPhaseDb = 0.0;
    bool completed = false;
};

// The studio's T630A (5.0 ms) paired with its left V830A (4.0 ms), both 82 dB SPL at the
// microphone for the same sensitivity, in a quiet room.
class SyncoraStudio : public SyncoraPage
{
public:
    // The empty body makes the class concrete, so a plain TEST can create one studio per table
    // row. The framework does not run SetUp and TearDown for such an object; prepare and finish
    // call them instead.
    void TestBody() override {}
    void finish() { TearDown(); }
    void prepare (const char* referenceControllerDsp)
    {
        SetUp();
        // An ASSERT inside SetUp returns from SetUp only, so the failure has to be checked here
        // before the rig is used.
        if (::testing::Test::HasFatalFailure())
            return;
        room->setEntry (kSyncoraLeft, syncoraRoomEntry (4.0, -18.0));
        room->setEntry (kSyncoraSub, syncoraRoomEntry (5.0, -18.0));
        if (referenceControllerDsp != nullptr)
        {
            // The simulated controller's texts are changed first and then read again by the
            // adapter, because the firmware decision rests on what the adapter has read. The
            // assertions confirm that each row really runs with the routing it names.
            auto& state = referenceController().state;
            state.identityText = std::string ("Z120 1 0003 0120 ") + referenceControllerDsp;
            state.versionText = std::string ("T-1;M-Z120;S-1.2.0.0;H-0003;D-") + referenceControllerDsp;
            ASSERT_TRUE (adapter().readVersion());
            ASSERT_TRUE (adapter().firmwareAbove2704());
        }
        else
        {
            ASSERT_FALSE (adapter().firmwareAbove2704());
        }
        saveSetup();
        pairSubwooferWith (kSyncoraLeft);
    }

    SyncoraAlignment align()
    {
        struct Words
        {
            uint32_t subwoofer = 0, monitor = 0;
            double toneHz = 0.0;
        };
        std::map<int, Words> byOffset;
        std::mutex wordsLock;
        auto& network = rig.controllerRig.network();
        observeSettleWaits ([&] (int, int settle) {
            if (settle == 0)
                return;
            // Delay words are kept only while both devices play the same tone, so a trial whose
            // pair was not ready leaves no entry. If the sweep then stores that offset, the lookup
            // further down reports it.
            auto* subwoofer = dynamic_cast<sim::SimSubwooferGen2*> (network.findDevice (kSyncoraSub));
            auto* monitor = dynamic_cast<sim::SimTwowayGen2*> (network.findDevice (kSyncoraLeft));
            const auto subTone = network.alignmentToneHz (kSyncoraSub);
            const auto monitorTone = network.alignmentToneHz (kSyncoraLeft);
            if (subwoofer == nullptr || monitor == nullptr || ! subTone || ! monitorTone || *subTone != *monitorTone)
                return;
            const std::lock_guard<std::mutex> guard (wordsLock);
            // Turns the wait number into its trial offset: wait 1 is -180, wait 13 is 0 and wait
            // 25 is 180 degrees. This relies on one settle wait per trial and on a single pass.
            byOffset[-180 + 15 * (settle - 1)] = { subwoofer->settings.delaySamples, monitor->settings.delaySamples, *subTone };
        });
        openPage();
        startSweep();
        SyncoraAlignment result;
        result.completed = boxShown ("Syncora completed", "Syncora was succesfully completed.");
        // Removed before the map is read, since the reads below take no lock and the observer
        // refers to locals of this method.
        platform::setPauseObserver ({});
        result.storedPhase = subwooferPhase();

        // The pair as the room sums it at the stored phase: each arrival from its distance and
        // its delay word (latencies equal), amplitudes from the room's sensitivities.
        const auto found = byOffset.find (result.storedPhase);
        EXPECT_NE (found, byOffset.end()) << "the stored phase was a trial offset";
        if (found == byOffset.end())
            return result;
        const auto sub = room->entry (kSyncoraSub), mon = room->entry (kSyncoraLeft);
        // Positive when the subwoofer arrives later. Flight times of 5.0 and 4.0 ms are 240 and
        // 192 samples at 48 kHz, so with equal delay words the subwoofer is 48 samples late, and
        // the monitor needs 48 more samples of delay to bring the difference to 0.
        const double lateSamples = (double) sub.timeOfFlightSamples() + found->second.subwoofer
                                   - (double) mon.timeOfFlightSamples() - found->second.monitor;
        // Converts the lateness to degrees at the tone's frequency and folds it to the nearest
        // full turn. At 100 Hz, 48 samples are 36 degrees; a result of 350 becomes -10, so being
        // almost a whole period late counts as a small error.
        const double turnDeg = std::remainder (360.0 * found->second.toneHz * lateSamples / 48000.0, 360.0);
        result.phaseErrorDeg = std::abs (turnDeg);
        const double a = std::pow (10.0, sub.sensitivityDb / 20.0), b = std::pow (10.0, mon.sensitivityDb / 20.0);
        // Adds the subwoofer as a vector turned by the phase error to the monitor at angle 0, and
        // compares the length with a + b, the most the two can reach. Equal levels 180 degrees
        // apart would cancel completely.
        const double sum = std::abs (std::polar (a, turnDeg * 3.14159265358979323846 / 180.0) + b);
        result.sumBelowInPhaseDb = -20.0 * std::log10 (sum / (a + b));
        return result;
    }
};

TEST (SyncoraEndToEnd, SimulatedRoom)
{
    struct Row
    {
        const char* name;
        const char* dsp;   // the studio's "0110" when none
    };
    const Row rows[] = { { "older-firmware routing (DSP 0110)", nullptr }, { "DSP above 2704", "2800" } };
    for (const auto& row : rows)
    {
        SyncoraAlignment alignment;
        {
            SyncoraStudio studio;
            studio.prepare (row.dsp);
            if (::testing::Test::HasFatalFailure())
                return;
            // The result is copied out of the block because the studio must be destroyed before
            // the line below is printed.
            alignment = studio.align();
            studio.finish();
        }
        // The captured log has given the standard output back now.
        std::printf ("syncora alignment: phase error %.1f deg, crossover sum %.4f dB below in-phase, stored phase %d deg (%s)\n",
                     alignment.phaseErrorDeg, alignment.sumBelowInPhaseDb, alignment.storedPhase, row.name);
        std::fflush (stdout);
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (alignment.completed);
        // Half of the 15 degree trial step, the farthest a perfect alignment can lie from its
        // nearest trial offset.
        EXPECT_LE (alignment.phaseErrorDeg, 7.5);
        // At equal levels an error of 7.5 degrees costs about 0.02 dB, since the sum falls to
        // cos(3.75 degrees) = 0.9979 of its maximum. The limit leaves some room above that.
        EXPECT_LE (alignment.sumBelowInPhaseDb, 0.05);
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
