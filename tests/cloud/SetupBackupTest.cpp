/*
 * Exercises saving a setup to the cloud, opening it again and replacing a stored backup, against a
 * server running inside the test process. The fixture starts that server, logs the controller in,
 * writes one setup with two data files and then clears the recorded requests, so a test sees just
 * its own traffic. Tests drive either the single HTTP calls or the whole save, open and replace
 * operations, and compare the results with the recorded requests, the bytes the service stored,
 * the files on disk, the progress messages and the log. Where a particular reply is needed, a test
 * puts a fixed route over a backup script before making the call. File snapshots taken before and
 * after an operation show what it installed, removed or left alone.
 */
#include "cloud/CloudSave.h"
#include "cloud/CloudSetupRestore.h"
#include "cloud/Utils.h"
#include "core/MainController.h"
#include "sim/cloud/CloudBackupService.h"
#include "support/RecordingProgressReporter.h"
#include "support/CraftedZip.h"
#include "support/core/CloudLoginRig.h"
#include "core/SetupTestSupport.h"
#include "platform/ZipExtraction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Fields = std::vector<std::pair<std::string, std::string>>;

// Script names are appended with nothing between, for expected paths and for routes alike, so this
// prefix has to carry its own trailing slash.
const std::string kRoot = sim::CloudBackupService::kBackupRootPath;

// The controller logged in to the stand-in, its backup service running and the setup "Studio"
// written to the Setup Files folder with a data folder of two groups.
struct SetupBackup : ::testing::Test
{
    void SetUp() override
    {
        // The login below needs a running server. A fatal failure in SetUp makes GoogleTest skip
        // the test body, so no test runs with a controller that is not logged in.
        ASSERT_TRUE (cloud.start());
        ASSERT_EQ (Utils::Login (controller(), "user@localhost", juce::String (cloud.service.account().password), {}), "LoginOK");
        setupFile = setupFiles().getChildFile ("Studio.rux");
        ASSERT_TRUE (controller().WriteSetup (setupFile.getFullPathName(), false));
        // Each file holds its own relative path as text, so the contents differ and a mixed-up
        // restore shows. In JUCE, create() also makes the missing parent folders.
        for (const char* name : { "_Studio/Group 1/a.txt", "_Studio/Group 2/b.txt" })
            ASSERT_TRUE (setupFiles().getChildFile (name).create().wasOk() && setupFiles().getChildFile (name).replaceWithText (name));
        // Starting the rig and logging in may leave requests behind; tests that expect exactly one
        // request, or none, rely on this clean start.
        cloud.server().clearRequests();
    }

    MainController& controller() { return cloud.controller(); }
    juce::File setupFiles() { return juce::File (controller().getSetupFilesFolder()); }
    // Read at the moment of the call, so the expected Bearer header follows the token the
    // controller holds then.
    std::string accessToken() { return controller().cloudUser.get().accessToken.toStdString(); }

    // The one request the stand-in received for the script.
    sim::CloudRequestRecord onlyRequestTo (const std::string& script)
    {
        // A wrong count is a non-fatal failure, because ASSERT macros cannot be used in a function
        // that returns a value. With no match a blank record is returned, so the caller's
        // comparisons fail instead of reading past an empty list.
        const auto found = cloud.requestsTo (script);
        EXPECT_EQ (found.size(), 1u) << script;
        return found.empty() ? sim::CloudRequestRecord {} : found.back();
    }

    // The entry names of a zip archive's bytes, in order.
    static juce::StringArray entriesOf (const std::string& bytes)
    {
        // The false tells JUCE not to copy the bytes, so they must outlive the stream. The zip
        // reads through the stream, which is declared first and therefore destroyed last.
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        juce::ZipFile zip (stream);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        return names;
    }

    juce::String save()
    {
        // No setup is passed here: what gets archived follows the controller's currentSetupPath,
        // which a test reassigns to save a different one. A fresh token for each call keeps one
        // save's cancel state out of the next.
        return cloud::saveSetupToCloud (controller(), reporter, std::make_shared<platform::HttpCancelToken>());
    }

    controllertest::CloudLoginRig cloud;
    // Built from the rig's server and service, so it must stay declared after the rig; members are
    // destroyed in reverse order, which lets it go first.
    sim::CloudBackupService backups { cloud.server(), cloud.service };
    // Shared by the saves of a test, so tests that compare exact step lists for several operations
    // give each of those a reporter of its own.
    testsupport::RecordingProgressReporter reporter;
    juce::File setupFile;
};

