/*
 * Tests how the controller saves, opens, imports, resets and archives setup documents on a real
 * disk, against simulated adapters and loudspeakers. A test usually writes a variant of one golden
 * document into its own folders, calls the controller, then checks four places: the files, the
 * captured log, the controller's path and recent list, and the levels that went over the simulated
 * network. The fixture installs in-memory properties before it builds the rig, and a start opens
 * the last used setup named there, so a test that wants one sets the property before it starts.
 * Most tests run without the controller's thread and make its passes by hand, while the last one
 * starts the thread and replaces the setup under it.
 */
#include "ControllerTestSupport.h"
#include "core/AppProperties.h"
#include "core/MidiHandlerSeam.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "sim/SimLegacyAdapter.h"
#include "sim/SimReferenceController.h"
#include "support/LevelsOnTheWire.h"
#include "support/ScopedFileSizeLimit.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <unistd.h>

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// A non-fatal EXPECT is used because gtest's ASSERT macros can only return from void functions. If
// the fixture file can't be read the test is marked failed and goes on with whatever bytes were
// loaded.
std::string golden()
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (juce::File (TAV_FIXTURES_DIR).getChildFile ("setup/golden_setup.rux").loadFileAsData (bytes));
    return bytes.toString().toStdString();
}

// The text with its first `from` replaced by `to`.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    // A missing `from` fails the test here and hands the text back unchanged. The second check is
    // still needed, since EXPECT does not return and std::string::replace throws when given npos
    // as its position.
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

// Makes the parent folders first, so tests can name paths several levels deep, and replaces a file
// that is already there. A failing ASSERT leaves this helper but not the test that called it.
void put (const juce::File& file, const std::string& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
}

// Since a missing file reads as an empty string, a comparison of before and after also holds for a
// file that exists at neither time, as the recent files list may.
std::string contents (const juce::File& file)
{
    juce::MemoryBlock bytes;
    (void) file.loadFileAsData (bytes);   // a missing file reads as nothing
    return bytes.toString().toStdString();
}

// The lines of the document's adapter block, "AdapterData" to its "Data_End".
std::string adapterBlock (const std::string& document)
{
    // The search for the end starts at the beginning found, so a "Data_End:" of an earlier block
    // is not taken. If "AdapterData:" is missing that search starts at npos and fails as well. The
    // end marker is left out of the result, and an empty result means that a marker was not found.
    const auto begin = document.find ("AdapterData:");
    const auto end = document.find ("Data_End:", begin);
    return begin == std::string::npos || end == std::string::npos ? std::string() : document.substr (begin, end - begin);
}

// Points HOME, the folder "~" stands for, at a folder of the test for as long as it lives.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& folder)
    {
        // The value is copied into a std::string before setenv runs, because the pointer from
        // getenv may become invalid once the environment changes.
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        (void) ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        // The optional keeps a HOME that was not set apart from one that was set but empty: the
        // first is unset again, the second gets its empty value back.
        if (previous.has_value())
            (void) ::setenv ("HOME", previous->c_str(), 1);
        else
            (void) ::unsetenv ("HOME");
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    std::optional<std::string> previous;
};

// Puts itself into the global midiHandler for its lifetime and notes the calls in the order they
// come. The destructor writes null and not an earlier handler, so two of these must not be nested.
// Tests declare it in their body, which removes it before the fixture's controller is destroyed,
// and the place of the declaration decides which calls are noted.
struct RecordingMidiHandler : MidiHandlerSeam
{
    RecordingMidiHandler() { midiHandler = this; }
    ~RecordingMidiHandler() override { midiHandler = nullptr; }
    RecordingMidiHandler (const RecordingMidiHandler&) = delete;
    RecordingMidiHandler& operator= (const RecordingMidiHandler&) = delete;

    void setEnabledFromSettings (bool suspend) override { calls.push_back (suspend ? "suspend" : "settings"); }
    void sendAllFeedback() override { calls.push_back ("feedback"); }

    std::vector<std::string> calls;
};

// Makes the global appProperties point at a store in memory for as long as it lives, so settings
// written by a test do not reach the disk through it and are gone with the fixture.
struct InstalledProperties
{
    InstalledProperties() { appProperties = &properties; }
    ~InstalledProperties() { appProperties = nullptr; }
    InstalledProperties (const InstalledProperties&) = delete;
    InstalledProperties& operator= (const InstalledProperties&) = delete;

    InMemoryAppProperties properties;
};

class SetupFiles : public ::testing::Test
{
protected:
    // The writer fault is set through a free function and outlives the fixture. It is taken away
    // here as well as in the test, because an ASSERT that fails between setting and clearing it
    // would otherwise leave later tests with a writer that fails.
    void TearDown() override { platform::setWriterFaultAfterBytes (-1); }

    // Starts the controller on an adapter of the generation, without its thread.
    void start (int generation)
    {
        // The adapter has to be on the simulated network before the start, which looks for it. The
        // start also opens the document named by "lastUsedSetup", so that property and the file
        // must be in place before this call if a test relies on them.
        rig.addAdapter (generation);
        ASSERT_TRUE (rig.start());
    }

    juce::File at (const juce::String& path) { return rig.folders.at (path); }
    juce::String path (const juce::String& relative) { return at (relative).getFullPathName(); }
    juce::File setupFiles() { return juce::File (rig.controller->getSetupFilesFolder()); }
    juce::File recentList() { return juce::File (rig.controller->getAppDataFolder()).getChildFile ("System/recentfileslist.txt"); }

    // The golden document at the path, opened.
    void open (const juce::String& relative, const std::string& text = golden())
    {
        // The file is written anew on each call, so opening the same path again starts from the
        // given text and not from what the controller saved there in the meantime.
        put (at (relative), text);
        ASSERT_TRUE (rig.controller->ReadSetup (path (relative)));
    }

    sim::SimReferenceController& referenceController()
    {
        // Needs start (6) first. Both the lookup and the cast give null when no generation 6
        // adapter is on the network, and the result is dereferenced without a check.
        return *dynamic_cast<sim::SimReferenceController*> (rig.network().findDevice (sim::makeAdapterState (6).uniqueId));
    }

