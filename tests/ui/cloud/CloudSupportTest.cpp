/*
 * Exercises the support request at three levels against a simulated server: the dialog through
 * real mouse and key events, the run called directly on the test's thread, and the window that
 * runs it in the background. The shared fixture logs in, writes a setup with a data file and a log
 * line, then clears the request log so that tests see their own traffic. A request packs and
 * uploads its attachments if it has some, looks up the location, and then sends the message. Tests
 * compare what the server stored with what was asked for, and the resulting status with the text
 * shown to the user.
 */
#include "cloud/CloudSupportRun.h"
#include "cloud/Utils.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "platform/DefaultProgram.h"
#include "platform/KnownFolders.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudSupportService.h"
#include "support/RecordingProgressReporter.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/PageRig.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/cloud/CloudSupportThread.h"
#include "ui/common/DialogUtilities.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Kind = uitest::ScriptedPrompts::Kind;

const std::string kSupportRoot = sim::CloudSupportService::kSupportRootPath;
// Expected for a status of 500, for a 200 whose body lacks the expected message, and for a
// cancelled run.
const juce::String kGeneralFailure = "An exception occurred while sending your request to the Hovrin Support Team!";

// Presses on the component through its window's peer and lets go there, as a user's click.
void clickOnWindow (juce::Component& component, bool thenPump = true)
{
    // The peer takes positions relative to the top-level component, so the centre of the clicked
    // component is converted to that space first.
    auto* top = component.getTopLevelComponent();
    ASSERT_NE (top->getPeer(), nullptr);
    const auto position = top->getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
    // Two events at one position: the first with the left button down, the second with no button.
    // The peer turns that change into a press and a release, which together make a click.
    for (const auto buttons : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        top->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                          juce::Time::currentTimeMillis());
    // A caller passes false to inspect the component before pending messages, such as a dialog's
    // deletion, are run.
    if (thenPump)
        uitest::pump (30);
}

void typeKeys (juce::TextEditor& editor, const juce::String& text)
{
    // Each character goes in as a key press that carries its text, so it passes through the
    // editor's input handling as typing does, unlike setText.
    editor.grabKeyboardFocus();
    for (const juce::juce_wchar c : text)
        editor.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    uitest::pump (30);   // the editor tells its text change asynchronously
}

juce::File fileOfSize (const juce::File& file, juce::int64 bytes)
{
    // The file must exist before resize_file, which throws on a missing one. Resizing sets the
    // length without writing the contents, so files at the 15 MiB limit are cheap to make.
    EXPECT_TRUE (file.create().wasOk());
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) bytes);
    return file;
}

// The names and contents of an archive's entries.
std::vector<std::pair<juce::String, juce::String>> entriesOf (const std::string& archive)
{
    // The stream refers to the archive's bytes without copying them, and the zip reader refers to
    // the stream. Both are used only inside this function, while the archive is still alive.
    juce::MemoryInputStream stream (archive.data(), archive.size(), false);
    juce::ZipFile zip (stream);
    std::vector<std::pair<juce::String, juce::String>> entries;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // The caller owns the stream of an entry. It is null when the entry cannot be opened, and
        // the entry is then listed with empty content.
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i));
        entries.emplace_back (zip.getEntry (i)->filename, entry != nullptr ? entry->readEntireStreamAsString() : juce::String());
    }
    return entries;
}