// Sends the calls from a table and then looks closely at the multipart form of the upload.
TEST_F (SetupBackup, EachRequestGoesToItsScriptWithItsFieldsInOrderAndTheBearer)
{
    // The ids expected from the logged-in account. Calls that take no ids must fill them in from
    // the controller's state.
    const std::string user = "1207";
    const std::string login = "5001";
    // The upload call receives only ids and a name; the bytes it sends come from setup.zip in the
    // Setup Files folder, so that file has to exist before the table runs.
    ASSERT_TRUE (setupFiles().getChildFile ("setup.zip").replaceWithText ("archive"));
    struct Row
    {
        std::function<void()> send;
        const char* method;
        const char* script;
        Fields fields;
    };
    // The upload row passes "u" and "l" to show that the given ids are sent, not the account's.
    // The delete rows fix how the suffix is dropped: "Studio.rux" becomes "Studio", "Studio.RUX"
    // stays whole because the match is case-sensitive, and "A.rux.rux" loses both suffixes and
    // becomes "A".
    const Row rows[] {
        { [&] { (void) Utils::CheckUserSpace (controller(), "Studio"); }, "GET", "check-user-space.php",
          { { "user_id", user }, { "login_id", login }, { "setup_name", "Studio" } } },
        { [&] { (void) controller().listCloudSetups(); }, "GET", "list-setups.php", { { "user_id", user }, { "login_id", login } } },
        { [&] { (void) Utils::UploadSetupToCloud (controller(), "u", "l", "Studio"); }, "POST", "upload-setup.php",
          { { "user_id", "u" }, { "login_id", "l" }, { "setup_name", "Studio" } } },
        { [&] { (void) Utils::DownloadSetupFromCloud (controller(), "Studio"); }, "GET", "download-setup.php",
          { { "user_id", user }, { "login_id", login }, { "setup_name", "Studio" } } },
        { [&] { (void) Utils::DeleteCloudSetup (controller(), "Studio.rux"); }, "DELETE", "delete-setup.php",
          { { "user_id", user }, { "login_id", login }, { "setup_name", "Studio" } } },
        { [&] { (void) Utils::DeleteCloudSetup (controller(), "Studio.RUX"); }, "DELETE", "delete-setup.php",
          { { "user_id", user }, { "login_id", login }, { "setup_name", "Studio.RUX" } } },
        { [&] { (void) Utils::DeleteCloudSetup (controller(), "A.rux.rux"); }, "DELETE", "delete-setup.php",
          { { "user_id", user }, { "login_id", login }, { "setup_name", "A" } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.script);
        // The delete script occurs in three rows, so without clearing, the check for a single
        // request would fail from the second of them on.
        cloud.server().clearRequests();
        row.send();
        const auto request = onlyRequestTo (row.script);
        EXPECT_EQ (request.method, row.method);
        EXPECT_EQ (request.path, kRoot + row.script);
        // Fields are a vector of pairs, so this compares their order and any repeats as well as
        // their values.
        EXPECT_EQ (request.fields, row.fields);
        EXPECT_EQ (request.headerValues ("Authorization"), std::vector<std::string> { "Bearer " + accessToken() });
    }

    // The upload is sent once more for its part headers, which the table does not cover: three
    // plain form fields, then the archive.
    cloud.server().clearRequests();
    (void) Utils::UploadSetupToCloud (controller(), user, login, "Studio");
    const auto upload = onlyRequestTo ("upload-setup.php");
    // Fatal, because parts[3] is indexed below.
    ASSERT_EQ (upload.parts.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (upload.parts[i].fileName.empty()) << i;
    EXPECT_EQ (upload.parts[3].name, "file");
    EXPECT_EQ (upload.parts[3].fileName, "setup.zip");
    EXPECT_EQ (upload.parts[3].contentType, "application/zip");
    EXPECT_EQ (upload.parts[3].transferEncoding, "binary");
    EXPECT_EQ (upload.parts[3].data, "archive");
}

// Callers get the reply body as it came, and the download's return value tells that a reply was
// written, not that it was an archive.
TEST_F (SetupBackup, RepliesComeWholeWhateverTheStatusAndTheDownloadReplacesTheArchive)
{
    EXPECT_EQ (Utils::CheckUserSpace (controller(), "Studio"), R"({"status_code":200,"space_status":"NotFull"})");
    EXPECT_EQ (controller().listCloudSetups(), R"({"status_code":200,"number_of_setups":0,"setups":[]})");
    EXPECT_EQ (Utils::DeleteCloudSetup (controller(), "Studio.rux"), R"({"status":"NotFound"})");

    // An error page is written as the archive all the same.
    const juce::File archive = setupFiles().getChildFile ("Studio.zip");
    // Longer or shorter, the earlier content must be gone entirely, which the exact comparison
    // after the download shows.
    ASSERT_TRUE (archive.replaceWithText ("older"));
    EXPECT_TRUE (Utils::DownloadSetupFromCloud (controller(), "Studio"));
    EXPECT_EQ (archive.loadFileAsString(), R"({"status":"NotFound"})");

    ASSERT_EQ (save(), "success");
    EXPECT_TRUE (Utils::DownloadSetupFromCloud (controller(), "Studio"));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (archive.loadFileAsData (bytes));
    // Byte-for-byte against what the service stored, since a download that altered binary data
    // could still pass a comparison of text.
    EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()), backups.storedSetups().at (0).second);
    // The service stores the setup as "Studio" but lists it as "Studio.rux". That is why deleting
    // takes a listed name and strips the suffix before sending it.
    EXPECT_EQ (controller().listCloudSetups(), R"({"status_code":200,"number_of_setups":1,"setups":[{"file":"Studio.rux"}]})");
}

