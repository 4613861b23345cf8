/*
 * Runs WooferExtensionPass on a simulated network and room and checks which takes it makes, in
 * which order and at which level, and how it ends. The hook set with setCaptureReading is called
 * for each attempt, and the tests work through it. One set of tests reads the real simulated
 * capture there and notes the take files; the other answers with scripted readings and records the
 * level played. The mode, the group and the pairing have to be set before the pass runs, since
 * they decide what is measured.
 */
#include "calibration/WooferExtensionPass.h"
#include "core/GroupRecord.h"
#include "devices/DeviceModel.h"
#include "sim/SimRoom.h"
#include "support/RecordingProgressReporter.h"
#include "support/core/ControllerRig.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;
using calibration::TakeReading;

constexpr uint32_t kMain = 3001, kUnit = 3002, kOtherUnit = 3003;
// The mode index is also the digit after the underscore in a unit's take names, as in "_0F0" and
// "_3W0"; the monitor's take is "_0X0" in both modes.
constexpr int kComplementary = 0, kSideReduction = 3;
// The serial number is the id in decimal. It begins the names of the take files and is what a unit
// stores to name its partner.
const juce::String kMainSerial = juce::String ((int) kMain);
const juce::String kUnitSerial = juce::String ((int) kUnit);

// A three-way monitor and its woofer unit in the simulated room, both in the active group and
// paired, and a second unit that joins only where a test asks. Pauses are off.
class WooferExtensionPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.addAdapter (6);
        rig.addDevice (kMain, "V835A");
        rig.addDevice (kUnit, "N920A");
        rig.addDevice (kOtherUnit, "N920A");
        auto room = std::make_shared<sim::SimRoom>();
        for (const uint32_t id : { kMain, kUnit, kOtherUnit })
        {
            sim::SimRoomEntry entry;
            entry.sensitivityDb = -20.0;
            room->setEntry (id, entry);
        }
        // The room has to hold the entries of the three devices and be in place before the
        // controller starts.
        rig.network().setRoom (room);
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
        const Lock lock (rig.controller->nodeListMutex);
        ASSERT_TRUE (rig.joinGroup (*rig.node (kMain), 1) && rig.joinGroup (*rig.node (kUnit), 2));
        // pair() locks the node list again while this scope still holds it, so NodeListLock has to
        // be recursive.
        pair (kUnit, kMainSerial);
    }

    void pair (uint32_t unit, const juce::String& partner)
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.node (unit)->model()->setWooferSystemSerial (partner);
    }

    void setMode (int mode)
    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.controller->getActiveGroup()->setBassExtensionRange (mode, 150, 250);
    }

    juce::File working() const { return juce::File (rig.controller->workingFolder); }

    // The take files that appeared in the working folder since the last call, oldest first.
    std::vector<std::string> newTakes()
    {
        std::vector<std::string> found;
        // A name counts once, so a retry that writes the same file again adds nothing. Files found
        // in one call come in directory order; the order of the takes comes from calling this at
        // each reading.
        for (const auto& file : working().findChildFiles (juce::File::findFiles, false, "*.wav"))
            if (seenTakes.insert (file.getFileName().toStdString()).second)
                found.push_back (file.getFileName().toStdString());
        return found;
    }

    // Reads the engine's capture as the pass does, noting each new take file and checking that
    // the good take before it rewrote both optimiser input files (which it then removes).
    void noteTakes (calibration::WooferExtensionPass& pass)
    {
        pass.setCaptureReading ([this] (bool accepted) {
            // This has to come first: by the time a new capture is read, the files for the take
            // before it must have been written.
            checkInputFilesOfPreviousTake();
            for (const auto& name : newTakes())
                takeOrder.push_back (name);
            TakeReading take;
            take.accepted = accepted;
            take.sampleCount = rig.engine().getCaptureSampleCount();
            rig.engine().getCaptureLevels (take.peakDb, take.meanDb);
            // Judged by the same rule as the pass uses for its takes, so the next check expects
            // files only after a take that was good.
            previousTakeGood = calibration::isGoodTake (take);
            return take;
        });
    }

    void checkInputFilesOfPreviousTake()
    {
        if (! previousTakeGood)
            return;
        // Deleting both files makes their presence after the next good take a proof that they were
        // written anew and not left over.
        for (const char* name : { "toZudovaVuz.json", "wext_cal_config.txt" })
        {
            EXPECT_TRUE (working().getChildFile (name).existsAsFile()) << name << " after take " << takeOrder.size();
            (void) working().getChildFile (name).deleteFile();
        }
        previousTakeGood = false;
    }

    void runPass (calibration::WooferExtensionPass& pass)
    {
        pass.run();
        // The last take has no later reading to trigger the check, so it is made here once more.
        checkInputFilesOfPreviousTake();
    }

    ControllerRig rig;
    testsupport::RecordingProgressReporter reporter;
    std::set<std::string> seenTakes;
    std::vector<std::string> takeOrder;
    bool previousTakeGood = false;
};

