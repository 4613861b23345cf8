/*
 * Runs whole measurements against a simulated network and room, and checks the status texts,
 * prompts, take files and frames they produce and what they hand on to the optimisation. A fixture
 * starts the rig and launches a progress window that measures on its own thread and deletes
 * itself, while the test pumps messages until a flag kept outside the window reports the deletion.
 * PauseGate stops the worker at a chosen pause, so that a cancel or a group change falls on a
 * known step. The factory take tests do without a window and call the pass on the test's own
 * thread. The woofer-extension window has a fixture of its own, which recognises the following
 * optimisation by its log line.
 */
#include "support/ui/MidiGroupKeys.h"
#include "calibration/CalibrationOwner.h"
#include "calibration/MeasurementPass.h"
#include "calibration/PassSupport.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "ui/calibration/RiVozMeasurementProgressWindow.h"
#include "core/GroupRecord.h"
#include "calibration/OptimisationLaunchers.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "devices/ModelFactory.h"
#include "sim/SimLegacyAdapter.h"
#include "sim/SimRoom.h"
#include "sim/SimTwowayGen2.h"
#include "support/RecordingProgressReporter.h"
#include "support/ui/PageRig.h"
#include "support/ui/RecordingCalibrationOwner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using uitest::RigNode;

constexpr uint32_t kLeft = 1001, kCentre = 1002, kRight = 1003, kInterface = 1004;
// The interface is left out: the group has four devices, but three loudspeakers are counted and
// measured. The numbers also name the take files, as in 1001.wav.
constexpr uint32_t kMonitors[] = { kLeft, kCentre, kRight };
constexpr uint8_t kMicrophoneAttached = 0x32;
constexpr uint8_t kMicrophoneRemoved = 0x33;
constexpr uint8_t kMicrophoneRms = 0xDD;
constexpr int32_t kFineMicrophoneLevel = 202736;   // -80 dBFS: a quiet room

// The page a calibration runs from, as its windows see it.
struct RecordingOwner : calibration::CalibrationOwner
{
    void confirmFitOra() override { ++confirmations; }
    juce::Component* getOwnerComponent() override { return &component; }

    juce::Component component;
    int confirmations = 0;
};

// What the optimisation launchers were asked, installed for one test.
struct RecordingLaunchers
{
    struct Launch
    {
        bool local;
        calibration::CalibrationOwner* owner;
        int positionCount;
        int loudspeakerCount;
        int method;
        juce::String groupName;   // of the measured group handed over
        // Evaluated inside the launcher callback, so it keeps the state at the handover even if
        // the active group changes later.
        bool groupActive;         // it is the active group at the launch
    };

    RecordingLaunchers()
    {
        // The installed callbacks capture this, so the destructor has to replace them with empty
        // ones and copying is forbidden.
        calibration::installLocalOptimisationLauncher ([this] (calibration::CalibrationOwner& owner, int positions, int count,
                                                               int method, const OpenedGroup& measured) {
            launches.push_back ({ true, &owner, positions, count, method, measured.name(), measured.isActive() });
        });
        calibration::installCloudOptimisationLauncher ([this] (calibration::CalibrationOwner& owner, int positions, int count,
                                                               const OpenedGroup& measured) {
            // The cloud launcher is given no method; -1 marks that in the record.
            launches.push_back ({ false, &owner, positions, count, -1, measured.name(), measured.isActive() });
        });
    }
    ~RecordingLaunchers()
    {
        calibration::installLocalOptimisationLauncher ({});
        calibration::installCloudOptimisationLauncher ({});
    }
    RecordingLaunchers (const RecordingLaunchers&) = delete;
    RecordingLaunchers& operator= (const RecordingLaunchers&) = delete;

    std::vector<Launch> launches;
};

// What a window reported, kept beyond its self-deletion.
struct WindowRecord
{
    void status (const juce::String& text)
    {
        // The mutex lets the window's worker add a text while the test thread reads.
        const std::lock_guard<std::mutex> lock (mutex);
        statuses.add (text);
    }
    juce::StringArray statusTexts()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Returns a copy, so a test can search the texts without holding the mutex.
        return statuses;
    }
    // Gives the number of texts up to and including the last countdown step: with the five steps
    // first, its index 4 gives 5. A missing text has index -1 and gives 0, meaning the countdown
    // never got to its end.
    int countdownSteps() { return statusTexts().indexOf ("Measurement starts in 1 Seconds") + 1; }

    std::mutex mutex;
    juce::StringArray statuses;
    std::atomic<bool> deleted { false };
};

class RecordedWindow : public MeasurementProgressWindow
{
public:
    RecordedWindow (MainController& mainController, calibration::CalibrationOwner& calibrationOwner, int position, int mode,
                    int fitOraMethod, WindowRecord& windowRecord)
        : MeasurementProgressWindow (mainController, calibrationOwner, position, mode, fitOraMethod), record (windowRecord)
    {
    }
    // Runs ahead of the base class destructor, so the flag says that destruction has begun. The
    // flag lives in the record because the window itself can no longer be asked.
    ~RecordedWindow() override { record.deleted.store (true); }

