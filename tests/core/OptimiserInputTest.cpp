/*
 * Checks the two files written for the optimiser after a measurement. One call, writeFitOraInput,
 * takes the node, the microphone position, the level and a flag that selects duet.txt (false) or
 * tofitora.json (true). A test starts the rig with its devices, places nodes in the group and then
 * writes, because group membership, cell and name all shape the output. Both files grow from call
 * to call, and partnerWritten on the controller records which partners were covered, so repeated
 * writes in a test build on each other.
 */
#include "ControllerTestSupport.h"
#include "core/GroupRecord.h"
#include "core/SetupStamp.h"
#include "devices/DeviceModel.h"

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

// A controller on a second-generation USB adapter with the devices of a test, found by a full
// pass; the calibration names microphone "000001".
class OptimiserInput : public ::testing::Test
{
protected:
    void start (const std::vector<std::pair<uint32_t, std::string>>& devices)
    {
        // Adapter and devices have to be on the simulated network before the start, so that the
        // full pass can find them.
        rig.addAdapter (5);
        for (const auto& [id, code] : devices)
        {
            // The front letter T marks a subwoofer code. Both texts are replaced before the start,
            // so that discovery already reads type 1.
            rig.addDevice (id, code);
            // The simulated devices report type 2; a subwoofer reports 1.
            if (code.front() == 'T')
            {
                rig.device (id).state.identityText = code + " 1 0008 0154 0250";
                rig.device (id).state.versionText = "T-1;M-" + code + ";S-2.1.0.4;H-0003;D-0004";
            }
        }
        ASSERT_TRUE (rig.start());
        rig.untilFullPass();
        // Stops here if a device was not found; like any ASSERT in a helper, it ends only this
        // function.
        ASSERT_EQ (rig.nodes().size(), devices.size());
        rig.controller->calibrationMicSerial.set ("000001");
    }

    // Places the node in the group at the cell, named.
    NodeRecord& place (uint32_t id, int ring, int index, const juce::String& name)
    {
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        auto node = rig.node (id);
        EXPECT_NE (node, nullptr);
        // The record belongs to the controller's node list, so cell, membership and name are
        // changed under the list's lock.
        const Lock lock (rig.controller->nodeListMutex);
        node->placeInLayout (ring, index, 1, false);
        node->setInGroup (true);
        node->setName (name);
        return *node;
    }

    GroupRecord& group() { return *rig.controller->getActiveGroup(); }
    juce::File working() const { return juce::File (rig.controller->workingFolder); }
    juce::File duet() const { return working().getChildFile ("duet.txt"); }
    juce::File fitOra() const { return working().getChildFile ("tofitora.json"); }

    // Splits at LF only, so the CR stays at the end of each line and the tests can check it. The
    // empty piece after the last LF is dropped.
    juce::StringArray duetLines() const
    {
        juce::StringArray lines;
        lines.addTokens (duet().loadFileAsString(), "\n", "");
        lines.removeEmptyStrings();
        return lines;
    }

    juce::var readFitOra() const { return juce::JSON::parse (fitOra().loadFileAsString()); }

    // Properties come back in the order of the file, so comparing this list checks the order of
    // the keys as well as their presence.
    static juce::StringArray keys (const juce::var& object)
    {
        juce::StringArray names;
        for (const auto& member : object.getDynamicObject()->getProperties())
            names.add (member.name.toString());
        return names;
    }

    // Lists the uids in file order; the document has to contain a "speakers" array.
    static juce::StringArray speakerUids (const juce::var& document)
    {
        juce::StringArray uids;
        for (const auto& speaker : *document["speakers"].getArray())
            uids.add (speaker["uid"].toString());
        return uids;
    }

    ControllerRig rig;
};

// ---- duet.txt ----

TEST_F (OptimiserInput, DuetLineHasNineFieldsAndEndsWithCrLf)
{
    start ({ { 1001, "R715R" } });
    // The centre cell has no mirror, so no partner can turn up in the lines.
    NodeRecord& left = place (1001, 0, 0, "Left");

    // Without a partner a call writes the measured loudspeaker's line twice, so two calls give
    // four lines. Position 0 adds nothing to the file names, whereas position 2 adds "_2" to both
    // the wav and the ttd name.
    rig.controller->writeFitOraInput (left, 0, -5.0, false);
    rig.controller->writeFitOraInput (left, 2, -10.0, false);

    const std::string line = "1001.wav\tV830A\t0001\t0001\t000001\t1001.ttd\t-5\tR715R_Left\t\r\n";
    const std::string optional = "1001_2.wav\tV830A\t0001\t0001\t000001\t1001_2.ttd\t-10\tR715R_Left\t\r\n";
    EXPECT_EQ (duet().loadFileAsString().toStdString(), line + line + optional + optional);
}