TEST_F (SetupBackup, WithoutTheCloudNothingComesAndNoArchiveIsLeft)
{
    const juce::File archive = setupFiles().getChildFile ("Studio.zip");
    // A failed download must also remove an archive that was already there, so it cannot be taken
    // for the one just asked for.
    ASSERT_TRUE (archive.replaceWithText ("older"));
    // Stopped only now, because the login in SetUp needs the server.
    cloud.server().stop();

    EXPECT_EQ (Utils::CheckUserSpace (controller(), "Studio"), "");
    EXPECT_TRUE (cloud.rig.capturedLog.has ("Using URL https://" + juce::String (cloud.server().tlsHost())
                                            + "/HovrinCloud/CloudServices/v1/prod/BackupService/check-user-space.php failed!"));
    EXPECT_EQ (controller().listCloudSetups(), "");
    EXPECT_EQ (Utils::UploadSetupToCloud (controller(), "1207", "5001", "Studio"), "");
    EXPECT_EQ (Utils::DeleteCloudSetup (controller(), "Studio.rux"), "");
    EXPECT_FALSE (Utils::DownloadSetupFromCloud (controller(), "Studio"));
    EXPECT_FALSE (archive.exists());
}

// Names that could lead outside the folder, or that name no file, are turned down before any
// request is made.
TEST_F (SetupBackup, ADownloadNameThatIsNoFileNameSendsNothing)
{
    for (const char* name : { "../x", "a/b", "", ".." })
    {
        SCOPED_TRACE (name);
        // Counted for each name, so every refusal has to add exactly one log line: neither silence
        // nor a cascade of follow-up errors passes.
        const int linesBefore = cloud.rig.capturedLog.lines().size();
        EXPECT_FALSE (Utils::DownloadSetupFromCloud (controller(), name));
        EXPECT_EQ (cloud.rig.capturedLog.lines().size(), linesBefore + 1);
    }
    EXPECT_TRUE (cloud.server().requests().empty());
    // The archive is named after the setup, so "../x" would have landed as x.zip beside the Setup
    // Files folder.
    EXPECT_FALSE (setupFiles().getParentDirectory().getChildFile ("x.zip").exists());
}

TEST_F (SetupBackup, TheSaveShowsItsStepsAndStoresTheSetupWithItsDataFolder)
{
    // A setup.zip left from before must be replaced, not added to; the count of three entries
    // below would catch anything carried over.
    ASSERT_TRUE (setupFiles().getChildFile ("setup.zip").replaceWithText ("left over"));
    EXPECT_EQ (save(), "success");

    EXPECT_EQ (reporter.statusMessages(), juce::StringArray ({ "Getting ready to start...", "Compressing setup file...",
                                                               "Uploading setup file to Cloud...", "Finalizing..." }));
    // One value per step message. JUCE progress bars treat a value outside 0 to 1 as
    // indeterminate, so -1.0 shows activity without a percentage.
    EXPECT_EQ (reporter.progress(), std::vector<double> (4, -1.0));
    const auto stored = backups.storedSetups();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].first, "Studio");
    const juce::StringArray entries = entriesOf (stored[0].second);
    ASSERT_EQ (entries.size(), 3);
    EXPECT_EQ (entries[0], "Studio.rux");
    // The setup file must come first in the archive, but the order of the data files is not part
    // of the check, so the rest is sorted before comparing.
    juce::StringArray rest (entries);
    rest.remove (0);
    rest.sort (false);
    EXPECT_EQ (rest, juce::StringArray ({ "_Studio/Group 1/a.txt", "_Studio/Group 2/b.txt" }));
    EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists());
}

