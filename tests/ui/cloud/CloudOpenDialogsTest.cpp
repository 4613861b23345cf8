/*
 * Runs the dialogs and worker windows that open a setup from the cloud, or replace a stored one
 * when the space is full, against a simulated backup service. The fixture logs in directly, writes
 * setups to the local folder and saves them to the cloud; tests then change the local files, start
 * a window by its dialog or directly, and wait until it has gone and told its box. They compare
 * the files on disk, the stored backups and the requests sent. Which setup is current matters
 * throughout, since saving and replacing upload that one.
 */
#include "cloud/CloudSave.h"
#include "cloud/Utils.h"
#include "core/MainController.h"
#include "sim/cloud/CloudBackupService.h"
#include "sim/cloud/CloudLoginService.h"
#include "support/CraftedZip.h"
#include "support/RecordingProgressReporter.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/PageRig.h"
#include "ui/cloud/CloudOpen.h"
#include "ui/cloud/CloudOpenThread.h"
#include "ui/cloud/CloudReplaceSetupThread.h"
#include "ui/cloud/CloudUserSpace.h"
#include "ui/common/DialogUtilities.h"
#include "ui/common/Makers.h"

#include <gtest/gtest.h>

#include <map>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using uitest::ScriptedPrompts;

// Script names are appended to this as they are, with no slash put between.
const std::string kBackupRoot = sim::CloudBackupService::kBackupRootPath;

// The rows a dialog shows: the visible names, and which of separators 1 to 3 show.
struct ShownRows
{
    juce::StringArray names;
    std::vector<bool> separators;
};

// Reads the rows back from what is visible, and checks on the way that a row's toggle shows
// exactly when its name does. The names are packed without gaps, while the separators keep one
// entry per row.
ShownRows shownRows (const CloudSetupRows& rows)
{
    ShownRows shown;
    for (int i = 0; i < CloudSetupRows::kRowCount; ++i)
    {
        const bool nameShown = rows.names[(size_t) i].isVisible();
        EXPECT_EQ (rows.toggles[(size_t) i].isVisible(), nameShown) << "row " << i + 1;
        if (nameShown)
            shown.names.add (rows.names[(size_t) i].getText());
        shown.separators.push_back (rows.separators[(size_t) i].isVisible());
    }
    return shown;
}