TEST_F (WooferExtensionPassTest, TheComplementaryModeTakesTheFrontThenTheBackDriverThenTheMonitor)
{
    setMode (kComplementary);
    calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
    noteTakes (pass);
    runPass (pass);

    EXPECT_EQ (takeOrder, (std::vector<std::string> { (kUnitSerial + "_0F0.wav").toStdString(),
                                                      (kUnitSerial + "_0B0.wav").toStdString(),
                                                      (kMainSerial + "_0X0.wav").toStdString() }));
    EXPECT_EQ (pass.takeCount(), 3);
    // The front and back take of one unit count once in this number: front with back, then the
    // monitor, gives 2 against 3 takes in all.
    EXPECT_EQ (pass.pairTakeCount(), 2);
    EXPECT_EQ (pass.wooferModeIndex(), kComplementary);
    EXPECT_FALSE (pass.measurementFailed());

    // The texts are compared exactly, including the extra space before the name in the back
    // woofer's line. The monitor's take adds no message of its own.
    const juce::StringArray expectedStatus {
        "Measurement starts in 5 Seconds", "Measurement starts in 4 Seconds", "Measurement starts in 3 Seconds",
        "Measurement starts in 2 Seconds", "Measurement starts in 1 Seconds",
        "Measuring the front woofer...\n\r" + rig.node (kUnit)->name(),
        "Measuring the back woofer...\n\r " + rig.node (kUnit)->name(),
    };
    EXPECT_EQ (reporter.statusMessages(), expectedStatus);
    EXPECT_TRUE (reporter.progress().empty());   // the bar does not move
    EXPECT_FALSE (rig.controller->measurementRunning.load());

    const Lock lock (rig.controller->nodeListMutex);
    // The unit and the monitor must not be left in the state they had for the measurement.
    for (const uint32_t id : { kMain, kUnit })
        EXPECT_EQ (rig.node (id)->state(), "layout") << id;
}

TEST_F (WooferExtensionPassTest, OtherModesTakeBothDriversTogetherAndAnUnmatchedUnitHasNoMonitorTake)
{
    setMode (kSideReduction);
    {
        calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
        noteTakes (pass);
        runPass (pass);
        EXPECT_EQ (takeOrder, (std::vector<std::string> { (kUnitSerial + "_3W0.wav").toStdString(),
                                                          (kMainSerial + "_0X0.wav").toStdString() }));
        EXPECT_EQ (pass.takeCount(), 2);
        EXPECT_EQ (pass.pairTakeCount(), 2);
        EXPECT_EQ (pass.wooferModeIndex(), kSideReduction);
    }

    // The unit first in the list names no device: its own take only, and the next unit goes on.
    {
        const Lock lock (rig.controller->nodeListMutex);
        ASSERT_TRUE (rig.joinGroup (*rig.node (kOtherUnit), 3));
    }
    // No device has this serial number, so the unit has no monitor to measure with it.
    pair (kUnit, "999");
    pair (kOtherUnit, kMainSerial);
    takeOrder.clear();
    // The second pass uses names seen before, which would otherwise not be noted. It also relies
    // on the first pass's wav files being gone by the first reading, or the monitor's take would
    // be listed too early.
    seenTakes.clear();
    calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
    noteTakes (pass);
    runPass (pass);
    EXPECT_EQ (takeOrder, (std::vector<std::string> { (kUnitSerial + "_3W0.wav").toStdString(),
                                                      (juce::String ((int) kOtherUnit) + "_3W0.wav").toStdString(),
                                                      (kMainSerial + "_0X0.wav").toStdString() }));
    EXPECT_EQ (pass.takeCount(), 3);
    // One take of the unmatched unit, one of the second unit and one of the monitor: with no
    // separate front and back takes, both counts are 3.
    EXPECT_EQ (pass.pairTakeCount(), 3);
}