TEST_F (SetupBackup, ASetupWithoutDataFolderIsStoredAloneAndOneNeverWrittenIsNotSent)
{
    // A missing data folder is a valid state: the save succeeds with the setup file as the single
    // entry.
    ASSERT_TRUE (setupFiles().getChildFile ("_Studio").deleteRecursively());
    EXPECT_EQ (save(), "success");
    ASSERT_EQ (backups.storedSetups().size(), 1u);
    EXPECT_EQ (entriesOf (backups.storedSetups()[0].second), juce::StringArray ({ "Studio.rux" }));

    cloud.server().clearRequests();
    // With the setup file itself gone there is nothing to back up, so the save returns an empty
    // result, sends no upload and leaves no setup.zip.
    ASSERT_TRUE (setupFile.deleteFile());
    EXPECT_EQ (save(), "");
    EXPECT_TRUE (cloud.requestsTo ("upload-setup.php").empty());
    EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists());
}

TEST_F (SetupBackup, OnlyAReplySayingExactlySuccessIsASuccess)
{
    struct Row
    {
        int status;
        const char* body;
        const char* result;
    };
    // Only the status field of the body decides. An HTTP 500 whose body says "success" counts as
    // success, while HTTP 200 with "Success" does not, because the comparison is case-sensitive.
    // Text that is not JSON gives an empty result too.
    const Row rows[] {
        { 500, R"({"status":"success"})", "success" },
        { 200, R"({"status":"Success"})", "" },
        { 200, "<html>", "" },
        { 409, R"({"status":"SpaceFull"})", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.body);
        sim::CloudRoute route;
        route.status = row.status;
        route.body = row.body;
        // The fixed route answers in place of the backup service, so the reply can be chosen for
        // each row.
        cloud.server().setRoute ("POST", kRoot + "upload-setup.php", route);
        EXPECT_EQ (save(), row.result);
        // The temporary archive goes away after failed uploads as well as after successful ones.
        EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists());
    }
}

// Pins down the service's own rules, which the other tests lean on: three setups at most, the ids
// and token of one account.
TEST_F (SetupBackup, TheStandInKeepsThreeSetupsForTheAccountOnly)
{
    const juce::File archive = setupFiles().getChildFile ("setup.zip");
    ASSERT_TRUE (archive.replaceWithText ("zip"));
    for (const char* name : { "A", "B", "C" })
        EXPECT_EQ (Utils::UploadSetupToCloud (controller(), "1207", "5001", name), R"({"status":"success"})");
    EXPECT_EQ (Utils::CheckUserSpace (controller(), "D"), R"({"status_code":200,"space_status":"Full"})");
    EXPECT_EQ (Utils::CheckUserSpace (controller(), "B"), R"({"status_code":200,"space_status":"Full"})")
        << "full whenever three are stored, the setup's own name among them";
    // A fourth name is refused, yet "B" is accepted below although the space check said Full:
    // replacing a stored name does not add to the count.
    EXPECT_EQ (Utils::UploadSetupToCloud (controller(), "1207", "5001", "D"), R"({"status":"SpaceFull"})");
    ASSERT_TRUE (archive.replaceWithText ("newer"));
    EXPECT_EQ (Utils::UploadSetupToCloud (controller(), "1207", "5001", "B"), R"({"status":"success"})");
    // The replaced "B" keeps its place between "A" and "C", and just its bytes change.
    const std::vector<std::pair<std::string, std::string>> kept { { "A", "zip" }, { "B", "newer" }, { "C", "zip" } };
    EXPECT_EQ (backups.storedSetups(), kept);

    // User 1208 is not the logged-in account, so the upload is refused although the Bearer token
    // is the right one.
    EXPECT_EQ (Utils::UploadSetupToCloud (controller(), "1208", "5001", "E"), R"({"status_code":400})");
    EXPECT_EQ (Utils::DeleteCloudSetup (controller(), "B.rux"), R"({"status":"success"})");
    EXPECT_EQ (backups.storedSetups().size(), 2u);

    // Changes the token on the controller's side alone, so the service no longer recognises it.
    // The refusal arrives as an ordinary body, not as an empty string.
    controller().cloudUser.update ([] (CloudUserState& user) { user.accessToken = "not-a-live-token"; });
    EXPECT_EQ (controller().listCloudSetups(), R"({"status_code":401})");
}

// ---- opening and replacing backups ----

// Every file below the folder (links not followed) with its bytes, by relative path.
std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& folder)
{
    // Ordered by path, so two snapshots compare equal exactly when the same paths hold the same
    // bytes. Empty folders do not appear in it.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        (void) file.loadFileAsData (bytes);
        files[file.getRelativePathFrom (folder)] = bytes;
    }
    return files;
}