// The controller logged in to the stand-in with its backup service; the monitor page's maker is
// a named stand-in.
class CloudOpenDialogs : public ::testing::Test
{
protected:
    // Logs in without the login dialog, since the calls to the backup service are made for a
    // logged-in user. A failure at any step ends the set-up and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter));
        ASSERT_TRUE (cloud.started);
        cloud.connect (controller());
        ASSERT_EQ (Utils::Login (controller(), "user@localhost", juce::String (accounts.account().password), {}), "LoginOK");
    }

    MainController& controller() { return rig.controller(); }
    juce::File setupFiles() { return juce::File (controller().getSetupFilesFolder()); }
    juce::File at (const juce::String& path) { return setupFiles().getChildFile (path); }

    // Writes the setup `name` with two data-folder files and saves it to the cloud.
    void saveToCloud (const juce::String& name)
    {
        // WriteSetup also makes the setup the current one, and the save below takes no name and
        // uploads the current one. After several calls the setup saved last is therefore the
        // current one.
        ASSERT_TRUE (controller().WriteSetup (at (name + ".rux").getFullPathName(), false));
        // Each file holds its setup's name and its own path, for example "MixGroup 1/a.txt", so a
        // test can tell from the text alone which setup a file came from.
        for (const juce::String file : { "Group 1/a.txt", "Group 2/b.cal" })
            ASSERT_TRUE (at ("_" + name + "/" + file).create().wasOk() && at ("_" + name + "/" + file).replaceWithText (name + file));
        testsupport::RecordingProgressReporter reporter;
        ASSERT_EQ (cloud::saveSetupToCloud (controller(), reporter, nullptr), "success") << name;
    }

    // Presses on the component through the window's peer and lets go there.
    static void clickThroughThePeer (juce::Component& component)
    {
        // Going through the peer lets the window find the component under the mouse itself, so a
        // name covered by something else or deaf to clicks would fail the test. The component must
        // be in a window on the desktop.
        auto* top = component.getTopLevelComponent();
        ASSERT_NE (top->getPeer(), nullptr);
        // The peer expects a position relative to the window, so the component's centre is
        // converted. The first event has the left button down and the second has none, which makes
        // a press and a release.
        const auto position = top->getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        for (const auto buttons : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            top->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Waits until the self-owned window has gone and told one asynchronous box.
    ::testing::AssertionResult endsWithOneBox (const juce::Component::SafePointer<juce::Component>& window)
    {
        // Both conditions are needed, as the window and the box need not go and come in the same
        // turn of the loop. The short pump afterwards gives a surplus second box the chance to
        // show up and fail the count.
        if (! uitest::pumpUntil ([&] { return window == nullptr && ! rig.prompts.shown.empty(); }, 20000))
            return ::testing::AssertionFailure() << "the window stayed or told nothing";
        uitest::pump (50);
        if (rig.prompts.shown.size() != 1 || rig.prompts.shown[0].kind != ScriptedPrompts::Kind::asyncBox)
            return ::testing::AssertionFailure() << "not one asynchronous box";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult told (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    {
        // Looks at the latest box, so a caller that cares about the number of boxes must check
        // that as well. All three parts must match, though the failure text prints just the title
        // and the text.
        if (rig.prompts.shown.empty())
            return ::testing::AssertionFailure() << "no box";
        const auto& box = rig.prompts.shown.back();
        if (box.icon != icon || box.title != title || box.text != text)
            return ::testing::AssertionFailure() << "told \"" << box.title << "\" / \"" << box.text << "\"";
        return ::testing::AssertionSuccess();
    }

    // Returns while the download still runs on the window's own thread. The window deletes itself
    // at the end, so callers get a safe pointer to watch and must not delete it.
    juce::Component::SafePointer<juce::Component> launchOpen (const juce::String& name)
    {
        auto* window = new CloudOpenThread (controller(), name);
        window->launchThread();
        return window;
    }

    // With copy set, the cloud's version of the named setup is brought to the local folder before
    // its backup is given up. The name carries its extension here, as in "B.rux", while launchOpen
    // takes it without.
    juce::Component::SafePointer<juce::Component> launchReplace (const juce::String& fileName, bool copy)
    {
        auto* window = new CloudReplaceSetupThread (controller(), fileName, copy);
        window->launchThread();
        return window;
    }

    // Searches the requests since the last clearRequests by exact path and whatever the method. A
    // test that expects false should clear first, or earlier traffic counts too.
    bool requested (const std::string& script) const
    {
        for (const auto& request : cloud.server->requests())
            if (request.path == kBackupRoot + script)
                return true;
        return false;
    }

    // Built in this order because each takes something from those above it: the cloud the rig's
    // folder, the accounts the server, the backups both server and accounts. The page maker stays
    // replaced for the fixture's lifetime and counts the pages made.
    uitest::PageRig rig;
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    sim::CloudLoginService accounts { *cloud.server };
    sim::CloudBackupService backups { *cloud.server, accounts };
    uitest::ScopedTestMaker monitorPage { uicommon::PageKind::monitorControlPanel, "MonitorController" };
};

TEST_F (CloudOpenDialogs, RowsShowTheFirstThreeListedFiles)
{
    struct Row
    {
        const char* reply;
        juce::StringArray names;
        std::vector<bool> separators;
    };
    // Five setups give three rows. An entry without a text under "file" leaves its row unnamed:
    // with a bare string first, "B.rux" still belongs to the second row. The first separator shows
    // in every case, even for a reply that is no JSON, while the second and third show together
    // with the name of their row.
    const Row rows[] {
        { R"({"setups":[{"file":"A.rux"}]})", { "A.rux" }, { true, false, false } },
        { R"({"setups":[{"file":"A.rux"},{"file":"B.rux"},{"file":"C.rux"},{"file":"D.rux"},{"file":"E.rux"}]})",
          { "A.rux", "B.rux", "C.rux" }, { true, true, true } },
        { R"({"setups":[{"file":"A.rux"},{"file":5},{"name":"C.rux"}]})", { "A.rux" }, { true, false, false } },
        { R"({"setups":["A.rux",{"file":"B.rux"}]})", { "B.rux" }, { true, true, false } },
        { R"({"setups":{"file":"A.rux"}})", {}, { true, false, false } },
        { "<html>", {}, { true, false, false } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.reply);
        // Has to be set before the two dialogs are built, since they get their rows from it.
        controller().cloudSetupList = row.reply;
        CloudOpen open (controller());
        CloudUserSpace space (controller());
        for (const CloudSetupRows* dialogRows : { &open.rows, &space.rows })
        {
            const ShownRows shown = shownRows (*dialogRows);
            EXPECT_EQ (shown.names, row.names);
            EXPECT_EQ (shown.separators, row.separators);
        }
    }

    controller().cloudSetupList = R"({"setups":[{"file":"Mix.rux"},{"file":"Studio.RUX"},{"file":"Live.rux"}]})";
    CloudOpen open (controller());
    CloudUserSpace space (controller());
    // The dialog's own size before a window resizes it; the rectangles below belong to 800 by 650,
    // hence the two setSize calls.
    EXPECT_EQ (open.getWidth(), 600);
    EXPECT_EQ (open.getHeight(), 400);
    open.setSize (800, 650);
    space.setSize (800, 650);
    EXPECT_EQ (open.rows.names[1].getBounds(), juce::Rectangle<int> (222, 144, 325, 24));
    EXPECT_EQ (open.rows.separators[0].findColour (juce::Label::backgroundColourId), juce::Colour (0xfff0ffff));
    EXPECT_EQ (space.rows.toggles[2].getBounds(), juce::Rectangle<int> (568, 185, 22, 24));
    EXPECT_EQ (space.copyToggle.getBounds(), juce::Rectangle<int> (567, 250, 22, 24));
    EXPECT_EQ (space.replaceButton.getBounds(), juce::Rectangle<int> (640, 610, 150, 32));
    EXPECT_TRUE (uitest::saveScreenshot (open, "cloud-open"));
    EXPECT_TRUE (uitest::saveScreenshot (space, "cloud-user-space"));
}

// A click on a row's name picks its row; with none picked, the buttons ask for one and the
// dialog stays.
TEST_F (CloudOpenDialogs, SelectionByNameAndTheMissingChoice)
{
    controller().cloudSetupList = R"({"setups":[{"file":"Studio.RUX"},{"file":"Mix.rux"}]})";
    // The window shown below owns the dialog, so the plain pointer is good only while the dialog
    // is open; the safe one shows whether it still is.
    auto* open = new CloudOpen (controller());
    juce::Component::SafePointer<juce::Component> openShown (open);
    juce::Component::SafePointer<juce::DialogWindow> window (uicommon::showDialogWindow (open, "Open from Cloud", 800, 650));
    ASSERT_NE (window, nullptr);
    uitest::pump (50);

    // This marker stands for no choice in both dialogs, and the buttons answer it with a warning
    // box.
    EXPECT_EQ (open->GetSelectedSetupName(), "SetupNotSelected");
    open->openButton.triggerClick();
    uitest::pump (50);
    ASSERT_TRUE (told (juce::MessageBoxIconType::WarningIcon, "Action Required", "Please select a setup from the Cloud, then press Open."));
    EXPECT_NE (openShown, nullptr) << "the dialog stays";

    // Switched on without telling listeners, so the first row is on when the second name is
    // clicked. The click must then also switch the first off, not merely the second on.
    open->rows.toggles[0].setToggleState (true, juce::dontSendNotification);
    clickThroughThePeer (open->rows.names[1]);
    EXPECT_TRUE (open->rows.toggles[1].getToggleState());
    EXPECT_FALSE (open->rows.toggles[0].getToggleState());
    EXPECT_EQ (open->GetSelectedSetupName(), "Mix");
    clickThroughThePeer (open->rows.names[0]);
    // This dialog gives the name without its extension, in whatever case that is written:
    // "Studio.RUX" becomes "Studio". The user-space dialog further down returns the file name
    // whole.
    EXPECT_EQ (open->GetSelectedSetupName(), "Studio");
    open->cancelButton.triggerClick();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return window == nullptr; }));
    // Still the one warning from before: Cancel closes the dialog without a box, and the check
    // below shows that nothing was downloaded.
    EXPECT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_FALSE (requested ("download-setup.php"));

    CloudUserSpace space (controller());
    EXPECT_EQ (space.GetSelectedSetup(), "SetupNotSelected");
    space.replaceButton.triggerClick();
    uitest::pump (50);
    EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, "Action Required", "Please select one setup to replace."));
    space.rows.toggles[0].setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (space.GetSelectedSetup(), "Studio.RUX");
}

