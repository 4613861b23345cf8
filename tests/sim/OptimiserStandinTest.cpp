#include "RoomRig.h"

#include "platform/JsonText.h"
#include "sim/SimBiquad.h"

#include <cmath>
#include <functional>
#include <map>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using roomtest::RoomRig;

// Runs a stand-in program in the folder with the arguments; its exit code and standard output.
struct Run
{
    // Stays -1 when the shell could not be started, a value that no row or test here expects.
    int exitCode = -1;
    // The output is only counted, not kept; the flood switch is checked by this total.
    juce::int64 outputBytes = 0;
};

// Goes through /bin/sh so that the program starts with the folder as its working directory. The
// exec replaces the shell by the program, so the exit code read below is the program's own. Blocks
// until the program has closed its output, which is why the step-mode tests start their process
// themselves.
Run runIn (const juce::File& folder, const juce::String& program, const juce::StringArray& arguments)
{
    juce::String script = "cd " + folder.getFullPathName().quoted ('\'') + " && exec " + juce::String (program).quoted ('\'');
    for (const auto& argument : arguments)
        script << " " << argument.quoted ('\'');
    juce::ChildProcess child;
    Run run;
    if (! child.start (juce::StringArray { "/bin/sh", "-c", script }, juce::ChildProcess::wantStdOut))
        return run;
    juce::MemoryBlock output;
    char buffer[4096];
    // Empties the pipe before waiting for the end. A program that writes more than the pipe holds,
    // such as the 200000 bytes of the flood switch, would otherwise block on its output and never
    // exit.
    for (int read; (read = child.readProcessOutput (buffer, sizeof (buffer))) > 0;)
        run.outputBytes += read;
    (void) child.waitForProcessToFinish (120000);
    run.exitCode = (int) child.getExitCode();
    return run;
}

// The two numbers must agree with duet.txt, which has two lines for each loudspeaker at each
// position: 4 lines for (2, 1), 8 for (2, 2) and 2 for (1, 1). A different line count is an error,
// as the "wrong line count" row shows.
Run runDuet (const juce::File& folder, int loudspeakers, int positions)
{
    return runIn (folder, DUET_STANDIN, { juce::String (loudspeakers), juce::String (positions) });
}

// One duet.txt line as the program writes it: take, reference model, 0001, 0001, microphone,
// curve file, sweep level, model and name, an empty ninth field.
juce::String duetLine (const juce::String& serial, const juce::String& sweep, const juce::String& name = "Left")
{
    // The tab after the name is what makes the ninth field exist, and the line ends in CR LF. A
    // serial of "1001_1" names the take 1001_1.wav, which is how the lines of a second position
    // are made.
    return serial + ".wav\tV830A\t0001\t0001\t000001\t" + serial + ".ttd\t" + sweep + "\tV810A_" + name + "\t\r\n";
}

// A TwowayGen2 that took in a loudspeaker's filter text.
struct Imported
{
    double timeOfFlightMs = 0.0;
    double levelDb = 0.0;
    // Frequency in Hz, gain in dB and Q for each of the six notches. A gain of 0 marks a notch
    // that does nothing.
    std::array<float, 3> notch[6] {};
};

Imported importFilterText (const juce::File& file)
{
    TwowayGen2 model;
    juce::FileInputStream in (file);
    EXPECT_TRUE (in.openedOk()) << file.getFullPathName();
    (void) model.importFilterText (in);
    Imported imported { model.getTimeOfFlightCompensation(), model.getLevelSensitivity() };
    for (int i = 0; i < 6; ++i)
        model.getNotch (i, &imported.notch[i][0], &imported.notch[i][1], &imported.notch[i][2]);
    return imported;
}

// Takes one element of the "speaker" array in totav.json, not the whole document, and returns the
// same values as importFilterText, so both result formats can be checked alike.
Imported importCalibration (const juce::var& speaker)
{
    TwowayGen2 model;
    (void) model.importCalibrationJson (speaker);
    Imported imported { model.getTimeOfFlightCompensation(), model.getLevelSensitivity() };
    for (int i = 0; i < 6; ++i)
        model.getNotch (i, &imported.notch[i][0], &imported.notch[i][1], &imported.notch[i][2]);
    return imported;
}