TEST_F (SetupBackup, OpeningShowsItsStepsAndReplacingArchivesBeforeItDeletes)
{
    // Gives the open and the replace a stored backup to work on.
    ASSERT_EQ (save(), "success");
    testsupport::RecordingProgressReporter opening;
    // Opening reports "Success" with a capital, while saving and replacing report "success";
    // comparisons of these results must keep to the right spelling.
    EXPECT_EQ (cloud::openSetupFromCloud (controller(), opening, "Studio", nullptr), "Success");
    EXPECT_EQ (opening.statusMessages(),
               juce::StringArray ({ "Getting ready to start...", "Downloading Studio.rux from Cloud...", "Extracting files..." }));
    for (const double value : opening.progress())
        EXPECT_EQ (value, -1.0);

    testsupport::RecordingProgressReporter replacing;
    // With true, the stored backup is first copied down and unpacked, which gives the first two
    // messages; with false, as further down, the steps start at compressing. Compressing comes
    // before deleting so that a setup that cannot be packed never costs the stored backup.
    EXPECT_EQ (cloud::replaceCloudSetup (controller(), replacing, "Studio.rux", true), "success");
    EXPECT_EQ (replacing.statusMessages(),
               juce::StringArray ({ "Copying Studio.rux from the Cloud...", "Extracting files...", "Compressing setup file...",
                                    "Deleting old setup from the Cloud...", "Uploading setup file to Cloud...", "Finalizing..." }));

    // A setup that cannot be archived costs no backup.
    cloud.server().clearRequests();
    // Points the controller at a file that does not exist, which makes the compressing step fail.
    controller().currentSetupPath = setupFiles().getChildFile ("Never saved.rux").getFullPathName();
    testsupport::RecordingProgressReporter unsaved;
    EXPECT_EQ (cloud::replaceCloudSetup (controller(), unsaved, "Studio.rux", false), "");
    EXPECT_EQ (unsaved.statusMessages(), juce::StringArray ({ "Compressing setup file..." }));
    EXPECT_TRUE (cloud.requestsTo ("delete-setup.php").empty());
    EXPECT_EQ (backups.storedSetups().size(), 1u);
}