// Open with a row chosen: the dialog goes, the window brings the cloud copy back over the local
// changes, tells it, reads it and shows a new monitor page.
TEST_F (CloudOpenDialogs, OpenBringsTheCloudCopyBack)
{
    saveToCloud ("Mix");
    const juce::String savedDocument = at ("Mix.rux").loadFileAsString();
    ASSERT_TRUE (at ("Mix.rux").replaceWithText ("changed"));
    ASSERT_TRUE (at ("_Mix/Group 1/a.txt").replaceWithText ("changed"));
    // Exists only on this side, so it tells a replaced data folder from one that was merely
    // written over.
    ASSERT_TRUE (at ("_Mix/Group 3/new.txt").create().wasOk());
    // Makes another setup current, so that the later check on the current path proves that opening
    // switched back to Mix.
    ASSERT_TRUE (controller().WriteSetup (at ("Other.rux").getFullPathName(), false));

    controller().cloudSetupList = controller().listCloudSetups();
    auto* open = new CloudOpen (controller());
    juce::Component::SafePointer<juce::DialogWindow> window (uicommon::showDialogWindow (open, "Open from Cloud", 800, 650));
    uitest::pump (50);
    clickThroughThePeer (open->rows.names[0]);
    open->openButton.triggerClick();
    // The dialog closes first and the download goes on in a window of its own, so the box is
    // waited for separately and for longer.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return window == nullptr; }));
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.prompts.shown.empty(); }, 20000));
    uitest::pump (50);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_TRUE (told (juce::MessageBoxIconType::InfoIcon, "", "Setup file downloaded from Hovrin Cloud."));

    EXPECT_EQ (at ("Mix.rux").loadFileAsString(), savedDocument);
    EXPECT_EQ (at ("_Mix/Group 1/a.txt").loadFileAsString(), "MixGroup 1/a.txt");
    EXPECT_EQ (at ("_Mix/Group 2/b.cal").loadFileAsString(), "MixGroup 2/b.cal");
    EXPECT_FALSE (at ("_Mix/Group 3").exists()) << "the local data folder was replaced as a whole";
    EXPECT_FALSE (at ("Mix.zip").exists());
    EXPECT_EQ (juce::File (controller().getCurrentSetupPath()), at ("Mix.rux"));
    EXPECT_EQ (monitorPage.made, 1);
    ASSERT_NE (rig.host.page, nullptr);
    EXPECT_EQ (rig.host.page->getName(), "MonitorController");
}