// The controller on two V830A members of the active group, logged in to the stand-in with its
// support service, the setup "Studio" written with a file in its data folder.
class CloudSupportFixture : public ::testing::Test
{
protected:
    // Connecting comes before the login and the login before any request. The notes file and the
    // log line are there so that an archive has a data file and a program log to contain.
    void SetUp() override
    {
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter,
                                { { 0x400101, "V830A", 1, 0, true }, { 0x400102, "V830A", 1, 1, true } }));
        ASSERT_TRUE (cloud.started);
        cloud.connect (controller());
        ASSERT_EQ (Utils::Login (controller(), "user@localhost", juce::String (accounts.account().password), {}), "LoginOK");
        ASSERT_TRUE (controller().WriteSetup (setupFiles().getChildFile ("Studio.rux").getFullPathName(), false));
        ASSERT_TRUE (setupFiles().getChildFile ("_Studio/Group 1/notes.txt").create().wasOk());
        ASSERT_TRUE (setupFiles().getChildFile ("_Studio/Group 1/notes.txt").replaceWithText ("measured"));
        const juce::File log = platform::programLogFile();
        ASSERT_TRUE (log.create().wasOk());
        ASSERT_TRUE (log.appendText ("a line of the program's log\n"));
        // Drops the requests made by the login, so that path comparisons in the tests start from
        // an empty list.
        cloud.server->clearRequests();
    }
    void TearDown() override
    {
        // A test's launcher captures a local vector by reference, and that vector is gone by now,
        // so the launcher must not outlive the test.
        platform::setProgramLauncher ({});
        // The pointer is null when the test opened no dialog or the dialog has already closed.
        // Pumping afterwards handles what the closing posted while the rig and the server still
        // exist.
        uicommon::closeDialogOf (dialog.getComponent());
        uitest::pump (50);
    }

    MainController& controller() { return rig.controller(); }
    juce::File setupFiles() { return juce::File (controller().getSetupFilesFolder()); }
    juce::File pictures() { return platform::knownFolder (platform::KnownFolder::pictures); }

    // The dialog window takes over the component, and the SafePointer only watches it. The
    // returned reference is valid until the dialog closes, so a test that sends a request must
    // check the pointer before using it again.
    CloudSupport& openDialog()
    {
        auto* made = new CloudSupport (controller());
        dialog = made;
        (void) uicommon::showDialogWindow (made, "TAV Support", 800, 650);
        uitest::pump (50);
        return *made;
    }

    // Every path but the token test's.
    std::vector<std::string> requestedPaths() const
    {
        // rfind with position 0 matches at the start alone, so it works as a prefix test:
        // "/auth/..." gives 0 and is skipped, while "/json/" gives npos and is kept.
        std::vector<std::string> paths;
        for (const auto& request : cloud.server->requests())
            if (request.path.rfind ("/auth/", 0) != 0)
                paths.push_back (request.path);
        return paths;
    }

    // A run of the request on the test's thread.
    cloud::SupportRun runRequest (cloud::SupportRequest request, testsupport::RecordingProgressReporter& reporter)
    {
        // The cancel token is new and nobody trips it, so the run goes to its end. It runs
        // synchronously, which means status and location are final when this returns.
        cloud::SupportRun run (controller(), std::move (request), std::make_shared<platform::HttpCancelToken>());
        run.run (reporter);
        return run;
    }

    // Goes through the ids in a fixed order and searches the node list for each, so the text does
    // not depend on the list's own order. The first entry starts with 4194561, the decimal form of
    // 0x400101.
    juce::String expectedDevices()
    {
        juce::String devices;
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        controller().copyNodeList (nodes);
        for (const juce::int64 id : { 0x400101, 0x400102 })
            for (const auto& node : nodes)
                if (node->uniqueId() == id)
                    devices << "V830A: " << juce::String (id) << " - " << node->versionText() << "<br/>";
        return devices;
    }

    // Members are built from top to bottom and destroyed in reverse. The cloud rig needs the page
    // rig's folder, and the services need the server, so this order must stay.
    uitest::PageRig rig;
    controllertest::CloudStandInRig cloud { rig.controllerRig.folders.root };
    sim::CloudLoginService accounts { *cloud.server };
    sim::CloudSupportService support { *cloud.server, accounts };
    // Supplies the page made for the monitor kind; the window test recognises it by this name.
    uitest::ScopedTestMaker monitorPage { uicommon::PageKind::monitorControlPanel, "MonitorController" };
    juce::Component::SafePointer<CloudSupport> dialog;
};

using CloudSupportDialog = CloudSupportFixture;