// Expected time of flight in ms at 48 samples per ms: 192 samples are the 4 ms distance set in
// SetUp, added to 730 samples that do not depend on it. Together 922 / 48 = 19.208 ms.
constexpr double kArrivalMs = (730.0 + 192.0) / 48.0;

// Monitor 0 flat, monitor 1 with a +8 dB room peak at 62.5 Hz; both 4 ms away.
class Standins : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test measures with a rig that is
    // not connected and placed.
    void SetUp() override
    {
        ASSERT_TRUE (rig.connected && rig.placed);
        rig.room->setEntry (roomtest::kFirstId, rig.flatRoom (-20.0, 4.0));
        auto peaked = rig.flatRoom (-20.0, 4.0);
        // Frequency, gain in dB and Q. A good fit answers with a notch of the same frequency and Q
        // and the opposite gain, here -8 dB.
        peaked.peaks.push_back ({ 62.5, 8.0, 4.3 });
        rig.room->setEntry (roomtest::kFirstId + 1, peaked);
    }

    // Selects the monitor first, since the measurement takes whichever one is selected. The
    // default master level of -10 dB matches the "-10" sweep level the tests write into their
    // input files; a take made at another level needs that level in its line.
    void measure (int monitor, const juce::String& take, float masterDb = -10.0f)
    {
        rig.select (monitor);
        (void) rig.measure (masterDb, take);
    }

    // Replaces a file that already exists. A failed ASSERT leaves only this helper, so the calling
    // test is marked as failed but runs on.
    void writeFile (const juce::String& name, const juce::String& text)
    {
        ASSERT_TRUE (rig.folder.getChildFile (name).replaceWithText (text));
    }

    juce::File file (const juce::String& name) const { return rig.folder.getChildFile (name); }

    RoomRig rig { 256, 2 };
};

// Two lines in a row for the same loudspeaker mean that it is fitted alone. The takes are made at
// different master levels, and each line carries its own, so both loudspeakers must still come out
// at -20 dB: the sweep level has to be taken out of the result.
TEST_F (Standins, DuetFitsEachLoudspeakerOnItsOwn)
{
    measure (0, "1001.wav", -10.0f);
    measure (1, "1002.wav", 0.0f);
    writeFile ("duet.txt", duetLine ("1001", "-10") + duetLine ("1001", "-10") + duetLine ("1002", "0")
                               + duetLine ("1002", "0"));
    ASSERT_EQ (runDuet (rig.folder, 2, 1).exitCode, 0);
    ASSERT_FALSE (file ("error.txt").exists());

    const auto flat = importFilterText (file ("1001.txt"));
    EXPECT_NEAR (flat.timeOfFlightMs, kArrivalMs, 0.03);
    EXPECT_NEAR (flat.levelDb, -20.0, 0.2);
    // Exactly 0 and not merely near it: a flat room must leave all notches unused.
    for (const auto& notch : flat.notch)
        EXPECT_EQ (notch[1], 0.0f);

    const auto peaked = importFilterText (file ("1002.txt"));
    EXPECT_NEAR (peaked.levelDb, -20.0, 0.2);
    EXPECT_NEAR (peaked.notch[0][0], 62.5f, 0.01);
    EXPECT_NEAR (peaked.notch[0][1], -8.0f, 0.5);
    EXPECT_NEAR (peaked.notch[0][2], 4.3f, 0.001);

    // The progress file fitora.txt is rewritten for each loudspeaker, so after the run it names
    // the last one, 1002, just as that loudspeaker's own curve files do. The second line of each
    // has four tab-separated fields.
    for (const char* name : { "1002.tt", "1002.ttd", "fitora.txt" })
    {
        juce::StringArray lines;
        lines.addLines (file (name).loadFileAsString());
        EXPECT_EQ (lines[0], "1002.ttd") << name;
        EXPECT_EQ (juce::StringArray::fromTokens (lines[1], "\t", "").size(), 4) << name;
    }
}

