/*
 * Runs the cloud save window against a simulated server and checks the message box it ends with,
 * the archive files on disk and the requests the server received. The fixture connects the
 * controller to that server, logs in and writes a setup, so every test starts with something to
 * save. A test launches a window that deletes itself, pumps messages until it is gone and a box is
 * recorded, then reads rig.prompts.shown. To steer the outcome, tests replace the upload route,
 * enlarge the setup's data folder or click the dialog's button while the worker is busy.
 */
#include "cloud/Utils.h"
#include "core/MainController.h"
#include "sim/cloud/CloudBackupService.h"
#include "sim/cloud/CloudLoginService.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/PageRig.h"
#include "ui/cloud/CloudSaveThread.h"

#include <gtest/gtest.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using uitest::ScriptedPrompts;

// Serves both to script the server's answer and to recognise the upload in its request log, so
// both uses must keep the same string.
const std::string kUploadPath = std::string (sim::CloudBackupService::kBackupRootPath) + "upload-setup.php";

// The controller logged in to the stand-in with its backup service, the setup "Studio" written.
class CloudSaveWindow : public ::testing::Test
{
protected:
    // The order matters: the login needs the controller connected to the simulated server. A
    // failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter));
        ASSERT_TRUE (cloud.started);
        cloud.connect (controller());
        ASSERT_EQ (Utils::Login (controller(), "user@localhost", juce::String (accounts.account().password), {}), "LoginOK");
        ASSERT_TRUE (controller().WriteSetup (setupFiles().getChildFile ("Studio.rux").getFullPathName(), false));
    }

    MainController& controller() { return rig.controller(); }
    juce::File setupFiles() { return juce::File (controller().getSetupFilesFolder()); }

    // A save window, launched; the pointer goes null when it has deleted itself.
    juce::Component::SafePointer<juce::Component> launch()
    {
        // No smart pointer owns the window because it frees itself. Tests hold the returned
        // SafePointer and must not delete the window.
        auto* window = new CloudSaveThread (controller());
        window->launchThread();
        return window;
    }

    ::testing::AssertionResult endsWithOneBox (const juce::Component::SafePointer<juce::Component>& window)
    {
        // Waits for both events, so the result does not depend on whether the box or the window's
        // deletion comes first.
        if (! uitest::pumpUntil ([&] { return window == nullptr && ! rig.prompts.shown.empty(); }, 20000))
            return ::testing::AssertionFailure() << "the window stayed or told nothing";
        // Counts every box since the list was last cleared, so a test that launches twice must
        // clear it in between.
        if (rig.prompts.shown.size() != 1 || rig.prompts.shown[0].kind != ScriptedPrompts::Kind::asyncBox)
            return ::testing::AssertionFailure() << "not one asynchronous box";
        return ::testing::AssertionSuccess();
    }

    bool uploaded() const
    {
        for (const auto& request : cloud.server->requests())
            if (request.path == kUploadPath)
                return true;
        return false;
    }

    void expectWarning()
    {
        // A failed ASSERT leaves this helper but not the calling test; it guards the index below.
        ASSERT_EQ (rig.prompts.shown.size(), 1u);
        EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (rig.prompts.shown[0].title, "Error saving to the Cloud");
        EXPECT_EQ (rig.prompts.shown[0].text, "Could not upload setup file to the Cloud!");
    }

    // Declaration order is construction order: the cloud rig takes its folder from the page rig,
    // and both services refer to the cloud rig's server. Destruction runs in reverse, so the
    // services go before the server.
    uitest::PageRig rig;
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    sim::CloudLoginService accounts { *cloud.server };
    sim::CloudBackupService backups { *cloud.server, accounts };
};

TEST_F (CloudSaveWindow, TellsTheOutcomeAndGoes)
{
    ASSERT_TRUE (endsWithOneBox (launch()));
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "");
    EXPECT_EQ (rig.prompts.shown[0].text, "Setup file saved to Hovrin Cloud.");
    ASSERT_EQ (backups.storedSetups().size(), 1u);
    EXPECT_EQ (backups.storedSetups()[0].first, "Studio");

    // The answer spells "Success" with a capital S, and the test expects the window to report that
    // as a failed upload.
    sim::CloudRoute refused;
    refused.body = R"({"status":"Success"})";
    cloud.server->setRoute ("POST", kUploadPath, refused);
    // Without this, the first run's box would be counted again and the second check would find
    // two.
    rig.prompts.shown.clear();
    ASSERT_TRUE (endsWithOneBox (launch()));
    expectWarning();
}