TEST_F (CloudSupportDialog, ControlsStartAsTheUserFirstSeesThem)
{
    CloudSupport& shown = openDialog();
    // These bounds are pinned in pixels for the 800 by 650 dialog, so a change of layout has to be
    // repeated here.
    EXPECT_EQ (shown.descriptionEditor.getBounds(), juce::Rectangle<int> (154, 141, 504, 402));
    EXPECT_EQ (shown.consentText.getBounds(), juce::Rectangle<int> (156, 542, 472, 39));
    EXPECT_EQ (shown.imageArea.getBounds(), juce::Rectangle<int> (607, 70, 51, 52));
    EXPECT_EQ (shown.sendButton.getBounds(), juce::Rectangle<int> (640, 610, 150, 32));

    EXPECT_TRUE (shown.setupToggle.getToggleState());
    EXPECT_FALSE (shown.consentToggle.getToggleState());
    EXPECT_FALSE (shown.removeImageButton.isVisible());
    EXPECT_FALSE (shown.removeImageButton.isEnabled());
    EXPECT_FALSE (shown.sendButton.isEnabled());
    EXPECT_EQ (shown.characterCounter.getText(), "0/1000");
    EXPECT_TRUE (shown.descriptionPlaceholder.isVisible());
    EXPECT_TRUE (shown.descriptionEditor.isMultiLine());
    EXPECT_TRUE (shown.descriptionEditor.getReturnKeyStartsNewLine());
    EXPECT_EQ (shown.consentText.getText(), " I have read and understood the Hovrin Privacy Policy (" + cloud.hosts().privacyPolicyAddress + ")");
    EXPECT_TRUE (uitest::pumpUntil ([&] { return shown.descriptionEditor.hasKeyboardFocus (true); })) << "focused on the first paint";
    // The display tells a new window of its focus a moment after it shows, on a loaded machine
    // only after that paint: the editor keeps the focus then.
    ASSERT_NE (shown.getPeer(), nullptr);
    // Calls the peer's focus handler directly to play the late notification, so the check does not
    // depend on when the display sends it.
    shown.getPeer()->handleFocusGain();
    EXPECT_TRUE (shown.descriptionEditor.hasKeyboardFocus (true)) << "kept when the display tells the window of its focus";

    // With an empty address, the label drops the brackets as well. The hosts are changed before
    // the second component is built, because its text is read straight after construction, without
    // showing it in a window.
    CloudHosts noPolicy = cloud.hosts();
    noPolicy.privacyPolicyAddress = {};
    controller().setCloudHosts (noPolicy);
    CloudSupport withoutAddress (controller());
    EXPECT_EQ (withoutAddress.consentText.getText(), " I have read and understood the Hovrin Privacy Policy");
}

TEST_F (CloudSupportDialog, CounterPlaceholderConsentAndPrivacyPage)
{
    std::vector<juce::StringArray> started;
    // Records the command instead of starting a program, and returns true to report a successful
    // start.
    platform::setProgramLauncher ([&] (const juce::StringArray& arguments) {
        started.push_back (arguments);
        return true;
    });
    CloudSupport& shown = openDialog();
    typeKeys (shown.descriptionEditor, "Speakers hum now.");
    EXPECT_EQ (shown.characterCounter.getText(), "17/1000");
    EXPECT_FALSE (shown.descriptionPlaceholder.isVisible());

    // The editor holds 17 characters, so 982 more make 999. The "b" becomes the 1000th and the "c"
    // is dropped, which leaves "aab" at the end.
    shown.descriptionEditor.insertTextAtCaret (juce::String::repeatedString ("a", 982) + "bc");   // pasted
    EXPECT_EQ (shown.descriptionEditor.getText().getLastCharacters (3), "aab") << "cut at 1000";
    typeKeys (shown.descriptionEditor, "d");
    EXPECT_EQ (shown.descriptionEditor.getText().getLastCharacters (3), "aab") << "the 1001st refused";
    EXPECT_EQ (shown.characterCounter.getText(), "1000/1000");
    shown.descriptionEditor.setText ({}, true);
    uitest::pump (30);
    EXPECT_TRUE (shown.descriptionPlaceholder.isVisible());

    // The editor is empty at this point, yet the button becomes enabled: it follows the consent
    // alone, and an empty description is refused when it is sent.
    clickOnWindow (shown.consentToggle);
    EXPECT_TRUE (shown.sendButton.isEnabled());
    clickOnWindow (shown.consentToggle);
    EXPECT_FALSE (shown.sendButton.isEnabled());

    clickOnWindow (shown.consentText);
    ASSERT_EQ (started.size(), 1u);
    // Checks the last argument, so the test holds whatever program and options come before the
    // address.
    EXPECT_EQ (started[0][started[0].size() - 1], cloud.hosts().privacyPolicyAddress);
}