TEST_F (CloudOpenDialogs, OpenFailuresTellWhichStepFailedAndKeepTheLocalSetup)
{
    saveToCloud ("Mix");
    // Now the local document differs from the stored one, so any overwriting would show.
    ASSERT_TRUE (at ("Mix.rux").replaceWithText ("local"));
    // Holds after every failure: document and data folder unchanged, no archive left behind and no
    // monitor page made.
    const auto expectLocalKept = [&] {
        EXPECT_EQ (at ("Mix.rux").loadFileAsString(), "local");
        EXPECT_EQ (at ("_Mix/Group 1/a.txt").loadFileAsString(), "MixGroup 1/a.txt");
        EXPECT_FALSE (at ("Mix.zip").exists());
        EXPECT_EQ (monitorPage.made, 0);
    };
    const juce::String title = "Error opening from Cloud";
    {
        SCOPED_TRACE ("an error page for an archive");
        sim::CloudRoute errorPage;
        // The status alone does not stop the download: the body is taken as the archive and the
        // step that fails is the unpacking, as the box and the log line say.
        errorPage.status = 500;
        errorPage.body = "<html>";
        cloud.server->setRoute ("GET", kBackupRoot + "download-setup.php", errorPage);
        ASSERT_TRUE (endsWithOneBox (launchOpen ("Mix")));
        EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, title, "Could not extract setup.zip downloaded from Cloud!"));
        EXPECT_TRUE (rig.controllerRig.capturedLog.has ("In CloudOpenThread.run(), UnzipFailed"));
        expectLocalKept();
    }
    {
        SCOPED_TRACE ("an archive without the setup file");
        rig.prompts.shown.clear();
        sim::CloudRoute withoutSetup;
        // The archive itself is sound and its data file has the same path as a local one but other
        // text. If the data folder were replaced before the setup file was looked for, the local
        // text would be lost and the check would see it.
        withoutSetup.body = testsupport::buildZip ({ { "_Mix/Group 1/a.txt", "from the cloud" } });
        cloud.server->setRoute ("GET", kBackupRoot + "download-setup.php", withoutSetup);
        ASSERT_TRUE (endsWithOneBox (launchOpen ("Mix")));
        EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, title, "The setup from the Cloud holds no Mix.rux, so nothing was changed."));
        expectLocalKept();
    }
    {
        SCOPED_TRACE ("Cancel while the download is held");
        rig.prompts.shown.clear();
        sim::CloudRoute held;
        // The answer is held back, so the thread is still waiting for the download when Cancel is
        // pressed.
        held.held = true;
        held.body = "PK";
        cloud.server->setRoute ("GET", kBackupRoot + "download-setup.php", held);
        const auto window = launchOpen ("Mix");
        // Without this wait the cancel could come before the request was sent and would test
        // something else.
        ASSERT_TRUE (uitest::pumpUntil ([&] { return requested ("download-setup.php"); }, 20000));
        auto* openWindow = dynamic_cast<CloudOpenThread*> (window.getComponent());
        ASSERT_NE (openWindow, nullptr);
        juce::AlertWindow* dialog = openWindow->getAlertWindow();
        EXPECT_EQ (dialog->getName(), "Open from Cloud");
        // The button is found among the window's children, since the test has no name for it; were
        // there several, the last would be taken and its text checked.
        juce::Button* cancel = nullptr;
        for (auto* child : dialog->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                cancel = button;
        ASSERT_NE (cancel, nullptr);
        EXPECT_EQ (cancel->getButtonText(), "Cancel");
        cancel->triggerClick();
        ASSERT_TRUE (endsWithOneBox (window));
        // A cancelled download ends with the same box as a failed one.
        EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, title, "Could not download the setup file from Cloud!"));
        expectLocalKept();
    }
    {
        SCOPED_TRACE ("the stand-in stopped");
        rig.prompts.shown.clear();
        // Comes last because the server stays down from here on, and routes set afterwards would
        // answer nothing.
        cloud.server->stop();
        ASSERT_TRUE (endsWithOneBox (launchOpen ("Mix")));
        EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, title, "Could not download the setup file from Cloud!"));
        EXPECT_TRUE (rig.controllerRig.capturedLog.has ("In CloudOpenThread.run(), DownloadFailed"));
        expectLocalKept();
    }
}