// The line order 1001, 1002, 1002, 1001 makes the two a pair that shares one correction. Monitor 0
// has no peak and monitor 1 has +8 dB, so the mean is +4 dB and both get a -4 dB notch. The second
// position follows as a further block of four lines with the _1 takes.
TEST_F (Standins, DuetFitsASymmetricPairOnTheirMeanAndAveragesPositions)
{
    measure (0, "1001.wav");
    measure (1, "1002.wav");
    measure (0, "1001_1.wav");
    measure (1, "1002_1.wav");
    writeFile ("duet.txt", duetLine ("1001", "-10") + duetLine ("1002", "-10") + duetLine ("1002", "-10")
                               + duetLine ("1001", "-10") + duetLine ("1001_1", "-10") + duetLine ("1002_1", "-10")
                               + duetLine ("1002_1", "-10") + duetLine ("1001_1", "-10"));
    ASSERT_EQ (runDuet (rig.folder, 2, 2).exitCode, 0);
    for (const char* serial : { "1001.txt", "1002.txt" })
    {
        const auto imported = importFilterText (file (serial));
        EXPECT_NEAR (imported.notch[0][0], 62.5f, 0.01) << serial;
        EXPECT_NEAR (imported.notch[0][1], -4.0f, 0.5) << serial;
        EXPECT_NEAR (imported.timeOfFlightMs, kArrivalMs, 0.03) << serial;
    }
    // The second position goes into the average and gets no result file of its own.
    EXPECT_FALSE (file ("1001_1.txt").exists());
}

TEST_F (Standins, FitOra2WritesTheResultTheProgramImports)
{
    // Monitor 0 half a millisecond nearer than monitor 1.
    rig.room->setEntry (roomtest::kFirstId, rig.flatRoom (-20.0, 3.5));
    measure (0, "1001.wav");
    measure (1, "1002.wav");
    writeFile ("tofitora.json", R"({"nmultipoint": 0, "speakers": [
        {"uid": "1001", "type": "mon", "levelsweep": -10, "sympair": 0},
        {"uid": "1002", "type": "mon", "levelsweep": -10, "sympair": 0}]})");
    // This program is given the folder as an argument, where the duet program gets only the two
    // counts.
    ASSERT_EQ (runIn (rig.folder, FITORA2_STANDIN, { rig.folder.getFullPathName() }).exitCode, 0);

    juce::var result;
    ASSERT_TRUE (platform::parseExternalJson (file ("totav.json").loadFileAsString(), result).wasOk());
    ASSERT_TRUE (result["speaker"].isArray());
    ASSERT_EQ (result["speaker"].size(), 2);
    EXPECT_EQ (result["f"].size(), 31);
    EXPECT_EQ (result["speaker"][0]["uid"].toString(), "1001");
    // In seconds, relative to the farthest loudspeaker: 4.0 - 3.5 = 0.5 ms gives 0.0005 for the
    // nearer one and 0 for the other. The import below turns it into 0.5 ms, so unlike the duet
    // result it holds no absolute arrival time.
    EXPECT_NEAR ((double) result["speaker"][0]["delayrel"], 0.0005, 1e-9);
    EXPECT_NEAR ((double) result["speaker"][1]["delayrel"], 0.0, 1e-9);
    // One value for each of the 31 frequencies in the shared "f" array.
    EXPECT_EQ (result["speaker"][1]["raw"]["Hmsmdb"].size(), 31);

    const auto nearer = importCalibration (result["speaker"][0]);
    EXPECT_NEAR (nearer.timeOfFlightMs, 0.5, 1e-4);
    EXPECT_NEAR (nearer.levelDb, -20.0, 0.2);
    const auto peaked = importCalibration (result["speaker"][1]);
    EXPECT_NEAR (peaked.levelDb, -20.0, 0.2);
    EXPECT_NEAR (peaked.notch[0][0], 62.5f, 0.01);
    EXPECT_NEAR (peaked.notch[0][1], -8.0f, 0.5);
}