TEST_F (CloudSupportDialog, PictureChoice)
{
    ASSERT_TRUE (pictures().createDirectory().wasOk());
    CloudSupport& shown = openDialog();

    struct Choice
    {
        const char* name;
        // A negative size stands for a short text file instead of one with a given length.
        juce::int64 bytes;
        bool attached;
        // The title of the error box expected after the chooser, or null when none should appear.
        const char* box;
    };
    // The limit is 15 * 1024 * 1024 = 15728640 bytes: a file of exactly that size is accepted and
    // one byte more is refused. The last row shows that the contents are not checked when a
    // picture is chosen.
    const Choice choices[] {
        { "largest.jpg", 15728640, true, nullptr },
        { "too-large.jpg", 15728641, false, "Image Size Error" },
        { "x.png", -1, true, nullptr },   // a text file: attached as chosen
    };
    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.name);
        rig.prompts.shown.clear();
        const juce::File file = pictures().getChildFile (choice.name);
        if (choice.bytes < 0)
            ASSERT_TRUE (file.replaceWithText ("no picture"));
        else
            fileOfSize (file, choice.bytes);
        // The scripted chooser answers with the files queued here. Each round adds one and uses it
        // up, so the queue is empty again for the cancelled choice at the end.
        rig.prompts.files.push_back (file);
        clickOnWindow (shown.imageArea);

        ASSERT_FALSE (rig.prompts.shown.empty());
        EXPECT_EQ (rig.prompts.shown[0].kind, Kind::openChooser);
        EXPECT_EQ (rig.prompts.shown[0].title, "Select an Image");
        EXPECT_EQ (rig.prompts.shown[0].text, "*.png; *.jpg; *.jpeg");
        EXPECT_EQ (rig.prompts.shown[0].folder, pictures());
        EXPECT_EQ (shown.imageAttached(), choice.attached);
        EXPECT_EQ (shown.removeImageButton.isVisible(), choice.attached);
        EXPECT_EQ (shown.removeImageButton.isEnabled(), choice.attached);
        if (choice.box != nullptr)
        {
            ASSERT_EQ (rig.prompts.shown.size(), 2u);
            EXPECT_EQ (rig.prompts.shown[1].title, choice.box);
            EXPECT_EQ (rig.prompts.shown[1].text, "Image size is too large, please select a smaller image!");
        }
        if (choice.attached)
        {
            EXPECT_EQ (shown.imagePath(), file.getFullPathName());
            clickOnWindow (shown.imageArea);
            EXPECT_EQ (rig.prompts.shown.size(), 1u) << "no chooser while a picture is attached";
            // Removing the picture returns the dialog to its first state. Otherwise the next
            // round's click would open no chooser.
            clickOnWindow (shown.removeImageButton);
            EXPECT_FALSE (shown.imageAttached());
            EXPECT_FALSE (shown.removeImageButton.isVisible());
        }
    }

    // The earlier files hold no image data, so a real picture is drawn for the screenshot. The
    // block below closes its stream before the file is chosen.
    juce::Image room (juce::Image::RGB, 160, 120, true);
    juce::Graphics (room).fillAll (juce::Colours::darkolivegreen);
    const juce::File roomFile = pictures().getChildFile ("room.png");
    {
        juce::FileOutputStream out (roomFile);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (room, out));
    }
    rig.prompts.files.push_back (roomFile);
    clickOnWindow (shown.imageArea);
    ASSERT_TRUE (shown.imageAttached());
    EXPECT_TRUE (uitest::saveScreenshot (*shown.getTopLevelComponent(), "cloud-support"));
    clickOnWindow (shown.removeImageButton);

    rig.prompts.shown.clear();
    clickOnWindow (shown.imageArea);   // cancelled: no file scripted
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_FALSE (shown.imageAttached());
    EXPECT_FALSE (shown.removeImageButton.isVisible());
}