    void setStatusMessage (const juce::String& newMessage) override
    {
        // Recorded first, then passed on, so the real dialog still shows the text.
        record.status (newMessage);
        MeasurementProgressWindow::setStatusMessage (newMessage);
    }

private:
    // Refers to a member of the fixture, so a test has to wait for the window's deletion before it
    // ends.
    WindowRecord& record;
};

// Holds the worker at one requested pause until `release` is called or its thread is asked to
// stop; the test sees `held` meanwhile.
class PauseGate
{
public:
    // Holds at the n-th (from 1) pause of `ms`.
    PauseGate (int ms, int n) : holdMs (ms), holdAt (n)
    {
        // The observer captures this, which is why the destructor removes it and the gate cannot
        // be copied. Create the gate before the launch, or the pause to be held may already be
        // over.
        platform::setPauseObserver ([this] (int requested) {
            // Pauses of another length are not counted. With (1000, 3) the first two 1000 ms
            // pauses pass, a 100 ms pause changes nothing, and the third 1000 ms pause holds.
            // Later ones push the count past the number, so the gate holds once.
            if (requested != holdMs || ++seen != holdAt)
                return;
            held.store (true);
            // The second condition lets Cancel end the hold: the window asks its thread to stop,
            // and the worker moves on although release was not called. The cancel tests depend on
            // it.
            while (! released.load() && ! juce::Thread::currentThreadShouldExit())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    }
    ~PauseGate() { platform::setPauseObserver (nullptr); }
    PauseGate (const PauseGate&) = delete;
    PauseGate& operator= (const PauseGate&) = delete;

    // Either this or a stopped thread must end the hold before the gate goes out of scope, since
    // the waiting worker reads the gate's members.
    void release() { released.store (true); }
    std::atomic<bool> held { false };

private:
    const int holdMs;
    const int holdAt;
    std::atomic<int> seen { 0 };
    std::atomic<bool> released { false };
};

// The page rig with a second-generation USB adapter, three two-way monitors and an AES/EBU
// interface in the active group, in a room where each monitor is heard at its own level.
class MeasurementWindow : public ::testing::Test
{
protected:
    void start (std::vector<RigNode> nodes = { { kLeft, "V820A", 1, 1, true },
                                               { kCentre, "V820A", 1, 0, true },
                                               { kRight, "V820A", 1, 4, true },
                                               { kInterface, "Z130A", 2, 3, true } })
    {
        // The room is shared with the network, so a test can still change a monitor's level after
        // start, as the too-quiet test does.
        room = std::make_shared<sim::SimRoom>();
        // The first two levels are usable with the sweep at 0 dB. The right monitor at -2 is too
        // loud there and is accepted at -5 dB, which makes it the one that needs a second attempt.
        setRoomLevel (kLeft, -18.0);
        setRoomLevel (kCentre, -22.0);
        setRoomLevel (kRight, -2.0);
        rig.controllerRig.network().setRoom (room);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, nodes));
        rig.controller().calibrationMicSerial.set ("000001");
    }

    void setRoomLevel (uint32_t id, double sensitivityDb)
    {
        // A fresh entry replaces the old one whole, so its other fields return to their defaults.
        sim::SimRoomEntry entry;
        entry.sensitivityDb = sensitivityDb;
        room->setEntry (id, entry);
    }

