/*
 * Drives a simulated controller, on a USB adapter or switched to the reference controller, through
 * its microphone checks: judging the measured level, finding a correction file locally or through
 * a cloud hook, and reading the sensitivity out of that file. The fixture links the adapter before
 * a test body runs. The tests then plant files in the working folder or install a hook, call the
 * controller and read back its status, calibration serial or the adapter's sensitivity.
 * Controller, adapter and folder persist across the rows of a table, so the loops reset what a row
 * depends on. The last test covers detecting the local engine.
 */
#include "ControllerTestSupport.h"
#include "core/CloudHook.h"
#include "sim/SimLegacyAdapter.h"

#include <optional>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
// Event code that carries the raw microphone level; the adapter has to be polled by a pass before
// the controller sees the value.
constexpr uint8_t kMicrophoneRmsEvent = 0xDD;

// Answers every microphone question with one text and keeps what it was asked.
class AnsweringCloudHook : public CloudHook
{
public:
    // The object registers itself for its own lifetime, so a scope decides when a cloud is
    // reachable. Copying is deleted because the destructor of a copy would uninstall the hook
    // while the first object still needs it.
    explicit AnsweringCloudHook (juce::String reply) : answer (std::move (reply)) { CloudHook::install (this); }
    ~AnsweringCloudHook() override { CloudHook::install (nullptr); }
    AnsweringCloudHook (const AnsweringCloudHook&) = delete;
    AnsweringCloudHook& operator= (const AnsweringCloudHook&) = delete;

    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override { return true; }
    juce::String CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                      std::shared_ptr<platform::HttpCancelToken> = {}) override
    {
        // Joins both arguments into one text, so a single comparison shows the serial and the kind
        // that were passed.
        asked = serial + "/" + kind;
        return answer;
    }

    juce::String answer;
    juce::String asked;
};