TEST_F (CloudSupportDialog, SendTrimsRefusesEmptyAndHandsOverTheRun)
{
    CloudSupport& shown = openDialog();
    clickOnWindow (shown.consentToggle);
    // White space alone is trimmed to nothing. That has to give the error box, keep the dialog
    // open and send no request.
    shown.descriptionEditor.setText ("  \n ", true);
    clickOnWindow (shown.sendButton);
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].title, "Error");
    EXPECT_EQ (rig.prompts.shown[0].text, "Problem description is empty. Describe the problem in the text box and then press send!");
    EXPECT_NE (dialog, nullptr);
    EXPECT_TRUE (requestedPaths().empty()) << "no run";

    // Makes the access token held since the login invalid, so the request can succeed only if the
    // token is renewed first.
    accounts.revokeAccessTokens();
    rig.prompts.shown.clear();
    shown.descriptionEditor.setText ("  Speakers hum \n", true);
    clickOnWindow (shown.sendButton, false);   // looked at before the closed dialog goes
    // The trimmed text is written back to the editor, so the counter shows the 12 characters that
    // are sent and not the longer input.
    EXPECT_EQ (shown.descriptionEditor.getText(), "Speakers hum");
    EXPECT_EQ (shown.characterCounter.getText(), "12/1000");
    // The dialog closes as soon as the run is handed over. The box comes when the run has
    // finished, so it gets its own, longer wait.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dialog == nullptr; })) << "the dialog closed";
    ASSERT_TRUE (uitest::pumpUntil ([&] { return ! rig.prompts.shown.empty(); }, 30000));
    EXPECT_EQ (rig.prompts.shown[0].title, "Support Request Sent");
    ASSERT_EQ (support.supportRequests().size(), 1u);
    EXPECT_EQ (support.supportRequests()[0].field ("user_message"), "Speakers hum");
    ASSERT_EQ (support.uploads().size(), 1u) << "the revoked token was refreshed first";
}

using CloudSupportRunTest = CloudSupportFixture;

TEST_F (CloudSupportRunTest, SendsTheArchivePictureAndRequestInOrder)
{
    const juce::File picture = setupFiles().getChildFile ("room.PNG");
    ASSERT_TRUE (picture.replaceWithText ("png bytes"));
    testsupport::RecordingProgressReporter reporter;
    // The two flags attach the setup and the picture, in that order; the message and the picture's
    // path follow.
    const cloud::SupportRun run = runRequest ({ true, true, "Speakers hum", picture.getFullPathName() }, reporter);

    EXPECT_EQ (run.status(), 200);
    EXPECT_EQ (reporter.statusMessages(), juce::StringArray ({ "Compressing setup file, please wait...",
                                                              "Uploading attachment(s) to Hovrin Cloud...",
                                                              "Sending your support request, please wait..." }));
    // The attachments go up first, then the location is looked up, and the request comes last
    // because it carries the location. A changed order fails here even if each call succeeds.
    EXPECT_EQ (requestedPaths(), (std::vector<std::string> { kSupportRoot + "upload-attachment.php", "/json/",
                                                             kSupportRoot + "send-request.php" }));

    const auto uploads = support.uploads();
    ASSERT_EQ (uploads.size(), 1u);
    const auto& upload = uploads[0];
    const auto account = accounts.account();
    EXPECT_EQ (upload.fields, (std::vector<std::pair<std::string, std::string>> {
                                  { "user_id", account.userId }, { "login_id", std::to_string (account.loginId) },
                                  { "is_setup_attached", "true" }, { "is_image_attached", "true" } }));
    // The four plain fields are counted as parts too, so the files sit at index 4 and 5.
    ASSERT_EQ (upload.parts.size(), 6u);
    EXPECT_EQ (upload.parts[4].name, "setupfile");
    EXPECT_EQ (upload.parts[4].fileName, "setup.zip");
    EXPECT_EQ (upload.parts[4].contentType, "application/zip");
    EXPECT_EQ (upload.parts[5].name, "imagefile");
    EXPECT_EQ (upload.parts[5].fileName, "room.PNG");
    EXPECT_EQ (upload.parts[5].contentType, "image/png");
    EXPECT_EQ (upload.parts[5].data, "png bytes");
    // The extension keeps its dot and its upper case, just as the file name does in the upload.
    EXPECT_EQ (run.imageExtension(), ".PNG");

    juce::StringArray names;
    for (const auto& [name, content] : entriesOf (upload.parts[4].data))
    {
        names.add (name);
        // No token issued so far may appear in an archived file. The archive includes the
        // program's log, so this also covers what the program logs about its login.
        for (const auto& token : accounts.issuedTokens())
            EXPECT_FALSE (content.contains (juce::String (token))) << name;
    }
    EXPECT_TRUE (names.contains ("Studio.rux")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("_Studio/Group 1/notes.txt")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("tav5.log")) << names.joinIntoString (", ");

    const auto requests = support.supportRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& request = requests[0];
    juce::StringArray fieldNames;
    for (const auto& field : request.fields)
        fieldNames.add (field.first);
    // Compares the names as an ordered list, so an added, missing or moved field fails the test.
    EXPECT_EQ (fieldNames, juce::StringArray ({ "user_id", "login_id", "email_address", "user_message", "is_setup_attached",
                                                "is_image_attached", "tav_version", "cloud_version", "user_location",
                                                "fitora_method", "user_os", "devices_info" }));
    EXPECT_EQ (request.field ("email_address"), "user@localhost");
    EXPECT_EQ (request.field ("user_message"), "Speakers hum");
    EXPECT_EQ (request.field ("tav_version"), "5.1.1");
    EXPECT_EQ (request.field ("cloud_version"), "v1");
    EXPECT_EQ (request.field ("user_location"), "Testland/NotDetected");
    EXPECT_EQ (request.field ("fitora_method"), controller().getActiveGroupCloudCalibrationFlag() ? "cloud" : "local");
    EXPECT_EQ (juce::String (request.field ("devices_info")), expectedDevices());
    EXPECT_TRUE (juce::String (request.field ("devices_info")).startsWith ("V830A: 4194561 - "));
    EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists()) << "deleted after the request";
}

