/*
 * Checks the knob reader by running its passes by hand on a simulated knob, and in a few cases by
 * letting its own thread run them. A pass (pollReports) opens the device when it is closed and
 * otherwise reads reports until none is left. What the reports add up to stays in the reader until
 * readAndReset takes and clears it. Where the simulated knob cannot give an answer, such as a
 * failed init, a scripted backend takes its place. Log lines are compared word for word, so the
 * two texts below must match what the reader writes.
 */
#include "knob/hovPowerMateUSB.h"
#include "sim/SimPowerMate.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
const juce::String kFailedLine = "USB connection for Powermate could not be opened";
const juce::String kReadyLine = "USB connection for Powermate ready";

using Start = hovPowerMateUSB::ThreadStart;

// A reader on a simulated knob whose thread is not started: the test drives the passes.
struct DrivenReader
{
    // The order of these members matters: the log exists before the reader can write a line, and
    // the knob before makeBackend is called on it. Destruction runs the other way, so the reader
    // goes first.
    testsupport::CapturedLog log;
    sim::SimPowerMate knob;
    hovPowerMateUSB reader { knob.makeBackend(), Start::leaveStopped };

    // Takes and clears the pending rotation, and with it a pending press, which is dropped here.
    // When the reader is not connected the expectation fails and the result is 0.
    float takeDelta()
    {
        float delta = 0.0f;
        bool pressed = false;
        EXPECT_TRUE (reader.readAndReset (delta, pressed));
        return delta;
    }
};

TEST (PowerMateReader, NamesItsThreadAndStartsItOnlyWhenAsked)
{
    testsupport::CapturedLog log;
    sim::SimPowerMate knob;
    hovPowerMateUSB running (knob.makeBackend(), Start::running);
    hovPowerMateUSB driven (knob.makeBackend(), Start::leaveStopped);
    EXPECT_EQ (running.getThreadName(), "PowermateUSB");
    EXPECT_EQ (running.reportLength(), 7);
    // The connection of the running reader is left unchecked, since its thread may or may not have
    // made a pass by now. The driven one has made none, so its state is certain.
    EXPECT_TRUE (running.isThreadRunning());
    EXPECT_FALSE (driven.isThreadRunning());
    EXPECT_FALSE (driven.isConnected());
}