// A controller on a second-generation USB adapter, linked.
class MicrophoneChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The adapter has to be on the simulated network before the start; the pass afterwards
        // links it, and rig.adapter() is then ready for the tests.
        rig.addAdapter (5);
        ASSERT_TRUE (rig.start());
        rig.passes (1);
    }

    sim::SimLegacyAdapter& usbAdapter()
    {
        // Finds the simulated device by the same unique id that addAdapter (5) gave it, so this
        // works only while that adapter is on the network.
        return *dynamic_cast<sim::SimLegacyAdapter*> (rig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    }

    juce::File microphones() const { return juce::File (rig.controller->workingFolder).getChildFile ("Microphones"); }

    // Takes raw bytes because writing as text would normalise line ends and could not hold the
    // invalid UTF-8 that one test needs. An ASSERT in here ends this helper but not the calling
    // test.
    void writeCorrectionFile (const juce::String& serial, const std::string& bytes) const
    {
        const juce::File file = microphones().getChildFile ("HovrinU720A" + serial + ".txt");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    ControllerRig rig;
};

// Ten lines is the length of the header the sensitivity loader skips; one line more or less would
// shift both the first data row and the 250-line limit tested below.
std::string headerLines()
{
    std::string header;
    for (int i = 1; i <= 10; ++i)
        header += "Header line " + std::to_string (i) + "\r\n";
    return header;
}

// ---- level state ----

TEST_F (MicrophoneChecks, LevelOfTheUsbAdapterIsJudgedInSplWithTheSensitivity)
{
    // The raw values relate to a full scale of 2^31: 64110604 / 2^31 is about 0.0299, which is
    // -30.5 dB. The last two rows send the same raw level, and 1.9 dB of sensitivity alone lifts
    // the state from -1 to 0.
    const struct
    {
        int32_t raw;          // -30.5, -80.x and -90.x dBFS
        double sensitivity;
        int state;
    } rows[] = { { 64110604, 0.0, 1 }, { 202736, 0.0, 0 }, { 64111, 0.0, -1 }, { 64111, 1.9, 0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.raw);
        // Set before the event is queued, so that the pass judges the new level with this row's
        // sensitivity.
        rig.adapter().setMicrophoneSensitivity (row.sensitivity);
        usbAdapter().queueEvent (kMicrophoneRmsEvent, row.raw);
        rig.passes (1);
        EXPECT_EQ (rig.controller->getMeasurementLevelState(), row.state);
    }
}

TEST_F (MicrophoneChecks, LevelOfTheReferenceControllerIsJudgedAsReported)
{
    // Changes how the already linked adapter is treated; no new link is made.
    rig.adapter().generationCode.store (AdapterReferenceController);
    rig.adapter().setMicrophoneSensitivity (20.0);   // not added at generation 6
    // Both limits belong to the good range: 25.0 and 65.0 give 0. Were the sensitivity of 20
    // added, 24.0 would become 44.0 and no longer give -1.
    const struct
    {
        double level;
        int state;
    } rows[] = { { 24.0, -1 }, { 25.0, 0 }, { 65.0, 0 }, { 66.0, 1 } };
    for (const auto& row : rows)
    {
        // The level is stored straight into the monitor record, so no pass is needed between
        // setting it and asking for the state.
        Z120MonitorValues mon;
        mon.micPlugged = true;
        mon.micRms = row.level;
        rig.adapter().mon.set (mon);
        EXPECT_EQ (rig.controller->getMeasurementLevelState(), row.state) << row.level;
    }
}

// ---- correction-file look-up ----

TEST_F (MicrophoneChecks, LookUpGivesTheStatusAndTheCalibrationSerial)
{
    // Short serials are padded to six digits for the file name, so "1" finds 000001. When a local
    // file is missing, the calibration serial becomes 000000 for numbers from 100000 to 204481,
    // both included, and 000001 outside that range. "150000x" is judged by its leading number. An
    // unknown kind gives NoValue even though the file exists.
    const struct
    {
        const char* kind;
        const char* serial;
        const char* fileSerial;                   // "HovrinU720A" + this + ".txt" is present; "" none
        std::optional<const char*> cloudAnswer;   // nothing: no hook installed
        const char* status;
        const char* calibrationSerial;
    } rows[] = {
        { "local", "0", "000000", std::nullopt, "MicFoundLocally", "000000" },
        { "local", "0", "", std::nullopt, "NotFoundLocally", "000001" },
        { "local", "1", "000001", std::nullopt, "MicFoundLocally", "000001" },
        { "local", "150000", "", std::nullopt, "NotFoundLocally", "000000" },
        { "local", "100000", "", std::nullopt, "NotFoundLocally", "000000" },
        { "local", "204481", "", std::nullopt, "NotFoundLocally", "000000" },
        { "local", "99999", "", std::nullopt, "NotFoundLocally", "000001" },
        { "local", "204482", "", std::nullopt, "NotFoundLocally", "000001" },
        { "local", "150000x", "", std::nullopt, "NotFoundLocally", "000000" },
        { "local", "123456", "123456", std::nullopt, "MicFoundLocally", "123456" },
        { "cloud", "123456", "", "MicFoundInCloud", "MicFoundInCloud", "123456" },
        { "cloud", "123456", "", "MicNotFoundInCloud", "MicNotFoundInCloud", "000000" },
        { "cloud", "123456", "", std::nullopt, "", "000000" },
        { "x", "123456", "123456", std::nullopt, "NoValue", "000000" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.kind) + " " + row.serial + " " + row.fileSerial);
        (void) microphones().deleteRecursively();
        // The folder was just emptied, so a file from an earlier row cannot satisfy this one.
        if (*row.fileSerial != 0)
            writeCorrectionFile (row.fileSerial, "x");
        // Declared inside the loop so that the hook is uninstalled at the end of the row; the next
        // row without an answer then really runs without a hook.
        std::optional<AnsweringCloudHook> hook;
        if (row.cloudAnswer.has_value())
            hook.emplace (*row.cloudAnswer);

        EXPECT_EQ (rig.controller->findMicrophoneCalibration (row.kind, row.serial), row.status);
        EXPECT_EQ (rig.controller->calibrationMicSerial.get(), row.calibrationSerial);
        if (hook.has_value())
        {
            EXPECT_EQ (hook->asked, juce::String (row.serial) + "/correction");
        }
    }
}