    sim::SimLegacyAdapter& usbAdapter()
    {
        // The result is dereferenced unchecked: call this after start, which puts the USB adapter
        // at address one.
        return *dynamic_cast<sim::SimLegacyAdapter*> (rig.controllerRig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    }

    void plugMicrophone (bool plugged)
    {
        usbAdapter().queueEvent (plugged ? kMicrophoneAttached : kMicrophoneRemoved);
        // A level is queued in both cases, so plugged and unplugged differ just in the first
        // event. The pass that follows lets the controller take both events in.
        usbAdapter().queueEvent (kMicrophoneRms, kFineMicrophoneLevel);
        rig.controllerRig.passes (1);
    }

    RecordedWindow* launch (int position, int multiPoint, int method)
    {
        // Nobody deletes this pointer here, because the window deletes itself. The returned
        // pointer is good only while the window lives, so tests use it while a gate holds the
        // worker.
        auto* window = new RecordedWindow (rig.controller(), owner, position, multiPoint, method, record);
        window->launchThread();
        return window;
    }

    void runWindow (int multiPoint, int method)
    {
        launch (0, multiPoint, method);
        // The pumping keeps the message thread serving the window while its worker measures. The
        // flag stays set afterwards, so a second run in the same test would have to clear it
        // first. In a multi-point chain it tells of the first window alone: the program opens the
        // later ones, and they are not of the recorded class.
        ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 60000));
    }

    // The measurement frames ([a 05 05 ...]) sent to a device.
    int measurementFramesTo (uint32_t id)
    {
        // A device at address 3 gives the prefix "03 05 05". Broadcast frames start with FF, so
        // the factory take does not count as a frame to a device.
        char prefix[16];
        std::snprintf (prefix, sizeof (prefix), "%02X 05 05", (unsigned) rig.controllerRig.node (id)->address());
        int count = 0;
        for (const auto& frame : rig.controllerRig.frames (0x05))
            count += frame.rfind (prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    juce::File working() { return juce::File (rig.controller().workingFolder); }

    juce::String activeGroupName()
    {
        const Lock lock (rig.controller().nodeListMutex);
        const GroupRecord* group = rig.controller().getActiveGroup();
        // The name is copied while the lock is held; without an active group the result is empty.
        return group != nullptr ? group->name() : juce::String();
    }

    // A copy of the active group as the second group, the first one active again; its name.
    juce::String addSecondGroup()
    {
        {
            // The inner block gives the lock back before activateGroup is called.
            const Lock lock (rig.controller().nodeListMutex);
            rig.setup().addGroupCopy();
        }
        // Adding a copy makes the copy active, so the first group has to be activated again.
        // Groups are numbered from 1 here.
        rig.controller().activateGroup (1);
        return activeGroupName();
    }

    // The sweep levels (each once) of the duet.txt lines naming the take file.
    juce::StringArray duetLevels (const juce::String& takeFile)
    {
        juce::StringArray levels;
        juce::StringArray lines;
        lines.addLines (working().getChildFile ("duet.txt").loadFileAsString());
        for (const auto& line : lines)
        {
            const auto fields = juce::StringArray::fromTokens (line, "\t", "");
            // Fields are separated by tabs: the first is the take file, the seventh the sweep
            // level. Shorter lines are skipped, and a missing file yields an empty list.
            if (fields.size() > 6 && fields[0] == takeFile)
                levels.addIfNotAlreadyThere (fields[6]);
        }
        return levels;
    }

    bool shown (const juce::String& title, const juce::String& text)
    {
        for (const auto& box : rig.prompts.shown)
            if (box.title == title && box.text == text)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so record, launchers and owner are gone before the
    // rig. A window still running then would refer to destroyed objects.
    uitest::PageRig rig;
    std::shared_ptr<sim::SimRoom> room;
    RecordingOwner owner;
    RecordingLaunchers launchers;
    WindowRecord record;
};

TEST_F (MeasurementWindow, APrimaryPassMeasuresEachMonitorAtAUsableLevelAndHandsOnToTheLocalEngine)
{
    start();
    // Holding the first step keeps the dialog open and unchanged for the checks and the
    // screenshot, however slow the machine is.
    PauseGate firstCountdownStep (1000, 1);
    auto* window = launch (0, 0, calibration::kLocalEngine);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return firstCountdownStep.held.load(); }));
    auto* dialog = window->getAlertWindow();
    EXPECT_EQ (dialog->getName(), "FitOra - Measuring");
    EXPECT_EQ (dialog->getNumButtons(), 1);
    uitest::pump (150);
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "measuring"));
    firstCountdownStep.release();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 60000));

    for (const uint32_t id : kMonitors)
        EXPECT_TRUE (working().getChildFile (juce::String (id) + ".wav").existsAsFile()) << id;
    EXPECT_EQ (duetLevels ("1001.wav"), juce::StringArray ({ "0" }));
    EXPECT_EQ (duetLevels ("1002.wav"), juce::StringArray ({ "0" }));
    // The rejected attempt at 0 dB leaves no line: only the accepted level is listed, although two
    // sweeps were sent.
    EXPECT_EQ (duetLevels ("1003.wav"), juce::StringArray ({ "-5" }));
    EXPECT_EQ (measurementFramesTo (kRight), 2);   // too loud at 0 dB, good at -5 dB

    ASSERT_EQ (launchers.launches.size(), 1u);
    const auto& launched = launchers.launches[0];
    EXPECT_TRUE (launched.local);
    EXPECT_EQ (launched.owner, &owner);
    EXPECT_EQ (launched.positionCount, 1);
    EXPECT_EQ (launched.loudspeakerCount, 3);
    EXPECT_EQ (launched.method, 1);
    EXPECT_EQ (launched.groupName, activeGroupName());
    EXPECT_TRUE (launched.groupActive);
    EXPECT_TRUE (rig.prompts.shown.empty());

    // The factory step leaves every device silenced through its level, the models as they were.
    for (const uint32_t id : kMonitors)
    {
        EXPECT_EQ (dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (id)).settings.levelWord, 8u) << id;
        const Lock lock (rig.controller().nodeListMutex);
        EXPECT_EQ (rig.controllerRig.node (id)->model()->getLevelSensitivity(), 0.0) << id;
    }
    EXPECT_FALSE (rig.controller().measurementRunning.load());

    const auto statuses = record.statusTexts();
    for (int k = 5; k >= 1; --k)
        EXPECT_TRUE (statuses.contains ("Measurement starts in " + juce::String (k) + " Seconds")) << k;
    for (int k = 1; k <= 3; ++k)
    {
        // For the second monitor this is " (2/3)". The text between the prefix and this ending is
        // left unchecked.
        const juce::String counter = " (" + juce::String (k) + "/3)";
        bool seen = false;
        for (const auto& status : statuses)
            seen = seen || (status.startsWith ("Measuring Primary Position:") && status.endsWith (counter));
        EXPECT_TRUE (seen) << counter;
    }
}

