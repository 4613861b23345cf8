/*
 * Checks how the Utils functions fetch microphone and headphone correction files from the cloud,
 * store them and load them into the active group. Each test sets the server's reply, calls one of
 * the functions and then looks at the request, the log and the files in the microphones or system
 * folder. The two kinds differ in their rules: a microphone download can fall back on the desktop
 * and on an earlier file, and a headphone file must have a minimum size and name the headphone
 * asked for.
 */
#include "adapter/Adapter.h"
#include "cloud/Utils.h"
#include "core/GroupRecord.h"
#include "core/NodeListLock.h"
#include "platform/HttpClient.h"
#include "platform/KnownFolders.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "support/core/CloudStandInRig.h"
#include "support/core/ControllerRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Lock = std::lock_guard<NodeListLock>;
using Outcome = cloud::HeadphoneEqLoad::Outcome;

// The path in front of each script name, on the server as in the expected requests.
const std::string kFitora = sim::CloudServer::kFitoraRootPath;
const juce::String kNoCorrection
    = "Failed to find correction data for the given serial number from the cloud, please check the serial number and your internet connection.";

// The controller on the reference controller, its cloud the stand-in with its correction files.
class CorrectionFiles : public ::testing::Test
{
protected:
    // The controller is connected last, when both it and the server are running.
    void SetUp() override
    {
        rig.addAdapter (6);
        ASSERT_TRUE (rig.start());
        ASSERT_TRUE (cloud.started);
        cloud.connect (*rig.controller);
    }

    MainController& controller() { return *rig.controller; }
    juce::File microphones() const { return rig.controller->microphonesFolder; }
    juce::File system() const { return rig.controller->systemFolder; }
    static juce::File desktop() { return platform::knownFolder (platform::KnownFolder::desktop); }

    // Sets a fixed reply for one script, in place of what the correction files would answer. By
    // default the whole body is sent; a smaller bodyBytesSent breaks the reply off after that many
    // bytes.
    void answer (const std::string& script, int status, const std::string& body, size_t bodyBytesSent = std::string::npos)
    {
        sim::CloudRoute route;
        route.status = status;
        route.body = body;
        route.bodyBytesSent = bodyBytesSent;
        cloud.server->setRoute ("GET", kFitora + script, route);
    }

    size_t requestCount() const { return cloud.server->requests().size(); }
    // The log line for a failed request. The tests count it to tell a request that failed from a
    // reply that was merely unwelcome.
    juce::String failedLine (const char* script) const { return "Using URL " + rig.controller->cloudFitoraUrl + script + " failed!"; }

    juce::String groupHeadphoneSerial()
    {
        // The active group belongs to the node list, so it is read under that list's lock, and the
        // serial leaves the function as a copy.
        const Lock lock (rig.controller->nodeListMutex);
        return rig.controller->getActiveGroup()->headphone.get().sn;
    }

    // The order of these three matters: the server takes its folder from the rig, and the
    // correction files are served by that server.
    controllertest::ControllerRig rig;
    controllertest::CloudStandInRig cloud { rig.folders.root };
    sim::CloudCorrectionFiles files { *cloud.server };
};

TEST_F (CorrectionFiles, DownloadsAreNamedByTypeAndTheSerialsValue)
{
    answer ("download-mic.php", 200, "scripted file");
    struct Row
    {
        const char* serial;
        const char* type;
        const char* expected;
    };
    // The filter's name depends on the serial's value, with the change at 200000: 199999 gives
    // U720A and 200000 gives V800A. A leading space does not alter the value but stays in the file
    // name. Corrections are named U720A on both sides of the limit.
    const Row rows[] {
        { "199999", "filter", "HovrinU720A199999_filter.json" },
        { "200000", "filter", "HovrinV800A200000_filter.json" },
        { " 200000", "filter", "HovrinV800A 200000_filter.json" },
        { "199999", "correction", "HovrinU720A199999.txt" },
        { "200000", "correction", "HovrinU720A200000.txt" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.serial) + " " + row.type);
        EXPECT_TRUE (Utils::DownloadMicFileFromCloud (controller(), row.serial, row.type));
        EXPECT_EQ (microphones().getChildFile (row.expected).loadFileAsString(), "scripted file");
        const auto request = cloud.server->requests().back();
        EXPECT_EQ (request.path, kFitora + "download-mic.php");
        // The serial goes out exactly as given, so the third row sends its space as well.
        EXPECT_EQ (request.fields, (std::vector<std::pair<std::string, std::string>> { { "mic_sn", row.serial }, { "file_type", row.type } }));
        EXPECT_TRUE (request.headerValues ("Authorization").empty());
    }
    // Five rows give five different names, so the count also shows that no row left a second file
    // behind.
    EXPECT_EQ (microphones().findChildFiles (juce::File::findFiles, false).size(), (int) std::size (rows));
}