// Archives and names from the cloud that must change nothing here.
TEST_F (SetupBackup, HostileArchivesAndNamesLeaveTheSetupFilesAsTheyWere)
{
    // The snapshot follows the save, so it already reflects the save's own clean-up and any later
    // difference comes from the open.
    ASSERT_EQ (save(), "success");
    const auto before = filesBelow (setupFiles());
    struct Row
    {
        const char* what;
        std::string archive;
        const char* setupName;
        const char* result;
    };
    // A zip holds a symbolic link as an entry whose data is the target path, with attributes
    // marking it as a link. The archive is built with the target as plain data first, then that
    // entry is marked in the finished bytes.
    std::string withLink = testsupport::buildZip ({ { "Studio.rux", "doc" }, { "_Studio/link.txt", "/etc/passwd" } });
    testsupport::markAsLink (withLink, "_Studio/link.txt");
    // The first two rows reach the server and fail at unpacking. The last two have names that are
    // refused earlier, so their archive text is never served.
    const Row rows[] {
        { "a link entry", withLink, "Studio", "UnzipFailed" },
        { "no archive", "<html>", "Studio", "UnzipFailed" },
        { "a listed name leading out", "", "../../x", "DownloadFailed" },
        { "a listed name with a line break", "", "x\ny", "DownloadFailed" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        sim::CloudRoute route;
        route.status = row.archive == "<html>" ? 500 : 200;
        route.body = row.archive;
        cloud.server().setRoute ("GET", kRoot + "download-setup.php", route);
        cloud.server().clearRequests();
        testsupport::RecordingProgressReporter opening;
        EXPECT_EQ (cloud::openSetupFromCloud (controller(), opening, row.setupName, nullptr), row.result);
        // Separates the two kinds of failure: a refused name sends no request, a bad archive is
        // fetched exactly once.
        EXPECT_EQ (cloud.requestsTo ("download-setup.php").size(), juce::String (row.result) == "DownloadFailed" ? 0u : 1u);
        // The snapshot covers the whole folder, so a downloaded Studio.zip left behind would fail
        // this as well.
        EXPECT_TRUE (filesBelow (setupFiles()) == before) << "nothing written, nothing removed";
        EXPECT_FALSE (setupFiles().getSiblingFile ("evil.txt").exists());
    }
}

// Every file and folder below the folder by relative path, with the names the framework's own
// listings skip ("...") among them.
std::set<std::string> namesBelow (const juce::File& folder)
{
    // Folders are listed too, so a leftover staging folder without files shows up here, where
    // filesBelow would miss it.
    std::set<std::string> names;
    const std::filesystem::path root (folder.getFullPathName().toStdString());
    for (const auto& item : std::filesystem::recursive_directory_iterator (root))
        names.insert (std::filesystem::relative (item.path(), root).string());
    return names;
}

// A backup archive installs its own setup file and data folder and nothing else; without that
// setup file it changes nothing.
TEST_F (SetupBackup, AnArchiveInstallsOnlyTheSetupItIsNamedFor)
{
    ASSERT_EQ (save(), "success");
    // Neighbouring setups that the archives below try to overwrite; each file holds its own name,
    // so a replaced one is noticed.
    for (const char* name : { "Other.rux", "Keep.rux", "_Keep/Group 1/k.txt" })
        ASSERT_TRUE (setupFiles().getChildFile (name).create().wasOk() && setupFiles().getChildFile (name).replaceWithText (name));
    const auto before = filesBelow (setupFiles());
    const auto serve = [this] (const std::string& archive) {
        sim::CloudRoute route;
        route.body = archive;
        cloud.server().setRoute ("GET", kRoot + "download-setup.php", route);
    };

    // The data file belongs to Studio, but without Studio.rux even that must not be installed.
    serve (testsupport::buildZip ({ { "_Studio/Group 1/a.txt", "from the cloud" }, { "Other.rux", "not this one" } }));
    EXPECT_EQ (cloud::openSetupFromCloud (controller(), reporter, "Studio", nullptr), "NoSetupFile");
    EXPECT_TRUE (filesBelow (setupFiles()) == before) << "nothing written, nothing removed";
    EXPECT_TRUE (cloud.rig.capturedLog.has ("In CloudOpenThread.run(), NoSetupFile"));

    // Only the first two entries belong to Studio. The others aim at neighbours, at the parent
    // folder or at names made of dots; "_Studio/../Other.rux" starts with the right folder yet
    // resolves to a neighbour, so checking the prefix alone would not be enough.
    serve (testsupport::buildZip ({ { "Studio.rux", "doc" },
                                    { "_Studio/Group 9/x.txt", "x" },
                                    { "Other.rux", "replaced" },
                                    { "_Keep", "a file in place of a data folder" },
                                    { "Keep.rux/", "" },
                                    { "../evil.txt", "evil" },
                                    { "...", "dots" },
                                    { "_Studio/...", "dots" },
                                    { "_Studio/../Other.rux", "replaced" } }));
    EXPECT_EQ (cloud::openSetupFromCloud (controller(), reporter, "Studio", nullptr), "Success");
    // The data folder is replaced, not merged: the old a.txt and b.txt are dropped from the
    // expected files, and Group 9/x.txt is the one data file left.
    auto expected = before;
    // No increment in the loop header, because erase already returns the next entry; advancing
    // after it as well would skip one.
    for (auto entry = expected.begin(); entry != expected.end();)
        entry = entry->first.startsWith ("Studio.rux") || entry->first.startsWith ("_Studio") ? expected.erase (entry) : std::next (entry);
    // The length is given explicitly so the terminating zero of the literal is not counted.
    expected["Studio.rux"] = juce::MemoryBlock ("doc", 3);
    expected["_Studio/Group 9/x.txt"] = juce::MemoryBlock ("x", 1);
    EXPECT_TRUE (filesBelow (setupFiles()) == expected) << "the setup replaced, every other file as it was";
    EXPECT_EQ (namesBelow (setupFiles()),
               (std::set<std::string> { "Studio.rux", "_Studio", "_Studio/Group 9", "_Studio/Group 9/x.txt", "Other.rux",
                                        "Keep.rux", "_Keep", "_Keep/Group 1", "_Keep/Group 1/k.txt" }))
        << "no staging folder, nothing named only with dots";
    EXPECT_FALSE (setupFiles().getSiblingFile ("evil.txt").exists());
    // Each skipped entry is logged under the name it has in the archive, so the log tells which
    // entries were left out.
    for (const char* skipped : { "Other.rux", "_Keep", "Keep.rux/", "../evil.txt", "...", "_Studio/...", "_Studio/../Other.rux" })
        EXPECT_TRUE (cloud.rig.capturedLog.has (juce::String ("\tSkipped ") + skipped + " in Studio.zip: not part of the setup Studio"))
            << skipped;
}

// Open from Cloud takes back whatever a save sends: a setup beyond that is refused before it is
// packed, and one just below the old reply limit comes back whole.
TEST_F (SetupBackup, WhatASaveSendsOpenFromCloudTakesBack)
{
    // Sparse files: measured by their size, never packed.
    const auto takeOf = [this] (const juce::String& name, juce::int64 bytes) {
        // Seeks to the last byte and writes only that one. For 70 MiB that is offset 73400319,
        // which gives a file of 73400320 bytes.
        juce::FileOutputStream out (setupFiles().getChildFile ("_Studio/Group 1/" + name));
        return out.openedOk() && out.setPosition (bytes - 1) && out.writeByte (1);
    };
    struct Row
    {
        const char* what;
        int takes;
        juce::int64 bytesEach;
        const char* told;
    };
    // Each row breaks one limit and keeps the other: a single 70 MiB file is over 64 but within
    // 256 in total, while five of 60 MiB are each under 64 but come to 300.
    const Row rows[] {
        { "one file beyond what a file may unpack to", 1, 70 * 1024 * 1024,
          "The setup is too large for the Cloud: its files take 70.0 MB, the largest of them, _Studio/Group 1/big0.wav, 70.0 MB. "
          "A setup in the Cloud may take at most 256.0 MB, each of its files at most 64.0 MB." },
        { "files beyond what an archive may unpack to", 5, 60 * 1024 * 1024,
          "The setup is too large for the Cloud: its files take 300.0 MB, the largest of them, _Studio/Group 1/big0.wav, 60.0 MB. "
          "A setup in the Cloud may take at most 256.0 MB, each of its files at most 64.0 MB." },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The first file is one byte larger than the rest, so the message must name big0.wav
        // whatever order the files are listed in. One byte does not change the size shown with one
        // decimal.
        for (int i = 0; i < row.takes; ++i)
            ASSERT_TRUE (takeOf ("big" + juce::String (i) + ".wav", row.bytesEach + (i == 0 ? 1 : 0)));
        cloud.server().clearRequests();
        juce::String refusal;
        EXPECT_EQ (cloud::saveSetupToCloud (controller(), reporter, nullptr, &refusal), "");
        EXPECT_EQ (refusal, row.told);
        // The same when the space is full: the backup to give up is not even copied.
        juce::String notice;
        EXPECT_EQ (cloud::replaceCloudSetup (controller(), reporter, "Other.rux", true, &notice), "");
        EXPECT_EQ (notice, row.told);
        EXPECT_TRUE (cloud.requestsTo ("upload-setup.php").empty());
        EXPECT_TRUE (cloud.requestsTo ("download-setup.php").empty());
        EXPECT_TRUE (cloud.requestsTo ("delete-setup.php").empty());
        EXPECT_FALSE (setupFiles().getChildFile ("setup.zip").exists());
        // Needed before the next row: the leftover would add to the total, and as a JUCE output
        // stream does not truncate an existing file, big0.wav would keep its 70 MiB.
        for (const auto& take : setupFiles().getChildFile ("_Studio/Group 1").findChildFiles (juce::File::findFiles, false, "big*"))
            ASSERT_TRUE (take.deleteFile());
    }

    // 66 MiB that do not compress, in two takes: more than a reply in memory may hold.
    juce::MemoryBlock noise (33 * 1024 * 1024);
    // Random bytes keep the archive from shrinking below 64 MiB, and the fixed seed makes each run
    // use the same data.
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    for (const char* name : { "_Studio/Group 1/n1.wav", "_Studio/Group 2/n2.wav" })
        ASSERT_TRUE (setupFiles().getChildFile (name).replaceWithData (noise.getData(), noise.getSize()));
    ASSERT_EQ (save(), "success");
    // Confirms the premise: if the stored archive were smaller, the open below would not show that
    // large replies work.
    ASSERT_GT (backups.storedSetups().at (0).second.size(), (size_t) 64 * 1024 * 1024);
    // Removed so that the file measured at the end can only have come out of the archive.
    ASSERT_TRUE (setupFiles().getChildFile ("_Studio").deleteRecursively());
    EXPECT_EQ (cloud::openSetupFromCloud (controller(), reporter, "Studio", nullptr), "Success");
    EXPECT_EQ (setupFiles().getChildFile ("_Studio/Group 2/n2.wav").getSize(), (juce::int64) noise.getSize());
}

// Cancel while Open from Cloud unpacks: the unpacking stops and nothing local changes.
TEST_F (SetupBackup, CancelWhileUnpackingChangesNothing)
{
    juce::MemoryBlock noise (1024 * 1024);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (setupFiles().getChildFile ("_Studio/Group 1/n.wav").replaceWithData (noise.getData(), noise.getSize()));
    ASSERT_EQ (save(), "success");
    // Makes the local setup differ from the backup after the save, so installing even the setup
    // file would show in the snapshot.
    ASSERT_TRUE (setupFile.replaceWithText ("newer here"));
    const auto before = filesBelow (setupFiles());

    // The user's Cancel as the unpacking begins.
    struct CancelAtExtraction : testsupport::RecordingProgressReporter
    {
        // Records the message first, then asks for the exit. The step message arrives after the
        // download and before the unpacking, so the cancel falls at the same point in every run.
        void setStatusMessage (const juce::String& message) override
        {
            RecordingProgressReporter::setStatusMessage (message);
            if (message == "Extracting files...")
                requestExit();
        }
    } cancelling;
    // A cancel during unpacking is reported with the same result as a failed download, not as
    // "UnzipFailed".
    EXPECT_EQ (cloud::openSetupFromCloud (controller(), cancelling, "Studio", nullptr), "DownloadFailed");
    EXPECT_TRUE (filesBelow (setupFiles()) == before);
    EXPECT_EQ (namesBelow (setupFiles()).count ("Studio.zip"), 0u);
    for (const auto& name : namesBelow (setupFiles()))
        EXPECT_FALSE (juce::String (name).startsWith (".staging")) << name;
}

// The accuracy of a whole round trip: a large setup saved, removed here and opened again.
TEST_F (SetupBackup, ALargeSetupComesBackByteForByte)
{
    constexpr int kNodes = 123;
    constexpr int kGroups = 15;
    constexpr int kDataFiles = 20;
    // Passed to the model, so it is declared first and outlives it.
    NodeListLock lock;
    setuptest::OpenSetupModel model { lock };
    model.setStamp ("5.1.1");
    // Serials run from 200000 to 200122, so no two nodes are alike. The shared pointer takes over
    // ownership of the node that release() gives up.
    for (int i = 0; i < kNodes; ++i)
        model.nodes.push_back (std::shared_ptr<NodeRecord> (
            nodetest::nodeFromBlock ("Model:V830A\r\nSerial:" + juce::String (200000 + i) + "\r\n").release()));
    for (int i = 0; i < kGroups; ++i)
        model.addGroup();
    ASSERT_EQ (model.groupCount(), kGroups);
    const juce::File document = setupFiles().getChildFile ("Large.rux");
    {
        // The inner scope closes the stream, and so flushes it, before the document is copied and
        // archived below.
        juce::FileOutputStream out (document);
        ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
        ASSERT_TRUE (model.writeFile (&out));
    }
    juce::Random random (99);
    for (int i = 0; i < kDataFiles; ++i)
    {
        // Sizes grow from 1000 to 19943 bytes, so no two takes have the same length and a swapped
        // pair cannot go unnoticed.
        juce::MemoryBlock bytes ((size_t) (1000 + 997 * i));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        // The group number wraps round: takes 0 to 14 go to Group 1 to Group 15, and takes 15 to
        // 19 to Group 1 to Group 5, so some groups hold two files.
        const juce::File file = setupFiles().getChildFile ("_Large/Group " + juce::String (i % kGroups + 1) + "/take" + juce::String (i) + ".wav");
        ASSERT_TRUE (file.create().wasOk() && file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    controller().currentSetupPath = document.getFullPathName();
    // Kept beside the Setup Files folder, so the reference copy is neither backed up nor touched
    // by the open.
    const juce::File scratch = setupFiles().getSiblingFile ("large-before");
    ASSERT_TRUE (scratch.createDirectory());
    ASSERT_TRUE (document.copyFileTo (scratch.getChildFile ("Large.rux")));
    ASSERT_TRUE (setupFiles().getChildFile ("_Large").copyDirectoryTo (scratch.getChildFile ("_Large")));
    const auto before = filesBelow (scratch);

    ASSERT_EQ (save(), "success");
    // With the local files gone, whatever is compared afterwards must have come from the cloud.
    ASSERT_TRUE (document.deleteFile() && setupFiles().getChildFile ("_Large").deleteRecursively());
    EXPECT_EQ (cloud::openSetupFromCloud (controller(), reporter, "Large", nullptr), "Success");

    // Collected from the Large setup alone, because the fixture's Studio setup lies in the same
    // folder. The paths found below _Large get that prefix back so they match the reference copy's
    // keys.
    std::map<juce::String, juce::MemoryBlock> after;
    after["Large.rux"] = {};
    (void) document.loadFileAsData (after["Large.rux"]);
    for (const auto& [path, bytes] : filesBelow (setupFiles().getChildFile ("_Large")))
        after["_Large/" + path] = bytes;
    int differences = 0;
    juce::int64 totalBytes = 0;
    for (const auto& [path, bytes] : before)
    {
        totalBytes += (juce::int64) bytes.getSize();
        const auto found = after.find (path);
        differences += found == after.end() || found->second != bytes ? 1 : 0;
    }
    differences += (int) after.size() - (int) before.size();
    // On the error stream: the rig's captured log holds the standard output while it lives.
    std::fprintf (stderr, "cloud backup round trip: 1 setup, %d files, %lld bytes, %d differences\n", (int) before.size(),
                  (long long) totalBytes, differences);
    std::fflush (stderr);
    // One document and twenty takes, 21 files, which shows that the reference copy was complete
    // and the comparison not an empty one.
    EXPECT_EQ (before.size(), (size_t) kDataFiles + 1);
    EXPECT_EQ (differences, 0);
    EXPECT_FALSE (setupFiles().getChildFile ("Large.zip").exists());
    (void) scratch.deleteRecursively();
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