TEST_F (MeasurementWindow, AMonitorThatStaysTooQuietEndsThePassAfterFiveAttempts)
{
    start();
    // Has to follow start, which sets this monitor to -22.
    setRoomLevel (kCentre, -70.0);
    rig.controllerRig.network().clearLog();

    runWindow (0, calibration::kLocalEngine);

    EXPECT_EQ (measurementFramesTo (kCentre), 5);
    // The monitors are taken in the order left, centre, right, so giving up on the centre one
    // leaves the right one unmeasured.
    EXPECT_EQ (measurementFramesTo (kRight), 0);
    EXPECT_TRUE (shown ("Progress window", "Failed to measure the system, please try again!"));
    EXPECT_TRUE (launchers.launches.empty());
    // The factory step ran: every monitor silenced through its level.
    EXPECT_EQ (dynamic_cast<sim::SimTwowayGen2&> (rig.controllerRig.device (kRight)).settings.levelWord, 8u);
}

TEST_F (MeasurementWindow, AGroupWithoutLoudspeakersHasNothingToMeasure)
{
    // A device of a class the program does not know: its model is an "UnKnowDevice".
    ModelFactory::setTestHook ([] (const juce::String& name, const DeviceModel* source, bool withCalibration)
                                   -> std::unique_ptr<DeviceModel> {
        // Only the two-way class is replaced. A null source means a new model, a given one a copy
        // to make; both branches must produce the recorded kind, or a copied group would not
        // match. The hook is set before start because the rig's models are created there.
        if (name != ModelCatalogue::kTwowayGen2)
            return nullptr;
        if (source == nullptr)
            return std::make_unique<RecordingModel> (ModelCatalogue::kUnKnowDevice);
        return std::make_unique<RecordingModel> (*source, withCalibration);
    });
    start ({ { kLeft, "V820A", 1, 1, true }, { kInterface, "Z130A", 2, 3, true } });
    {
        const Lock lock (rig.controller().nodeListMutex);
        ASSERT_EQ (rig.controllerRig.node (kLeft)->className(), "UnKnowDevice");
    }

    runWindow (0, calibration::kLocalEngine);

    // The refusal comes before the countdown has run, so its last step is not among the texts.
    EXPECT_EQ (record.countdownSteps(), 0);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Progress window");
    EXPECT_EQ (rig.prompts.shown[0].text, "There is no monitor/subwoofer in the system to be measured!");
    EXPECT_TRUE (launchers.launches.empty());
}

