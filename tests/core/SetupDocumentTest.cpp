/*
 * Checks how a setup document is read into a model and written back, from header keys through
 * group blocks to member records. Tests put documents together with crlf, document and groupBlock,
 * pass them through a Document, which joins a model to an adapter without a network, and compare
 * fields, results or the bytes written. The clock is replaced where stamps matter, since writing
 * puts the current date into the text. Later tests cover the conversion of older documents, the
 * traffic a read causes on a simulated network, and a group whose name means the parent folder.
 */
#include "ControllerTestSupport.h"
#include "SetupTestSupport.h"

#include "adapter/Adapter.h"
#include "core/SetupStamp.h"
#include "devices/TwowayGen2.h"
#include "devices/UnKnowDevice.h"
#include "hnet/hovHNetEngine.h"
#include "sim/SimReferenceController.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
using setuptest::OpenSetupModel;

namespace
{
// The rule line that groupBlock and unknownRecord put below their first line.
const std::string kDashes46 (46, '-');

// Loads the file as bytes, so its CR LF line ends reach the byte-for-byte comparison unchanged. If
// the file cannot be read the test is marked as failed, but the function still returns a string
// and the caller carries on.
std::string fixture (const char* name)
{
    juce::MemoryBlock bytes;
    const auto file = juce::File (TAV_FIXTURES_DIR).getChildFile ("setup").getChildFile (name);
    EXPECT_TRUE (file.loadFileAsData (bytes)) << name;
    return bytes.toString().toStdString();
}

// Lines joined with CR LF, each ended by it.
std::string crlf (std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// The clock of every test here: 5 Jan 2025 at the given local time.
struct FixedClock
{
    explicit FixedClock (int hours = 15, int minutes = 7)
    {
        // juce::Time counts months from 0, so 0 is January; the closing true makes the hour local
        // time. The numbers are captured by value because the clock is called long after the
        // constructor has returned.
        setupstamp::setClock ([hours, minutes] { return juce::Time (2025, 0, 5, hours, minutes, 0, 0, true); });
    }
    // An empty function takes the replacement away again. The clock is shared by the whole
    // program, so it must not outlast the test; a copy of this object would withdraw it too early,
    // which is why copying is ruled out.
    ~FixedClock() { setupstamp::setClock ({}); }
    FixedClock (const FixedClock&) = delete;
    FixedClock& operator= (const FixedClock&) = delete;
};

// A setup model with its adapter and no network, made as a load makes it.
struct Document
{
    Document()
    {
        // The adapter is attached before any document is read, because reading fills its name and
        // passes it the start-up level and the connectors.
        model.setAdapter (&adapter);
        model.setStamp ("5.1.1");
    }

    bool read (const std::string& text)
    {
        // The stream refers to the caller's text without copying it. That holds because readFile
        // is done with the stream before this function returns.
        juce::MemoryInputStream in (text.data(), text.size(), false);
        return model.readFile (&in);
    }

    // The text depends on the clock as well as on the model, since writing renews the Modified
    // stamp. Tests that compare whole documents therefore need a FixedClock.
    std::string written()
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (model.writeFile (&out));
        return out.toString().toStdString();
    }

    // Numbered from 1, as Active_Group is in the document. at() throws for a number without a
    // group, so a wrong count stops the test instead of reading past the end.
    GroupRecord& group (int n) { return *model.groups.at ((size_t) n - 1); }

    // The order of these members matters: the model refers to the lock and the adapter, so both
    // are declared first, built first and destroyed last.
    NodeListLock lock;
    Adapter adapter;
    OpenSetupModel model { lock };
};

// A whole document: the header lines between the adapter block and "Header_End", then the
// rest (node and group blocks) as given.
std::string document (const std::string& header, const std::string& blocks)
{
    // Groups and Active_Group are not supplied here. A document reads successfully only with both
    // of them, so a caller names them in its header lines or leaves one out to provoke a failure.
    return crlf ({ "Magic: TAV5_v2", "AdapterData: Data", "Model:Z120A", "Data_End: " }) + header
           + crlf ({ "Header_End: ", " " }) + blocks;
}

// A group block with the given lines between its name and its member list.
std::string groupBlock (const std::string& name, const std::string& lines = {}, const std::string& members = {},
                        int memberCount = 0)
{
    // The member count is written as given and not derived from the member text, so a test can
    // announce three members and supply two, or announce one and supply two.
    return crlf ({ "Group_Name:" + name, kDashes46 }) + lines
           + crlf ({ "Group_Nodes:" + std::to_string (memberCount), " " }) + members + crlf ({ "Group_End:", " " });
}

std::string unknownRecord (const std::string& className, int serial)
{
    // The shortest record the tests need: a class line, a serial and the group flag. Despite the
    // name it also serves for classes the factory knows, such as "twowaygen2".
    return crlf ({ "Class:" + className, kDashes46, "Serial:" + std::to_string (serial), "Group_ON:1", "Data_End:", " " });
}

// Objects by their members whatever their order, numbers by value, the rest as texts.
bool sameJson (const juce::var& a, const juce::var& b)
{
    // Both objects must have the same number of members, and each member of the first must be
    // found in the second; together this rules out extra names on either side. Values are compared
    // by the same function, so nested objects may differ in order too.
    if (auto* objectA = a.getDynamicObject())
    {
        auto* objectB = b.getDynamicObject();
        if (objectB == nullptr || objectA->getProperties().size() != objectB->getProperties().size())
            return false;
        for (const auto& member : objectA->getProperties())
            if (! objectB->hasProperty (member.name) || ! sameJson (member.value, objectB->getProperty (member.name)))
                return false;
        return true;
    }
    // Comparing as double lets -30 match -30.0, whichever number type the parser chose.
    if ((a.isDouble() || a.isInt() || a.isInt64()) && (b.isDouble() || b.isInt() || b.isInt64()))
        return (double) a == (double) b;
    // The isString test keeps a text "1" from matching the number 1, whose texts would be equal.
    return a.isString() == b.isString() && a.toString() == b.toString();
}

// Both members are built before the test body runs, so documents made in the body are stamped with
// the fixed time and their log lines are captured.
class SetupDocument : public ::testing::Test
{
protected:
    FixedClock clock;
    testsupport::CapturedLog log;
};
} // namespace

// ---- the hand-written document ----