TEST_F (Standins, BadInputAndSwitches)
{
    measure (0, "1001.wav");
    const auto goodLines = duetLine ("1001", "-10") + duetLine ("1001", "-10");
    juce::MemoryBlock take;
    ASSERT_TRUE (file ("1001.wav").loadFileAsData (take));

    // A copy of the good take with one header field changed, or with its lead-in silenced.
    const auto writeTake = [&] (int offset, int value, int bytes) {
        // Starts from the untouched take in memory, so changes from earlier rows do not add up.
        // The value is written low byte first, as WAV headers store it: 44100 is 0xAC44, so offset
        // 24 receives 44 AC 00 00.
        juce::MemoryBlock changed (take);
        for (int i = 0; i < bytes; ++i)
            static_cast<uint8_t*> (changed.getData())[offset + i] = (uint8_t) ((value >> (8 * i)) & 0xFF);
        ASSERT_TRUE (file ("1001.wav").replaceWithData (changed.getData(), changed.getSize()));
    };

    struct Row
    {
        const char* what;
        std::function<void()> prepare;
        int exitCode;
        const char* errorContains;   // nullptr: no error.txt
        // Whether 1001.txt must exist after the run. It cannot be derived from errorContains,
        // because the "exit" row has neither an error file nor a result.
        bool results;
    };
    // The lambdas run only inside the loop, after the good input has been restored, so each row
    // describes a single departure from it. Offsets 22 and 24 are the WAV channel count and sample
    // rate. 44 + 4 * 5000 counts a 44-byte header and 4 bytes per two-channel frame, which puts
    // the zero in the first channel of frame 5000.
    const Row rows[] = {
        { "good", [] {}, 0, nullptr, true },
        { "wrong line count", [&] { writeFile ("duet.txt", goodLines + duetLine ("1001", "-10")); }, 1, "lines", false },
        { "missing take", [&] { (void) file ("1001.wav").deleteFile(); }, 1, "missing take", false },
        { "mono", [&] { writeTake (22, 1, 2); }, 1, "48 kHz 16-bit two-channel", false },
        { "44.1 kHz", [&] { writeTake (24, 44100, 4); }, 1, "48 kHz 16-bit two-channel", false },
        { "no lead-in", [&] { writeTake (44 + 4 * 5000, 0, 2); }, 1, "lead-in", false },
        { "fail", [&] { writeFile ("standin.cfg", "fail=The optimiser gave up\n"); }, 1, "The optimiser gave up", false },
        { "exit", [&] { writeFile ("standin.cfg", "exit=7\n"); }, 7, nullptr, false },
        { "flood", [&] { writeFile ("standin.cfg", "flood=200000\n"); }, 0, nullptr, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Files left by the row before would otherwise decide this one: an old 1001.txt would pass
        // for a new result, and standin.cfg would keep its switch on.
        for (const char* leftover : { "error.txt", "1001.txt", "standin.cfg" })
            (void) file (leftover).deleteFile();
        ASSERT_TRUE (file ("1001.wav").replaceWithData (take.getData(), take.getSize()));
        writeFile ("duet.txt", goodLines);
        row.prepare();

        const auto run = runDuet (rig.folder, 1, 1);
        EXPECT_EQ (run.exitCode, row.exitCode);
        EXPECT_EQ (file ("error.txt").exists(), row.errorContains != nullptr);
        if (row.errorContains != nullptr)
        {
            EXPECT_TRUE (file ("error.txt").loadFileAsString().contains (row.errorContains)) << file ("error.txt").loadFileAsString();
        }
        EXPECT_EQ (file ("1001.txt").exists(), row.results);
        if (juce::String (row.what) == "flood")
        {
            // The exact count also shows that the program prints nothing besides the flood.
            EXPECT_EQ (run.outputBytes, 200000);
        }
    }
}

TEST_F (Standins, StepModeWaitsAfterEachLoudspeaker)
{
    measure (0, "1001.wav");
    measure (1, "1002.wav");
    writeFile ("duet.txt", duetLine ("1001", "-10") + duetLine ("1001", "-10") + duetLine ("1002", "-10")
                               + duetLine ("1002", "-10"));
    writeFile ("standin.cfg", "step=1\n");

    juce::ChildProcess child;
    const juce::String script = "cd " + rig.folder.getFullPathName().quoted ('\'') + " && exec '" DUET_STANDIN "' 2 1";
    // Started directly and not through runIn, which would block until the program ends, while the
    // program waits for this test. The flags are 0 because nobody reads its output here.
    ASSERT_TRUE (child.start (juce::StringArray { "/bin/sh", "-c", script }, 0));

    // The progress file names each loudspeaker in turn while the stand-in waits for the next step.
    const auto waitFor = [&] (const juce::String& firstLine) {
        // Gives up after 600 rounds of 50 ms, about 30 s.
        for (int i = 0; i < 600; ++i)
        {
            juce::StringArray lines;
            lines.addLines (file ("fitora.txt").loadFileAsString());
            // standin.next must be gone as well, which shows that the last step was taken up; a
            // new one written earlier would merge with it. While fitora.txt is missing or empty,
            // lines[0] is an empty string and the loop simply tries again.
            if (lines[0] == firstLine && ! file ("standin.next").exists())
                return true;
            juce::Thread::sleep (50);
        }
        return false;
    };
    ASSERT_TRUE (waitFor ("1001.ttd"));
    // A loudspeaker is announced before its result is written, so 1001.txt appears only once the
    // program has moved on to 1002.
    EXPECT_FALSE (file ("1001.txt").exists());
    writeFile ("standin.next", "");
    ASSERT_TRUE (waitFor ("1002.ttd"));
    EXPECT_TRUE (file ("1001.txt").exists());
    writeFile ("standin.next", "");
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_TRUE (file ("1002.txt").exists());
}
} // namespace