TEST_F (MicrophoneChecks, CloudIsAskedWithTheSerialAsTyped)
{
    // The cloud receives "0" unpadded, while the calibration serial kept by the controller is the
    // padded "000000".
    AnsweringCloudHook hook ("MicFoundInCloud");
    EXPECT_EQ (rig.controller->findMicrophoneCalibration ("cloud", "0"), "MicFoundInCloud");
    EXPECT_EQ (hook.asked, "0/correction");
    EXPECT_EQ (rig.controller->calibrationMicSerial.get(), "000000");
}

TEST_F (MicrophoneChecks, LocalLookUpCreatesTheMicrophoneFolder)
{
    // Starts without the folder, so its presence afterwards can only come from the look-up, which
    // creates it even though it finds nothing.
    ASSERT_TRUE (microphones().deleteRecursively());
    EXPECT_EQ (rig.controller->findMicrophoneCalibration ("local", "150000"), "NotFoundLocally");
    EXPECT_TRUE (microphones().isDirectory());
}

// A serial is part of a path: one that would leave the folder names no file.
TEST_F (MicrophoneChecks, SerialThatIsNoFileNameIsNotFound)
{
    // Simply joining the prefix, "../a" and ".txt" gives HovrinU720A../a.txt. That very file is
    // created here, so a look-up that pasted the serial into the path would report it as found.
    const juce::File outside = microphones().getChildFile ("HovrinU720A..").getChildFile ("a.txt");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (outside.replaceWithText ("x"));

    for (const char* serial : { "../a", "/a", "a/b" })
    {
        EXPECT_EQ (rig.controller->findMicrophoneCalibration ("local", serial), "NotFoundLocally") << serial;
        EXPECT_EQ (rig.controller->calibrationMicSerial.get(), "000001") << serial;
    }
    EXPECT_EQ (outside.loadFileAsString(), "x");
}

TEST_F (MicrophoneChecks, FolderNamedAsTheCorrectionFileIsNotFound)
{
    // The name matches exactly, so a plain test for existence would succeed; the entry has to be a
    // file.
    ASSERT_TRUE (microphones().getChildFile ("HovrinU720A123456.txt").createDirectory().wasOk());
    EXPECT_EQ (rig.controller->findMicrophoneCalibration ("local", "123456"), "NotFoundLocally");
}

// ---- sensitivity from the correction file ----