TEST_F (SetupDocument, GoldenDocumentReadsIntoItsFieldsAndWritesBackByteForByte)
{
    const std::string golden = fixture ("golden_setup.rux");
    Document doc;
    ASSERT_TRUE (doc.read (golden));
    auto& m = doc.model;

    EXPECT_EQ (m.magic, "TAV5_v2");
    EXPECT_EQ (m.version, "5.1.1 [5 Jan 2025 3:07pm]") << "the reading model's own stamp";
    EXPECT_EQ (m.setupName, "Studio B");
    EXPECT_DOUBLE_EQ (m.roomWidth, 3.5);
    EXPECT_DOUBLE_EQ (m.roomLength, 4.25);
    EXPECT_DOUBLE_EQ (m.roomHeight, 2.75);
    EXPECT_EQ (m.created, "Calibrated 18 Jul 2024");
    EXPECT_EQ (m.layoutStyle, "medium");
    EXPECT_EQ (m.gridSize, 4);
    EXPECT_EQ (m.theme, "LIGHT");
    EXPECT_EQ (m.deviceCount, 2);
    EXPECT_EQ (m.micReferenceLevel, 75);
    EXPECT_EQ (m.getLedState(), 1);
    // Not an independent value: the volume is taken from the start-up level, which is checked as
    // -30 further down.
    EXPECT_FLOAT_EQ (m.getVolumeLevel(), -30.0f);
    EXPECT_FLOAT_EQ (m.getMaxLevelLimit(), -6.0f);
    EXPECT_FALSE (m.isPowerMateEnabled());
    EXPECT_FALSE (m.rfRemoteEnabled);
    EXPECT_TRUE (m.levelPanelEnabled);
    EXPECT_FALSE (m.automaticPowerUp);
    EXPECT_TRUE (m.automaticShutDown);
    EXPECT_TRUE (m.shutDownGroupOffDevices);
    EXPECT_TRUE (m.signalDetectionEnabled);
    EXPECT_EQ (m.systemPowerStatus, 0);
    EXPECT_EQ (m.showInfoType, 2);
    EXPECT_TRUE (m.soundDoseWarningOff);
    EXPECT_FLOAT_EQ (m.startupLevel, -30.0f);
    EXPECT_FALSE (m.startupLevelEnabled);
    EXPECT_FLOAT_EQ (m.systemSensitivity, 1.5f);
    EXPECT_FLOAT_EQ (m.getZpsDelay(), 15.0f);
    EXPECT_FLOAT_EQ (m.getZpsSensitivity(), 2.0f);
    EXPECT_EQ (m.ledDisable, 1);
    EXPECT_EQ (m.getInputMode(), 2);
    EXPECT_EQ (m.groupCount(), 2);
    // Group 2 is the active one, so the connectors that reach the adapter later in this test come
    // from it and not from the first group.
    EXPECT_EQ (m.getActiveGroupIndex(), 2);

    EXPECT_EQ (doc.adapter.name.get(), "Control Room Z120");
    EXPECT_DOUBLE_EQ (doc.adapter.microphoneSensitivityCorrection(), -1.5);

    ASSERT_EQ (m.nodes.size(), 2u);
    EXPECT_EQ (m.nodes[0]->uniqueId(), 7340033);
    EXPECT_EQ (m.nodes[0]->name(), "V830A Left");
    EXPECT_EQ (m.nodes[1]->modelCode(), "V870A");

    GroupRecord& first = doc.group (1);
    EXPECT_EQ (first.name(), "Mix position");
    // The getters below hand their values back through arguments. The variables start with values
    // other than the expected ones, such as 0 or true, so a getter that leaves its argument alone
    // is noticed.
    juce::String status, calibration;
    first.getCalibrationTexts (status, calibration);
    EXPECT_EQ (calibration, "Calibrated 18 Jul 2024");
    EXPECT_FALSE (first.isCloudCalibration());
    EXPECT_TRUE (first.isReferenceLevelActive());
    int signal = 0, target = 0;
    float calibratedLevel = 0.0f;
    first.getLoudness (signal, target, calibratedLevel);
    EXPECT_EQ (signal, -20);
    EXPECT_EQ (target, 79);
    EXPECT_FLOAT_EQ (calibratedLevel, -18.5f);
    EXPECT_FLOAT_EQ (first.getPresetLevel (2), -45.5f);
    EXPECT_EQ (first.getVideoDelay(), 12);
    EXPECT_FLOAT_EQ (first.getGroupSensitivity(), -1.5f);
    EXPECT_EQ (first.microphoneSerial(), "231087");
    int crossover = 0;
    bool globalMode = true;
    first.getCrossover (crossover, globalMode);
    EXPECT_EQ (crossover, 80);
    EXPECT_FALSE (globalMode);
    int beMode = 0, beMin = 0, beMax = 0;
    first.getBassExtensionRange (beMode, beMin, beMax);
    EXPECT_EQ (beMode, 1);
    EXPECT_EQ (beMin, 120);
    EXPECT_EQ (beMax, 240);
    int compensation = 0;
    first.getDelayCompensation (compensation);
    EXPECT_EQ (compensation, 3);
    EXPECT_EQ (first.getRoomProfile(), 4);
    EXPECT_EQ (first.getSymmetricalEq(), 0);
    FilterBand low, high;
    first.shelves (low, high);
    EXPECT_DOUBLE_EQ (low.frequency, 120.5);
    EXPECT_DOUBLE_EQ (low.gain, -2.0);
    EXPECT_DOUBLE_EQ (low.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ (high.frequency, 8000.0);
    EXPECT_DOUBLE_EQ (high.gain, 1.5);
    EXPECT_EQ (first.ui.get().ledBr, 80);
    EXPECT_TRUE (first.ui.get().ledSync);
    EXPECT_EQ (first.ui.get().screenSaverT, 60);
    const auto conn = first.connector.get();
    EXPECT_EQ (conn.in, "ANALOG");
    EXPECT_EQ (conn.out, "DIGITAL");
    EXPECT_FALSE (conn.in24dBu);
    EXPECT_DOUBLE_EQ (conn.dinTrim, 0.1);
    EXPECT_DOUBLE_EQ (first.analogOut.get().lGain, 0.5);
    EXPECT_DOUBLE_EQ (first.digitalOut.get().trim, -6.0);
    const auto hp = first.headphone.get();
    EXPECT_EQ (hp.sn, "HP1234-A");
    EXPECT_FALSE (hp.eqbp);
    EXPECT_DOUBLE_EQ (hp.trim, -4.5);
    EXPECT_DOUBLE_EQ (hp.spl1vrms, 110.5);
    const auto ueq = first.userEq.get();
    EXPECT_TRUE (ueq.enabled);
    EXPECT_DOUBLE_EQ (ueq.channel.bands[0].q, 1.4);
    EXPECT_DOUBLE_EQ (ueq.channel.bands[1].fc, 4000.0);
    EXPECT_DOUBLE_EQ (ueq.channel.bands[2].g, 1.5);
    EXPECT_DOUBLE_EQ (ueq.channel.bands[3].g, 1.5);

    ASSERT_EQ (first.getMembers().size(), 2u);
    // The cast shows that the factory built the real device class; a class name alone could also
    // come from a record that was merely kept as text.
    EXPECT_NE (dynamic_cast<TwowayGen2*> (first.getMembers()[0].get()), nullptr);
    EXPECT_DOUBLE_EQ (first.getMembers()[0]->getLevelSensitivity(), -2.5);
    EXPECT_EQ (first.getMembers()[1]->getClassName(), "ThreewayGen2");
    EXPECT_EQ (first.getMembers()[1]->getUniqueId(), 7340034);
    ASSERT_EQ (doc.group (2).getMembers().size(), 2u);
    EXPECT_FALSE (doc.group (2).getMembers()[1]->getGroupOn());

    // The reference controller is told the start-up level and the active group's connectors.
    const auto volume = doc.adapter.volumeSettings();
    EXPECT_DOUBLE_EQ (volume.level, -30.0);
    EXPECT_DOUBLE_EQ (volume.start, -30.0);
    EXPECT_DOUBLE_EQ (volume.ref, 0.0);
    const auto sent = doc.adapter.connectorSettings();
    EXPECT_EQ (sent.in, "USB_AUDIO");
    EXPECT_EQ (sent.out, "ANALOG");
    EXPECT_TRUE (sent.in24dBu) << "only the input and output texts come from the group";

    EXPECT_TRUE (log.has ("\tReading TAVSetup."));
    EXPECT_TRUE (log.has ("\tCreating device objects:2"));
    EXPECT_TRUE (log.has ("\tCreating group objects:2"));

    // Writing renews the Modified line, so the bytes can match only if the golden file carries the
    // fixed clock's date, 5 Jan 2025, on that line. Created is already filled and stays at 18 Jul
    // 2024.
    EXPECT_EQ (doc.written(), golden);
}

// Volume follows the start-up level; mute, dim and bypass are never restored.
TEST_F (SetupDocument, HeaderFlagsThatAreNotReadComeBackAsDefaults)
{
    // The document asks for a volume of -12 with mute, dim and bypass on, yet the model comes up
    // at -44.5 with all three off. Restoring them would let a saved setup change the listening
    // level in a way the start-up level is meant to decide.
    Document doc;
    ASSERT_TRUE (doc.read (document (crlf ({ "Volume: -12", "VolumeMute:1", "VolumeDim:1", "SubwooferBypass:1",
                                             "StartupLevel: -44.5", "Groups: 1", "Active_Group: 1" }),
                                     groupBlock ("G"))));
    EXPECT_FLOAT_EQ (doc.model.getVolumeLevel(), -44.5f);
    EXPECT_FALSE (doc.model.volumeMute);
    EXPECT_FALSE (doc.model.volumeDim);
    EXPECT_FALSE (doc.model.subwooferBypass);
    EXPECT_EQ (doc.model.layoutStyle, "") << "reading empties the layout style first";
}

// ---- value readers ----

TEST_F (SetupDocument, ValuesAreReadByEachKeysRule)
{
    // A row supplies lines for the header or for the single group block, and a check that is run
    // on the document after it was read.
    struct Row
    {
        std::string header;   // header lines
        std::string group;    // lines of the one group block
        std::function<void (Document&)> check;
    };
    // The rules differ by key and must not be unified. A comma is a decimal point for RoomWidth,
    // giving 3.5, but ends the number for Group_Sensitivity, giving 3. "00" means on for
    // LevelPanelEnabled and off for SoundDoseWarningOff. For ShowInfoType, 12.9 is cut to 12, a
    // text without digits gives 0, and a number too large stops at 2147483647 instead of wrapping
    // round.
    const Row rows[] = {
        { "RoomWidth: 3,5\r\n", "", [] (Document& d) { EXPECT_DOUBLE_EQ (d.model.roomWidth, 3.5); } },
        { "", "Group_Sensitivity:3,5\r\n", [] (Document& d) { EXPECT_FLOAT_EQ (d.group (1).getGroupSensitivity(), 3.0f); } },
        { "", "ainTrim:1,5\r\n", [] (Document& d) { EXPECT_DOUBLE_EQ (d.group (1).connector.get().ainTrim, 1.0); } },
        { "LevelPanelEnabled: \r\n", "", [] (Document& d) { EXPECT_TRUE (d.model.levelPanelEnabled); } },
        { "LevelPanelEnabled: 00\r\n", "", [] (Document& d) { EXPECT_TRUE (d.model.levelPanelEnabled); } },
        { "RFRemoteEnabled: 0\r\n", "", [] (Document& d) { EXPECT_FALSE (d.model.rfRemoteEnabled); } },
        { "SoundDoseWarningOff: 00\r\n", "", [] (Document& d) { EXPECT_FALSE (d.model.soundDoseWarningOff); } },
        { "SoundDoseWarningOff: 2\r\n", "", [] (Document& d) { EXPECT_TRUE (d.model.soundDoseWarningOff); } },
        { "", "UILedSync:00\r\n", [] (Document& d) { EXPECT_FALSE (d.group (1).ui.get().ledSync); } },
        { "ShowInfoType: 12.9\r\n", "", [] (Document& d) { EXPECT_EQ (d.model.showInfoType, 12); } },
        { "ShowInfoType: x\r\n", "", [] (Document& d) { EXPECT_EQ (d.model.showInfoType, 0); } },
        { "ShowInfoType: 99999999999\r\n", "", [] (Document& d) { EXPECT_EQ (d.model.showInfoType, 2147483647); } },
        { "Created: 5.1.1 [18 Jul 2024 3:07pm]\r\n", "",
          [] (Document& d) { EXPECT_EQ (d.model.created, "5.1.1 [18 Jul 2024 3:07pm]"); } },
        { "Adapter_SW_Version: 2.7.04\r\n", "", [] (Document& d) { EXPECT_EQ (d.model.adapterSwVersion, "2.7.04"); } },
        { "SystemSensitivity: 1,25\r\nSystemSensitivity: -2\r\n", "",
          [] (Document& d) { EXPECT_FLOAT_EQ (d.model.systemSensitivity, -2.0f) << "a repeated key keeps its last value"; } },
        { "", "HPUserEQSlope:3\r\n",
          [] (Document& d) {
              // One slope value feeds two bands: the 3 in the document appears as 1.5 in band 2
              // and 1.5 in band 3.
              const auto bands = d.group (1).userEq.get().channel.bands;
              EXPECT_DOUBLE_EQ (bands[2].g, 1.5);
              EXPECT_DOUBLE_EQ (bands[3].g, 1.5);
          } },
        { "", "Group_LP_Shelve:x\r\nA:120,5\r\nB:-2\r\nC:44100\r\n",
          [] (Document& d) {
              // The lines A, B and C name no shelf of their own; they belong to the
              // Group_LP_Shelve line before them. Here they become frequency 120.5, gain -2 and
              // sample rate 44100 of the low shelf, with the comma read as a decimal point.
              FilterBand low, high;
              d.group (1).shelves (low, high);
              EXPECT_DOUBLE_EQ (low.frequency, 120.5);
              EXPECT_DOUBLE_EQ (low.gain, -2.0);
              EXPECT_DOUBLE_EQ (low.sampleRate, 44100.0);
              EXPECT_DOUBLE_EQ (high.frequency, 1000.0) << "the high shelf keeps its default";
          } },
        { "", "InputConnector:DIGITAL\r\nOutputConnector:HEADPHONE\r\n",
          [] (Document& d) {
              // These two keys fill the connector's in and out fields. The network tests further
              // down set the output with ConnectorOut instead, so the reader has to accept both
              // spellings.
              EXPECT_EQ (d.group (1).connector.get().in, "DIGITAL");
              EXPECT_EQ (d.group (1).connector.get().out, "HEADPHONE");
          } },
        { "", "",
          [] (Document& d) {
              // Starts at 0, so the expected 1 must have come from the group and its default.
              int value = 0;
              d.group (1).getDelayCompensation (value);
              EXPECT_EQ (value, 1) << "a block without GroupDelayCompensation";
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.header + row.group);
        Document doc;
        // Every row gets a new Document, so a value left by one row cannot satisfy the next. The
        // row's own lines go ahead of Groups and Active_Group, which make the document readable at
        // all.
        ASSERT_TRUE (doc.read (document (row.header + crlf ({ "Groups: 1", "Active_Group: 1" }), groupBlock ("G", row.group))));
        row.check (doc);
    }
}

// The result is a double that holds only single precision: "0.1" gives the value of 0.1f, slightly
// above 0.1, so comparing with the plain double constant would fail. Text that is no number gives
// 0.
TEST (SetupDocumentParseFloat, CommaOrDotSinglePrecision)
{
    EXPECT_DOUBLE_EQ (SetupModel::parseFloat ("3,5"), 3.5);
    EXPECT_DOUBLE_EQ (SetupModel::parseFloat ("0.1"), (double) 0.1f);
    EXPECT_DOUBLE_EQ (SetupModel::parseFloat ("abc"), 0.0);
}

// ---- results of reading ----

TEST_F (SetupDocument, ResultAndActiveGroupFollowTheCountsAndChecks)
{
    // Group blocks are built once and reused, so the rows differ in their counts and header lines
    // and not in what the blocks contain.
    const std::string oneGroup = groupBlock ("A");
    const std::string threeGroups = groupBlock ("A") + groupBlock ("B") + groupBlock ("C");
    struct Row
    {
        const char* name;
        std::string text;
        bool result;
        int activeGroup;   // checked when the result is true
    };
    // An active group beyond the last one is forgiven and becomes 1: with three groups, 5 selects
    // the first and not the third. An active group of 0, or none, fails the read, as does a
    // missing or zero group count. Counts far larger than the remaining bytes could hold must be
    // refused as well; taking 2147483647 at its word would mean a huge allocation or a very long
    // loop.
    const Row rows[] = {
        { "active group beyond one group", document (crlf ({ "Groups: 1", "Active_Group: 3" }), oneGroup), true, 1 },
        { "active group beyond three groups", document (crlf ({ "Groups: 3", "Active_Group: 5" }), threeGroups), true, 1 },
        { "active group in range", document (crlf ({ "Groups: 3", "Active_Group: 2" }), threeGroups), true, 2 },
        { "no Groups", document (crlf ({ "Active_Group: 1" }), oneGroup), false, 0 },
        { "Groups 0", document (crlf ({ "Groups: 0", "Active_Group: 1" }), oneGroup), false, 0 },
        { "Active_Group 0", document (crlf ({ "Groups: 1", "Active_Group: 0" }), oneGroup), false, 0 },
        { "no Active_Group", document (crlf ({ "Groups: 1" }), oneGroup), false, 0 },
        { "Devices -1", document (crlf ({ "Devices: -1", "Groups: 1", "Active_Group: 1" }), oneGroup), false, 0 },
        { "no Header_End", crlf ({ "Magic: TAV5_v2", "Groups: 1", "Active_Group: 1" }) + oneGroup, false, 0 },
        { "Devices beyond the bytes left",
          document (crlf ({ "Devices: 2147483647", "Groups: 1", "Active_Group: 1" }), oneGroup), false, 0 },
        { "Groups beyond the bytes left", document (crlf ({ "Groups: 2147483647", "Active_Group: 1" }), oneGroup), false, 0 },
        { "a group block cut short", document (crlf ({ "Groups: 2", "Active_Group: 1" }), oneGroup + "Group_Name:B\r\n"), false, 0 },
        { "a member count beyond the bytes left",
          document (crlf ({ "Groups: 1", "Active_Group: 1" }), crlf ({ "Group_Name:A", "Group_Nodes:2147483647", "Group_End:" })),
          false, 0 },
        { "an empty stream", "", false, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Document doc;
        EXPECT_EQ (doc.read (row.text), row.result);
        if (row.result)
        {
            // Looked at after successful reads only, since the rows that fail say nothing about
            // the state the model is left in.
            EXPECT_EQ (doc.model.getActiveGroupIndex(), row.activeGroup);
        }
    }

    // A missing stream is reported as a failed read and must not be dereferenced.
    Document noStream;
    EXPECT_FALSE (noStream.model.readFile (nullptr));
}

// The folder side of such a name is the controller's; the document itself opens.
TEST_F (SetupDocument, AGroupNamedDotDotIsReadAndKeptWithOneLogLine)
{
    Document doc;
    ASSERT_TRUE (doc.read (document (crlf ({ "Groups: 1", "Active_Group: 1" }), groupBlock (".."))));
    EXPECT_EQ (doc.model.groupName (1), "..");
    // The name is asked for before the lines are counted, so the total of one also shows that
    // looking a group name up adds no further line.
    int unsafeNameLines = 0;
    for (const auto& line : log.lines())
        unsafeNameLines += line.contains ("not a safe folder name") ? 1 : 0;
    EXPECT_EQ (unsafeNameLines, 1);
}

TEST_F (SetupDocument, MembersCountByClassLinesAndGroupEndEndsTheBlock)
{
    // The block announces three members and holds two. Group_End stops the search for the third,
    // and the read still succeeds with the two that were found.
    const std::string members = unknownRecord ("twowaygen2", 11) + unknownRecord ("Foo", 12);
    Document doc;
    ASSERT_TRUE (doc.read (document (crlf ({ "Groups: 1", "Active_Group: 1" }), groupBlock ("G", "", members, 3))));
    const auto& read = doc.group (1).getMembers();
    ASSERT_EQ (read.size(), 2u);
    EXPECT_NE (dynamic_cast<TwowayGen2*> (read[0].get()), nullptr) << "class names are compared without regard to case";
    // A class the factory does not know still becomes a member, and its serial is kept as the
    // unique id, so the record can be found and written again.
    EXPECT_NE (dynamic_cast<UnKnowDevice*> (read[1].get()), nullptr);
    EXPECT_EQ (read[1]->getUniqueId(), 12);

    // Once the count is met, further records are lines the block skips.
    Document counted;
    // Here the count is smaller than the content: it says 1 and two records follow. The second is
    // passed over line by line until Group_End, so it does not upset the blocks after it.
    EXPECT_TRUE (counted.read (document (crlf ({ "Groups: 1", "Active_Group: 1" }),
                                         groupBlock ("G", "", unknownRecord ("Foo", 21) + unknownRecord ("Foo", 22), 1))));
    EXPECT_EQ (counted.group (1).getMembers().size(), 1u) << "lines after the counted members are skipped";
}

TEST_F (SetupDocument, ALargeWrittenSetupReadsBack)
{
    // Large enough for the checks of counts against remaining bytes to matter: a limit set too
    // tight would reject a document the program wrote itself.
    constexpr int kNodes = 1200;
    Document source;
    for (int i = 0; i < kNodes; ++i)
    {
        // Serials run from 100000 to 101199, so no two nodes share an identity.
        auto node = nodetest::nodeFromBlock ("Model:V830A\r\nSerial:" + juce::String (100000 + i) + "\r\n");
        source.model.nodes.push_back (std::shared_ptr<NodeRecord> (node.release()));
    }
    // The group is added after the nodes so that it takes them in as members; the copy read back
    // is expected to have 1200 in its group. Adding it first would start from an empty node list.
    source.model.addGroup();
    ASSERT_EQ (source.model.groupCount(), 1);
    const std::string written = source.written();

    Document copy;
    ASSERT_TRUE (copy.read (written));
    EXPECT_EQ (copy.model.nodes.size(), (size_t) kNodes);
    EXPECT_EQ (copy.group (1).getMembers().size(), (size_t) kNodes);
    // The second writing can equal the first because the clock stands still and the Created stamp
    // set by the first writing is read back and kept.
    EXPECT_EQ (copy.written(), written);
}

// ---- records of classes not built ----

TEST_F (SetupDocument, ARecordOfAClassNotBuiltIsWrittenBackAsRead)
{
    // The record mixes keys, an empty value and a run of filter lines. With no class to interpret
    // them they have to be kept as text, in their order and with the blank line after Data_End, or
    // saving the setup would lose calibration data.
    const std::string record = crlf ({ "Class:TESubwooferGen2", kDashes46, "Serial:7340034", "Group_ON:1",
                                       "Level_Sensitivity:-1.5", "RateFlatness:0.82", "PhaseCalibratedWith:",
                                       "Notch:1", "Frequency:63.5", "Gain:-6.5", "Q_Value:5", "SR:48000", "Data_End:",
                                       " " });
    Document doc;
    ASSERT_TRUE (doc.read (document (crlf ({ "Groups: 1", "Active_Group: 1" }), groupBlock ("G", "", record, 1))));
    auto& member = *doc.group (1).getMembers().at (0);

    // Written once before anything is changed, so a difference found later can be put down to the
    // two setters.
    juce::MemoryOutputStream unchanged;
    ASSERT_TRUE (member.writeSetupRecord (unchanged));
    EXPECT_EQ (unchanged.toString().toStdString(), record);

    // An identity swap and a group change rewrite only their own lines.
    member.setUniqueId (7340099);
    member.setGroupOn (false);
    juce::MemoryOutputStream changed;
    ASSERT_TRUE (member.writeSetupRecord (changed));
    // Both replacements have the length of the text they replace, 14 characters for the serial and
    // 10 for the group flag, so the other lines stay where they are and must match as they stand.
    std::string expected = record;
    expected.replace (expected.find ("Serial:7340034"), 14, "Serial:7340099");
    expected.replace (expected.find ("Group_ON:1"), 10, "Group_ON:0");
    EXPECT_EQ (changed.toString().toStdString(), expected);
}

// ---- stamps ----

TEST (SetupDocumentStamps, TwelveHourClockAndEnglishDates)
{
    struct Row
    {
        int hours, minutes;
        const char* stamp;
    };
    // The rows sit at the edges of the twelve-hour clock: hour 0 is written as 12am, hour 12 as
    // 12pm, and 15 as 3pm. Minutes keep two digits, as in 12:05, while the hour has no leading
    // zero.
    for (const Row row : { Row { 0, 5, "5.1.1 [5 Jan 2025 12:05am]" }, Row { 12, 0, "5.1.1 [5 Jan 2025 12:00pm]" },
                           Row { 15, 7, "5.1.1 [5 Jan 2025 3:07pm]" }, Row { 11, 59, "5.1.1 [5 Jan 2025 11:59am]" } })
    {
        // Set before the model is stamped, because setStamp puts the time of the call into the
        // version text.
        FixedClock clock (row.hours, row.minutes);
        NodeListLock lock;
        SetupModel model (lock);
        model.setStamp ("5.1.1");
        EXPECT_EQ (model.version, row.stamp);
    }

    // Month 6 is July, as months count from 0.
    setupstamp::setClock ([] { return juce::Time (2024, 6, 18, 9, 30, 0, 0, true); });
    EXPECT_EQ (setupstamp::dateText (setupstamp::now()), "18 Jul 2024");
    // This clock was set without a FixedClock object, so it has to be withdrawn by hand before the
    // next test.
    setupstamp::setClock ({});
}

TEST_F (SetupDocument, WritingStampsModifiedAndOnlyAnEmptyCreated)
{
    Document fresh;
    const std::string text = fresh.written();
    // The search text starts with a line end, so it matches only where Created begins a line, and
    // Modified has to follow directly. A model that was never read gets the same date in both.
    EXPECT_NE (text.find ("\r\nCreated: Calibrated 5 Jan 2025\r\nModified: Calibrated 5 Jan 2025\r\n \r\n"),
               std::string::npos);

    Document read;
    // The document read in has both dates. Writing it again keeps 18 Jul as the creation date and
    // replaces 19 Jul with the fixed clock's 5 Jan.
    ASSERT_TRUE (read.read (document (crlf ({ "Created: Calibrated 18 Jul 2024", "Modified: Calibrated 19 Jul 2024",
                                              "Groups: 1", "Active_Group: 1" }),
                                      groupBlock ("G"))));
    const std::string again = read.written();
    EXPECT_NE (again.find ("\r\nCreated: Calibrated 18 Jul 2024\r\nModified: Calibrated 5 Jan 2025\r\n"), std::string::npos);
}

// ---- writing failures ----

namespace
{
// Refuses the very first byte, as a full disk might. The model can notice this only by looking at
// the results of its writes.
struct RefusingStream : juce::OutputStream
{
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write (const void*, size_t) override { return false; }
};
} // namespace

TEST_F (SetupDocument, AStreamThatRefusesOrIsMissingFailsTheWrite)
{
    Document doc;
    RefusingStream refusing;
    EXPECT_FALSE (doc.model.writeFile (&refusing));
    EXPECT_FALSE (doc.model.writeFile (nullptr));
}

// One header value written into a document: it reads back as written, every other line stays;
// a damaged document whose header would keep its old value fails the write, which writes
// nothing.
TEST_F (SetupDocument, AHeaderValueIsWrittenIntoTheDocumentOnlyWhereItReadsBack)
{
    // The second header line is there to stay untouched: ZPSDelay is not among the keys asked for,
    // so its 30 must survive whatever the model itself holds.
    const std::string header = crlf ({ "StartupLevelEnabled: 1", "ZPSDelay: 30" });
    const std::string blocks = groupBlock ("Main");
    const struct
    {
        const char* what;
        std::string before;
        std::string after;   // empty: the write fails
    } cases[] {
        { "a sound document", document (header, blocks),
          document (crlf ({ "StartupLevelEnabled: 0", "ZPSDelay: 30" }), blocks) },
        { "a stray \"Header_End\" in the adapter block",
          crlf ({ "Magic: TAV5_v2", "AdapterData: Data", "Model:Z120A", "Header_End: ", "Data_End: " }) + header
              + crlf ({ "Header_End: ", " " }) + blocks,
          {} },
        { "an adapter block that never ends",
          crlf ({ "Magic: TAV5_v2", "AdapterData: Data", "Model:Z120A" }) + header + crlf ({ "Header_End: ", " " }) + blocks, {} },
    };
    for (const auto& c : cases)
    {
        Document doc;
        // The value comes from the model and not from the bytes handed in. The document says 1 and
        // the model says false, so a successful write has to turn that line into 0.
        doc.model.startupLevelEnabled = false;
        const juce::MemoryBlock before (c.before.data(), c.before.size());
        juce::MemoryOutputStream out;
        const bool written = doc.model.writeHeaderValuesInto (before, { "StartupLevelEnabled" }, out);
        // An empty expected text doubles as the mark for a refused write. The comparison after it
        // then also demands that the stream received nothing, so a caller cannot be left with half
        // a document.
        EXPECT_EQ (written, ! c.after.empty()) << c.what;
        EXPECT_EQ (out.toString().toStdString(), c.after) << c.what;
    }
}

// ---- older documents ----

namespace
{
// A member whose phase-alignment partner a test sets by its class name.
class PhaseModel : public UnKnowDevice
{
public:
    // The class name is set to the one the test asked for, so the conversion of older documents
    // treats this object as that kind of device although it derives from UnKnowDevice.
    PhaseModel (const juce::String& name, const juce::String& partner) : phasePartner (partner) { className = name; }
    juce::String getPhaseCalibratedWith() override { return phasePartner; }
    void setPhaseCalibratedWith (const juce::String& serial) override { phasePartner = serial; }

private:
    juce::String phasePartner;
};

// While it lives, the device factory builds a PhaseModel for each class name in the map, which
// lets a test give partners to members without the full device classes.
struct PhasePartners
{
    explicit PhasePartners (std::map<juce::String, juce::String> partners)
    {
        // The map is captured by value, since the hook goes on being called after the
        // constructor's argument is gone.
        ModelFactory::setTestHook ([partners] (const juce::String& name, const DeviceModel* source,
                                               bool) -> std::unique_ptr<DeviceModel> {
            const auto found = partners.find (name);
            // Classes outside the map, and devices made from an existing source model, are not
            // taken over by the hook.
            if (source != nullptr || found == partners.end())
                return nullptr;
            return std::make_unique<PhaseModel> (name, found->second);
        });
    }
    // The hook belongs to the factory and not to a test, so leaving it in place would change the
    // devices later tests get.
    ~PhasePartners() { ModelFactory::setTestHook (nullptr); }
    PhasePartners (const PhasePartners&) = delete;
    PhasePartners& operator= (const PhasePartners&) = delete;
};
} // namespace

TEST_F (SetupDocument, OlderMagicValuesFixUpPartnersAfterAllGroupsAreRead)
{
    // Woofer extension 100 was aligned with loudspeaker 200; subwoofer 300 with loudspeaker 200.
    const PhasePartners partners ({ { "WooferExtensionGen2", "200" }, { "SubwooferGen2", "200" }, { "TwowayGen2", "" } });
    // The loudspeaker 200 comes last, after the two members that name it as their partner.
    // Converting a member as soon as it was read would not find it yet.
    const std::string members = unknownRecord ("WooferExtensionGen2", 100) + unknownRecord ("SubwooferGen2", 300)
                                + unknownRecord ("TwowayGen2", 200);

    for (const char* magic : { "TAV5_v1", "TAV4_v1", "TAV5_v2", "TAVv3" })
    {
        SCOPED_TRACE (magic);
        // The conversion is expected for both magic values that end in "_v1" and for neither of
        // the others, so the same text also serves to show that newer documents are left alone.
        const bool fixedUp = juce::String (magic).endsWith ("_v1");
        Document doc;
        ASSERT_TRUE (doc.read (crlf ({ std::string ("Magic: ") + magic, "Groups: 1", "Active_Group: 1", "Header_End: " })
                               + groupBlock ("G", "", members, 3)));
        const auto& m = doc.group (1).getMembers();
        ASSERT_EQ (m.size(), 3u);
        DeviceModel& extension = *m[0];
        DeviceModel& subwoofer = *m[1];
        DeviceModel& loudspeaker = *m[2];
        // Extension 100 named 200 as its phase partner. The conversion moves that link to the
        // woofer system serial, so extension and loudspeaker point at each other with 200 and 100,
        // and the extension's phase partner is cleared.
        EXPECT_EQ (extension.getWooferSystemSerial(), fixedUp ? "200" : "");
        EXPECT_EQ (loudspeaker.getWooferSystemSerial(), fixedUp ? "100" : "");
        EXPECT_EQ (extension.getPhaseCalibratedWith(), fixedUp ? "" : "200");
        // Subwoofer 300 keeps its partner 200, and the loudspeaker gains the link back to 300. The
        // extension must not end up in this field, although it named the same loudspeaker.
        EXPECT_EQ (loudspeaker.getPhaseCalibratedWith(), fixedUp ? "300" : "");
        EXPECT_EQ (subwoofer.getPhaseCalibratedWith(), "200");
    }
}

TEST_F (SetupDocument, OldSquareGridLayoutsMoveToRingsAndSizeTheGrid)
{
    struct Node
    {
        int x, y;                 // as read; ZPos is read as 1
        int ring, index, layer;   // expected after the conversion
    };
    struct Row
    {
        const char* magic;
        int gridSize;
        std::vector<Node> nodes;
        bool converted;
        int newGridSize;
        const char* style;
    };
    // The new grid size is the largest ring reached plus one, but at least 3: ring 5 gives 6,
    // while rings 1 and 2 or no placed node give 3. The style follows the size, from "small" for 3
    // through "medium" and "large" to "huge" for 6. In the first row x 0, y 8 on grid 9 becomes
    // ring 5, index 18, and 18 goes into the layer too. Magic values are matched regardless of
    // letter case and with text after them.
    const Row rows[] = {
        { "TAVv3", 9, { { 0, 8, 5, 18, 18 } }, true, 6, "huge" },
        { "tavV3_x", 9, { { 4, 2, 2, 0, 0 }, { 3, 3, 1, 5, 5 } }, true, 3, "small" },
        { "TAVv3", 7, { { 0, 0, 4, 20, 20 }, { 2, 2, 1, 5, 5 } }, true, 5, "large" },
        { "TAVv3", 7, { { 1, 1, 3, 15, 15 } }, true, 4, "medium" },
        // An unplaced node stays where it is on grids 7 and 5.
        { "TAVv3", 5, { { 0, 0, 3, 15, 15 }, { -1, -1, -1, -1, 1 } }, true, 4, "medium" },
        // The listener's cell has no hexagonal cell: the node is placed at the position as read.
        { "TAVv3", 5, { { 2, 2, 2, 2, 2 } }, true, 3, "small" },
        { "TAVv3", 9, { { 3, 4, 3, 4, 4 } }, true, 4, "medium" },
        // Grid 9 places every node, an unplaced one too.
        { "TAVv3", 9, { { -1, -1, -1, -1, -1 } }, true, 3, "small" },
        // A ring past the largest grid the program draws leaves the node unplaced.
        { "TAVv3", 9, { { 9, 0, -1, -1, -1 }, { 3, 4, 3, 4, 4 } }, true, 4, "medium" },
        { "TAVv3", 7, { { 2147483647, 0, -1, -1, -1 } }, true, 3, "small" },
        // No table for 6: nothing moves.
        { "TAVv3", 6, { { 0, 0, 0, 0, 1 } }, true, 3, "small" },
        { "TAV5_v2", 9, { { 0, 8, 0, 8, 1 } }, false, 9, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.magic) + " grid " + std::to_string (row.gridSize));
        NodeListLock lock;
        OpenSetupModel model (lock);
        model.magic = row.magic;
        model.gridSize = row.gridSize;
        // Cleared so that a style found afterwards was set by the conversion; the row that is not
        // converted expects it to be still empty.
        model.setLayoutStyle ("");
        for (const auto& n : row.nodes)
            model.nodes.push_back (std::shared_ptr<NodeRecord> (
                nodetest::nodeFromBlock ("Model:V830A\r\nXPos:" + juce::String (n.x) + "\r\nYPos:" + juce::String (n.y)
                                         + "\r\nZPos:1\r\n")
                    .release()));

        // Called directly and without reading a document, so magic, grid size and nodes have to be
        // in place first. The conversion takes all three into account.
        EXPECT_EQ (model.convertOldLayout(), row.converted);
        EXPECT_EQ (model.gridSize, row.newGridSize);
        EXPECT_EQ (model.layoutStyle, juce::String (row.style));
        for (size_t i = 0; i < row.nodes.size(); ++i)
        {
            EXPECT_EQ (model.nodes[i]->ring(), row.nodes[i].ring);
            EXPECT_EQ (model.nodes[i]->index(), row.nodes[i].index);
            EXPECT_EQ (model.nodes[i]->layer(), row.nodes[i].layer) << "a converted index also goes into ZPos";
        }
    }
}

// ---- on the network ----

class SetupDocumentOnNetwork : public setuptest::SetupFixture
{
protected:
    // The base fixture brings the simulated network; this member adds the fixed time, so stamps do
    // not depend on the day the test runs.
    FixedClock clock;
};

TEST_F (SetupDocumentOnNetwork, PowerStatusOnWakesTheNetworkWhenTheGroupIsActivated)
{
    // Declared outside the loop because the models refer to it; it outlives both of them.
    Adapter adapter;
    const std::string blocks = groupBlock ("G", crlf ({ "ConnectorOut:ANALOG" }));
    for (const int status : { 1, 0 })
    {
        SCOPED_TRACE (status);
        NodeListLock lock;
        OpenSetupModel model (lock);
        // Engine and adapter are attached before the read, because reading activates the group and
        // sends its frames at once. Attached later, they would miss them.
        model.setEngine (&engine());
        model.setAdapter (&adapter);
        const juce::String text = document (crlf ({ "SystemPowerStatus: " + std::to_string (status), "StartupLevel: -30",
                                              "Groups: 1", "Active_Group: 1" }),
                                      blocks);
        juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        // Forgets earlier traffic, so the frames compared below come from this read alone; the
        // second pass would otherwise find the frames of the first.
        network().clearLog();
        ASSERT_TRUE (model.readFile (&in));
        // With a power status of 1 the read sends three 0x3A frames in this order, two ending in
        // 7F and then one ending in 01. With 0 there must be none at all.
        if (status == 1)
            EXPECT_EQ (frames (0x3A), (std::vector<std::string> { "FF 3A 03 7F", "FF 3A 03 7F", "FF 3A 03 01" }));
        else
            EXPECT_TRUE (frames (0x3A).empty());
        EXPECT_DOUBLE_EQ (adapter.volumeSettings().level, -30.0);
        EXPECT_DOUBLE_EQ (adapter.volumeSettings().start, -30.0);
        EXPECT_EQ (adapter.connectorSettings().out, "ANALOG");
    }
}

TEST_F (SetupDocumentOnNetwork, TheReferenceControllerGetsTheStartupLevelThenTheGroupsConnectors)
{
    ASSERT_TRUE (network().addAdapter (6));
    // The adapter is looked up by the unique id its simulated state carries. The network keeps the
    // device; the pointer is borrowed to read the messages it received.
    auto* controller = dynamic_cast<sim::SimReferenceController*> (network().findDevice (sim::makeAdapterState (6).uniqueId));
    ASSERT_NE (controller, nullptr);
    Adapter adapter;
    adapter.setEngine (&engine());
    // The adapter has to have recognised the simulated device before the model uses it, so the
    // test stops here if the generation is not the one that was added.
    ASSERT_EQ (adapter.generation(), 6);

    NodeListLock lock;
    OpenSetupModel model (lock);
    model.setEngine (&engine());
    model.setAdapter (&adapter);
    const juce::String text = document (crlf ({ "StartupLevel: -30", "Groups: 1", "Active_Group: 1" }),
                                        groupBlock ("G", crlf ({ "ConnectorOut:ANALOG" })));
    juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    ASSERT_TRUE (model.readFile (&in));

    // Compared as JSON values: the texts' spacing and key order are the writer's own.
    const std::vector<std::string> expected { R"({"vol": {"level": -30.0, "ref": 0.0, "start": -30.0}})",
                                              R"({"conn": {"out": "ANALOG"}})", R"({"vol": {"ref": 0.0}})",
                                              R"({"vol": {"ref": 0.0}})" };
    // Stops on a wrong number of messages, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ (controller->messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (sameJson (juce::JSON::parse (juce::String (controller->messages[i])), juce::JSON::parse (juce::String (expected[i]))))
            << controller->messages[i] << " against " << expected[i];
}

// ---- a group named like the parent folder, opened by the controller ----

// Every file and folder below the root, as paths relative to it.
juce::StringArray treeBelow (const juce::File& root)
{
    // Directory entries arrive in no fixed order, so the paths are sorted before they are
    // returned; otherwise two listings of an unchanged tree could differ. Paths relative to the
    // root keep a difference short to read.
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getRelativePathFrom (root));
    paths.sort (false);
    return paths;
}

TEST (SetupDocumentDotDotGroup, OpensAndItsFolderOperationsDoNothing)
{
    controllertest::ControllerRig rig;
    rig.addAdapter (5);
    ASSERT_TRUE (rig.start());
    std::string text = fixture ("golden_setup.rux");
    // The 19 characters of "Group_Name:Tracking" are replaced in memory and the fixture file stays
    // as it is. This is group 2, the active one, so the operations below act on it without
    // selecting it first.
    text.replace (text.find ("Group_Name:Tracking"), 19, "Group_Name:..");
    const juce::File document = rig.folders.at ("S/A.rux");
    ASSERT_TRUE (document.getParentDirectory().createDirectory());
    ASSERT_TRUE (document.replaceWithData (text.data(), text.size()));
    // A file of the other group, in the folder "_A" beside the setup. Resolved from there, ".."
    // would mean "S", which holds the setup itself and this file, so a deletion that followed the
    // name would show up in the tree.
    ASSERT_TRUE (rig.folders.at ("S/_A/Mix position/m.wav").create().wasOk());

    ASSERT_TRUE (rig.controller->ReadSetup (document.getFullPathName()));
    ASSERT_EQ (rig.setup().getActiveGroupIndex(), 2);
    EXPECT_EQ (rig.setup().groupName (2), "..");
    // An empty path stands for "no folder", which lets the folder operations leave the disk alone
    // while the group itself stays usable.
    EXPECT_EQ (rig.controller->getCurrentGroupFolder(), "");
    // Taken after the setup was opened, so anything that opening creates is part of both sides of
    // the later comparisons.
    const juce::StringArray tree = treeBelow (rig.folders.root);

    // The group is duplicated in the model, raising the count from 2 to 3, but no folder is copied
    // for it.
    rig.controller->duplicateCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 3);
    EXPECT_EQ (treeBelow (rig.folders.root), tree) << "no copy";

    // Selects the group named ".." again before deleting, so the deletion does not depend on which
    // group is active after the duplication.
    rig.controller->activateGroup (2);
    rig.controller->deleteCurrentGroup();
    EXPECT_EQ (rig.setup().groupCount(), 2);
    EXPECT_EQ (treeBelow (rig.folders.root), tree) << "the tree stays whole";
}
} // namespace
} // namespace TAV_FILE_ID