// ---- woofer-extension engine ----

namespace
{
// Monitor 0 is a flat main loudspeaker, monitor 1 an extension with a +9 dB, Q 4 room mode at
// the 39 Hz tone; crossover 250 Hz.
class WextStandin : public Standins
{
protected:
    static constexpr double kModeHz = 39.0625;

    void SetUp() override
    {
        // Has to come first: the base class gives monitor 1 its 62.5 Hz peak, which the entry set
        // below replaces.
        Standins::SetUp();
        auto moded = rig.flatRoom (-20.0, 4.0);
        moded.peaks.push_back ({ kModeHz, 9.0, 4.0 });
        rig.room->setEntry (roomtest::kFirstId + 1, moded);
    }

    // Mode 2 (one woofer channel): the takes, the configuration and the input file.
    void prepareModeTwo()
    {
        // A take's name is the uid, the "filenamestubb" and ".wav", so 1002 with "_2W0" is
        // 1002_2W0.wav. The names here and in the JSON below must change together.
        measure (0, "1001_0X0.wav");
        measure (1, "1002_2W0.wav");
        // The crossover is read from the first "Measurement" entry; the second has none, and its
        // "Pairs" is the string "null" and not a JSON null.
        writeFile ("wext_cal_config.txt", R"({"FileVersion": 1, "Measurement": [
            {"Cal_mode": 2, "BassExtensionXOMIN": 150, "BassExtensionXOMAX": 250, "BassExtensionXO": 250, "Pairs": []},
            {"Positions": 1, "Cal_mode": 2, "Pairs": "null"}]})");
        writeFile ("toZudovaVuz.json", R"({"se": {"calmode_i": 2}, "sp": [{"ch": [
            {"type": "mon", "uid": 1001, "sweepleveldb": -10.0, "filenamestubb": "_0X0"},
            {"type": "woofer", "uid": 1002, "sweepleveldb": -10.0, "filenamestubb": "_2W0"}], "sympair": 1}]})");
    }

    // A document that does not parse fails the test here under its name, and the caller gets an
    // empty value whose fields then fail their own checks.
    juce::var result (const juce::String& name) const
    {
        juce::var document;
        EXPECT_TRUE (platform::parseExternalJson (file (name).loadFileAsString(), document).wasOk()) << name;
        return document;
    }
};
} // namespace