TEST_F (WooferExtensionPassTest, WithoutAnOnlineUnitOnlyTheCountdownRuns)
{
    rig.device (kUnit).state.present = false;
    // The node goes offline only through the polling, so the passes must run before the state is
    // checked below.
    for (int pass = 0; pass < 2; ++pass)
        rig.untilFullPass();
    ASSERT_FALSE (rig.node (kUnit)->online());

    calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
    noteTakes (pass);
    runPass (pass);

    EXPECT_TRUE (takeOrder.empty());
    // Looks into the folder itself, since takeOrder would also be empty if a file had been written
    // without the hook being called.
    EXPECT_TRUE (newTakes().empty());
    EXPECT_EQ (pass.takeCount(), 0);
    EXPECT_EQ (pass.pairTakeCount(), 0);
    EXPECT_FALSE (pass.measurementFailed());
    // Just the five lines of the countdown, with no message about a woofer.
    EXPECT_EQ (reporter.statusMessages().size(), 5);
}

// Scripted readings: each attempt's level is what the model holds when its capture is read.
class WooferExtensionLevels : public WooferExtensionPassTest
{
protected:
    struct Attempt
    {
        std::string take;   // the take file's ending
        double levelDb;     // the level it played at
    };

    void script (calibration::WooferExtensionPass& pass, std::vector<TakeReading> readings)
    {
        pass.setCaptureReading ([this, readings] (bool accepted) {
            const auto files = working().findChildFiles (juce::File::findFiles, false, "*.wav");
            // Each attempt's file is deleted once it has been seen, so exactly one may be there
            // and its name tells which take is being read.
            EXPECT_EQ (files.size(), 1);
            if (files.isEmpty())
                return TakeReading {};
            const std::string name = files[0].getFileName().toStdString();
            (void) files[0].deleteFile();
            // "3002_0F0.wav" becomes "_0F0.wav"; the serial number is all digits, so the first
            // underscore is the right one.
            const std::string ending = name.substr (name.find ('_'));
            double level = 0.0;
            {
                const Lock lock (rig.controller->nodeListMutex);
                // The unit's model holds a value 6 dB above the level noted here, so 6 is taken
                // off: a stored 1 is noted as -5. The back driver has a field of its own, while
                // front and joint takes share one.
                if (ending == "_0X0.wav")
                    level = rig.node (kMain)->model()->sweepLevelDb;
                else if (ending == "_0B0.wav")
                    level = rig.node (kUnit)->model()->backSweepLevelDb - 6.0;
                else
                    level = rig.node (kUnit)->model()->sweepLevelDb - 6.0;
            }
            attempts.push_back ({ ending, level });
            EXPECT_TRUE (accepted);
            const size_t next = attempts.size() - 1;
            // Once the script is used up, a peak of -80 dB is too quiet to be good, so a pass that
            // goes on trying will fail.
            return next < readings.size() ? readings[next] : TakeReading { true, 265922, -80.0, -90.0 };
        });
    }

    std::vector<Attempt> attempts;
};