TEST_F (OptimiserInput, DuetFieldsKeepTheirPlaceWhateverTheName)
{
    start ({ { 1001, "V820A" } });
    // A tab would shift the fields and a line break would split the line. Each of the three
    // characters becomes one blank, hence two blanks before the X.
    NodeRecord& node = place (1001, 0, 0, "Le\tft\r\nX");
    rig.controller->writeFitOraInput (node, 0, 0.0, false);

    EXPECT_EQ (duetLines()[0], "1001.wav\tV820A\t0001\t0001\t000001\t1001.ttd\t0\tV820A_Le ft  X\t\r");
}

// Which loudspeaker is written as the partner of the measured one (R715R 1001).
TEST_F (OptimiserInput, DuetPartnerIsTheMirroredMemberOfTheSameModel)
{
    start ({ { 1001, "R715R" }, { 1002, "R715R" }, { 1003, "R715B" } });
    struct Row
    {
        const char* what;
        int ring, index;          // of the measured node
        uint32_t other;           // 1002 the same model, 1003 another
        int otherRing, otherIndex;
        bool otherInGroup;
        bool symmetricalEq;
        bool partnered;
    };
    // The mirror of index i in ring r is 6 * r - i: index 1 in ring 1 pairs with 5, and index 4 in
    // ring 2 pairs with 8. The remaining rows each break one condition.
    const Row rows[] = {
        { "mirror in ring 1", 1, 1, 1002, 1, 5, true, true, true },
        { "mirror in ring 2", 2, 4, 1002, 2, 8, true, true, true },
        { "symmetric EQ off", 1, 1, 1002, 1, 5, true, false, false },
        { "other model", 1, 1, 1003, 1, 5, true, true, false },
        { "mirror outside the group", 1, 1, 1002, 1, 5, false, true, false },
        { "not the mirror cell", 1, 1, 1002, 1, 4, true, true, false },
        { "other ring", 1, 1, 1002, 2, 5, true, true, false },
        { "centre cell", 0, 0, 1002, 0, 0, true, true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Takes all three nodes off the layout first, so that a cell kept from the previous row
        // cannot act as the mirror.
        for (uint32_t id : { 1001u, 1002u, 1003u })
            place (id, -1, -1, "");
        NodeRecord& measured = place (1001, row.ring, row.index, "Left");
        NodeRecord& other = place (row.other, row.otherRing, row.otherIndex, "Right");
        {
            // Has to follow place(), which puts the node into the group again.
            const Lock lock (rig.controller->nodeListMutex);
            other.setInGroup (row.otherInGroup);
            group().setSymmetricalEq (row.symmetricalEq ? 1 : 0);
        }
        // The writer appends, so lines of the previous row would spoil the count of two.
        ASSERT_TRUE (! duet().exists() || duet().deleteFile());

        rig.controller->writeFitOraInput (measured, 0, -5.0, false);

        const juce::StringArray lines = duetLines();
        ASSERT_EQ (lines.size(), 2);
        EXPECT_TRUE (lines[0].startsWith ("1001.wav\t"));
        // With no partner the second line repeats the measured loudspeaker, so the number of lines
        // stays the same.
        const juce::String partner = row.partnered ? juce::String (row.other) : "1001";
        EXPECT_TRUE (lines[1].startsWith (partner + ".wav\t")) << lines[1];
        EXPECT_TRUE (lines[1].endsWith ((row.partnered ? "_Right" : "_Left") + juce::String ("\t\r"))) << lines[1];
    }
}

TEST_F (OptimiserInput, PairWritesBothOrdersAndMarksEachPartner)
{
    start ({ { 1001, "R715R" }, { 1002, "R715R" } });
    NodeRecord& left = place (1001, 1, 1, "Left");
    NodeRecord& right = place (1002, 1, 5, "Right");
    const auto nodes = rig.nodes();
    // partnerWritten is indexed by position in the node list. The position is looked up, so the
    // test does not rely on the order of discovery.
    const size_t rightPosition = nodes[0].get() == &right ? 0 : 1;

    rig.controller->writeFitOraInput (left, 0, -5.0, false);
    // Checked before the indexing below, since the vector gets its size from the write.
    ASSERT_GT (rig.controller->partnerWritten.size(), rightPosition);
    EXPECT_TRUE (rig.controller->partnerWritten[rightPosition]);
    EXPECT_FALSE (rig.controller->partnerWritten[1 - rightPosition]);

    // The right loudspeaker was already marked as a partner, yet measuring it still writes its own
    // pair of lines, this time with itself first.
    rig.controller->writeFitOraInput (right, 0, -5.0, false);
    EXPECT_TRUE (rig.controller->partnerWritten[1 - rightPosition]);

    const juce::StringArray lines = duetLines();
    ASSERT_EQ (lines.size(), 4);
    const char* order[] = { "1001.wav", "1002.wav", "1002.wav", "1001.wav" };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (lines[i].startsWith (order[i])) << lines[i];

    // Without clearing, the mark left by the duet.txt write would satisfy the check; the cloud
    // write has to size the vector again too.
    rig.controller->partnerWritten.clear();
    rig.controller->writeFitOraInput (left, 0, -5.0, true);
    EXPECT_TRUE (rig.controller->partnerWritten[rightPosition]) << "the cloud file marks the partner too";
}

TEST_F (OptimiserInput, NodeOutsideTheGroupWritesNothing)
{
    start ({ { 1001, "R715R" } });
    NodeRecord& node = place (1001, 1, 1, "Left");
    {
        // place() made the node a member, so it is taken out again; its cell and name stay valid
        // and only the membership can stop the write.
        const Lock lock (rig.controller->nodeListMutex);
        node.setInGroup (false);
    }
    rig.controller->writeFitOraInput (node, 0, -5.0, false);
    rig.controller->writeFitOraInput (node, 0, -5.0, true);
    EXPECT_FALSE (duet().exists());
    EXPECT_FALSE (fitOra().exists());
}
// ---- tofitora.json ----

// The clock of the stamps, set for a test.
struct FixedClock
{
    // The clock is shared by the whole program, so the destructor has to take it back or later
    // tests would see the fixed time. Copying is deleted because a copy's destructor would remove
    // it too early.
    explicit FixedClock (juce::Time time) { setupstamp::setClock ([time] { return time; }); }
    ~FixedClock() { setupstamp::setClock ({}); }
    FixedClock (const FixedClock&) = delete;
    FixedClock& operator= (const FixedClock&) = delete;
};

TEST_F (OptimiserInput, FitOraFileStartsWithTheSetupAndTheAdapter)
{
    start ({ { 1001, "R715R" } });
    NodeRecord& node = place (1001, 0, 0, "Left");
    // The month argument of juce::Time counts from 0, so 6 is July. The expected stamps are
    // "2024-7-5" and "9:3:7", without leading zeros.
    const FixedClock clock (juce::Time (2024, 6, 5, 9, 3, 7, 0, true));
    // Only the file name with its extension is expected in the document, not the folders.
    rig.controller->currentSetupPath = rig.folders.root.getChildFile ("Setups/Studio A.rux").getFullPathName();
    {
        const Lock lock (rig.controller->nodeListMutex);
        group().setDescription ("Front \"wall\"");
        // Length, width and height differ, so a swapped order would show; 3.14159 also checks the
        // rounding to two decimals.
        rig.setup().roomLength = 3.14159;
        rig.setup().roomWidth = 2.5;
        rig.setup().roomHeight = 4.0;
        rig.setup().version = "5.1.1";
        node.model()->setCalibrationGroupId (7);
    }
    rig.controller->calibrationMicSerial.set ("123456");

    rig.controller->writeFitOraInput (node, 0, -5.0, true);

    const juce::var document = readFitOra();
    EXPECT_EQ (keys (document), juce::StringArray ({ "setupname", "groupname", "groupdescription", "roomdimensions", "micsn",
                                                     "tavversion", "date", "time", "nmultipoint", "adapter", "speakers" }));
    EXPECT_EQ (document["setupname"].toString(), "Studio A.rux");
    EXPECT_EQ (document["groupname"].toString(), group().name());
    EXPECT_EQ (document["groupdescription"].toString(), "Front \"wall\"");
    EXPECT_EQ (juce::JSON::toString (document["roomdimensions"], true), "[3.14, 2.5, 4]");
    // Looks at the text on disk, so the rounding is proved for the file itself and not just for
    // the value printed again above.
    EXPECT_FALSE (fitOra().loadFileAsString().contains ("3.14159"));
    EXPECT_EQ (document["micsn"].toString(), "123456");
    EXPECT_EQ (document["tavversion"].toString(), "5.1.1");
    EXPECT_EQ (document["date"].toString(), "2024-7-5");
    EXPECT_EQ (document["time"].toString(), "9:3:7");
    // The cast in the next check would also accept the text "0", so the type is checked
    // separately.
    EXPECT_TRUE (document["nmultipoint"].isInt());
    EXPECT_EQ ((int) document["nmultipoint"], 0);

    const juce::var adapter = document["adapter"];
    EXPECT_EQ (keys (adapter), juce::StringArray ({ "model", "name", "serial", "fw", "hw" }));
    EXPECT_EQ (adapter["model"].toString(), "Z105-416");
    EXPECT_EQ (adapter["name"].toString(), "TAV Adapter");
    EXPECT_EQ (adapter["serial"].toString(), "-");
    EXPECT_EQ (adapter["fw"].toString(), rig.adapter().versionText());
    EXPECT_EQ (adapter["hw"].toString(), "-");

    ASSERT_EQ (document["speakers"].size(), 1);
    const juce::var speaker = document["speakers"][0];
    EXPECT_EQ (keys (speaker), juce::StringArray ({ "uid", "name", "model", "type", "generation", "splcategory",
                                                    "firmwareversion", "sn", "levelsweep", "sympair", "subpair",
                                                    "groupdelaycompensation" }));
    EXPECT_EQ (speaker["uid"].toString(), "1001");
    EXPECT_EQ (speaker["name"].toString(), "Left");
    // The device was added as R715R, but this file gives the model as R715B, unlike duet.txt,
    // which keeps R715R in the name field.
    EXPECT_EQ (speaker["model"].toString(), "R715B");
    EXPECT_EQ (speaker["type"].toString(), "mon");
    EXPECT_EQ (speaker["generation"].toString(), "TwowayGen2");
    EXPECT_EQ (speaker["splcategory"].toString(), "");
    EXPECT_EQ (speaker["firmwareversion"].toString(), node.microVersion());
    EXPECT_EQ (speaker["sn"].toString(), node.serialNumber());
    // Compared as JSON text: a string would print with quotes, so this shows that the level is
    // written as a number.
    EXPECT_EQ (juce::JSON::toString (speaker["levelsweep"]), "-5");
    EXPECT_EQ ((int) speaker["sympair"], 7);
    EXPECT_EQ ((int) speaker["subpair"], 0);
    EXPECT_EQ ((int) speaker["groupdelaycompensation"], 0);
}

TEST_F (OptimiserInput, FitOraFileNamesTheReferenceControllerByItsRecord)
{
    start ({ { 1001, "R715R" } });
    NodeRecord& node = place (1001, 0, 0, "Left");
    // From here on the adapter block comes from the dev record, while the node found through the
    // USB adapter stays in use.
    rig.adapter().generationCode.store (AdapterReferenceController);
    Z120DeviceInfo info;
    info.sn = "RC-0042";
    info.fwVer = "1.4.2";
    info.hwVer = "3";
    rig.adapter().dev.set (info);

    rig.controller->writeFitOraInput (node, 0, -5.0, true);

    const juce::var adapter = readFitOra()["adapter"];
    EXPECT_EQ (adapter["model"].toString(), "Z120A");
    EXPECT_EQ (adapter["name"].toString(), "Vozuvodav Uruderizud");
    EXPECT_EQ (adapter["serial"].toString(), "RC-0042");
    EXPECT_EQ (adapter["fw"].toString(), "1.4.2");
    EXPECT_EQ (adapter["hw"].toString(), "3");
}

TEST_F (OptimiserInput, FitOraSpeakersByKindAndSymmetryPair)
{
    start ({ { 1001, "R715R" }, { 1002, "T630A" }, { 1003, "RIDU870Z" }, { 1004, "R715" } });
    struct Speaker
    {
        uint32_t id;
        int pair;
        const char* type;
        const char* model;
        int sympair;
        int groupDelayCompensation;   // only the three-way models have one
    };
    // Measured in this order; listed by pair 1, 2, then the rest.
    const Speaker speakers[] = {
        { 1001, 2, "mon", "R715B", 2, 0 },
        { 1002, 3, "sub", "T630A", 0, 0 },
        { 1003, 1, "mon", "RIDU870Z", 1, 3 },
        { 1004, 0, "mon", "R715B", 0, 0 },
    };
    int index = 0;
    for (const auto& speaker : speakers)
    {
        // Each loudspeaker gets its own cell in ring 2, as the index advances with every
        // placement.
        NodeRecord& node = place (speaker.id, 2, index++, "S" + juce::String (speaker.id));
        {
            const Lock lock (rig.controller->nodeListMutex);
            node.model()->setCalibrationGroupId (speaker.pair);
            (void) node.model()->setGroupDelayCompensation (3, false);   // kept only where the class has it
        }
        rig.controller->writeFitOraInput (node, 0, -5.0, true);
    }

    const juce::var document = readFitOra();
    // This comparison also catches a missing speaker, which the loop below would pass over without
    // a failure.
    EXPECT_EQ (speakerUids (document), juce::StringArray ({ "1003", "1001", "1002", "1004" }));
    for (const auto& speaker : speakers)
        for (const auto& entry : *document["speakers"].getArray())
            if (entry["uid"].toString() == juce::String (speaker.id))
            {
                SCOPED_TRACE (speaker.id);
                EXPECT_EQ (entry["type"].toString(), speaker.type);
                EXPECT_EQ (entry["model"].toString(), speaker.model);
                EXPECT_EQ ((int) entry["sympair"], speaker.sympair);
                EXPECT_EQ ((int) entry["groupdelaycompensation"], speaker.groupDelayCompensation);
            }
}

TEST_F (OptimiserInput, FitOraOptionalPositionOnlyCountsThePositions)
{
    start ({ { 1001, "R715R" }, { 1002, "R715R" } });
    NodeRecord& first = place (1001, 0, 0, "A");
    NodeRecord& second = place (1002, 1, 2, "B");

    // Position 0 creates the file with its speaker entry. The write at position 2 then raises
    // nmultipoint to 2 and adds no entry for the second node.
    rig.controller->writeFitOraInput (first, 0, -5.0, true);
    rig.controller->writeFitOraInput (second, 2, -5.0, true);

    const juce::var document = readFitOra();
    EXPECT_EQ ((int) document["nmultipoint"], 2);
    EXPECT_EQ (speakerUids (document), juce::StringArray ({ "1001" }));
    EXPECT_EQ (keys (document)[8], "nmultipoint") << "changed in its place";
}

TEST_F (OptimiserInput, FitOraFileThatIsNoObjectStaysAsItIs)
{
    start ({ { 1001, "R715R" } });
    NodeRecord& node = place (1001, 0, 0, "A");
    // A text that does not parse, a valid array, and an object whose "speakers" is no array: in
    // all three there is nowhere to add the entry.
    for (const char* text : { "[1,", "[1, 2]", "{\"speakers\": 5}" })
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (fitOra().replaceWithText (text));
        // The log already holds lines from the start and from earlier rows, so just the growth is
        // checked: one line, naming the file.
        const int logged = rig.capturedLog.lines().size();

        rig.controller->writeFitOraInput (node, 0, -5.0, true);

        EXPECT_EQ (fitOra().loadFileAsString(), text);
        const juce::StringArray lines = rig.capturedLog.lines();
        ASSERT_EQ (lines.size(), logged + 1);
        EXPECT_TRUE (lines[logged].contains (fitOra().getFullPathName())) << lines[logged];
    }
}

TEST_F (OptimiserInput, FitOraFileOfAnotherWriterIsExtended)
{
    start ({ { 1001, "R715R" } });
    NodeRecord& node = place (1001, 0, 0, "A");
    // The existing object lacks the setup and adapter keys. They are not filled in; the write adds
    // "speakers" at the end and leaves the foreign key alone.
    ASSERT_TRUE (fitOra().replaceWithText ("{\"custom\": \"kept\", \"nmultipoint\": 0}"));

    rig.controller->writeFitOraInput (node, 0, -5.0, true);

    const juce::var document = readFitOra();
    EXPECT_EQ (keys (document), juce::StringArray ({ "custom", "nmultipoint", "speakers" }));
    EXPECT_EQ (speakerUids (document), juce::StringArray ({ "1001" }));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