TEST_F (WextStandin, FitsTheRoomModeBelowTheCrossover)
{
    prepareModeTwo();
    ASSERT_EQ (runIn (rig.folder, WEXT_STANDIN, {}).exitCode, 0);
    ASSERT_FALSE (file ("error.txt").exists()) << file ("error.txt").loadFileAsString();

    const juce::var extension = result ("1002_WS.txt");
    EXPECT_EQ (extension["targetuid"].toString(), "1002");
    EXPECT_EQ ((int) extension["XO_to_main"], 250);
    ASSERT_EQ (extension["filtergroups"].size(), 1);
    const juce::var group = extension["filtergroups"][0];
    EXPECT_EQ (group["name"].toString(), "room_trim");
    ASSERT_EQ (group["filters"].size(), 1);
    const juce::var filter = group["filters"][0];
    EXPECT_EQ ((int) filter["ndx"], 16);
    EXPECT_NEAR ((double) filter["fx"], kModeHz, 1e-9);
    EXPECT_NEAR ((double) filter["db"], -8.7, 0.3);
    // Recomputed from the frequency, gain and Q in the file and not from the room's mode, so the
    // coefficients must belong to the very filter that is reported, whatever the fit's own
    // tolerance.
    const auto expected = sim::biquad::peaking (filter["fx"], filter["db"], filter["q"]);
    ASSERT_EQ (filter["coeffs"].size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR ((double) filter["coeffs"][i], expected[(size_t) i], 1e-12) << i;
    EXPECT_GT ((double) extension["RateFlatness"], 50.0);
    EXPECT_LE ((double) extension["RateFlatness"], (double) extension["RateCorrelated"]);

    const juce::var main = result ("1001_Main.txt");
    EXPECT_EQ (main["targetuid"].toString(), "1001");
    EXPECT_EQ ((int) main["XO_to_main"], 250);
    // The main loudspeaker is flat, so it gets the full rating and an empty filter list, yet its
    // result file is still written.
    EXPECT_NEAR ((double) main["RateFlatness"], 100.0, 1e-9);
    EXPECT_EQ (main["filtergroups"].size(), 0);
}

// Mode 0: the extension's front and back takes summed as powers; equal takes read 3 dB up,
// which the median takes away, so the mode is cut as before.
TEST_F (WextStandin, ModeZeroSumsFrontAndBack)
{
    measure (0, "1001_0X0.wav");
    measure (1, "1002_0F0.wav");
    measure (1, "1002_0B0.wav");
    // A shorter input than in mode 2: the channels have no "type", there is no "sympair" and no
    // "se" block, and the engine must accept that.
    writeFile ("wext_cal_config.txt", R"({"Measurement": [{"Cal_mode": 0, "BassExtensionXO": 250}]})");
    writeFile ("toZudovaVuz.json", R"({"sp": [{"ch": [
        {"uid": 1001, "sweepleveldb": -10.0, "filenamestubb": "_0X0"},
        {"uid": 1002, "sweepleveldb": -10.0, "filenamestubb": "_0F0"},
        {"uid": 1002, "sweepleveldb": -10.0, "filenamestubb": "_0B0"}]}]})");
    ASSERT_EQ (runIn (rig.folder, WEXT_STANDIN, {}).exitCode, 0);
    const juce::var filter = result ("1002_WS.txt")["filtergroups"][0]["filters"][0];
    EXPECT_NEAR ((double) filter["fx"], kModeHz, 1e-9);
    EXPECT_NEAR ((double) filter["db"], -8.7, 0.3);
    EXPECT_TRUE (file ("1001_Main.txt").existsAsFile());
}

TEST_F (WextStandin, ProgressBeforeEachStep)
{
    prepareModeTwo();
    writeFile ("standin.cfg", "step=1\n");
    juce::ChildProcess child;
    const juce::String script = "cd " + rig.folder.getFullPathName().quoted ('\'') + " && exec '" WEXT_STANDIN "'";
    ASSERT_TRUE (child.start (juce::StringArray { "/bin/sh", "-c", script }, 0));

    const char* const texts[] = { "Reading the input files", "Analysing the takes", "Fitting the room filters",
                                  "Writing the results" };
    // Each round waits for a step to be announced, checks it, then releases it with standin.next.
    // A progress file caught half written does not parse, so its "CurrentStep" reads as empty and
    // the poll goes on, for about 12 s at most.
    for (int step = 1; step <= 4; ++step)
    {
        SCOPED_TRACE (step);
        juce::var progress;
        for (int i = 0; i < 600; ++i)
        {
            progress = juce::JSON::parse (file ("wext_cal_progress.txt").loadFileAsString());
            if (progress["CurrentStep"].toString() == juce::String (step) && ! file ("standin.next").exists())
                break;
            juce::Thread::sleep (20);
        }
        // The step numbers are JSON strings while "StepPercent" is compared as a number, so the
        // types are checked apart from the values.
        ASSERT_TRUE (progress["CurrentStep"].isString());
        EXPECT_EQ (progress["CurrentStep"].toString(), juce::String (step));
        EXPECT_TRUE (progress["TotalSteps"].isString());
        EXPECT_EQ (progress["TotalSteps"].toString(), "4");
        EXPECT_EQ (progress["StepString"].toString(), texts[step - 1]);
        // The share done before the step begins: 0, 25, 50 and 75 for steps 1 to 4. It does not
        // reach 100 in this loop.
        EXPECT_EQ ((double) progress["StepPercent"], 25.0 * (step - 1));
        // Holds in the fourth round too, because "Writing the results" is announced before
        // anything is written.
        EXPECT_FALSE (file ("1002_WS.txt").exists());
        writeFile ("standin.next", "");
    }
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u);
    EXPECT_TRUE (file ("1002_WS.txt").existsAsFile());
}