TEST_F (WooferExtensionLevels, TheLevelFollowsEachReadingAndCarriesOverToTheNextTake)
{
    setMode (kComplementary);
    calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
    script (pass, {
                      { true, 265922, -2.0, -10.0 },   // front, too loud: 5 dB lower
                      { true, 265922, -70.0, -65.0 },  // no signal in the mean: back to 0 dB
                      { true, 265922, -2.0, -10.0 },   // too loud again
                      { true, 265922, -5.0, -12.0 },   // -5 dBFS is good
                      { true, 265922, -55.0, -58.0 },  // back, from -5 dB: -55 is too low, +6 capped at 0
                      { true, 265922, -20.0, -28.0 },  // good
                      { true, 199990, -2.0, -10.0 },   // monitor, from 0 dB: a short capture keeps the level
                      { true, 265922, -20.0, -28.0 },  // good
                  });
    pass.run();

    // The four front attempts end at -5 dB, and the back driver starts there and not at 0. Its
    // first reading asks for -5 + 6 = 1 and is held at 0. That makes 4 + 2 + 2 = 8 attempts for 3
    // good takes.
    const std::vector<std::pair<std::string, double>> expected {
        { "_0F0.wav", 0.0 },  { "_0F0.wav", -5.0 }, { "_0F0.wav", 0.0 }, { "_0F0.wav", -5.0 },
        { "_0B0.wav", -5.0 }, { "_0B0.wav", 0.0 },  { "_0X0.wav", 0.0 }, { "_0X0.wav", 0.0 },
    };
    // The loop indexes both lists by the expected size, so a difference in length must end the
    // test here.
    ASSERT_EQ (attempts.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (attempts[i].take, expected[i].first) << i;
        EXPECT_EQ (attempts[i].levelDb, expected[i].second) << i;
    }
    EXPECT_EQ (pass.takeCount(), 3);
    EXPECT_EQ (pass.pairTakeCount(), 2);
    EXPECT_FALSE (pass.measurementFailed());
}

TEST_F (WooferExtensionLevels, FiveFailedFrontAttemptsEndThePass)
{
    setMode (kComplementary);
    {
        const Lock lock (rig.controller->nodeListMutex);
        // A second unit that could be measured is added to show that the pass ends as a whole and
        // does not move on to it.
        ASSERT_TRUE (rig.joinGroup (*rig.node (kOtherUnit), 3));
    }
    pair (kOtherUnit, kMainSerial);
    calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
    script (pass, {});   // every reading too quiet
    pass.run();

    // Five attempts at the front driver are the limit; there is no sixth, and neither the back
    // driver nor the monitor is tried.
    ASSERT_EQ (attempts.size(), 5u);
    for (const auto& attempt : attempts)
        EXPECT_EQ (attempt.take, "_0F0.wav");
    EXPECT_TRUE (pass.measurementFailed());
    EXPECT_EQ (pass.takeCount(), 0);
    EXPECT_FALSE (rig.controller->measurementRunning.load());
    EXPECT_FALSE (reporter.statusMessages().contains ("Measuring the back woofer...\n\r " + rig.node (kUnit)->name()));
}

TEST_F (WooferExtensionPassTest, AStopEndsThePassBeforeTheNextAttemptAndItStillTidiesUp)
{
    setMode (kComplementary);
    calibration::WooferExtensionPass pass (*rig.controller, reporter, 0);
    int readings = 0;
    pass.setCaptureReading ([&] (bool accepted) {
        ++readings;
        // The exit is requested while the first attempt is being read. The reading is too quiet,
        // so without the request a second attempt would follow.
        reporter.requestExit();
        return TakeReading { accepted, 265922, -80.0, -90.0 };
    });
    pass.run();

    EXPECT_EQ (readings, 1);
    EXPECT_TRUE (pass.wasStopped());
    // A stop is reported apart from a failure, although no good take was made.
    EXPECT_FALSE (pass.measurementFailed());
    EXPECT_FALSE (rig.controller->measurementRunning.load());
    const Lock lock (rig.controller->nodeListMutex);
    EXPECT_EQ (rig.node (kUnit)->state(), "layout");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