TEST_F (CloudSupportRunTest, PictureTypesAndWhatGoesWithoutAttachments)
{
    // The type depends on the exact spelling: "room.png" here and "room.PNG" in the test before go
    // as image/png, while "room.Png" is expected as image/jpeg, like "room.jpeg".
    const std::pair<const char*, const char*> pictures[] { { "room.Png", "image/jpeg" }, { "room.jpeg", "image/jpeg" },
                                                           { "room.png", "image/png" } };
    for (const auto& [name, type] : pictures)
    {
        SCOPED_TRACE (name);
        const juce::File picture = setupFiles().getChildFile (name);
        ASSERT_TRUE (picture.replaceWithText ("picture"));
        testsupport::RecordingProgressReporter reporter;
        EXPECT_EQ (runRequest ({ false, true, "hum", picture.getFullPathName() }, reporter).status(), 200);
        // The service keeps the uploads of earlier rounds, so the newest one is at the back.
        const auto upload = support.uploads().back();
        EXPECT_EQ (upload.field ("is_setup_attached"), "false");
        // Four fields and one file: without the setup, the picture moves up from index 5 to index
        // 4.
        ASSERT_EQ (upload.parts.size(), 5u) << "no setup file";
        EXPECT_EQ (upload.parts[4].contentType, type);
    }
    // A dot in a folder name does not count as an extension. The second path shows that
    // backslashes separate folders as well.
    EXPECT_EQ (cloud::supportImageExtension ("/home/a.b/room"), "");
    EXPECT_EQ (cloud::supportImageExtension ("C:\\a.b\\room.jpg"), ".jpg");

    cloud.server->clearRequests();
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    // Takes each device out of the group, which should leave the device list of the request empty.
    // A node can be without a model, hence the check.
    for (const auto& node : controller().copyNodeList (nodes))
        if (node->model() != nullptr)
            node->model()->setGroupOn (false);
    testsupport::RecordingProgressReporter reporter;
    EXPECT_EQ (runRequest ({ false, false, "hum", "NoPath" }, reporter).status(), 200);
    EXPECT_EQ (requestedPaths(), (std::vector<std::string> { "/json/", kSupportRoot + "send-request.php" })) << "no upload";
    EXPECT_EQ (reporter.statusMessages(), juce::StringArray ({ "Sending your support request, please wait..." }));
    EXPECT_EQ (support.supportRequests().back().field ("devices_info"), "");

    // The body names a country and a city, but its status is "fail". Both must then be ignored,
    // which gives "NotDetected" twice.
    sim::CloudRoute failed;
    failed.body = R"({"status":"fail","country":"Testland","city":"Tstown"})";
    cloud.server->setPlainRoute ("GET", "/json/", failed);
    EXPECT_EQ (runRequest ({ false, false, "hum", "NoPath" }, reporter).location(), "NotDetected/NotDetected");
    EXPECT_EQ (support.supportRequests().back().field ("user_location"), "NotDetected/NotDetected");
}