TEST_F (CorrectionFiles, TheCheckJudgesTheBodyWhateverTheStatus)
{
    // The first three answers come from the served correction files; the fixed replies take over
    // further down.
    EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), "123456", "correction"), "MicFoundInCloud");
    EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), "123456", "filter"), "MicFoundInCloud");
    EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), "ABC", "correction"), "NotFoundInCloud");
    const auto request = cloud.server->requests().back();
    // The check names its field mic_serial, while the download sends mic_sn.
    EXPECT_EQ (request.fields, (std::vector<std::pair<std::string, std::string>> { { "mic_serial", "ABC" }, { "file_type", "correction" } }));
    EXPECT_TRUE (request.headerValues ("Authorization").empty());

    // The word in the body decides, so even a 404 counts as found here.
    answer ("check-mic.php", 404, R"({"message":"MicFileExists"})");
    EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), "ABC", "correction"), "MicFoundInCloud") << "the status does not count";
    // A body that carries no known word gives an empty answer, which is neither found nor not
    // found. No failure is logged, because a reply did arrive.
    answer ("check-mic.php", 500, "<html>");
    EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), "123456", "correction"), "");
    EXPECT_EQ (rig.capturedLog.count (failedLine ("check-mic.php")), 0);

    // Now the request itself fails. The caller gets the same empty answer as for the unusable
    // body, and only the log tells the two apart.
    cloud.server->stop();
    EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), "123456", "correction"), "");
    EXPECT_TRUE (rig.capturedLog.has (failedLine ("check-mic.php")));
}

TEST_F (CorrectionFiles, WithoutA200TheDesktopsCorrectionFileIsCopied)
{
    const juce::File onDesktop = desktop().getChildFile ("HovrinU720A123456.txt");
    // Both the cloud download and the desktop copy end up under this name.
    const juce::File target = microphones().getChildFile ("HovrinU720A123456.txt");
    ASSERT_TRUE (desktop().createDirectory());

    // Neither the cloud nor the desktop: false.
    answer ("download-mic.php", 404, R"({"message":"MicFileNotFound"})");
    EXPECT_FALSE (Utils::DownloadMicFileFromCloud (controller(), "123456", "correction"));
    EXPECT_FALSE (target.exists());

    ASSERT_TRUE (onDesktop.replaceWithText ("from the desktop"));
    // A filter is asked for, yet the fallback copies the correction and reports true. For a
    // filter, true therefore does not prove that the filter file exists, as the missing
    // _filter.json below shows.
    EXPECT_TRUE (Utils::DownloadMicFileFromCloud (controller(), "123456", "filter")) << "the fallback looks for the correction";
    EXPECT_EQ (target.loadFileAsString(), "from the desktop");
    EXPECT_FALSE (microphones().getChildFile ("HovrinU720A123456_filter.json").exists());
    EXPECT_EQ (rig.capturedLog.count (failedLine ("download-mic.php")), 0) << "a status is no failed request";

    // Without this the next call could return true because of the copy made before, and the
    // fallback would go untested.
    ASSERT_TRUE (target.deleteFile());
    cloud.server->stop();
    EXPECT_TRUE (Utils::DownloadMicFileFromCloud (controller(), "123456", "correction"));
    EXPECT_EQ (target.loadFileAsString(), "from the desktop");
    EXPECT_TRUE (rig.capturedLog.has (failedLine ("download-mic.php")));

    // With the copy, the desktop's file and the server all gone, no source is left.
    ASSERT_TRUE (target.deleteFile() && onDesktop.deleteFile());
    EXPECT_FALSE (Utils::DownloadMicFileFromCloud (controller(), "123456", "correction"));
    EXPECT_FALSE (Utils::CopyMicFileToDspFolder (controller(), "123456"));
}