TEST (PowerMateReader, ReportsBecomeHalfDecibelStepsAndPresses)
{
    struct Row
    {
        const char* what;
        std::vector<std::vector<uint8_t>> reports;
        float delta;
        bool pressed;
    };
    // Each report is a button byte and a signed rotation byte. The first row gives +0.5, +0.5 and,
    // as 0xFE is -2, -0.5, which makes 0.5. Only button byte 1 counts as a press and suppresses
    // the rotation; with byte 2 the rotation 0x7F still counts as one step up.
    const Row rows[] = {
        { "+1, +3, -2: only the signs count", { { 0x00, 0x01 }, { 0x00, 0x03 }, { 0x00, 0xFE } }, 0.5f, false },
        { "a press with a rotation is a press only", { { 0x01, 0x01 } }, 0.0f, true },
        { "0x80 is negative", { { 0x00, 0x80 } }, -0.5f, false },
        { "button byte 2, no rotation: nothing", { { 0x02, 0x00 } }, 0.0f, false },
        { "button byte 2 with a rotation: a turn", { { 0x02, 0x7F } }, 0.5f, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        DrivenReader rig;
        // This first pass opens the device. The reports are queued after it and its read records
        // cleared, so the checks below see the second pass alone.
        rig.reader.pollReports();
        ASSERT_TRUE (rig.reader.isConnected());
        for (const auto& report : row.reports)
            rig.knob.hid().queueInputReport (sim::SimPowerMate::kPath, report);
        rig.knob.hid().clearRecords();
        rig.reader.pollReports();

        // 99 is a value no row can produce, so a readAndReset that returns true without writing
        // the delta is noticed.
        float delta = 99.0f;
        bool pressed = false;
        ASSERT_TRUE (rig.reader.readAndReset (delta, pressed));
        EXPECT_EQ (delta, row.delta);
        EXPECT_EQ (pressed, row.pressed);
        // A pass reads with a timeout of 5 until a read comes back empty: the three reports of the
        // first row need four reads, a single report needs two.
        EXPECT_EQ (rig.knob.hid().readTimeouts (sim::SimPowerMate::kPath),
                   std::vector<int> (row.reports.size() + 1, 5)) << "every report read, then one empty read ends the pass";
    }
}

TEST (PowerMateReader, ReadAndResetTakesTheStateOnlyWhileConnected)
{
    DrivenReader rig;
    float delta = 99.0f;
    bool pressed = true;
    EXPECT_FALSE (rig.reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 99.0f) << "arguments left alone while not connected";
    EXPECT_TRUE (pressed);

    // Two steps up give 2 * 0.5 = 1.0. The press comes as an input of its own after them, so it
    // does not cancel the rotation already added up, and one call takes both.
    rig.reader.pollReports();
    rig.knob.turn (1);
    rig.knob.turn (1);
    rig.knob.press();
    rig.reader.pollReports();
    ASSERT_TRUE (rig.reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 1.0f);
    EXPECT_TRUE (pressed);
    ASSERT_TRUE (rig.reader.readAndReset (delta, pressed));
    EXPECT_EQ (delta, 0.0f) << "taken state is cleared";
    EXPECT_FALSE (pressed);
}

// A HID stack whose answers the test sets: for the entries and failures the simulated knob
// cannot give.
class ScriptedBackend : public platform::HidBackend
{
public:
    // Holds a reference to the backend's flag, so the test can still see the mode after the reader
    // has taken the device. The backend must outlive the device.
    struct Device : platform::HidDevice
    {
        explicit Device (bool& flag) : nonBlocking (flag) {}
        // The comma operator stores the flag first and then returns true, so switching the mode
        // off also counts as a success.
        bool setNonBlocking (bool on) override { return nonBlocking = on, true; }
        int write (const uint8_t*, size_t) override { return -1; }
        // 0 stands for no report, which ends a pass without closing the device; a failed read
        // would be -1.
        int readTimeout (uint8_t*, size_t, int) override { return 0; }
        bool& nonBlocking;
    };

    bool init() override { return initWorks; }
    void exit() override { ++exits; }
    std::vector<platform::HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        asked = { vendorId, productId };
        return entries;
    }
    // Opening succeeds for whatever path is asked; the list of paths shows which entry was chosen
    // and that no second one was tried.
    std::unique_ptr<platform::HidDevice> openPath (const std::string& path) override
    {
        opened.push_back (path);
        return std::make_unique<Device> (nonBlocking);
    }

    bool initWorks = true;
    int exits = 0;
    std::pair<uint16_t, uint16_t> asked {};
    std::vector<platform::HidDeviceInfo> entries;
    std::vector<std::string> opened;
    bool nonBlocking = false;
};

TEST (PowerMateReader, OpensTheFirstEntryWithAPathNonBlocking)
{
    testsupport::CapturedLog log;
    auto scripted = std::make_unique<ScriptedBackend>();
    // Taken before the move below: the reader then owns the backend, and this reference stays good
    // as long as the reader lives.
    ScriptedBackend& backend = *scripted;
    backend.entries = { { 0x077D, 0x0410, "", L"" }, { 0x077D, 0x0410, "/dev/hidraw7", L"" }, { 0x077D, 0x0410, "/dev/hidraw8", L"" } };
    hovPowerMateUSB reader (std::move (scripted), Start::leaveStopped);

    EXPECT_TRUE (reader.open());
    EXPECT_EQ (backend.asked, (std::pair<uint16_t, uint16_t> { 0x077D, 0x0410 }));
    EXPECT_EQ (backend.opened, std::vector<std::string> { "/dev/hidraw7" });
    EXPECT_TRUE (backend.nonBlocking);
    EXPECT_TRUE (reader.isConnected());
    EXPECT_EQ (log.count (kReadyLine), 1);
    EXPECT_FALSE (log.has (kFailedLine));
}

TEST (PowerMateReader, AFailedInitIsUndoneAndNothingOpened)
{
    testsupport::CapturedLog log;
    auto scripted = std::make_unique<ScriptedBackend>();
    ScriptedBackend& backend = *scripted;
    backend.initWorks = false;
    // A usable entry is on offer, so an empty opened list can only come from the failed init and
    // not from a lack of devices.
    backend.entries = { { 0x077D, 0x0410, "/dev/hidraw7", L"" } };
    hovPowerMateUSB reader (std::move (scripted), Start::leaveStopped);

    EXPECT_FALSE (reader.open());
    // Counted while the reader still lives, so the one exit belongs to the failed open and not to
    // the destructor.
    EXPECT_EQ (backend.exits, 1);
    EXPECT_TRUE (backend.opened.empty());
    EXPECT_FALSE (reader.isConnected());
}