// A setup that Open from Cloud could not take back is refused before it is packed, with its size.
TEST_F (CloudSaveWindow, ASetupTooLargeForTheCloudIsRefusedWithItsSize)
{
    // A sparse take: measured by its size, never packed.
    ASSERT_TRUE (setupFiles().getChildFile ("_Studio/Group 1").createDirectory());
    {
        // The inner block closes the stream, so the file has its full size before the window
        // measures it.
        juce::FileOutputStream take (setupFiles().getChildFile ("_Studio/Group 1/long.wav"));
        // Writing one byte at offset 300 * 1024 * 1024 gives a length of 314572801 bytes, which
        // the message rounds to 300.0 MB.
        ASSERT_TRUE (take.openedOk() && take.setPosition (300 * 1024 * 1024) && take.writeByte (1));
    }
    ASSERT_TRUE (endsWithOneBox (launch()));
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error saving to the Cloud");
    EXPECT_TRUE (rig.prompts.shown[0].text.startsWith ("The setup is too large for the Cloud: its files take 300.0 MB"))
        << rig.prompts.shown[0].text;
    EXPECT_FALSE (uploaded());
    EXPECT_TRUE (backups.storedSetups().empty());
}

// Cancel while a setup of 100 MiB of takes is packed: the worker returns within the window's
// time-out (the framework would kill it after that, and the program with it), and neither an
// archive nor a part of one stays.
TEST_F (CloudSaveWindow, CancelWhilePackingEndsTheSaveAtOnce)
{
    // Random bytes hardly compress, and the fixed seed gives the same data on each run. Written 25
    // times at 4 MiB, they keep the packing busy long enough to be cancelled.
    juce::MemoryBlock noise (4 * 1024 * 1024);
    juce::Random (11).fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (setupFiles().getChildFile ("_Studio/Group 1").createDirectory());
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE (setupFiles().getChildFile ("_Studio/Group 1/take" + juce::String (i) + ".wav").replaceWithData (noise.getData(), noise.getSize()));
    // Looks directly in the setups folder, not below it, for temporary files and the finished
    // archive. A count above zero shows that packing has begun; zero afterwards shows that nothing
    // was left behind.
    const auto archivesBeingWritten = [this] {
        return setupFiles().findChildFiles (juce::File::findFiles, false, "*.tmp").size()
               + setupFiles().findChildFiles (juce::File::findFiles, false, "setup.zip").size();
    };

    const auto window = launch();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return archivesBeingWritten() > 0; }, 20000)) << "the packing never began";
    auto* saveWindow = dynamic_cast<CloudSaveThread*> (window.getComponent());
    ASSERT_NE (saveWindow, nullptr);
    juce::Button* cancel = nullptr;
    // Keeps the last button among the dialog's children; the upload test checks that the one found
    // this way reads "Cancel".
    for (auto* child : saveWindow->getAlertWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cancel = button;
    ASSERT_NE (cancel, nullptr);
    // The click is posted as a message, so it takes effect once endsWithOneBox pumps.
    cancel->triggerClick();

    ASSERT_TRUE (endsWithOneBox (window));
    expectWarning();
    EXPECT_EQ (archivesBeingWritten(), 0);
    EXPECT_FALSE (uploaded());
    EXPECT_TRUE (backups.storedSetups().empty());
}

TEST_F (CloudSaveWindow, CancelDuringTheUploadEndsItAsAFailure)
{
    // The answer is held back so that the cancel arrives during the upload. Its body reports
    // success, so the failure expected below has to come from the cancel and not from the server's
    // answer.
    sim::CloudRoute held;
    held.held = true;
    held.body = R"({"status":"success"})";
    cloud.server->setRoute ("POST", kUploadPath, held);
    const auto window = launch();
    ASSERT_TRUE (uitest::pumpUntil (
        [&] {
            for (const auto& request : cloud.server->requests())
                if (request.path == kUploadPath)
                    return true;
            return false;
        },
        20000));

    auto* saveWindow = dynamic_cast<CloudSaveThread*> (window.getComponent());
    ASSERT_NE (saveWindow, nullptr);
    juce::AlertWindow* dialog = saveWindow->getAlertWindow();
    EXPECT_EQ (dialog->getName(), "Save to Cloud");
    juce::Button* cancel = nullptr;
    int bars = 0;
    for (auto* child : dialog->getChildren())
    {
        bars += dynamic_cast<juce::ProgressBar*> (child) != nullptr ? 1 : 0;
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cancel = button;
    }
    EXPECT_EQ (bars, 1);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");
    uitest::pump (600);   // the status text is copied over, the bar moves
    EXPECT_TRUE (uitest::saveScreenshot (*dialog, "cloud-save"));

    cancel->triggerClick();
    ASSERT_TRUE (endsWithOneBox (window));
    expectWarning();
    // The archive was complete by the time the upload began, so this checks that a cancelled
    // upload removes it too.
    EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists());
    EXPECT_TRUE (backups.storedSetups().empty());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