TEST_F (CorrectionFiles, OnlyAWhole200ReplyReplacesAnEarlierFile)
{
    const juce::File target = microphones().getChildFile ("HovrinU720A123456.txt");
    ASSERT_TRUE (microphones().createDirectory() && target.replaceWithText ("the earlier correction"));

    // A reply with status 200 that promises 4000 bytes and ends after 1000. The status alone must
    // not let it replace the file.
    answer ("download-mic.php", 200, std::string (4000, 'x'), 1000);
    // True means that a correction file is in place, not that a new one has arrived.
    EXPECT_TRUE (Utils::DownloadMicFileFromCloud (controller(), "123456", "correction")) << "the earlier file is there";
    EXPECT_EQ (target.loadFileAsString(), "the earlier correction");
    answer ("download-mic.php", 404, "<html>gone</html>");
    EXPECT_TRUE (Utils::DownloadMicFileFromCloud (controller(), "123456", "correction"));
    EXPECT_EQ (target.loadFileAsString(), "the earlier correction");
    EXPECT_EQ (microphones().findChildFiles (juce::File::findFiles, false).size(), 1) << "no temporary file is left";

    // The same call with a complete reply does replace the file, so the results above are not due
    // to a file that can't be overwritten.
    answer ("download-mic.php", 200, "the new correction");
    EXPECT_TRUE (Utils::DownloadMicFileFromCloud (controller(), "123456", "correction"));
    EXPECT_EQ (target.loadFileAsString(), "the new correction");
}

TEST_F (CorrectionFiles, ASerialThatNamesNoFileSendsNothing)
{
    // Used as a file name, the first would lead out of the folder and the second into a subfolder.
    for (const char* serial : { "../x", "a/b" })
    {
        SCOPED_TRACE (serial);
        EXPECT_FALSE (Utils::DownloadMicFileFromCloud (controller(), serial, "correction"));
        EXPECT_FALSE (Utils::DownloadMicFileFromCloud (controller(), serial, "filter"));
        EXPECT_EQ (Utils::CheckMicFileInCloud (controller(), serial, "correction"), "");
        EXPECT_FALSE (Utils::DownloadHPFileFromCloud (controller(), serial));
        // For the loading function a refused serial looks the same as a file that was not found.
        EXPECT_EQ (Utils::LoadHeadphoneEqFromCloud (controller(), serial).outcome, Outcome::missing);
    }
    EXPECT_FALSE (Utils::DownloadHPFileFromCloud (controller(), "")) << "\".json\" names no headphone";
    // Covers all the calls above: the serial is refused before anything is sent, not after a
    // reply.
    EXPECT_EQ (requestCount(), 0u);
    EXPECT_FALSE (rig.folders.root.getChildFile ("x").exists());
    EXPECT_TRUE (rig.capturedLog.has ("Microphone serial refused, it names no file: \"../x\""));
    EXPECT_TRUE (rig.capturedLog.has ("Headphone serial refused, it names no file: \"a/b\""));
}