TEST (PowerMateReader, TheFailureLineIsWrittenOncePerAbsence)
{
    DrivenReader rig;
    testsupport::CapturedLog& log = rig.log;
    rig.knob.unplug();

    rig.reader.pollReports();
    EXPECT_FALSE (rig.reader.isConnected());
    EXPECT_EQ (log.count (kFailedLine), 1);
    rig.reader.pollReports();
    EXPECT_EQ (log.count (kFailedLine), 1) << "no line while nothing changed";

    rig.knob.replug();
    rig.reader.pollReports();
    EXPECT_TRUE (rig.reader.isConnected());
    EXPECT_EQ (log.count (kReadyLine), 1);

    // Two passes are needed for the second line: the first finds the read failing and just closes,
    // the second tries to open and reports the failure.
    rig.knob.unplug();
    rig.reader.pollReports();   // the read fails: closed
    rig.reader.pollReports();   // the open fails
    EXPECT_EQ (log.count (kFailedLine), 2) << "absent again after it was open";
}

TEST (PowerMateReader, UnpluggedItClosesOnTheNextPassAndReopensOnTheOneAfterReplugging)
{
    DrivenReader rig;
    rig.reader.pollReports();
    ASSERT_TRUE (rig.reader.isConnected());

    rig.knob.unplug();
    rig.reader.pollReports();
    EXPECT_FALSE (rig.reader.isConnected()) << "the read gave -1";

    rig.knob.replug();
    rig.reader.pollReports();
    EXPECT_TRUE (rig.reader.isConnected());
    // One open from the first pass and one after replugging; the pass in between closed the device
    // without opening it again.
    EXPECT_EQ (rig.knob.hid().openCount (sim::SimPowerMate::kPath), 2);
    // Five steps down in one report still give -0.5, since only the sign counts. It also shows
    // that reports arrive through the reopened device.
    rig.knob.turn (-5);
    rig.reader.pollReports();
    EXPECT_EQ (rig.takeDelta(), -0.5f);
}

TEST (PowerMateReader, ItsThreadOpensAndReadsTheKnob)
{
    testsupport::CapturedLog log;
    sim::SimPowerMate knob;
    hovPowerMateUSB reader (knob.makeBackend(), Start::running);
    float total = 0.0f;
    bool turned = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // Three turns of 0.5 make 1.5, which a float holds exactly, so the comparison at the end needs
    // no tolerance. The thread may take the turns in one pass or in several, hence the summing.
    // The deadline turns a stuck thread into a failed test instead of an endless loop.
    while (total < 1.5f && std::chrono::steady_clock::now() < deadline)
    {
        // The turns wait for the connection and are made once; without the flag each round would
        // add three more and the total could pass 1.5.
        if (! turned && reader.isConnected())
        {
            knob.turn (1);
            knob.turn (1);
            knob.turn (1);
            turned = true;
        }
        reader.notify();   // ends the wait between passes
        float delta = 0.0f;
        bool pressed = false;
        if (reader.readAndReset (delta, pressed))
            total += delta;
        std::this_thread::yield();
    }
    EXPECT_EQ (total, 1.5f);
}

TEST (PowerMateReader, DeletingItWhileTheKnobIsAbsentEndsTheWaitAtOnce)
{
    testsupport::CapturedLog log;
    sim::SimPowerMate knob;
    knob.unplug();
    auto reader = std::make_unique<hovPowerMateUSB> (knob.makeBackend(), Start::running);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Waits until the thread has looked for the knob at least once, so that the deletion below
    // meets it in its wait between passes and not before its start.
    while (knob.hid().enumerationCount() == 0 && std::chrono::steady_clock::now() < deadline)
        reader->notify();
    ASSERT_GT (knob.hid().enumerationCount(), 0) << "the thread made its first pass and waits 2000 ms";

    const auto before = std::chrono::steady_clock::now();
    reader.reset();
    // The limit lies below the 2000 ms wait, so a deletion that has to sit the wait out fails,
    // while 1500 ms leaves room for a slow machine.
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::milliseconds (1500))
        << "the notify ended the 2000 ms wait; the thread was joined";
}

TEST (PowerMateReader, TheInstalledMakerGivesTheBackend)
{
    testsupport::CapturedLog log;
    sim::SimPowerMate knob;
    hovPowerMateUSB::installBackendMaker (knob.backendMaker());
    hovPowerMateUSB reader (Start::leaveStopped);
    // The maker is shared by all readers, so it is taken out again to keep it from later tests.
    // Doing this before the first pass also shows that a reader, once constructed, no longer needs
    // it installed.
    hovPowerMateUSB::installBackendMaker (nullptr);
    reader.pollReports();
    EXPECT_TRUE (reader.isConnected());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