TEST_F (MeasurementWindow, MultiPointOffersFurtherPositionsUntilTheOptimisationStarts)
{
    start();
    plugMicrophone (true);
    // Answers are used up in order, true for the first button and false for the second. Two times
    // Measure adds positions 1 and 2 to the primary one, hence three prompts and a position count
    // of 3.
    rig.prompts.answers = { true, true, false };   // Measure, Measure, Start Optimization

    runWindow (1, calibration::kLocalEngine);
    // runWindow returns when the first window is gone; the two further positions are still to be
    // measured, so the launch is waited for separately.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return ! launchers.launches.empty(); }, 60000));

    ASSERT_EQ (rig.prompts.shown.size(), 3u);
    EXPECT_EQ (rig.prompts.shown[0].kind, uitest::ScriptedPrompts::Kind::question);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Primary position measurement completed.");
    EXPECT_EQ (rig.prompts.shown[0].text,
               "Do you want to make optional measurements around the Primary listening position, or start optimizing?");
    EXPECT_EQ (rig.prompts.shown[0].firstButton, "Measure");
    EXPECT_EQ (rig.prompts.shown[0].secondButton, "Start Optimization");
    EXPECT_EQ (rig.prompts.shown[1].title, "Optional position 1 measurement completed");
    EXPECT_EQ (rig.prompts.shown[2].title, "Optional position 2 measurement completed");

    for (const uint32_t id : kMonitors)
        for (const juce::String suffix : { ".wav", "_1.wav", "_2.wav" })
            EXPECT_TRUE (working().getChildFile (juce::String (id) + suffix).existsAsFile()) << id << suffix;
    EXPECT_EQ (duetLevels ("1001_1.wav"), juce::StringArray ({ "0" }));
    EXPECT_EQ (duetLevels ("1003_2.wav"), juce::StringArray ({ "-5" }));
    EXPECT_EQ (duetLevels ("1001.wav"), juce::StringArray ({ "0" }));   // kept: only the primary pass clears

    ASSERT_EQ (launchers.launches.size(), 1u);
    EXPECT_TRUE (launchers.launches[0].local);
    EXPECT_EQ (launchers.launches[0].positionCount, 3);
    EXPECT_EQ (launchers.launches[0].loudspeakerCount, 3);
    ASSERT_TRUE (uitest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F (MeasurementWindow, MeasureWithTheMicrophoneUnpluggedEndsTheChain)
{
    start();
    // The missing microphone does not stop the primary pass in this rig. It is noticed when a
    // further position is asked for, so the question comes first and the information box second.
    plugMicrophone (false);
    rig.prompts.answers = { true };

    runWindow (1, calibration::kLocalEngine);
    // Gives a window opened by mistake the time to appear before the counts are checked.
    uitest::pump (200);

    ASSERT_EQ (rig.prompts.shown.size(), 2u);
    EXPECT_EQ (rig.prompts.shown[1].kind, uitest::ScriptedPrompts::Kind::asyncBox);
    EXPECT_EQ (rig.prompts.shown[1].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[1].title, "Microphone not connected");
    EXPECT_EQ (rig.prompts.shown[1].text,
               "The calibration microphone is not connected, please check the connection and re-try.");
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (launchers.launches.empty());
}

TEST_F (MeasurementWindow, TheCloudMethodWritesItsJsonInputAndOpensTheCloudWindow)
{
    start();

    runWindow (0, calibration::kCloudFitOra2);

    ASSERT_EQ (launchers.launches.size(), 1u);
    EXPECT_FALSE (launchers.launches[0].local);
    EXPECT_EQ (launchers.launches[0].owner, &owner);
    EXPECT_EQ (launchers.launches[0].positionCount, 1);
    EXPECT_EQ (launchers.launches[0].loudspeakerCount, 3);
    EXPECT_EQ (launchers.launches[0].groupName, activeGroupName());
    EXPECT_TRUE (launchers.launches[0].groupActive);
    // The cloud method has its own input file; duet.txt, which the local engine's tests read, must
    // not appear.
    EXPECT_TRUE (working().getChildFile ("tofitora.json").existsAsFile());
    EXPECT_FALSE (working().getChildFile ("duet.txt").exists());
}

TEST_F (MeasurementWindow, CancelDuringATakeEndsThePassOnceItsCaptureIsIn)
{
    start();
    rig.controllerRig.network().clearLog();
    // The second such pause belongs to the centre monitor. Its take has begun when Cancel comes
    // and is completed, so left and centre have one frame each and the right monitor has none.
    PauseGate secondMonitorsTake (100, 2);   // each take's preparation waits 100 ms once
    auto* window = launch (0, 0, calibration::kLocalEngine);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return secondMonitorsTake.held.load(); }, 60000));

    window->getAlertWindow()->triggerButtonClick ("Cancel");
    ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 20000));

    EXPECT_EQ (measurementFramesTo (kLeft), 1);
    EXPECT_EQ (measurementFramesTo (kCentre), 1);
    EXPECT_EQ (measurementFramesTo (kRight), 0);
    // A cancelled pass skips the factory take, whereas a pass that fails on a quiet monitor still
    // runs its factory step.
    EXPECT_TRUE (rig.controllerRig.broadcasts (0x05).empty());   // no factory take
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Progress Window");
    EXPECT_EQ (rig.prompts.shown[0].text, "Measurement canceled!");
    EXPECT_FALSE (rig.controller().measurementRunning.load());
    // JUCE logs this line when a thread does not stop in time and is killed. Its absence shows
    // that the worker left its loop on its own.
    EXPECT_FALSE (rig.controllerRig.capturedLog.has ("!! killing thread by force !!"));
    EXPECT_TRUE (launchers.launches.empty());
}

TEST_F (MeasurementWindow, CancelInTheCountdownEndsItAtThatPause)
{
    start();
    rig.controllerRig.network().clearLog();
    // The steps show 5, 4, 3 and pause after each, so the third pause follows "3 Seconds". If the
    // worker went on after the cancel, the last text would be a later one.
    PauseGate thirdCountdownStep (1000, 3);
    auto* window = launch (0, 0, calibration::kLocalEngine);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return thirdCountdownStep.held.load(); }));

    window->getAlertWindow()->triggerButtonClick ("Cancel");
    ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 20000));

    const auto statuses = record.statusTexts();
    EXPECT_EQ (statuses[statuses.size() - 1], "Measurement starts in 3 Seconds");
    EXPECT_TRUE (rig.controllerRig.frames (0x05).empty());
    EXPECT_TRUE (shown ("Progress Window", "Measurement canceled!"));
    EXPECT_FALSE (rig.controller().measurementRunning.load());
}