TEST_F (WextStandin, BadInputAndSwitches)
{
    prepareModeTwo();
    // The good texts are kept so that each row can start from them, and so that the stub row can
    // alter a single name in the input.
    const juce::String config = file ("wext_cal_config.txt").loadFileAsString();
    const juce::String input = file ("toZudovaVuz.json").loadFileAsString();
    juce::MemoryBlock take;
    ASSERT_TRUE (file ("1002_2W0.wav").loadFileAsData (take));

    struct Row
    {
        const char* what;
        std::function<void()> prepare;
        int exitCode;
        const char* errorContains;   // nullptr: no error.txt
    };
    // The expected text tells which check stopped the engine. The row that turns "_2W0" into
    // "/../x" must fail over the channels, that is, before the engine looks for a take by that
    // name.
    const Row rows[] = {
        { "good", [] {}, 0, nullptr },
        { "no configuration", [&] { (void) file ("wext_cal_config.txt").deleteFile(); }, 1, "wext_cal_config.txt" },
        { "configuration not JSON", [&] { writeFile ("wext_cal_config.txt", "{\"Measurement\": ["); }, 1, "wext_cal_config.txt" },
        { "no crossover", [&] { writeFile ("wext_cal_config.txt", R"({"Measurement": [{"Cal_mode": 2}]})"); }, 1, "crossover" },
        { "no input file", [&] { (void) file ("toZudovaVuz.json").deleteFile(); }, 1, "toZudovaVuz.json" },
        { "input not an object", [&] { writeFile ("toZudovaVuz.json", "[1]"); }, 1, "toZudovaVuz.json" },
        { "unsafe stub", [&] { writeFile ("toZudovaVuz.json", input.replace ("_2W0", "/../x")); }, 1, "channels" },
        { "missing take", [&] { (void) file ("1002_2W0.wav").deleteFile(); }, 1, "1002_2W0.wav" },
        { "fail", [&] { writeFile ("standin.cfg", "fail=The engine gave up\n"); }, 1, "The engine gave up" },
        { "exit", [&] { writeFile ("standin.cfg", "exit=7\n"); }, 7, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        for (const char* leftover : { "error.txt", "1002_WS.txt", "1001_Main.txt", "standin.cfg" })
            (void) file (leftover).deleteFile();
        ASSERT_TRUE (file ("1002_2W0.wav").replaceWithData (take.getData(), take.getSize()));
        writeFile ("wext_cal_config.txt", config);
        writeFile ("toZudovaVuz.json", input);
        row.prepare();

        EXPECT_EQ (runIn (rig.folder, WEXT_STANDIN, {}).exitCode, row.exitCode);
        EXPECT_EQ (file ("error.txt").exists(), row.errorContains != nullptr);
        if (row.errorContains != nullptr)
        {
            juce::StringArray lines;
            lines.addLines (file ("error.txt").loadFileAsString());
            // The message has to be in the first line of error.txt; the duet test accepts it
            // anywhere in the file.
            EXPECT_TRUE (lines[0].contains (row.errorContains)) << lines[0];
        }
        EXPECT_EQ (file ("1002_WS.txt").exists(), row.exitCode == 0);
    }
}
} // namespace
} // namespace TAV_FILE_ID
