/*
 * Checks what happens to measurement files when one loudspeaker takes another's place. The first
 * fixture calls the controller's static renaming functions on a bare folder: without a result
 * document many file kinds are copied, with one only the takes are, and the document's entry is
 * renamed. The second runs a whole controller with simulated devices and checks that the
 * replacement swaps the ids and treats each group folder by its own contents. In both, the old
 * device's files stay and copies appear under the new id.
 */
#include "ControllerTestSupport.h"
#include "core/GroupRecord.h"
#include "support/UniqueTempFolder.h"

#include <fstream>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
// Ids as decimal text, the form they have both in file names and in the document's "uid" values.
constexpr const char* kOld = "111";
constexpr const char* kNew = "222";

// A group folder in a temporary place.
class MeasurementCarryOver : public ::testing::Test
{
protected:
    // Runs after a failed test too, so no folder is left behind; a failed deletion is ignored on
    // purpose by the cast.
    ~MeasurementCarryOver() override { (void) root.deleteRecursively(); }

    static void put (const juce::File& file, const juce::String& text)
    {
        // A fatal assertion here leaves only this helper, not the test that called it, so the test
        // goes on after such a failure.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }
    // Without a text the file contains its own name. A copy then shows which file it came from:
    // 222.tt holding "111.tt" was copied from 111.tt.
    void put (const juce::String& name, const juce::String& text = "") const { put (folder.getChildFile (name), text.isEmpty() ? name : text); }

    // The names in the folder, sorted.
    juce::String entries() const
    {
        juce::StringArray names;
        // Looks at this folder alone, not below it, and takes directories in too, so an unexpected
        // subfolder would also show up in a comparison.
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (entry.getFileName());
        names.sort (false);
        return names.joinIntoString (" ");
    }

    juce::String text (const juce::String& name) const { return folder.getChildFile (name).loadFileAsString(); }
    juce::File document() const { return folder.getChildFile ("totav.json"); }

    // Must stay above `folder`, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    juce::File root = testsupport::makeUniqueTempFolder ("tav-carry");
    juce::File folder = root.getChildFile ("group");
};

TEST_F (MeasurementCarryOver, WithoutAResultDocumentTheElevenFileKindsAreCopied)
{
    // _2.ttd is missing on purpose although _3.ttd is there: the gap must not stop the later file
    // from being copied. _4.wav and .trr exist but belong to no kind that is carried over.
    for (const char* suffix : { ".tt", ".tra", ".wav", "_1.wav", "_2.wav", "_3.wav", "_4.wav", ".ttd", "_1.ttd", "_3.ttd", ".txt", ".trr" })
        put (juce::String (kOld) + suffix);
    // A target that already exists must be overwritten: 222.tt has to end up holding "111.tt", not
    // "stale".
    put ("222.tt", "stale");

    MainController::renameMeasurementFiles (folder, kOld, kNew);

    for (const char* suffix : { ".tt", ".tra", ".wav", "_1.wav", "_2.wav", "_3.wav", ".ttd", "_1.ttd", "_3.ttd", ".txt" })
    {
        // The content is the source's name, so this proves both that the copy exists and that it
        // came from the file with the same suffix.
        EXPECT_EQ (text (juce::String (kNew) + suffix), juce::String (kOld) + suffix) << suffix;
        EXPECT_TRUE (folder.getChildFile (juce::String (kOld) + suffix).existsAsFile()) << "the old file stays";
    }
    for (const char* notCopied : { "222_4.wav", "222_2.ttd", "222.trr" })
        EXPECT_FALSE (folder.getChildFile (notCopied).exists()) << notCopied;
}

TEST_F (MeasurementCarryOver, TheResultDocumentNamesTheNewDeviceAndOnlyTakesAreCopied)
{
    struct Row
    {
        const char* name;
        const char* document;
        const char* expected;   // nullptr: the document is left as it was
    };
    // The document is written anew with CRLF line ends, two blanks per level and at most two
    // decimals: 1.23456 becomes 1.23 and 0.126 becomes 0.13, while -4.5 stays. Only the first
    // entry with the old uid is renamed, so a second "111" keeps its id. Text that does not parse
    // to an object is not rewritten.
    const Row rows[] = {
        { "first of two entries", R"({"speaker":[{"uid":"9","g":1.23456},{"uid":"111","g":-4.5},{"uid":"111"}]})",
          "{\r\n  \"speaker\": [\r\n    {\r\n      \"uid\": \"9\",\r\n      \"g\": 1.23\r\n    },\r\n    {\r\n      \"uid\": \"222\",\r\n"
          "      \"g\": -4.5\r\n    },\r\n    {\r\n      \"uid\": \"111\"\r\n    }\r\n  ]\r\n}" },
        { "one object", R"({"speaker":{"uid":"111"}})", "{\r\n  \"speaker\": {\r\n    \"uid\": \"222\"\r\n  }\r\n}" },
        { "no entry of the old device, rewritten still", R"({"speaker":{"uid":"9","g":0.126}})",
          "{\r\n  \"speaker\": {\r\n    \"uid\": \"9\",\r\n    \"g\": 0.13\r\n  }\r\n}" },
        { "no speaker", R"({"other":1})", "{\r\n  \"other\": 1\r\n}" },
        { "a list, not an object", R"([{"speaker":{"uid":"111"}}])", nullptr },
        { "not JSON", R"({"speaker":)", nullptr },
    };
    for (const auto& row : rows)
    {
        // Each row starts from an empty folder, since copies of the row before would hide a
        // missing one. Before the first row there is no folder yet, and deleting nothing counts as
        // success.
        ASSERT_TRUE (folder.deleteRecursively());
        // 111_3.wav is left out, so the takes run 111, _1, _2 and then break off; _4 lies behind
        // the gap and must not be copied.
        for (const char* name : { "111.wav", "111_1.wav", "111_2.wav", "111_4.wav", "111.tt", "111.txt" })
            put (name);
        put ("totav.json", row.document);

        const bool written = MainController::renameMeasurementJsonEntry (document(), folder, kOld, kNew);

        // The result tells only whether the document was rewritten. The takes are copied either
        // way, as the next check of the folder shows for the unreadable documents too.
        EXPECT_EQ (written, row.expected != nullptr) << row.name;
        EXPECT_EQ (text ("totav.json"), row.expected != nullptr ? row.expected : row.document) << row.name;
        EXPECT_EQ (entries(), "111.tt 111.txt 111.wav 111_1.wav 111_2.wav 111_4.wav 222.wav 222_1.wav 222_2.wav totav.json")
            << row.name << ": takes up to the first gap, nothing else";
        EXPECT_EQ (text ("222_2.wav"), "111_2.wav");
    }
}

TEST_F (MeasurementCarryOver, AnOversizedResultDocumentIsNotRead)
{
    put ("111.wav");
    put ("totav.json", R"({"speaker":{"uid":"111"}})");
    {
        // Blanks after the object: valid JSON, one byte too large.
        std::ofstream out (document().getFullPathName().toStdString(), std::ios::app | std::ios::binary);
        const std::string blanks ((size_t) MainController::kLargestResultFileBytes, ' ');
        out.write (blanks.data(), (std::streamsize) blanks.size());
        ASSERT_TRUE (out.good());
    }
    // Read after the block above has closed the stream, so the buffered blanks are on the disk and
    // counted.
    const auto size = document().getSize();

    EXPECT_FALSE (MainController::renameMeasurementJsonEntry (document(), folder, kOld, kNew));
    // A rewrite would drop the trailing blanks and shrink the file, so an equal size shows the
    // document was left alone.
    EXPECT_EQ (document().getSize(), size);
    // Refusing the document does not stop the takes from being copied.
    EXPECT_TRUE (folder.getChildFile ("222.wav").existsAsFile());
}

// Three devices on a generation-5 adapter; the setup is saved as Studio.rux in a temporary folder.
class DeviceReplacement : public ::testing::Test
{
protected:
    // Old and new device share a model, as a replacement needs; the third has another model, for
    // the refusal.
    static constexpr uint32_t kOldId = 0x410001, kNewId = 0x410002, kSubwooferId = 0x410003;