// The user picks another group with a MIDI group command while the measurement runs: the takes
// are the first group's, so the measurement is discarded with one box and nothing is optimised.
TEST_F (MeasurementWindow, AGroupPickedByMidiDuringTheCountdownDiscardsTheMeasurement)
{
    start();
    const juce::String measured = addSecondGroup();
    uitest::MidiGroupKeys keys (rig);
    rig.controllerRig.network().clearLog();
    PauseGate secondCountdownStep (1000, 2);
    launch (0, 0, calibration::kCloudFitOra2);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return secondCountdownStep.held.load(); }));

    ASSERT_TRUE (keys.pickGroup (2));
    // The command is taken while messages run. Releasing the worker before the group has changed
    // could let it measure the first group as if nothing had happened.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return activeGroupName() != measured; })) << "the command was taken";
    secondCountdownStep.release();
    ASSERT_TRUE (uitest::pumpUntil ([this] { return record.deleted.load(); }, 60000));

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    // The box names the group that was being measured, not the one picked.
    EXPECT_TRUE (shown ("Progress window", "The group " + measured + " is no longer active: the measurement was discarded."));
    EXPECT_TRUE (launchers.launches.empty()) << "no optimisation";
    for (const uint32_t id : kMonitors)
        EXPECT_EQ (measurementFramesTo (id), 0) << "no take with the other group's settings";
    EXPECT_TRUE (rig.controllerRig.broadcasts (0x05).empty()) << "no factory take";
    EXPECT_FALSE (working().getChildFile ("tofitora.json").exists());
    EXPECT_FALSE (rig.controller().measurementRunning.load());
}

// At an optional position the pass measures the group of the primary one; a group picked there
// ends the chain the same way, the earlier takes going to no optimisation.
TEST_F (MeasurementWindow, AGroupPickedByMidiAtAnOptionalPositionDiscardsTheMeasurement)
{
    start();
    plugMicrophone (true);
    const juce::String measured = addSecondGroup();
    uitest::MidiGroupKeys keys (rig);
    rig.prompts.answers = { true };   // Measure
    // The primary countdown uses up kCountdownSeconds pauses of 1000 ms, so the next one is the
    // first step at the optional position. With steps 5 to 1 that is the sixth pause.
    PauseGate optionalPositionCountdown (1000, calibration::passes::kCountdownSeconds + 1);
    launch (0, 1, calibration::kLocalEngine);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return optionalPositionCountdown.held.load(); }, 60000));

    ASSERT_TRUE (keys.pickGroup (2));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return activeGroupName() != measured; })) << "the command was taken";
    optionalPositionCountdown.release();
    ASSERT_TRUE (uitest::pumpUntil (
        [this] {
            // The deleted flag is no use here, as the first window has set it long before. The end
            // of the chain is two prompts shown and no modal window left.
            return rig.prompts.shown.size() == 2u
                   && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        },
        60000));

    EXPECT_EQ (rig.prompts.shown[0].title, "Primary position measurement completed.");
    EXPECT_TRUE (shown ("Progress window", "The group " + measured + " is no longer active: the measurement was discarded."));
    EXPECT_TRUE (launchers.launches.empty()) << "no optimisation";
    EXPECT_FALSE (working().getChildFile (juce::String (kLeft) + "_1.wav").exists());
}

// ---- the two-box factory take, run headless ----

class FactoryTake : public MeasurementWindow
{
protected:
    static constexpr uint32_t kUpper = 3001, kLower = 3002;

    void startTwoBox (const std::string& upperSerial, const std::string& lowerSerial)
    {
        // Both classes must be registered before start creates the models, otherwise there would
        // be no recorded calls to read.
        rig.controllerRig.recordedClasses.alsoRecord (ModelCatalogue::kThreewayGen2);
        rig.controllerRig.recordedClasses.alsoRecord (ModelCatalogue::kWooferExtensionGen2);
        start ({ { kUpper, "RIDU870Z", 1, 0, true, upperSerial }, { kLower, "DUZI870D", 1, 1, true, lowerSerial } });
        // Comes after start, which creates the room and fills in the three default monitors only.
        // The lower unit gets no level from this fixture.
        setRoomLevel (kUpper, -20.0);
        rig.controllerRig.network().clearLog();
    }

    std::vector<std::string> factoryCalls (uint32_t id)
    {
        std::vector<std::string> selected;
        for (const auto& call : rig.controllerRig.recordedModel (id)->calls)
            for (const char* name : { "setBypass", "setCrossoverFrequency", "setBassExtensionMode", "setBassExtensionXO" })
                if (call.rfind (name, 0) == 0)
                    selected.push_back (call);
        return selected;
    }

    testsupport::RecordingProgressReporter reporter;
};

TEST_F (FactoryTake, TheUpperUnitIsMeasuredWithFactorySettingsAfterThePass)
{
    startTwoBox ("AB-TOP-1", "AB-BTM-1");
    calibration::MeasurementPass pass (rig.controller(), reporter, 0, calibration::kLocalEngine);

    // Runs on the test's own thread, so the pass is over when the call returns and nothing has to
    // be pumped.
    pass.run();

    EXPECT_EQ (pass.loudspeakerCount(), 1);   // the lower unit is an extension
    EXPECT_EQ (pass.measuredCount(), 0);      // the upper unit alone takes no measurement
    EXPECT_FALSE (pass.measurementFailed());  // but its factory take is good
    EXPECT_EQ (factoryCalls (kUpper), (std::vector<std::string> { "setBypass(1)", "setCrossoverFrequency(1,1)",
                                                                   "setBassExtensionMode(1,1)", "setBassExtensionXO(1,1)",
                                                                   "setBassExtensionXO(1,1)" }));
    EXPECT_EQ (factoryCalls (kLower),
               (std::vector<std::string> { "setBypass(1)", "setBassExtensionMode(-1,1)", "setCrossoverFrequency(1,1)" }));
    // Comparing the whole list also proves that there was exactly one factory sweep.
    EXPECT_EQ (rig.controllerRig.broadcasts (0x05), std::vector<std::string> { "FF 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" });
    EXPECT_TRUE (working().getChildFile ("3001_factory.wav").existsAsFile());
    EXPECT_TRUE (reporter.statusMessages().contains ("Measuring V870A with factory settings...\n\r" + rig.controllerRig.node (kUpper)->name()));
    EXPECT_FALSE (rig.controller().measurementRunning.load());
}