TEST_F (CorrectionFiles, ATrippedTokenEndsAHeldDownloadAtOnce)
{
    sim::CloudRoute held;
    // The server takes the request but holds back its answer, so the download can end early only
    // through its token.
    held.held = true;
    held.body = "never sent";
    cloud.server->setRoute ("GET", kFitora + "download-mic.php", held);
    cloud.server->setRoute ("GET", kFitora + "download-hp.php", held);

    // Both downloads go through the same steps, each with a token of its own, because a tripped
    // one would end the second download before it began.
    for (const bool headphone : { false, true })
    {
        SCOPED_TRACE (headphone ? "headphone" : "microphone");
        auto token = std::make_shared<platform::HttpCancelToken>();
        const size_t before = requestCount();
        auto download = std::async (std::launch::async, [&] {
            return headphone ? Utils::DownloadHPFileFromCloud (controller(), "1234", token)
                             : Utils::DownloadMicFileFromCloud (controller(), "123456", "correction", token);
        });
        // Waits up to 30 seconds, 3000 times 10 ms, for the request to reach the server. Tripping
        // the token earlier would test a download that never started.
        for (int i = 0; i < 3000 && requestCount() == before; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        ASSERT_GT (requestCount(), before) << "the download never asked";
        token->trip();
        // The reply is still held, so being ready within five seconds can only come from the
        // token.
        ASSERT_EQ (download.wait_for (std::chrono::seconds (5)), std::future_status::ready);
        EXPECT_FALSE (download.get());
    }
    EXPECT_EQ (microphones().findChildFiles (juce::File::findFiles, false).size(), 0);
    EXPECT_FALSE (system().getChildFile ("1234.json").exists());
    // A cancelled download is not a failed one, so neither script has a failure in the log.
    EXPECT_EQ (rig.capturedLog.count (failedLine ("download-mic.php")) + rig.capturedLog.count (failedLine ("download-hp.php")), 0);
    // Lets the held replies go before the fixture takes the server down.
    cloud.server->openGate();
}

TEST_F (CorrectionFiles, AHeadphoneReplyUnderTenBytesIsNoFile)
{
    const juce::File target = system().getChildFile ("1234.json");
    // Nine bytes, one below the limit; the ten bytes further down are the smallest reply that is
    // kept.
    answer ("download-hp.php", 200, "123456789");
    EXPECT_FALSE (Utils::DownloadHPFileFromCloud (controller(), "1234"));
    EXPECT_FALSE (target.exists());
    answer ("download-hp.php", 200, "1234567890");
    EXPECT_TRUE (Utils::DownloadHPFileFromCloud (controller(), "1234"));
    EXPECT_EQ (target.loadFileAsString(), "1234567890");

    // Unlike the microphone download, this one logs a 404 as a failed request.
    answer ("download-hp.php", 404, "<html>");
    EXPECT_FALSE (Utils::DownloadHPFileFromCloud (controller(), "5678"));
    EXPECT_TRUE (rig.capturedLog.has (failedLine ("download-hp.php")));
    EXPECT_FALSE (system().getChildFile ("5678.json").exists());
}

TEST_F (CorrectionFiles, AHeadphoneCorrectionLoadsIntoTheActiveGroup)
{
    // The file is stored under the serial with its suffix, while its text names only AB56. It
    // still loads, so the suffix does not count as a different name.
    files.seedHeadphoneFile ("AB56_VR", sim::CloudCorrectionFiles::headphoneText ("AB56"));
    struct Row
    {
        const char* serial;
        Outcome outcome;
        bool warning;
        const char* title;
        juce::String text;
    };
    // The missing serial comes last, so the check after the loop can show that the group kept the
    // headphone of the second row.
    const Row rows[] {
        { "1234_VR", Outcome::loaded, false, "Headphone EQ", "The headphone EQ loaded to Hovrin Z120A. [1234_VR]" },
        { "AB56_VR", Outcome::loaded, false, "Headphone EQ", "The headphone EQ loaded to Hovrin Z120A. [AB56_VR]" },
        { "ABC", Outcome::missing, true, "Error", kNoCorrection + " [ABC]" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.serial);
        const auto load = Utils::LoadHeadphoneEqFromCloud (controller(), row.serial);
        EXPECT_EQ (load.outcome, row.outcome);
        EXPECT_EQ (load.warning, row.warning);
        EXPECT_EQ (load.title, row.title);
        EXPECT_EQ (load.text, row.text);
        const auto request = cloud.server->requests().back();
        EXPECT_EQ (request.fields, (std::vector<std::pair<std::string, std::string>> { { "hp_serial", row.serial } }));
        EXPECT_TRUE (request.headerValues ("Authorization").empty());
    }
    EXPECT_EQ (groupHeadphoneSerial(), "AB56_VR") << "the missing one changed nothing";
    EXPECT_FALSE (system().getChildFile ("ABC.json").exists());

    // A file in the System folder is loaded without asking the cloud.
    const size_t before = requestCount();
    // The first row has already stored this file, so it loads from the folder, and the group
    // changes back from AB56_VR.
    EXPECT_EQ (Utils::LoadHeadphoneEqFromCloud (controller(), "1234_VR").outcome, Outcome::loaded);
    EXPECT_EQ (groupHeadphoneSerial(), "1234_VR");
    // This variant looks only in the folder: it reports a missing file and sends no request.
    EXPECT_EQ (Utils::LoadHeadphoneEqFile (controller(), "5678").outcome, Outcome::missing);
    EXPECT_EQ (requestCount(), before);

    // A file that names another headphone is not the one asked for.
    ASSERT_TRUE (system().getChildFile ("9999.json").replaceWithText (sim::CloudCorrectionFiles::headphoneText ("8888")));
    const auto other = Utils::LoadHeadphoneEqFile (controller(), "9999");
    EXPECT_EQ (other.outcome, Outcome::otherName);
    EXPECT_TRUE (other.warning);
    EXPECT_EQ (other.text, "Failed to load the headphone EQ to Hovrin Z120A! [9999]");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