    void SetUp() override
    {
        rig.addAdapter (5);
        rig.addDevice (kOldId, "V830A");
        rig.addDevice (kNewId, "V830A");
        rig.addDevice (kSubwooferId, "T630A");
        ASSERT_TRUE (rig.start());
        rig.passes (10);
        ASSERT_EQ (rig.nodes().size(), 3u);
        const juce::File setups = rig.folders.root.getChildFile ("Setups");
        ASSERT_TRUE (setups.createDirectory().wasOk());
        rig.controller->currentSetupPath = setups.getChildFile ("Studio.rux").getFullPathName();
        // The group folders lie in a folder beside the setup file, named after it with an
        // underscore in front. It is not made here: put() creates it along with the first file.
        data = setups.getChildFile ("_Studio");
    }

    // Groups with these names, in this order.
    void nameGroups (std::initializer_list<const char*> names)
    {
        // Held for the whole change, because the running controller uses the same setup.
        const std::lock_guard<NodeListLock> lock (rig.controller->nodeListMutex);
        while (rig.setup().groupCount() < (int) names.size())
            rig.setup().addGroup();
        // Groups are numbered from 1. Missing ones are added above; surplus ones are not removed
        // and keep their names.
        int n = 1;
        for (const char* name : names)
            rig.setup().groupRecord (n++)->setName (name);
    }