TEST_F (FactoryTake, ASerialWithoutTopNamesItsLowerUnitByItsLetters)
{
    // In the test above the pair is AB-TOP-1 and AB-BTM-1; here it is AT-1 and AB-1, so the
    // partner has to be found by T and B.
    startTwoBox ("AT-1", "AB-1");
    calibration::MeasurementPass pass (rig.controller(), reporter, 0, calibration::kLocalEngine);

    // Calls the factory step alone, without the pass around it. Three recorded calls on the lower
    // unit, as many as in the full pass, show that the partner was found.
    pass.measureTwoBoxWithFactorySettings();

    EXPECT_EQ (factoryCalls (kLower).size(), 3u);
    EXPECT_FALSE (pass.measurementFailed());
}

// ---- the woofer-extension takes' window ----

class RecordedRiVozWindow : public RiVozMeasurementProgressWindow
{
public:
    RecordedRiVozWindow (MainController& mainController, calibration::CalibrationOwner& calibrationOwner, bool local,
                         std::atomic<bool>& deletedFlag)
        : RiVozMeasurementProgressWindow (mainController, calibrationOwner, 0, local), deleted (deletedFlag)
    {
    }
    ~RecordedRiVozWindow() override { deleted.store (true); }

private:
    // Just the deletion matters to these tests, so a flag replaces the full record. It belongs to
    // the fixture and must outlive the window.
    std::atomic<bool>& deleted;
};

// A three-way monitor and its woofer unit, paired, in side-reduction mode, in a room where both
// are heard; the page stands in as a recording owner.
class RiVozMeasurementWindow : public ::testing::Test
{
protected:
    // Take files carry these numbers in decimal: 0x30B002 becomes 3190786, as in 3190786_3W0.wav.
    static constexpr uint32_t kMain = 0x30B001, kUnit = 0x30B002;

    void start (double unitSensitivityDb = -20.0)
    {
        auto room = std::make_shared<sim::SimRoom>();
        room->setEntry (kMain, { 0.0, -20.0, {} });
        room->setEntry (kUnit, { 0.0, unitSensitivityDb, {} });
        rig.controllerRig.network().setRoom (room);
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter,
                                { { kMain, "V835A", 1, 0, true }, { kUnit, "N920A", 1, 1, true } }));
        const Lock lock (rig.controller().nodeListMutex);
        // Pairs the two: the woofer unit stores the main monitor's number as decimal text. The
        // nodes exist only after the rig has started, so this cannot move up.
        rig.controllerRig.node (kUnit)->model()->setWooferSystemSerial (juce::String ((int) kMain));
        // The first value is the mode that the optimisation later reports as "mode 3".
        rig.controller().getActiveGroup()->setBassExtensionRange (3, 150, 250);
    }

    RecordedRiVozWindow* launch (bool local)
    {
        auto* window = new RecordedRiVozWindow (rig.controller(), owner, local, deleted);
        window->launchThread();
        return window;
    }

    // The optimisation window that followed, as its cloud run tells the log.
    bool optimisationOpened (const juce::String& pairTakesAndMode)
    {
        // No launcher is recorded in this fixture, so the log line stands for it. For two takes in
        // mode 3 it reads "Cloud ZudovaVuz started (2 paired takes, mode 3)".
        return rig.controllerRig.capturedLog.has ("Cloud ZudovaVuz started (" + pairTakesAndMode + ")");
    }

    bool shown (const juce::String& title, const juce::String& text)
    {
        for (const auto& box : rig.prompts.shown)
            if (box.title == title && box.text == text)
                return true;
        return false;
    }

    static bool noModalWindow() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }

    uitest::PageRig rig;
    uitest::RecordingCalibrationOwner owner;
    std::atomic<bool> deleted { false };
};

TEST_F (RiVozMeasurementWindow, GoodTakesOpenTheOptimisationWithTheirCountAndMode)
{
    start();
    PauseGate firstCountdownStep (1000, 1);
    auto* window = launch (false);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return firstCountdownStep.held.load(); }));
    auto* dialog = window->getAlertWindow();
    EXPECT_EQ (dialog->getName(), "ZudovaVuz - Measuring");
    EXPECT_EQ (dialog->getNumButtons(), 1);
    uitest::pump (150);
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "woofer-measuring"));
    firstCountdownStep.release();

    // The deletion of the measuring window is not the end, since the optimisation window follows
    // it. Both must be gone before the test finishes.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return deleted.load() && noModalWindow(); }, 60000));
    const juce::File working (rig.controller().workingFolder);
    EXPECT_TRUE (working.getChildFile (juce::String ((int) kUnit) + "_3W0.wav").existsAsFile());
    EXPECT_TRUE (working.getChildFile (juce::String ((int) kMain) + "_0X0.wav").existsAsFile());
    EXPECT_TRUE (optimisationOpened ("2 paired takes, mode 3"));
    EXPECT_FALSE (shown ("Progress window", "Failed to measure the system, please try again!"));
    EXPECT_FALSE (shown ("Progress Window", "You pressed cancel!"));
}