// Stored A, B and the open setup Studio, which is newer here: the space is full for it too, and
// replacing its own backup with "copy first" keeps the newer setup, uploads it, and puts the
// cloud's older copy beside it under a name of its own.
TEST_F (CloudOpenDialogs, ReplacingTheOpenSetupsOwnBackupKeepsTheNewerSetup)
{
    // Studio is saved last and so is the current setup, the one that a replace uploads.
    for (const char* name : { "A", "B", "Studio" })
        saveToCloud (name);
    const juce::String olderDocument = at ("Studio.rux").loadFileAsString();
    ASSERT_TRUE (at ("Studio.rux").replaceWithText ("newer document"));
    ASSERT_TRUE (at ("_Studio/Group 1/a.txt").replaceWithText ("newer take"));
    ASSERT_EQ (juce::File (controller().getCurrentSetupPath()), at ("Studio.rux"));

    // Three backups fill the space, and having one of them under the same name does not make room:
    // the answer is "Full" for Studio too.
    EXPECT_EQ (Utils::CheckUserSpace (controller(), "Studio"), R"({"status_code":200,"space_status":"Full"})");
    ASSERT_TRUE (endsWithOneBox (launchReplace ("Studio.rux", true)));
    EXPECT_TRUE (told (juce::MessageBoxIconType::InfoIcon, "",
                       "Setup file saved to the Hovrin Cloud.\nThe Cloud's copy of Studio was kept beside this setup as "
                       "Studio (Cloud copy).rux."));

    EXPECT_EQ (at ("Studio.rux").loadFileAsString(), "newer document");
    EXPECT_EQ (at ("_Studio/Group 1/a.txt").loadFileAsString(), "newer take");
    EXPECT_EQ (at ("Studio (Cloud copy).rux").loadFileAsString(), olderDocument);
    EXPECT_EQ (at ("_Studio (Cloud copy)/Group 1/a.txt").loadFileAsString(), "StudioGroup 1/a.txt");
    EXPECT_EQ (juce::File (controller().getCurrentSetupPath()), at ("Studio.rux"));

    const auto stored = backups.storedSetups();
    ASSERT_EQ (stored.size(), 3u);
    EXPECT_EQ (stored[2].first, "Studio");
    // The stream reads the stored bytes in place and the zip reads from the stream, so all of them
    // must live until the document has been read. If the archive had no Studio.rux, no stream
    // would come back and the ASSERT below would stop the test.
    juce::MemoryInputStream archive (stored[2].second.data(), stored[2].second.size(), false);
    juce::ZipFile zip (archive);
    const std::unique_ptr<juce::InputStream> document (zip.createStreamForEntry (zip.getIndexOfFileName ("Studio.rux")));
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->readEntireStreamAsString(), "newer document") << "the newer setup is what went up";
}