    static void put (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    ControllerRig rig;
    juce::File data;
};

TEST_F (DeviceReplacement, EachGroupFolderIsHandledOnItsOwn)
{
    // One group for each case: files with a result document, files without one, no folder at all,
    // and a name that would lead out of the data folder if it were used as a path.
    nameGroups ({ "Cloud", "Local", "Missing", "../x" });
    const auto oldNode = rig.node (kOldId);
    const auto newNode = rig.node (kNewId);
    // Only a device no longer seen may be replaced, so without this the call below would be
    // refused.
    oldNode->setSeen (false);
    oldNode->setSerialNumber ("SN-OLD");
    newNode->setSerialNumber ("SN-NEW");
    const juce::String oldText = juce::String ((int) kOldId), newText = juce::String ((int) kNewId);
    ASSERT_EQ (oldNode->serialText(), oldText);

    put (data.getChildFile ("Cloud/totav.json"), "{\"speaker\":[{\"uid\":\"" + oldText + "\"}]}");
    for (const char* suffix : { ".wav", "_1.wav", ".tt" })
    {
        put (data.getChildFile ("Cloud").getChildFile (oldText + suffix), suffix);
        put (data.getChildFile ("Local").getChildFile (oldText + suffix), suffix);
    }
    // Where "../x" leads from the data folder. The file is there to be found, so its missing copy
    // shows the name was not followed.
    put (data.getSiblingFile ("x").getChildFile (oldText + ".wav"), "outside");

    ASSERT_TRUE (rig.controller->copySpeakerMeasurement (*oldNode, *newNode));

    // The two records exchange ids: the old record, with its place in the setup, now stands for
    // the new device, and the other record takes the old id and is marked unseen.
    EXPECT_EQ (oldNode->uniqueId(), (int64_t) kNewId);
    EXPECT_EQ (newNode->uniqueId(), (int64_t) kOldId);
    EXPECT_EQ (newNode->serialNumber(), "SN-OLD");
    EXPECT_FALSE (newNode->seen());
    EXPECT_EQ (oldNode->serialNumber(), "SN-OLD");

    const juce::File cloud = data.getChildFile ("Cloud"), local = data.getChildFile ("Local");
    // The test wrote the document without a blank after the colon, so finding the form with a
    // blank shows it was written anew and not merely copied.
    EXPECT_TRUE (cloud.getChildFile ("totav.json").loadFileAsString().contains ("\"uid\": \"" + newText + "\""));
    EXPECT_TRUE (cloud.getChildFile (newText + "_1.wav").existsAsFile());
    EXPECT_FALSE (cloud.getChildFile (newText + ".tt").exists()) << "only takes beside a result document";
    for (const char* suffix : { ".wav", "_1.wav", ".tt" })
        EXPECT_EQ (local.getChildFile (newText + suffix).loadFileAsString(), suffix);
    // A group without a folder is passed over, and none is created for it.
    EXPECT_FALSE (data.getChildFile ("Missing").exists());
    EXPECT_FALSE (data.getSiblingFile ("x").getChildFile (newText + ".wav").exists()) << "a group name is no path";
}

TEST_F (DeviceReplacement, AnOnlineDeviceOrAnotherModelIsNotReplaced)
{
    nameGroups ({ "Local" });
    const auto oldNode = rig.node (kOldId);
    const juce::String oldText = oldNode->serialText();
    put (data.getChildFile ("Local").getChildFile (oldText + ".wav"), "take");

    EXPECT_FALSE (rig.controller->copySpeakerMeasurement (*oldNode, *rig.node (kNewId))) << "the old device is online";
    // With the old device now offline, the differing model is the only reason left for the next
    // refusal.
    oldNode->setSeen (false);
    EXPECT_FALSE (rig.controller->copySpeakerMeasurement (*oldNode, *rig.node (kSubwooferId)));

    EXPECT_EQ (oldNode->uniqueId(), (int64_t) kOldId);
    // Still just the one take: a refusal copies nothing and leaves the ids as they were.
    EXPECT_EQ (data.getChildFile ("Local").getNumberOfChildFiles (juce::File::findFiles), 1);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