    juce::StringArray namesIn (const juce::File& folder)
    {
        // Lists one level only, files and folders alike, including names that begin with a dot, so
        // a forgotten temporary file would show up in a comparison. The sort is case-sensitive:
        // capitals come before "_", and "_" before small letters, which is the order the expected
        // lists must be written in, for example "A.rux", "B.rux", "_A", "_B".
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    // Declared before the rig on purpose. Members are built in this order and destroyed in
    // reverse, so the controller finds the properties when it is made and still has them while it
    // is torn down.
    InstalledProperties settings;
    ControllerRig rig;
};

// ---- saving ----

TEST_F (SetupFiles, SaveAsCopiesTheDataFolderFirstAndSaveCopiesNothing)
{
    // A document's data folder lies beside it and is called "_" plus the document's name without
    // the extension: S/A.rux has S/_A. The second argument of WriteSetup asks for that folder to
    // be copied to the new name.
    start (5);
    open ("S/A.rux");
    ASSERT_TRUE (at ("S/_A/Mix position/result.txt").create().wasOk());
    ASSERT_TRUE (at ("S/_A/Mix position/result.txt").replaceWithText ("measured"));

    EXPECT_TRUE (rig.controller->WriteSetup (path ("S/B.rux"), true));
    EXPECT_EQ (at ("S/_B/Mix position/result.txt").loadFileAsString(), "measured");
    const auto lines = rig.capturedLog.lines();
    const int copied = lines.indexOf ("\tDuplicating data folder: " + path ("S/_A") + " to " + path ("S/_B"));
    const int opened = lines.indexOf ("\tOpening file for writing: " + path ("S/B.rux"));
    // indexOf gives -1 for a line that is not in the log. Without this check a missing copy line
    // would still satisfy the comparison below, since any found index is greater than -1.
    ASSERT_GE (copied, 0);
    EXPECT_GT (opened, copied) << "the folder is copied before the document is written";
    EXPECT_TRUE (rig.capturedLog.has ("\tWriting completed."));
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/B.rux"));
    EXPECT_EQ (appProperties->getValue ("lastUsedSetup", {}), path ("S/B.rux"));
    EXPECT_EQ (rig.controller->recentFiles[0], path ("S/B.rux"));
    EXPECT_EQ (rig.controller->recentFiles[1], path ("S/A.rux"));
    EXPECT_TRUE (rig.controller->isSetupOpen());

    // Now the two folders differ: _A holds "measured" and _B holds "changed". A copy made by
    // either of the next saves from A's folder would bring "measured" back, and that is how the
    // test would notice it. The second save passes true, but B is already the current document, so
    // source and target are the same folder.
    ASSERT_TRUE (at ("S/_B/Mix position/result.txt").replaceWithText ("changed"));
    EXPECT_TRUE (rig.controller->WriteSetup (path ("S/B.rux"), false));
    EXPECT_TRUE (rig.controller->WriteSetup (path ("S/B.rux"), true)) << "the same data folder";
    EXPECT_EQ (at ("S/_B/Mix position/result.txt").loadFileAsString(), "changed") << "nothing copied over it";
    EXPECT_EQ (namesIn (at ("S")), juce::StringArray ("A.rux", "B.rux", "_A", "_B"));
}

TEST_F (SetupFiles, TargetsAreNormalisedOrRefused)
{
    start (5);
    // Both folders with a comma in their name exist before the saves, so a refusal can't come from
    // a missing parent folder.
    ASSERT_TRUE (at ("S/x,y").createDirectory());
    ASSERT_TRUE (at ("S/Mix, 2024").createDirectory());
    struct Row
    {
        juce::String path;
        juce::String written;   // empty: refused
    };
    // Blanks and tabs are trimmed at both ends of the file name and before its extension: " Room
    // #1 .rux" becomes "Room #1.rux". No extension is added, so "Plain" stays as it is. The
    // refused rows hold a comma in a folder name, a path that is far too long, a name that would
    // be ".." after trimming, and a path that is not absolute.
    const Row rows[] = {
        { path ("S/ Room #1 .rux"), path ("S/Room #1.rux") },
        { path ("S/\tPlain\t"), path ("S/Plain") },
        { path ("S/x,y/A.rux"), {} },
        { path ("S/Mix, 2024/A.rux"), {} },
        { path ("S") + "/" + juce::String::repeatedString ("f", 1030) + "/A.rux", {} },
        { path ("S/ .."), {} },
        { "A.rux", {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        const juce::String pathBefore = rig.controller->currentSetupPath;
        // The log grows over all rows, so the test compares counts: a refused save must add
        // exactly one END line.
        const int failures = rig.capturedLog.count ("WriteSetup END");
        EXPECT_EQ (rig.controller->WriteSetup (row.path, false), row.written.isNotEmpty());
        if (row.written.isNotEmpty())
        {
            EXPECT_TRUE (juce::File (row.written).existsAsFile());
            EXPECT_EQ (rig.controller->currentSetupPath, row.written);
        }
        else
        {
            EXPECT_EQ (rig.controller->currentSetupPath, pathBefore);
            EXPECT_EQ (rig.capturedLog.count ("WriteSetup END"), failures + 1);
            // The reason stands directly before the closing line: the last entry is "WriteSetup
            // END", so the one at size() - 2 has to be the failure.
            EXPECT_TRUE (rig.capturedLog.lines()[rig.capturedLog.lines().size() - 2].startsWith ("\tFailed to open file for writing: "));
        }
    }
    // One look at the folder after all rows shows that the refused targets left no file behind and
    // that no folder was made for the overlong path.
    EXPECT_EQ (namesIn (at ("S")), juce::StringArray ("Mix, 2024", "Plain", "Room #1.rux", "x,y"));
    EXPECT_TRUE (namesIn (at ("S/x,y")).isEmpty());

    const int starts = rig.capturedLog.count ("WriteSetup START");
    EXPECT_FALSE (rig.controller->WriteSetup ({}, true));
    EXPECT_EQ (rig.capturedLog.count ("WriteSetup START"), starts) << "an empty path writes not even the first line";
}

TEST_F (SetupFiles, AnUnusedStartupLevelIsSavedAsTheVolume)
{
    start (5);
    ASSERT_TRUE (at ("S").createDirectory());
    // Both passes use the same two numbers, -40 as the start-up level and -23.5 as the volume, so
    // the number found in the file tells which one was written. With inUse false the document must
    // say -23.5, with true it must say -40.
    for (const bool inUse : { false, true })
    {
        SCOPED_TRACE (inUse);
        {
            // The lock covers the change to the shared setup and is released at the end of this
            // block, before the controller's own methods are called.
            const Lock lock (rig.controller->nodeListMutex);
            rig.setup().startupLevelEnabled = inUse;
            rig.setup().startupLevel = -40.0f;
        }
        rig.controller->setVolume (-23.5f, "tav");
        ASSERT_TRUE (rig.controller->WriteSetup (path ("S/V.rux"), false));
        // The line end belongs to the text searched for, so that a longer number beginning with
        // the same digits, such as -40.5, does not match.
        EXPECT_NE (contents (at ("S/V.rux")).find (inUse ? "StartupLevel: -40\r\n" : "StartupLevel: -23.5\r\n"), std::string::npos);
    }
}

TEST_F (SetupFiles, AFailingWriterLeavesTheOldDocumentAndEverythingElse)
{
    start (5);
    open ("S/A.rux");
    // B is saved first to have an old version on the disk, then A again, so that A is current and
    // newest in the list. If the failing save to B changed the path or the recent files, the
    // difference would be visible.
    ASSERT_TRUE (rig.controller->WriteSetup (path ("S/B.rux"), false));
    ASSERT_TRUE (rig.controller->WriteSetup (path ("S/A.rux"), false));
    const std::string before = contents (at ("S/B.rux"));
    const juce::StringArray recentBefore = rig.controller->recentFiles;
    const std::string listBefore = contents (recentList());

    // The writer gives up after 100 bytes, in the middle of the document. B can only survive this
    // if the new text is written somewhere else and takes B's place after it is complete.
    platform::setWriterFaultAfterBytes (100);
    EXPECT_FALSE (rig.controller->WriteSetup (path ("S/B.rux"), false));
    platform::setWriterFaultAfterBytes (-1);

    EXPECT_EQ (contents (at ("S/B.rux")), before) << "byte for byte";
    EXPECT_EQ (namesIn (at ("S")), juce::StringArray ("A.rux", "B.rux"));
    EXPECT_TRUE (at ("S").findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "no temporary file";
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
    EXPECT_EQ (rig.controller->recentFiles, recentBefore);
    EXPECT_EQ (contents (recentList()), listBefore);
    EXPECT_EQ (appProperties->getValue ("lastUsedSetup", {}), path ("S/A.rux"));
    EXPECT_TRUE (rig.capturedLog.has ("\tFailed to open file for writing: " + path ("S/B.rux")));

    // Below a regular file: nothing can be made there.
    EXPECT_FALSE (rig.controller->WriteSetup (path ("S/A.rux/C.rux"), false));
    // A.rux is a file, so it can't have a child. This save fails without the injected fault and
    // must leave the path alone just the same.
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
}

// ---- reading ----

TEST_F (SetupFiles, OpeningADocumentMakesItCurrentAndActivatesItsGroup)
{
    start (5);
    RecordingMidiHandler midi;
    put (at ("S/A.rux"), golden());
    EXPECT_TRUE (rig.controller->ReadSetup (path ("S/A.rux")));

    // MIDI is suspended before the document is read and set up again from the settings afterwards.
    // The whole list is compared, so a feedback call during the read would fail here too.
    EXPECT_EQ (midi.calls, (std::vector<std::string> { "suspend", "settings" }));
    for (const char* line : { "ReadSetup START", "\tFile opening ok.", "\tSetup File reading ok.", "ReadSetup END" })
        EXPECT_TRUE (rig.capturedLog.has (line)) << line;
    EXPECT_TRUE (rig.capturedLog.has ("\tOpening " + path ("S/A.rux")));
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
    EXPECT_TRUE (rig.controller->isSetupOpen());
    EXPECT_EQ (appProperties->getValue ("lastUsedSetup", {}), path ("S/A.rux"));
    EXPECT_EQ (rig.controller->recentFiles[0], path ("S/A.rux"));
    EXPECT_EQ (rig.setup().setupName, "Studio B");
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 2);
    // The model knowing its active group is not enough. The adapter must have been told as well,
    // otherwise it would go on playing with the settings of another group.
    EXPECT_EQ (rig.adapter().groupSettings().active, 2) << "the group was activated through the controller";
    EXPECT_TRUE (rig.controller->pollingEnabled.load());
}

TEST_F (SetupFiles, AMissingDocumentOpensNothing)
{
    start (5);
    open ("S/A.rux");
    // The handler is declared after the first document was opened, so it notes the two failing
    // reads and nothing else.
    const SetupModel* model = rig.controller->getSetupModel();
    RecordingMidiHandler midi;
    const int ends = rig.capturedLog.count ("ReadSetup END");

    EXPECT_FALSE (rig.controller->ReadSetup (path ("S/missing.rux")));
    EXPECT_FALSE (rig.controller->ReadSetup ({}));
    EXPECT_EQ (rig.capturedLog.count ("ReadSetup END"), ends);
    // One START comes from opening A and two from the failing reads. An empty path is therefore
    // logged by ReadSetup, unlike by WriteSetup, while a read that finds no file ends without an
    // END line.
    EXPECT_EQ (rig.capturedLog.count ("ReadSetup START"), 3);
    EXPECT_FALSE (rig.controller->isSetupOpen());
    EXPECT_EQ (rig.controller->getSetupModel(), model) << "the model stays";
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
    // Each failing read sets MIDI up again after suspending it. Without the second call of each
    // pair a mistyped path would leave MIDI switched off.
    EXPECT_EQ (midi.calls, (std::vector<std::string> { "suspend", "settings", "suspend", "settings" }));
}

TEST_F (SetupFiles, ACutDocumentLeavesThePreviousSetupAndTheReferenceControllersLevels)
{
    start (6);
    open ("S/A.rux");
    const SetupModel* model = rig.controller->getSetupModel();
    // These are copies taken before the cut document is read. The read changes the adapter's
    // settings on its way, so they can't be asked for afterwards.
    const Z120VolumeSettings volumeBefore = rig.adapter().volumeSettings();
    const Z120ConnectorSettings connBefore = rig.adapter().connectorSettings();
    const std::string blockBefore = adapterBlock (contents (at ("S/A.rux")));
    ASSERT_FALSE (blockBefore.empty());

    // Another adapter block and start-up level, cut inside the first group block.
    std::string other = replaced (replaced (golden(), "Name:Control Room Z120", "Name:Other Room"), "StartupLevel: -30",
                                  "StartupLevel: -45");
    other = replaced (other, "ConnectorIn:", "ConnectorIn:AES");
    // The cut comes after the whole adapter block but before the groups are complete. The new
    // adapter settings have thus been read and sent by the time the read fails, which is the case
    // that needs undoing.
    other = other.substr (0, other.find ("Group_Crossover:"));
    put (at ("S/Cut.rux"), other);
    auto& controller = referenceController();
    // Cleared right before the read, so the first message in the list is the first one that the
    // cut document causes.
    controller.messages.clear();

    EXPECT_FALSE (rig.controller->ReadSetup (path ("S/Cut.rux")));
    EXPECT_TRUE (rig.capturedLog.has ("\t### File reading FAILED! ###"));
    EXPECT_EQ (rig.controller->getSetupModel(), model);
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
    EXPECT_FALSE (rig.controller->isSetupOpen());
    EXPECT_TRUE (rig.controller->pollingEnabled.load());

    // The read sent -45 dB; the previous level and start level follow it.
    ASSERT_GE (controller.messages.size(), 2u);
    const juce::var sentByRead = juce::JSON::parse (juce::String (controller.messages.front()));
    EXPECT_EQ ((double) sentByRead["vol"]["start"], -45.0);
    // The flag is assigned and not or-ed, so the last message with both a level and a start level
    // decides. If the previous values were sent and then followed by others, the flag would be
    // false again.
    bool previousSentAgain = false;
    for (size_t i = 1; i < controller.messages.size(); ++i)
    {
        const juce::var message = juce::JSON::parse (juce::String (controller.messages[i]));
        const juce::var vol = message["vol"];
        if (vol.hasProperty ("level") && vol.hasProperty ("start"))
            previousSentAgain = (double) vol["level"] == volumeBefore.level && (double) vol["start"] == volumeBefore.start;
    }
    EXPECT_TRUE (previousSentAgain);
    const auto volumeAfter = rig.adapter().volumeSettings();
    EXPECT_EQ (volumeAfter.level, volumeBefore.level);
    EXPECT_EQ (volumeAfter.start, volumeBefore.start);
    EXPECT_EQ (volumeAfter.presetLevel, volumeBefore.presetLevel);
    EXPECT_EQ (volumeAfter.ref, volumeBefore.ref);
    EXPECT_EQ (rig.adapter().connectorSettings().in, connBefore.in);
    EXPECT_EQ (rig.adapter().connectorSettings().out, connBefore.out);

    // The save shows what the controller still holds for A. Settings left over from the cut
    // document, such as -45 or the name "Other Room", would end up in A's file here without anyone
    // having opened the other setup.
    ASSERT_TRUE (rig.controller->WriteSetup (rig.controller->currentSetupPath, false));
    const std::string saved = contents (at ("S/A.rux"));
    EXPECT_EQ (adapterBlock (saved), blockBefore) << "A's adapter block, not the cut document's";
    EXPECT_NE (saved.find ("Setup_Name: Studio B"), std::string::npos);
    EXPECT_NE (saved.find ("StartupLevel: -30"), std::string::npos);
}

TEST_F (SetupFiles, AnOldSquareGridDocumentIsSavedConvertedIntoSetupFiles)
{
    start (5);
    // Another setup is open before the old one is read. The conversion saves by itself, and a save
    // that used the path still current at that moment would overwrite this document.
    open ("X/Other.rux");
    const std::string otherBefore = contents (at ("X/Other.rux"));
    put (at ("old/Studio.rux"), replaced (golden(), "Magic: TAV5_v2", "Magic: TAVv3"));
    ASSERT_TRUE (at ("old/_Studio/Mix position/m.wav").create().wasOk());

    EXPECT_TRUE (rig.controller->ReadSetup (path ("old/Studio.rux")));
    EXPECT_TRUE (rig.capturedLog.has ("\tConverting TAVv3 setup file for TAVv4/5."));
    // The converted copy and its data folder go into the setup files folder under the same name.
    // The current path nevertheless stays that of the old document, as checked below, which
    // differs from an import.
    const juce::File copy = setupFiles().getChildFile ("Studio.rux");
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_NE (contents (copy).find ("Magic: TAV5_v2"), std::string::npos) << "saved in the current form";
    EXPECT_TRUE (setupFiles().getChildFile ("_Studio/Mix position/m.wav").existsAsFile());
    EXPECT_EQ (rig.controller->currentSetupPath, path ("old/Studio.rux"));
    EXPECT_EQ (contents (at ("X/Other.rux")), otherBefore) << "the setup open before is not touched";
}

// ---- importing ----

TEST_F (SetupFiles, ImportingCopiesTheDocumentIntoSetupFiles)
{
    start (5);
    put (at ("old/Studio.rux"), golden());
    ASSERT_TRUE (at ("old/_Studio/Tracking/t.wav").create().wasOk());

    EXPECT_TRUE (rig.controller->importSetup (path ("old/Studio.rux")));
    // After an import the copy is the current document and not the source, so later saves leave
    // the imported original as it was.
    const juce::String copy = setupFiles().getChildFile ("Studio.rux").getFullPathName();
    EXPECT_EQ (rig.controller->currentSetupPath, copy);
    EXPECT_EQ (appProperties->getValue ("lastUsedSetup", {}), copy);
    EXPECT_EQ (rig.controller->recentFiles[0], copy);
    EXPECT_TRUE (juce::File (copy).existsAsFile());
    EXPECT_TRUE (setupFiles().getChildFile ("_Studio/Tracking/t.wav").existsAsFile());
    EXPECT_TRUE (rig.controller->isSetupOpen());
    {
        const Lock lock (rig.controller->nodeListMutex);
        // The golden document holds -30, but an imported setup starts at -60 dB whatever its file
        // says.
        EXPECT_EQ (rig.setup().startupLevel, -60.0f);
        EXPECT_EQ (rig.setup().setupName, "Studio B");
    }

    const SetupModel* model = rig.controller->getSetupModel();
    // The first 2000 bytes are a document that ends too early, and the other path names no file at
    // all. Both must leave the setup imported above in memory and its path current, though no
    // setup counts as open any more.
    put (at ("old/Cut.rux"), golden().substr (0, 2000));
    for (const juce::String& failing : { path ("old/Cut.rux"), path ("old/missing.rux") })
    {
        SCOPED_TRACE (failing);
        EXPECT_FALSE (rig.controller->importSetup (failing));
        EXPECT_TRUE (rig.controller->pollingEnabled.load());
        EXPECT_FALSE (rig.controller->isSetupOpen());
        EXPECT_EQ (rig.controller->getSetupModel(), model);
        EXPECT_EQ (rig.controller->currentSetupPath, copy);
    }
}

TEST_F (SetupFiles, AnUnusedStartupLevelTakesTheWiredKnobsLevel)
{
    start (5);
    open ("S/A.rux");   // its start-up level is not in use
    // The events are queued on the simulated USB adapter itself. The level comes in tenths of a
    // decibel: -235 stands for -23.5 dB.
    auto& adapter = *dynamic_cast<sim::SimLegacyAdapter*> (rig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    for (int i = 0; i < 4; ++i)
        adapter.queueEvent (0x30);   // the knob reports itself attached
    adapter.queueEvent (0xDF, -235);  // at -23.5 dB

    // Takes the knob's level because the document's start-up level is not in use. Once it is
    // switched on below, the same call has to give the document's -30 dB, though the knob still
    // stands at -23.5.
    rig.controller->applyStartupVolume();
    EXPECT_FLOAT_EQ (rig.controller->getVolume(), -23.5f);

    {
        const Lock lock (rig.controller->nodeListMutex);
        rig.setup().startupLevelEnabled = true;
    }
    rig.controller->applyStartupVolume();
    EXPECT_FLOAT_EQ (rig.controller->getVolume(), -30.0f) << "a start-up level in use wins";
}

// ---- a new setup ----

TEST_F (SetupFiles, ANewSetupHasOneGroupNoPathAndZeroTrims)
{
    start (6);
    open ("S/A.rux");
    // Bypass and all three trims are given values other than those of a new setup first, so the
    // zeros checked later must come from newSetup() and were not simply there from the start.
    rig.controller->setBassManagementBypass (true, "tav");
    Z120HeadphoneSettings hp = rig.adapter().hp.get();
    hp.trim = -4.5;
    rig.adapter().hp.set (hp);
    Z120OutputSettings out = rig.adapter().aout.get();
    out.trim = -2.0;
    rig.adapter().aout.set (out);
    rig.adapter().dout.set (out);

    rig.controller->newSetup();
    EXPECT_EQ (rig.setup().groupCount(), 1);
    EXPECT_EQ (rig.setup().getActiveGroupIndex(), 1);
    EXPECT_EQ (rig.controller->currentSetupPath, "");
    EXPECT_FALSE (rig.controller->isSetupOpen());
    EXPECT_FALSE (rig.controller->isBassManagementBypassActive());
    EXPECT_EQ (rig.adapter().hp.get().trim, 0.0);
    EXPECT_EQ (rig.adapter().aout.get().trim, 0.0);
    EXPECT_EQ (rig.adapter().dout.get().trim, 0.0);
    EXPECT_TRUE (rig.controller->pollingEnabled.load());
    // Only the beginning of the version text is compared, up to the opening bracket. What follows
    // it is left open.
    EXPECT_TRUE (rig.setup().version.startsWith ("5.1.1 ["));
}

// ---- snapshots across a load ----

TEST_F (SetupFiles, ANodeListCopiedBeforeALoadStaysReadable)
{
    start (5);
    open ("S/A.rux");
    put (at ("old/Studio.rux"), golden());
    // The three ways of replacing the whole setup. Each runs while the test still holds a list of
    // the nodes from before.
    const std::vector<std::function<void()>> loads {
        [&] { EXPECT_TRUE (rig.controller->ReadSetup (path ("S/A.rux"))); },
        [&] { EXPECT_TRUE (rig.controller->importSetup (path ("old/Studio.rux"))); },
        [&] { rig.controller->newSetup(); },
    };
    for (size_t i = 0; i < loads.size(); ++i)
    {
        SCOPED_TRACE (i);
        if (i == 2)
        {
            // Before the third load the document is read again, so that newSetup() too replaces a
            // setup that came straight from the file.
            ASSERT_TRUE (rig.controller->ReadSetup (path ("S/A.rux")));
        }
        // Must be taken before the load, which replaces the nodes. The snapshot keeps its nodes
        // alive, so names and model codes stay readable, but their link to the setup has to be
        // cut: a kept pointer would lead to a model that is gone.
        const auto snapshot = rig.nodes();
        ASSERT_EQ (snapshot.size(), 2u);
        loads[i]();
        EXPECT_EQ (snapshot[0]->name(), "V830A Left");
        EXPECT_EQ (snapshot[1]->modelCode(), "V870A");
        for (const auto& node : snapshot)
            EXPECT_EQ (node->model(), nullptr) << "the old setup's nodes have no model";
    }
}

// ---- the last used setup ----

TEST_F (SetupFiles, StartUpOpensTheLastUsedSetupOrANewOne)
{
    {
        // A second rig of its own, started while no last used setup is stored. Its block ends
        // before the fixture's rig is started with the property set.
        ControllerRig empty;
        empty.addAdapter (5);
        ASSERT_TRUE (empty.start());
        EXPECT_TRUE (empty.capturedLog.has ("No last used setup file."));
        EXPECT_FALSE (empty.controller->isSetupOpen());
        EXPECT_EQ (empty.controller->currentSetupPath, "");
        EXPECT_EQ (empty.setup().groupCount(), 1);
    }

    put (at ("S/A.rux"), golden());
    settings.properties.setValue ("lastUsedSetup", path ("S/A.rux"));
    start (5);
    EXPECT_TRUE (rig.capturedLog.has ("Get last used setup..."));
    EXPECT_TRUE (rig.controller->isSetupOpen());
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
    EXPECT_EQ (rig.setup().groupCount(), 2);
    // The golden document says that its start-up level is not in use, yet -30 is expected: no knob
    // has reported itself here, so the stored level is taken.
    EXPECT_FLOAT_EQ (rig.controller->getVolume(), -30.0f) << "the start-up volume";
}

// A page's Cancel or Confirm reloads the open setup: its start-up level (-30 dB) never raises
// the level the user has; another setup opened takes its start-up level as it is.
TEST_F (SetupFiles, AReloadOfTheOpenSetupNeverRaisesTheLevel)
{
    put (at ("S/A.rux"), golden());
    put (at ("S/B.rux"), golden());
    settings.properties.setValue ("lastUsedSetup", path ("S/A.rux"));
    start (5);
    ASSERT_FLOAT_EQ (rig.controller->getVolume(), -30.0f) << "opened at its start-up level";

    struct Case
    {
        const char* setup;
        float userLevel;
        float after;
    };
    // Reloading the open setup gives the lower of the two levels: min (-80, -30) = -80 and min
    // (-10, -30) = -30. B is a different setup, so its -30 counts even though the user was at -80.
    // It has to come last, because afterwards B is the open setup and no longer the other one.
    const Case cases[] = { { "S/A.rux", -80.0f, -80.0f }, { "S/A.rux", -10.0f, -30.0f }, { "S/B.rux", -80.0f, -30.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.setup) + " at " + juce::String (c.userLevel));
        rig.controller->setVolume (c.userLevel, "tav");
        settings.properties.setValue ("lastUsedSetup", path (c.setup));
        rig.controller->openLastUsedSetup();
        ASSERT_TRUE (rig.controller->isSetupOpen());
        EXPECT_FLOAT_EQ (rig.controller->getVolume(), c.after);
    }
}

// The golden document with its start-up level (-30 dB) in use, as a user keeps it.
std::string withStartupLevelInUse (const std::string& startupLevel = "-30")
{
    // The inner call switches the level on and the outer one sets its value. The two searches
    // don't get in each other's way: "StartupLevel: " with its colon does not match inside
    // "StartupLevelEnabled:".
    return replaced (replaced (golden(), "StartupLevelEnabled: 0", "StartupLevelEnabled: 1"), "StartupLevel: -30",
                     "StartupLevel: " + startupLevel);
}

// What the reference controller and the loudspeakers were sent since the log was cleared: no
// level above the user's, and the user's as the last one heard.
void expectNoLevelAbove (const std::vector<sim::SimLoggedRequest>& log, int generation, double userLevel)
{
    // Both lists are checked for both generations. Only the choice of the level that is heard,
    // further down, depends on the generation.
    const auto controllerLevels = testsupport::referenceControllerLevels (log);
    const auto networkLevels = testsupport::masterLevelsDb (log);
    for (const double level : controllerLevels)
        EXPECT_LE (level, userLevel) << "sent to the reference controller";
    for (const double level : networkLevels)
        EXPECT_LE (level, userLevel + 0.001) << "sent to the loudspeakers";
    // The reference controller plays its own level on its output; behind the USB adapter the
    // loudspeakers play the master level.
    const auto& heard = generation == 6 ? controllerLevels : networkLevels;
    // With an empty list the loops above would pass without having compared anything, and back()
    // must not be called on an empty vector.
    ASSERT_FALSE (heard.empty()) << "no level was sent";
    EXPECT_NEAR (heard.back(), userLevel, 0.02) << "the user's level, as far as the master level's word holds it";
}

// Every road that reads the open setup's document again, with the user's level below the
// start-up level the document keeps in use: from the first frame of the read to the adapter
// linked again after it, neither the reference controller nor the loudspeakers are sent a level
// above the user's.
TEST_F (SetupFiles, NoRoadBackToTheOpenSetupSendsALevelAboveTheUsers)
{
    // Lower than all levels the documents bring along: -30, the -20 of the cloud's copy, and the
    // -60 that an import normally sets. Whichever of them slipped through would be louder and fail
    // the check.
    constexpr float kUserLevel = -80.0f;
    using Read = std::function<void (ControllerRig&, const juce::File& document)>;
    struct Road
    {
        const char* what;
        // For the roads that name the document this is A.rux. The template is always loaded into
        // SetupFromTemplate.rux, so that file has to be the open one for the load to count as a
        // way back to the same setup.
        const char* document;   // the open setup's, in "Setup Files"
        Read read;
    };
    auto& properties = settings.properties;
    const Road roads[] = {
        { "a page's Cancel or Confirm: the last used setup opened again", "A.rux",
          [&properties] (ControllerRig& r, const juce::File& document) {
              properties.setValue ("lastUsedSetup", document.getFullPathName());
              r.controller->openLastUsedSetup();
          } },
        { "the same after the previous version's settings were imported at this start", "A.rux",
          [&properties] (ControllerRig& r, const juce::File& document) {
              // With this property set, openLastUsedSetup() imports the document and does not just
              // read it, so the level is carried along another path through the controller.
              properties.setValue ("configFileImported", true);
              properties.setValue ("lastUsedSetup", document.getFullPathName());
              r.controller->openLastUsedSetup();
          } },
        { "File > Open or a recent file naming it, saved first as the menu does", "A.rux",
          [] (ControllerRig& r, const juce::File& document) {
              ASSERT_TRUE (r.controller->WriteSetup (document.getFullPathName(), false));
              ASSERT_TRUE (r.controller->ReadSetup (document.getFullPathName()));
          } },
        { "File > Open through a linked folder", "A.rux",
          [] (ControllerRig& r, const juce::File& document) {
              // The path through the link is a different text for the same file. Comparing path
              // strings alone would take it for another setup and raise the level to -30.
              const juce::File link = r.folders.at ("Linked");
              ASSERT_TRUE (document.getParentDirectory().createSymbolicLink (link, true));
              ASSERT_TRUE (r.controller->ReadSetup (link.getChildFile (document.getFileName()).getFullPathName()));
          } },
        { "Open from the Cloud naming it: the cloud's copy replaces the document", "A.rux",
          [] (ControllerRig& r, const juce::File& document) {
              // The document changes on the disk while its setup is open, and its new level of -20
              // is louder than before. The path alone makes it the open setup, not its contents.
              put (document, withStartupLevelInUse ("-20"));
              ASSERT_TRUE (r.controller->ReadSetup (document.getFullPathName()));
          } },
        { "File > Import naming it", "A.rux",
          [] (ControllerRig& r, const juce::File& document) {
              ASSERT_TRUE (r.controller->importSetup (document.getFullPathName()));
          } },
        { "the template loaded over it", "SetupFromTemplate.rux",
          [] (ControllerRig& r, const juce::File&) {
              put (r.controller->getTemplateSetupFile(), withStartupLevelInUse());
              r.controller->importTemplateSetup();
          } },
    };

    for (const int generation : { 6, 5 })
    {
        for (const auto& road : roads)
        {
            SCOPED_TRACE (juce::String (road.what) + ", adapter generation " + juce::String (generation));
            // The properties outlive the rigs of this loop. A path or an import flag left by the
            // previous road would make the next r.start() open a document before the test gets to
            // it.
            properties.setValue ("lastUsedSetup", juce::String());
            properties.setValue ("configFileImported", false);
            ControllerRig r;
            r.addAdapter (generation);
            ASSERT_TRUE (r.start());
            const juce::File document = juce::File (r.controller->getSetupFilesFolder()).getChildFile (road.document);
            put (document, withStartupLevelInUse());
            ASSERT_TRUE (r.controller->ReadSetup (document.getFullPathName()));
            r.passes (1);   // links the adapter again after the read
            // Set after the pass, because opening and linking bring the document's -30 dB with
            // them. From here on the user is at -80.
            r.controller->setVolume (kUserLevel, "tav");

            // The first opening sent -30 dB rightfully. Clearing the log just before the road
            // leaves only what the way back sends.
            r.network().clearLog();
            road.read (r, document);
            r.passes (1);   // the adapter linked again, the group's settings pushed to the controller
            ASSERT_TRUE (r.controller->isSetupOpen());
            expectNoLevelAbove (r.network().log(), generation, kUserLevel);
            EXPECT_FLOAT_EQ (r.controller->getVolume(), kUserLevel);
        }
    }
}

// Another setup opened while one is open takes its own start-up level, louder or not: the
// reference controller is sent it and the volume is it.
TEST_F (SetupFiles, AnotherSetupOpenedTakesItsStartupLevel)
{
    struct Road
    {
        const char* what;
        std::function<bool (MainController&, const juce::String& other)> open;
        // The level expected after the road: -30 is what B's document holds, while the import sets
        // -60. Both are louder than the user's -80, and for another setup that is intended.
        float level;
    };
    auto& properties = settings.properties;
    const Road roads[] = {
        { "File > Open or a recent file", [] (MainController& c, const juce::String& other) { return c.ReadSetup (other); }, -30.0f },
        { "the last used setup naming it",
          [&properties] (MainController& c, const juce::String& other) {
              properties.setValue ("lastUsedSetup", other);
              c.openLastUsedSetup();
              return c.isSetupOpen();
          },
          -30.0f },
        { "File > Import", [] (MainController& c, const juce::String& other) { return c.importSetup (other); }, -60.0f },
    };
    start (6);
    put (at ("S/B.rux"), withStartupLevelInUse());
    for (const auto& road : roads)
    {
        SCOPED_TRACE (road.what);
        // A has to be opened again for every road. The road before left B or its imported copy
        // open, and going to B from there would be a reload, which keeps the lower level.
        open ("S/A.rux", withStartupLevelInUse());
        rig.passes (1);
        rig.controller->setVolume (-80.0f, "tav");

        rig.network().clearLog();
        ASSERT_TRUE (road.open (*rig.controller, path ("S/B.rux")));
        rig.passes (1);
        const auto levels = testsupport::referenceControllerLevels (rig.network().log());
        // It is enough that the level appears somewhere among those sent. The exact comparison is
        // fine, since -30 and -60 have exact values as float and as double.
        EXPECT_NE (std::find (levels.begin(), levels.end(), (double) road.level), levels.end()) << "sent to the reference controller";
        EXPECT_FLOAT_EQ (rig.controller->getVolume(), road.level);
    }
}

TEST_F (SetupFiles, AnUnreadableLastUsedSetupIsNotKeptAsThePath)
{
    start (5);
    open ("S/A.rux");
    // The stored path names a document that breaks off after 1500 bytes. If it became the current
    // path, the next save would write the setup still in memory over a file that the user may want
    // to rescue.
    put (at ("S/Cut.rux"), golden().substr (0, 1500));
    settings.properties.setValue ("lastUsedSetup", path ("S/Cut.rux"));
    rig.controller->openLastUsedSetup();
    EXPECT_FALSE (rig.controller->isSetupOpen());
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux")) << "a save would write over the cut document";

    // The flag changes what happens to the last used setup: it is copied into the setup files
    // folder and opened there, so the current path is the copy's and not the stored one.
    settings.properties.setValue ("configFileImported", true);
    put (at ("old/Studio.rux"), golden());
    settings.properties.setValue ("lastUsedSetup", path ("old/Studio.rux"));
    rig.controller->openLastUsedSetup();
    EXPECT_TRUE (rig.controller->isSetupOpen());
    EXPECT_EQ (rig.controller->currentSetupPath, setupFiles().getChildFile ("Studio.rux").getFullPathName())
        << "after a settings import the last setup is imported";
}

// ---- the template ----

TEST_F (SetupFiles, TemplateExportAndImport)
{
    start (5);
    // No template has been exported yet. The call has to log this and return. The log texts are
    // matched letter for letter, so they must be spelled here just as the controller writes them.
    rig.controller->importTemplateSetup();
    EXPECT_TRUE (rig.capturedLog.has ("Importingting a templete setup"));
    EXPECT_TRUE (rig.capturedLog.has ("File doesn't exists."));

    open ("S/A.rux");
    ASSERT_TRUE (at ("S/_A/Tracking/t.wav").create().wasOk());
    const juce::StringArray recentBefore = rig.controller->recentFiles;
    rig.controller->exportTemplateSetup();
    // The export saves the setup under the fixed name template.rux, with its data folder as
    // _template. Loading it again renames both to SetupFromTemplate, and then that copy is the
    // current document, so working on it does not change the template.
    const juce::File templateFolder = rig.controller->getTemplateFolder();
    EXPECT_TRUE (rig.capturedLog.has ("Exporting a templete setup"));
    EXPECT_NE (contents (templateFolder.getChildFile ("template.rux")).find ("Setup_Name: Studio B"), std::string::npos);
    EXPECT_TRUE (templateFolder.getChildFile ("_template/Tracking/t.wav").existsAsFile());
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux")) << "the export changes no path";
    EXPECT_EQ (rig.controller->recentFiles, recentBefore);

    rig.controller->importTemplateSetup();
    const juce::File target = setupFiles().getChildFile ("SetupFromTemplate.rux");
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (setupFiles().getChildFile ("_SetupFromTemplate/Tracking/t.wav").existsAsFile());
    EXPECT_EQ (rig.controller->currentSetupPath, target.getFullPathName());
    EXPECT_TRUE (rig.controller->isSetupOpen());
}

// ---- zip archives ----

TEST_F (SetupFiles, ZipArchivesPerMode)
{
    start (5);
    open ("S/A.rux");
    ASSERT_TRUE (at ("S/_A/Mix position/m.wav").create().wasOk());
    ASSERT_TRUE (at ("S/_A/Mix position/m.wav").replaceWithText ("samples"));
    // The log file and the desktop folder must exist before the first export: two of the modes put
    // the log into the archive and one writes its archive to the desktop.
    ASSERT_TRUE (platform::programLogFile().create().wasOk());
    ASSERT_TRUE (platform::programLogFile().replaceWithText ("log lines"));
    ASSERT_TRUE (platform::knownFolder (platform::KnownFolder::desktop).createDirectory());

    struct Row
    {
        const char* mode;
        juce::File archive;
        juce::StringArray entries;
    };
    // The mode decides the place, the archive's name and whether the log goes in. The last two
    // modes write the same setup.zip, so the third run also shows that an existing archive is
    // replaced and not added to. Entries are listed in the case-sensitive order of the sort below.
    const Row rows[] = {
        { "ExportToDesktop", platform::knownFolder (platform::KnownFolder::desktop).getChildFile ("A.zip"),
          { "A.rux", "_A/Mix position/m.wav", "tav5.log" } },
        { "SaveToCloud", setupFiles().getChildFile ("setup.zip"), { "A.rux", "_A/Mix position/m.wav" } },
        { "GetSupport", setupFiles().getChildFile ("setup.zip"), { "A.rux", "_A/Mix position/m.wav", "tav5.log" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.mode);
        EXPECT_TRUE (rig.controller->exportSetupZip (row.mode));
        juce::ZipFile zip (row.archive);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        names.sort (false);
        EXPECT_EQ (names, row.entries);
        std::unique_ptr<juce::InputStream> wav (zip.createStreamForEntry (names.indexOf ("_A/Mix position/m.wav")));
        ASSERT_NE (wav, nullptr);
        EXPECT_EQ (wav->readEntireStreamAsString(), "samples");
    }
    EXPECT_TRUE (rig.capturedLog.has ("Compressing setup file..."));

    EXPECT_FALSE (rig.controller->exportSetupZip ("Elsewhere"));
    // The data folder is optional: without it, or with nothing but an empty folder in it, the
    // archive is still made and the log says what was not found. The document itself is not
    // optional, as the last case shows.
    ASSERT_TRUE (at ("S/_A").deleteRecursively());
    EXPECT_TRUE (rig.controller->exportSetupZip ("SaveToCloud"));
    EXPECT_TRUE (rig.capturedLog.has ("\t_currentSetupDir folder does not exist in Setup Files! - " + path ("S")));
    ASSERT_TRUE (at ("S/_A/empty").createDirectory());
    EXPECT_TRUE (rig.controller->exportSetupZip ("SaveToCloud"));
    EXPECT_TRUE (rig.capturedLog.has ("\tCould not find files in _currentSetupDir folder! - " + path ("S")));

    // Set directly, because opening a missing document would not make it the current one.
    rig.controller->currentSetupPath = path ("S/gone.rux");
    EXPECT_FALSE (rig.controller->exportSetupZip ("SaveToCloud"));
    EXPECT_TRUE (rig.capturedLog.has ("\tCould not find setup file (.rux) for zipping! - " + path ("S/gone.rux")));
}

TEST_F (SetupFiles, AZipLeavesOutLinksAndWhatLiesOutsideTheDataFolder)
{
    start (5);
    open ("S/A.rux");
    put (at ("S/_A/Mix position/m.wav"), "samples");
    put (at ("outside/secret.txt"), "not the setup's");
    // One link leads to a file outside and one to a folder outside. Following either would put
    // secret.txt into an archive that the user may pass on.
    ASSERT_EQ (::symlink (path ("outside/secret.txt").toRawUTF8(), path ("S/_A/secret.txt").toRawUTF8()), 0);
    ASSERT_EQ (::symlink (path ("outside").toRawUTF8(), path ("S/_A/Mix position/more").toRawUTF8()), 0);

    ASSERT_TRUE (rig.controller->exportSetupZip ("SaveToCloud"));
    juce::ZipFile zip (setupFiles().getChildFile ("setup.zip"));
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    // The complete list is compared, so neither the links themselves nor anything reached through
    // them may appear under any name.
    EXPECT_EQ (names, juce::StringArray ("A.rux", "_A/Mix position/m.wav"));
    EXPECT_TRUE (rig.capturedLog.has ("\tSkipped a link or a file outside the data folder: " + path ("S/_A/secret.txt")));
}

// ---- disks that fail and names that do not fit ----

TEST_F (SetupFiles, ADiskThatTakesOnlyPartOfTheDocumentLeavesTheOldOne)
{
    start (5);
    open ("S/A.rux");
    ASSERT_TRUE (rig.controller->WriteSetup (path ("S/B.rux"), false));
    const std::string before = contents (at ("S/B.rux"));
    // A document smaller than the buffer stays in memory until the stream is flushed. The disk's
    // error then turns up at the flush and not at the writing calls, and a save that looked only
    // at those would report success.
    ASSERT_LT (before.size(), 16384u) << "smaller than the stream's buffer";

    // Starts as true, so the check below can only pass if the save really returned false.
    bool written = true;
    {
        // The document must be longer than these 2048 bytes for the save to fail. The limit holds
        // for this block only, since reading back and reporting should run without it.
        testsupport::ScopedFileSizeLimit limit (2048);
        ASSERT_TRUE (limit.isActive());
        written = rig.controller->WriteSetup (path ("S/B.rux"), false);
    }
    EXPECT_FALSE (written);
    EXPECT_EQ (contents (at ("S/B.rux")), before) << "byte for byte";
    EXPECT_TRUE (rig.capturedLog.has ("\tFailed to open file for writing: " + path ("S/B.rux")));
    EXPECT_EQ (namesIn (at ("S")), juce::StringArray ("A.rux", "B.rux"));
    EXPECT_TRUE (at ("S").findChildFiles (juce::File::findFiles, false, ".*").isEmpty()) << "no temporary file";
}

TEST_F (SetupFiles, ANameOfTwoHundredFiftyBytesIsSavedAndReadBack)
{
    start (5);
    open ("S/A.rux");
    // 246 letters and the four characters of ".rux" make 250 bytes. File names are commonly
    // limited to 255 bytes, so a temporary file named after the document with more than five bytes
    // added could not be created.
    const juce::String name = juce::String::repeatedString ("L", 246) + ".rux";
    ASSERT_EQ (name.getNumBytesAsUTF8(), 250u);

    ASSERT_TRUE (rig.controller->WriteSetup (path ("S/" + name), false));
    EXPECT_TRUE (rig.controller->ReadSetup (path ("S/" + name)));
    const Lock lock (rig.controller->nodeListMutex);
    EXPECT_EQ (rig.setup().setupName, "Studio B");
}

TEST_F (SetupFiles, OpeningRemovesStaleTemporariesBesideTheDocument)
{
    start (5);
    put (at ("S/A.rux"), golden());
    put (at ("S/.0123456789abcdef.tmp"), "left by a killed save");
    put (at ("S/.fedcba9876543210.tmp"), "a save still running");
    // Only the age tells the two apart: the one set back by two minutes counts as left over and is
    // removed, while the one written just now may belong to a save in progress and has to stay.
    ASSERT_TRUE (at ("S/.0123456789abcdef.tmp").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2)));

    ASSERT_TRUE (rig.controller->ReadSetup (path ("S/A.rux")));
    EXPECT_FALSE (at ("S/.0123456789abcdef.tmp").exists());
    EXPECT_TRUE (at ("S/.fedcba9876543210.tmp").existsAsFile());
}

// ---- importing when the copy cannot be made ----

TEST_F (SetupFiles, AnImportWhoseCopyCannotBeWrittenKeepsThePreviousSetup)
{
    start (5);
    open ("S/A.rux");
    const SetupModel* model = rig.controller->getSetupModel();
    // The imported document gets a setup name of its own, so the later check for "Studio B" shows
    // which of the two setups is in memory.
    put (at ("old/Studio.rux"), replaced (golden(), "Setup_Name: Studio B", "Setup_Name: Imported"));
    const std::string original = contents (at ("old/Studio.rux"));
    // A folder stands where the copy should go, and a folder can't be replaced by a file. The
    // import thus fails after the source itself was found to be readable.
    ASSERT_TRUE (setupFiles().getChildFile ("Studio.rux").createDirectory()) << "nothing can be written there";

    EXPECT_FALSE (rig.controller->importSetup (path ("old/Studio.rux")));
    EXPECT_TRUE (rig.capturedLog.has ("\tFailed to open file for writing: " + setupFiles().getChildFile ("Studio.rux").getFullPathName()));
    EXPECT_EQ (rig.controller->currentSetupPath, path ("S/A.rux"));
    EXPECT_EQ (rig.controller->getSetupModel(), model);
    {
        const Lock lock (rig.controller->nodeListMutex);
        EXPECT_EQ (rig.setup().setupName, "Studio B");
    }
    EXPECT_TRUE (rig.controller->pollingEnabled.load());

    // The save at shut-down writes the setup that stayed, where it came from.
    ASSERT_TRUE (rig.controller->WriteSetup (rig.controller->getCurrentSetupPath(), false));
    // Had the failed import left its source as the current path, this save would have written the
    // previous setup over the user's original document.
    EXPECT_EQ (contents (at ("old/Studio.rux")), original);
}

// ---- names beginning with "~" ----

TEST_F (SetupFiles, NamesBeginningWithATildeStayInsideTheSetup)
{
    start (5);
    put (at ("userhome/.profile"), "mine");
    // juce::File takes a path beginning with "~" as one in the home folder. HOME therefore points
    // at a folder of the test, where a wrong write or delete does no harm and can be seen.
    const ScopedHome home (at ("userhome"));
    // Run after each step that handles a name with "~". It checks that nothing was added or
    // removed, and also that .profile was not overwritten by the imported file of the same name.
    const auto homeIsUntouched = [this] {
        EXPECT_EQ (namesIn (at ("userhome")), juce::StringArray (".profile"));
        EXPECT_EQ (contents (at ("userhome/.profile")), "mine");
    };

    // An imported data folder holding an entry "~".
    put (at ("old/Studio.rux"), golden());
    put (at ("old/_Studio/~/.profile"), "theirs");
    put (at ("old/_Studio/Tracking/t.wav"), "samples");
    ASSERT_TRUE (rig.controller->importSetup (path ("old/Studio.rux")));
    homeIsUntouched();
    EXPECT_EQ (contents (setupFiles().getChildFile ("_Studio/~/.profile")), "theirs") << "copied as a folder called ~";

    // Renaming the active group "Tracking" to "~".
    juce::String name ("~");
    // A result other than 0 means that the name was refused. The model is asked directly as well,
    // so the rule holds for callers that don't go through the controller.
    EXPECT_NE (rig.controller->RenameGroup (name), 0);
    EXPECT_FALSE (rig.setup().renameActiveGroup ("~"));
    homeIsUntouched();

    // A document whose active group is called "~": duplicated, then deleted.
    put (at ("S/T.rux"), replaced (golden(), "Group_Name:Tracking", "Group_Name:~"));
    // The renamed group has no data folder of its own in _T. Duplicating or deleting it looks for
    // one called "~", and that name must not lead to the home folder, where a delete would remove
    // everything.
    put (at ("S/_T/Mix position/m.wav"), "samples");
    ASSERT_TRUE (rig.controller->ReadSetup (path ("S/T.rux")));
    rig.controller->duplicateCurrentGroup();
    homeIsUntouched();
    rig.controller->activateGroup (2);
    rig.controller->deleteCurrentGroup();
    homeIsUntouched();
    // Neither step may leave a folder "~" or a copy of it behind, and the measurement of the setup
    // itself must survive the deletion of the group.
    EXPECT_EQ (namesIn (at ("S/_T")), juce::StringArray ("Mix position"));
}
} // namespace

namespace
{
// ---- with the controller thread running ----

TEST_F (SetupFiles, LoadsWhileTheThreadPollsReplaceTheSetupSafely)
{
    rig.addAdapter (5);
    rig.addDevice (0x300031, "U730A");
    // Unlike the other tests this one lets the controller's own thread run, so polling goes on
    // while the calls below exchange the setup.
    ASSERT_TRUE (rig.start (MainController::ThreadStart::start));
    put (at ("S/A.rux"), golden());

    EXPECT_TRUE (rig.controller->ReadSetup (path ("S/A.rux")));
    EXPECT_TRUE (rig.controller->isThreadRunning()) << "started again after the read";
    for (int i = 0; i < 3; ++i)
    {
        // Held across two replacements in a row. Reading the names afterwards touches nodes whose
        // setup has been exchanged twice while the thread was polling.
        const auto snapshot = rig.nodes();
        EXPECT_TRUE (rig.controller->importSetup (path ("S/A.rux")));
        rig.controller->newSetup();
        for (const auto& node : snapshot)
            EXPECT_FALSE (node->name().isEmpty());
    }
    EXPECT_TRUE (rig.controller->isThreadRunning());
    EXPECT_TRUE (rig.controller->pollingEnabled.load());

    // The value -1 makes juce::Thread wait without a time limit, so the thread has really ended
    // before the next read. That read may start the thread again only if it was running when the
    // read began.
    rig.controller->stopThread (-1);
    EXPECT_TRUE (rig.controller->ReadSetup (path ("S/A.rux")));
    EXPECT_FALSE (rig.controller->isThreadRunning()) << "a stopped thread stays stopped";
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