TEST_F (MicrophoneChecks, SensitivityComesFromTheFirstRowAtOrAbove1kHz)
{
    const std::string data250 = [] {
        std::string lines;
        for (int i = 0; i < 250; ++i)
            lines += "100 0 0 0 0.1\r\n";
        return lines;
    }();
    // Fields are split at single blanks; the first is the frequency and the fifth the sensitivity.
    // "1000  0 0 0.7" splits into 1000, an empty field, 0, 0 and 0.7, so 0.7 is still the fifth. A
    // missing or malformed fifth field gives 0.0, whereas a value out of range keeps the old
    // sensitivity and does not move on to the 2000 Hz row.
    const struct
    {
        const char* what;
        std::string data;      // after the ten header lines
        double sensitivity;    // 1.25 where it stays
        bool withHeader = true;
    } rows[] = {
        { "1 kHz row after a lower one", "500 0 0 0 0.3\r\n1000 0 0 0 0.7\r\n2000 0 0 0 0.9\r\n", 0.7 },
        { "first row above 1 kHz", "999.9 0 0 0 0.3\n1200.5 0 0 0 -0.4\n", -0.4 },
        { "out of range", "1000 0 0 0 12.5\r\n2000 0 0 0 0.9\r\n", 1.25 },
        { "at the limit", "1000 0 0 0 -10\r\n", 1.25 },
        { "four fields", "1000 0 0 0\r\n", 0.0 },
        { "two blanks give an empty field", "1000  0 0 0.7\r\n", 0.7 },
        { "trimmed", "  \t1000 0 0 0 0.6 \t\r\n", 0.6 },
        { "not a number", "1000 0 0 0 abc\r\n", 0.0 },
        { "number with text behind it", "1000 0 0 0 0.5dB\r\n", 0.0 },
        { "no row at 1 kHz", "500 0 0 0 0.3\r\n", 1.25 },
        { "line 250", data250.substr (0, data250.size() - 15) + "1000 0 0 0 0.8\r\n", 0.8 },
        { "after line 250", data250 + "1000 0 0 0 0.8\r\n", 1.25 },
        { "bytes that are not UTF-8", "\xe9\xb0\r\n1000 \xb0 0 0 0.2\r\n", 0.2 },
        { "file cut short in the header", "Header\r\n1000 0 0 0 0.3\r\n", 1.25, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        writeCorrectionFile ("123456", row.withHeader ? headerLines() + row.data : row.data);
        // A value that differs from 0.0 and from the results in the table, so "left alone" can be
        // told apart from "set to zero".
        rig.adapter().setMicrophoneSensitivity (1.25);
        rig.controller->loadMicrophoneSensitivity ("123456");
        EXPECT_DOUBLE_EQ (rig.adapter().microphoneSensitivity(), row.sensitivity);
    }
}

TEST_F (MicrophoneChecks, SerialZeroReadsTheFileOfItsWorkingSerial)
{
    // "0" is padded to 000000 before the file name is built, as in the look-up.
    writeCorrectionFile ("000000", headerLines() + "1000 0 0 0 -0.6\r\n");
    rig.adapter().setMicrophoneSensitivity (1.25);
    rig.controller->loadMicrophoneSensitivity ("0");
    EXPECT_DOUBLE_EQ (rig.adapter().microphoneSensitivity(), -0.6);

    rig.adapter().setMicrophoneSensitivity (1.25);
    rig.controller->loadMicrophoneSensitivity ("654321");   // no such file
    EXPECT_DOUBLE_EQ (rig.adapter().microphoneSensitivity(), 1.25);
}

// The controller loads it when it links the USB adapter, with the adapter's microphone serial.
TEST (MicrophoneSensitivity, IsLoadedWhenTheUsbAdapterLinks)
{
    // Does not use the fixture, because its SetUp has already linked the adapter, and the
    // microphone serial must be in place before that happens.
    ControllerRig rig;
    rig.addAdapter (5);
    auto& adapter = *dynamic_cast<sim::SimLegacyAdapter*> (rig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    adapter.microphoneSerial = "123456";
    const juce::File file = rig.folders.root.getChildFile ("correction.txt");
    ASSERT_TRUE (file.replaceWithText (headerLines() + "1000 0 0 0 0.45\r\n"));
    ASSERT_TRUE (rig.start());
    // Copied in after the start but before the pass, since that pass links the adapter and reads
    // the file.
    ASSERT_TRUE (file.copyFileTo (juce::File (rig.controller->workingFolder).getChildFile ("Microphones/HovrinU720A123456.txt")));

    rig.passes (1);
    EXPECT_DOUBLE_EQ (rig.adapter().microphoneSensitivity(), 0.45);
    EXPECT_EQ (rig.controller->calibrationMicSerial.get(), "123456");
}

// ---- the local engine ----

TEST_F (MicrophoneChecks, LocalEngineIsInstalledAsAFileInAnyLetterCase)
{
    const juce::File folder = rig.controller->engineInstallFolder;
    const struct
    {
        const char* name;
        bool isFolder;
        bool installed;
    } rows[] = { { "", false, false },        { "Duet.exe", false, true },  { "duet.exe", false, true },
                 { "DUET.EXE", false, true }, { "Duet.exe", true, false },  { "Duet.exe.bak", false, false } };
    for (const auto& row : rows)
    {
        // The folder is rebuilt for each row; on a file system that ignores case, a leftover
        // "Duet.exe" would otherwise stand in for the next spelling.
        SCOPED_TRACE (juce::String (row.name) + (row.isFolder ? " (folder)" : ""));
        (void) folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        if (*row.name != 0)
        {
            const juce::File entry = folder.getChildFile (row.name);
            ASSERT_TRUE (row.isFolder ? entry.createDirectory().wasOk() : entry.replaceWithText ("engine"));
        }
        EXPECT_EQ (rig.controller->isLocalCalibrationEngineInstalled(), row.installed);
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