// Stored A, B and C, the current setup D. Replacing B or C with "copy first" while a local
// setup of that name holds newer work (its setup file, or only its data folder) keeps it as it
// is: the cloud's copy goes beside it, past a copy the user kept before, and the box says where.
TEST_F (CloudOpenDialogs, ACopyFirstReplaceKeepsTheLocalSetupOfThatName)
{
    for (const char* name : { "A", "B", "C" })
        saveToCloud (name);
    // Read before the local files are changed, so these are the texts that went to the cloud.
    const std::map<juce::String, juce::String> olderDocuments { { "B", at ("B.rux").loadFileAsString() },
                                                                { "C", at ("C.rux").loadFileAsString() } };
    ASSERT_TRUE (controller().WriteSetup (at ("D.rux").getFullPathName(), false));
    ASSERT_TRUE (at ("B.rux").replaceWithText ("newer B document"));
    ASSERT_TRUE (at ("_B/Group 1/a.txt").replaceWithText ("newer take"));
    ASSERT_TRUE (at ("_B/Group 3/new.txt").create().wasOk() && at ("_B/Group 3/new.txt").replaceWithText ("new take"));
    // Occupies the first name a copy of B would get, so the cloud's version has to move on to "B
    // (Cloud copy 2)".
    ASSERT_TRUE (at ("B (Cloud copy).rux").replaceWithText ("the user's earlier copy"));
    // Leaves C with a data folder and no setup file. The folder alone must count as local work, so
    // the cloud's version goes beside it as "C (Cloud copy)" and not into it.
    ASSERT_TRUE (at ("C.rux").deleteFile());
    ASSERT_TRUE (at ("_C/Group 1/a.txt").replaceWithText ("newer C take"));

    // Every file of the folder with its bytes.
    const auto folderFiles = [this] {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& entry : juce::RangedDirectoryIterator (setupFiles(), true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (entry.getFile().loadFileAsData (bytes));
            files[entry.getFile().getRelativePathFrom (setupFiles())] = bytes;
        }
        return files;
    };
    struct Case
    {
        const char* replaced;
        const char* copyName;
    };
    for (const Case c : { Case { "B", "B (Cloud copy 2)" }, Case { "C", "C (Cloud copy)" } })
    {
        SCOPED_TRACE (c.replaced);
        const juce::String name (c.replaced), copyName (c.copyName);
        rig.prompts.shown.clear();
        // Taken anew for each case, so the second case also guards the copy that the first one
        // made.
        const auto before = folderFiles();
        ASSERT_TRUE (endsWithOneBox (launchReplace (name + ".rux", true)));
        EXPECT_TRUE (told (juce::MessageBoxIconType::InfoIcon, "",
                           "Setup file saved to the Hovrin Cloud.\nThe Cloud's copy of " + name
                               + " was kept beside the local setup of that name as " + copyName + ".rux."));

        const auto after = folderFiles();
        const auto textOf = [&after] (const juce::String& path) {
            const auto file = after.find (path);
            return file != after.end() ? file->second.toString() : juce::String ("(none)");
        };
        EXPECT_EQ (textOf (copyName + ".rux"), olderDocuments.at (name));
        EXPECT_EQ (textOf ("_" + copyName + "/Group 1/a.txt"), name + "Group 1/a.txt");
        EXPECT_EQ (textOf ("_" + copyName + "/Group 2/b.cal"), name + "Group 2/b.cal");
        for (const auto& [path, bytes] : before)
        {
            const auto kept = after.find (path);
            EXPECT_TRUE (kept != after.end() && kept->second == bytes) << path << " kept as it was";
        }
        // The three are the setup file and the two data files that saveToCloud writes. Together
        // with the loop above this rules out both a lost file and a left-over archive.
        EXPECT_EQ (after.size(), before.size() + 3) << "only the copy's three files are new";
        // The copy is not opened: D was current before the replace and remains so.
        EXPECT_EQ (juce::File (controller().getCurrentSetupPath()), at ("D.rux"));
    }
    EXPECT_FALSE (at ("C.rux").exists());
}