TEST_F (RiVozMeasurementWindow, AUnitThatIsNeverHeardFailsTheMeasurementAndCancelEndsIt)
{
    // At -120 the unit cannot be heard, while the main monitor keeps its usual -20.
    start (-120.0);
    launch (false);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return deleted.load(); }, 60000));
    EXPECT_TRUE (shown ("Progress window", "Failed to measure the system, please try again!"));
    EXPECT_FALSE (rig.controllerRig.capturedLog.has ("Cloud ZudovaVuz started"));
    // With the unit's takes failed, the main monitor must have no take file either.
    EXPECT_FALSE (juce::File (rig.controller().workingFolder).getChildFile (juce::String ((int) kMain) + "_0X0.wav").exists());

    // The same rig is used for a second run: without clearing the prompts the count below would
    // include the failure box, and with the flag still set the wait for the deletion would end at
    // once.
    rig.prompts.shown.clear();
    deleted.store (false);
    PauseGate secondCountdownStep (1000, 2);
    auto* window = launch (false);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return secondCountdownStep.held.load(); }));
    window->getAlertWindow()->triggerButtonClick ("Cancel");
    ASSERT_TRUE (uitest::pumpUntil ([this] { return deleted.load(); }, 20000));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_TRUE (shown ("Progress Window", "You pressed cancel!"));
    EXPECT_FALSE (rig.controller().measurementRunning.load());
    EXPECT_FALSE (rig.controllerRig.capturedLog.has ("!! killing thread by force !!"));
    EXPECT_TRUE (noModalWindow());
}
TEST_F (RiVozMeasurementWindow, AGroupPickedByMidiDuringTheCountdownDiscardsTheMeasurement)
{
    start();
    // The second group's woofer unit with settings a take would overwrite.
    GroupRecord* first = nullptr;
    GroupRecord* second = nullptr;
    const auto unitIn = [this] (GroupRecord* group) -> DeviceModel& {
        const juce::String serial = rig.controllerRig.node (kUnit)->serialText();
        // Both groups hold a model of the same device, so the serial picks out the one in the
        // given group. The caller holds the lock. The fallback to the first member needs a group
        // that is not empty.
        for (const auto& member : group->getMembers())
            if (member->getSerialText() == serial)
                return *member;
        return *group->getMembers().front();
    };
    {
        const Lock lock (rig.controller().nodeListMutex);
        first = rig.controller().getActiveGroup();
        // Set before the copy is made, so both groups start with 2 and a change to either can be
        // told apart at the end.
        first->setRoomResponse (2);
        rig.setup().addGroupCopy();
        second = rig.controller().getActiveGroup();
        DeviceModel& unit = unitIn (second);
        // Done after the copy, so -7.5 exists in the second group alone.
        unit.changeStoredValuesOnly ([&unit] { unit.setLevelSensitivity (-7.5, false); });
    }
    rig.controller().activateGroup (1);
    ASSERT_EQ (rig.controller().getActiveGroup(), first);

    // At the second countdown step the user picks the second group with a MIDI group command.
    uitest::MidiGroupKeys keys (rig);
    PauseGate secondCountdownStep (1000, 2);
    launch (false);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return secondCountdownStep.held.load(); }));
    ASSERT_TRUE (keys.pickGroup (2));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return rig.controller().getActiveGroup() == second; })) << "the command was taken";
    secondCountdownStep.release();
    // Waiting for the modal windows as well makes sure that a wrongly opened optimisation would
    // have left its log line.
    ASSERT_TRUE (uitest::pumpUntil ([this] { return deleted.load() && noModalWindow(); }, 60000));

    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_TRUE (shown ("Progress window", "The group " + first->name() + " is no longer active: the measurement was discarded."));
    EXPECT_FALSE (rig.controllerRig.capturedLog.has ("Cloud ZudovaVuz started")) << "no optimisation";
    EXPECT_FALSE (juce::File (rig.controller().workingFolder).getChildFile (juce::String ((int) kUnit) + "_3W0.wav").exists());

    // Taken only now, with the worker gone, and held to the end because unitIn and the group
    // getters read shared records.
    const Lock lock (rig.controller().nodeListMutex);
    EXPECT_EQ (unitIn (second).getLevelSensitivity(), -7.5) << "no take in the group playing now";
    EXPECT_EQ (second->getRoomProfile(), 2);
    EXPECT_EQ (first->getRoomProfile(), 0) << "the measured group set flat for its takes";
}

} // namespace
} // namespace
} // namespace TAV_FILE_ID