TEST_F (CloudSupportRunTest, CompletionTellsEachOutcome)
{
    struct Outcome
    {
        const char* route;   // the script answered, none for the service's own
        int status;
        juce::String text;
    };
    // Each row scripts one answer and names the text the user should read. The first five fail at
    // the request itself, the last at the upload before it.
    const Outcome outcomes[] {
        { "send-request.php", 400, "Bad request to the cloud. Please re-login to TAV and try again!" },
        { "send-request.php", 404, "An error occurred while uploading attachment(s) to the Cloud!" },
        { "send-request.php", 409, "Failed to send the request. Please update TAV and try again!" },
        { "send-request.php", 500, kGeneralFailure },
        { "send-request.php", 200, kGeneralFailure },   // a 200 without the expected message
        { "upload-attachment.php", 401, "Unauthorized access to the cloud. Please re-login to TAV and try again!" },
    };
    for (const auto& outcome : outcomes)
    {
        SCOPED_TRACE (juce::String (outcome.route) + " " + juce::String (outcome.status));
        sim::CloudSupportService fresh (*cloud.server, accounts);   // the service's own routes again
        sim::CloudRoute scripted;
        scripted.status = outcome.status;
        scripted.body = R"({"message":"Something"})";
        // Set after the fresh service is built, because that service installs its own routes and
        // would replace this answer.
        cloud.server->setRoute ("POST", kSupportRoot + outcome.route, scripted);
        cloud.server->clearRequests();
        testsupport::RecordingProgressReporter reporter;
        const cloud::SupportRun run = runRequest ({ true, false, "hum", "NoPath" }, reporter);
        const cloud::SupportOutcomeBox box = cloud::supportOutcomeBox (run.status(), run.archiveFailed(), "user@localhost");
        EXPECT_FALSE (box.sent);
        EXPECT_EQ (box.title, "Sending Request Failed");
        EXPECT_EQ (box.message, outcome.text);
        // A refused upload must end the run: no request may follow it, and the status has to be in
        // the log.
        if (outcome.status == 401)
        {
            const auto paths = requestedPaths();
            EXPECT_EQ (std::count (paths.begin(), paths.end(), kSupportRoot + "send-request.php"), 0);
            EXPECT_TRUE (rig.controllerRig.capturedLog.has ("In CloudSupportThread.UploadAttachment(), status code: 401"));
        }
    }

    const cloud::SupportOutcomeBox sent = cloud::supportOutcomeBox (200, false, "user@localhost");
    EXPECT_TRUE (sent.sent);
    EXPECT_EQ (sent.title, "Support Request Sent");
    EXPECT_EQ (sent.message, "The Hovrin support team will contact you through this email address:\r\nuser@localhost");

    testsupport::RecordingProgressReporter reporter;
    // The token is tripped before the run starts, so the run is cancelled from the outset and
    // should end in the general failure text.
    auto tripped = std::make_shared<platform::HttpCancelToken>();
    tripped->trip();
    cloud::SupportRun cancelled (controller(), { true, false, "hum", "NoPath" }, tripped);
    cancelled.run (reporter);
    EXPECT_EQ (cloud::supportOutcomeBox (cancelled.status(), cancelled.archiveFailed(), {}).message, kGeneralFailure);

    // Without the setup file there is nothing to pack, so archiveFailed() has to select the
    // compression text. The address is left empty here because the failure texts do not contain
    // it.
    ASSERT_TRUE (setupFiles().getChildFile ("Studio.rux").deleteFile());
    cloud::SupportRun unsaved (controller(), { true, false, "hum", "NoPath" }, std::make_shared<platform::HttpCancelToken>());
    unsaved.run (reporter);
    EXPECT_EQ (cloud::supportOutcomeBox (unsaved.status(), unsaved.archiveFailed(), {}).message,
               "An error occurred while compressing attachment(s)!");
}

TEST_F (CloudSupportRunTest, WindowShowsTheSentBoxThenTheMonitorPage)
{
    auto* window = new CloudSupportThread (controller(), { true, false, "Speakers hum", "NoPath" });
    // Watches the window, which deletes itself, so the raw pointer must not be used once messages
    // are pumped.
    juce::Component::SafePointer<juce::Component> watched (window);
    window->launchThread();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return watched == nullptr && ! rig.prompts.shown.empty(); }, 30000));
    ASSERT_EQ (rig.prompts.shown.size(), 1u);
    EXPECT_EQ (rig.prompts.shown[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (rig.prompts.shown[0].title, "Support Request Sent");
    EXPECT_TRUE (rig.prompts.shown[0].text.endsWith ("\r\nuser@localhost"));
    // After the box, the host should show the monitor page. The null check comes first because the
    // next line reads the page's name.
    ASSERT_NE (rig.host.page, nullptr);
    EXPECT_EQ (rig.host.page->getName(), "MonitorController");
    EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists());
}
}
}
}