// Stored A, B and C, the current setup D: Replace gives up the chosen backup for D.
TEST_F (CloudOpenDialogs, ReplaceGivesUpTheChosenBackupForTheCurrentSetup)
{
    for (const char* name : { "A", "B", "C" })
        saveToCloud (name);
    ASSERT_TRUE (controller().WriteSetup (at ("D.rux").getFullPathName(), false));
    // With A gone from this side, its absence at the end proves that a replace without the copy
    // does not bring it down.
    ASSERT_TRUE (at ("A.rux").deleteFile() && at ("_A").deleteRecursively());
    const auto storedNames = [&] {
        juce::StringArray names;
        for (const auto& stored : backups.storedSetups())
            names.add (stored.first);
        return names;
    };

    controller().cloudSetupList = controller().listCloudSetups();
    // Drops the requests of the saves and the listing, so the checks on downloads and deletions
    // see the replace alone.
    cloud.server->clearRequests();
    auto* space = new CloudUserSpace (controller());
    juce::Component::SafePointer<juce::DialogWindow> window (uicommon::showDialogWindow (space, "Cloud Space is Full", 800, 650));
    uitest::pump (50);
    clickThroughThePeer (space->rows.names[0]);
    space->replaceButton.triggerClick();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return window == nullptr && ! rig.prompts.shown.empty(); }, 20000));
    uitest::pump (50);
    EXPECT_TRUE (told (juce::MessageBoxIconType::InfoIcon, "", "Setup file saved to the Hovrin Cloud."));
    // A is gone and D is added at the end, so the number of backups stays at three.
    EXPECT_EQ (storedNames(), juce::StringArray ({ "B", "C", "D" }));
    EXPECT_FALSE (requested ("download-setup.php")) << "no copy asked for";
    for (const auto& request : cloud.server->requests())
        if (request.path == kBackupRoot + "delete-setup.php")
        {
            // The service is given the name without its extension, although the row shows "A.rux".
            // The list of stored names above is what proves that the deletion took place.
            EXPECT_EQ (request.field ("setup_name"), "A");
        }
    EXPECT_FALSE (at ("A.rux").exists());
    EXPECT_FALSE (at ("setup.zip").exists());
    EXPECT_EQ (monitorPage.made, 1);

    // With the copy: B comes here first.
    rig.prompts.shown.clear();
    // With no local B in the way, the copy comes down under its own name and the box has nothing
    // to add about where it was put.
    ASSERT_TRUE (at ("B.rux").deleteFile() && at ("_B").deleteRecursively());
    ASSERT_TRUE (endsWithOneBox (launchReplace ("B.rux", true)));
    EXPECT_TRUE (told (juce::MessageBoxIconType::InfoIcon, "", "Setup file saved to the Hovrin Cloud."));
    EXPECT_TRUE (at ("B.rux").existsAsFile());
    EXPECT_EQ (at ("_B/Group 2/b.cal").loadFileAsString(), "BGroup 2/b.cal");
    // Two remain because B was given up while D already had a backup, which the new upload
    // replaced.
    EXPECT_EQ (storedNames(), juce::StringArray ({ "C", "D" })) << "D replaced in place";

    // A refused delete after the copy: "Success" is no success; nothing is uploaded, the copy stays.
    rig.prompts.shown.clear();
    ASSERT_TRUE (at ("C.rux").deleteFile() && at ("_C").deleteRecursively());
    sim::CloudRoute refused;
    // A well-formed answer with a status that is not a success. Reaching the server is not enough:
    // the replace has to read the status before it goes on to upload.
    refused.body = R"({"status":"no"})";
    cloud.server->setRoute ("DELETE", kBackupRoot + "delete-setup.php", refused);
    cloud.server->clearRequests();
    auto* refusedWindow = new CloudReplaceSetupThread (controller(), "C.rux", true);
    juce::Component::SafePointer<juce::Component> refusedShown (refusedWindow);
    refusedWindow->launchThread();
    ASSERT_TRUE (endsWithOneBox (refusedShown));
    EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, "Error saving to the Cloud", "Could not replace the setup file in the Cloud!"));
    // The copy is fetched before the deletion is asked for, so it is there although the deletion
    // was refused, and the backup in the cloud is still in place.
    EXPECT_TRUE (at ("C.rux").existsAsFile());
    EXPECT_FALSE (requested ("upload-setup.php"));
    EXPECT_FALSE (at ("setup.zip").exists());

    // A current setup that was never saved cannot be archived: nothing is deleted.
    rig.prompts.shown.clear();
    cloud.server->clearRequests();
    // Points the controller at a file that does not exist, without writing it. The archive is made
    // before the deletion is sent, so this failure must cost no backup.
    controller().currentSetupPath = at ("Unsaved.rux").getFullPathName();
    ASSERT_TRUE (endsWithOneBox (launchReplace ("C.rux", false)));
    EXPECT_TRUE (told (juce::MessageBoxIconType::WarningIcon, "Error saving to the Cloud", "Could not replace the setup file in the Cloud!"));
    EXPECT_FALSE (requested ("delete-setup.php"));
    // The count runs over the whole test: one page for each of the two replaces that succeeded and
    // none for the two that failed.
    EXPECT_EQ (monitorPage.made, 2);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
