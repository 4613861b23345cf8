#include "CloudFitora.h"
#include "DownloadToFile.h"
#include "ResultArchive.h"
#include "Utils.h"

#include "core/CloudRequest.h"
#include "core/MainController.h"
#include "platform/TextDecoding.h"

#include <optional>
#include <utility>
#include <vector>

namespace cloud
{
std::atomic<CloudFitora*> cloudFitoraInstance { nullptr };
std::mutex cloudFitoraMutex;
} // namespace cloud

namespace
{
constexpr int kLegacyShortTimeoutMs = 3000;
constexpr int kLegacyDefaultTimeoutMs = 10000;
constexpr int kLegacyReportTimeoutMs = 5000;
constexpr int kLegacyProgressTimeoutMs = 2000;
constexpr int kLegacyTransferTimeoutMs = 300000;
constexpr int kLegacyRunTimeoutMs = 1200000;

constexpr const char* kLegacyDownloadFailed = "Failed to download calibration data from the Cloud.";
constexpr const char* kLegacyExtractFailed = "An error occurred while extracting calibration data to your computer.";
constexpr const char* kLegacyDataMissing = "Part of measurement data is missing. Please measure the RUX system again!";

bool isLegacyRunOutcome (const juce::String& result)
{
    return result == "FitoraDone" || result == "PreCalibrationFailed" || result == "FitoraFailed" || result == "FitoraCrashed";
}
} // namespace

struct CloudFitora::Request
{
    using Fields = std::vector<std::pair<juce::String, juce::String>>;

    Request (const char* verb, const char* scriptName, Fields requestFields, int timeout, bool isLogged)
        : method (verb), script (scriptName), fields (std::move (requestFields)), timeoutMs (timeout), logged (isLogged)
    {
    }

    juce::String method;
    juce::String script;
    Fields fields;
    int timeoutMs;
    bool logged;   // a request that could not be opened leaves the failure line
    std::optional<platform::HttpFilePart> filePart;
};

CloudFitora::CloudFitora (CloudFitoraOwner* ownerWindow, MainController& mainController, platform::HttpTransport* requestTransport)
    : owner (ownerWindow),
      controller (mainController),
      transport (requestTransport != nullptr ? *requestTransport : mainController.cloudTransport())
{
    workingFolder = juce::File (controller.workingFolder);
    uploadZip = workingFolder.getChildFile ("ToUpload.zip");
    downloadZip = workingFolder.getChildFile ("ToDownload.zip");
    duetFile = workingFolder.getChildFile ("duet.txt");
    errorFile = workingFolder.getChildFile ("error.txt");
    progressFile = workingFolder.getChildFile ("fitora.txt");
}

CloudFitora::~CloudFitora()
{
    stopTimer (kProgressTimerId);
    stopTimer (kKeepAliveTimerId);
    // A callback under way on another thread finishes before the members go.
    const std::lock_guard<std::mutex> progressLock (cloud::cloudFitoraMutex);
    const std::lock_guard<std::mutex> keepAliveLock (keepAliveMutex);
}

void CloudFitora::cancelRequests()
{
    cancelToken.trip();
}

void CloudFitora::renewCancelToken()
{
    cancelToken.renew();
}

platform::HttpRequest CloudFitora::httpRequestFor (const Request& request)
{
    platform::HttpRequest http;
    http.method = request.method;
    http.address = controller.cloudFitoraUrl + request.script;
    http.fields = request.fields;
    http.timeoutMs = request.timeoutMs;
    if (request.filePart.has_value())
        http.fileParts.push_back (*request.filePart);
    http.multipart = request.filePart.has_value();
    http.cancel = cancelToken.current();
    return http;
}

CloudFitora::Answer CloudFitora::ask (const Request& request)
{
    const platform::HttpRequest http = httpRequestFor (request);
    const platform::HttpReply reply = transport.send (http);
    if (! reply.opened)
    {
        if (request.logged)
            juce::Logger::writeToLog (cloudrequest::failedLine (http.address));
        return {};
    }
    // The status code is not looked at: an error page is a reply like any other.
    return { true, platform::decodeExternalText (static_cast<const char*> (reply.body.getData()), reply.body.getSize()) };
}

bool CloudFitora::fetchInto (const Request& request, const juce::File& target)
{
    const platform::HttpRequest http = httpRequestFor (request);
    const platform::HttpReply reply = cloud::downloadToFile (transport, http, target, false);
    if (! reply.opened && request.logged)
        juce::Logger::writeToLog (cloudrequest::failedLine (http.address));
    return reply.opened;
}

juce::String CloudFitora::fail (const juce::String& text)
{
    WriteErrorFile (text);
    return text;
}

juce::String CloudFitora::InitTasks()
{
    const juce::String serverStatus = GetServerStatus();
    if (serverStatus == "ServerBusy")
        waitingForTurn = true;
    else if (serverStatus == "ServerFull")
        return fail ("Currently Cloud server is full of requests, please try to calibrate a few minutes later!");
    else if (serverStatus != "ServerFree")
        return fail ("Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!");

    if (! cloud::knowsJobUser (controller, loginChecked, cancelToken.current()))
        return fail ("Username or user ID is empty. Please restart TAV and try to calibrate again!");

    computer = MainController::getPlatformName();
    location = GetLocation();
    macAddress = controller.getMacAddress();   // the stored "MacAddress", else detected and stored
    if (macAddress == "NoMacAddress")
        return fail ("User mac address could not be detected.");

    const juce::String upserted = UpsertMachineAndCloudSession();
    if (! upserted.contains ("sessionid:"))
        return fail ("An error occurred during database upsert in the Cloud.");
    sessionId = upserted.replace ("sessionid:", "");

    if (waitingForTurn)
    {
        const juce::String number = GetWaitingNumber (sessionId);
        if (number == "0")
            return fail ("An error occurred while getting waiting number from the Cloud, please try to calibrate again!");
        waitingNumber = number;
    }
    return "InitTasksOK";
}

void CloudFitora::WaitForTurn (const juce::String& number)
{
    waitedSeconds += kSecondsPerPoll;
    if (waitedSeconds > kMaxWaitedSeconds)
    {
        DeleteWaitingNumber (number);
        UpdateStatus ("QueueTimeout");
        queueTimedOut = true;
        WriteErrorFile ("Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!");
        return;
    }

    const Answer turn = ask ({ "GET", "qisitmyturn.php", { { "waiting_number", number } }, kLegacyDefaultTimeoutMs, true });
    if (! turn.replied)
        return;
    if (turn.text == "YES")
    {
        waitingForTurn = false;
        return;
    }
    if (turn.text != "NotYet")
        return;
    const Answer place = ask ({ "GET", "qplaceinlist.php", { { "waiting_number", number } }, kLegacyReportTimeoutMs, true });
    if (place.replied)
        placeInList = place.text;
}

juce::String CloudFitora::TasksBeforeUpload()
{
    if (StartSession() != sessionId)
        return fail ("Invalid session ID found in the Cloud. Please try to calibrate again!");

    startTimer (kKeepAliveTimerId, kKeepAlivePeriodMs);
    if (waitingNumber != "0")
        DeleteWaitingNumber (waitingNumber);   // also tells the server how long the job waited

    if (CreateFolder() != "1")
        return fail ("Could not create working folder for user in the Cloud. Please try to calibrate again!");

    const juce::String zipped = CopyAndZipMeasData();
    if (zipped != "DataZipped")
        return fail (zipped);
    return "TasksBeforeUploadOK";
}

juce::String CloudFitora::CopyAndZipMeasData()
{
    (void) uploadZip.deleteFile();

    const juce::Array<juce::File> recordings = workingFolder.findChildFiles (juce::File::findFiles, false, "*.wav");
    const bool hasDuet = duetFile.existsAsFile();
    if (recordings.isEmpty() || ! hasDuet)
    {
        UpdateStatus (hasDuet ? "WavMissing" : (recordings.isEmpty() ? "AllMeasDataMissing" : "duetTXTMissing"));
        juce::Logger::writeToLog (juce::String ("In CloudFitora.CopyAndZipMeasData(), ") + kLegacyDataMissing);
        return kLegacyDataMissing;
    }

    juce::Array<juce::File> packed (recordings);
    packed.add (duetFile);
    if (cloud::packUploadArchive (uploadZip, packed))
    {
        UpdateStatus ("DataZipped");
        return "DataZipped";
    }
    const juce::String text = "Failed to copy/compress measurement data.";
    UpdateStatus ("CopyZipFailed");
    juce::Logger::writeToLog ("In CloudFitora.CopyAndZipMeasData(), " + text);
    return text;
}

juce::String CloudFitora::UploadMeasurementData()
{
    Request request { "POST", "uploaduserdata.php", { { "session_id", sessionId } }, kLegacyTransferTimeoutMs, true };
    request.filePart = platform::HttpFilePart { "file", "ToUpload.zip", "application/zip", uploadZip, {} };
    const Answer reply = ask (request);

    if (! reply.replied)
    {
        const juce::String text = fail ("An exception occurred while uploading data to the cloud. Please check your Internet connection and try to calibrate again!");
        UpdateStatus ("UploadFailed");
        return text;
    }
    if (reply.text == "success")
    {
        UpdateStatus ("Uploaded");
        return "UploadOK";
    }
    WriteErrorFile (reply.text);
    UpdateStatus ("UploadFailed");
    juce::Logger::writeToLog ("In CloudFitora.UploadMeasurementData(), response from server: " + cloudrequest::oneLine (reply.text));
    return reply.text;
}

juce::String CloudFitora::RunCloudFitOra()
{
    startTimer (kProgressTimerId, kProgressPeriodMs);
    UpdateStatus ("Calibrating...");

    const Answer reply = ask ({ "GET", "fitorarun.php", { { "session_id", sessionId } }, kLegacyRunTimeoutMs, true });
    juce::String result;
    if (reply.replied)
    {
        result = reply.text.trim();
        UpdateDuration();
        if (! isLegacyRunOutcome (result))
        {
            WriteErrorFile ("There is no ToDownload.zip nor error.txt in server after FitOra.");
            UpdateStatus ("FitoraRunNoValue");
            juce::Logger::writeToLog ("In CloudFitora.RunCloudFitOra(), response from server: " + cloudrequest::oneLine (result));
        }
    }
    else
    {
        UpdateStatus ("FitoraRunException");
        WriteErrorFile ("Exception occurred calling RunFitora function!");
    }
    stopTimer (kProgressTimerId);
    return result;
}

juce::String CloudFitora::DownloadCalData (const juce::String& fileName)
{
    const Request request { "GET", "fitoraDownload.php", { { "session_id", sessionId }, { "file_to_download", fileName } },
                            kLegacyTransferTimeoutMs, true };
    const bool archive = fileName == "ToDownload.zip";
    const bool errorText = fileName == "error.txt";

    bool replied = false;
    if (archive || errorText)
    {
        // The old file goes first, so only this job's file can count as downloaded.
        const juce::File target = archive ? downloadZip : errorFile;
        (void) target.deleteFile();
        replied = fetchInto (request, target);
    }
    else
        replied = ask (request).replied;

    const juce::File local = archive ? downloadZip : errorFile;
    if (replied && (archive || errorText) && local.existsAsFile())
    {
        UpdateStatus ("Downloaded");
        return "DownloadOK";
    }
    const juce::String text = fail (kLegacyDownloadFailed);
    UpdateStatus ("DownloadFailed");
    if (replied)
        juce::Logger::writeToLog (juce::String ("In CloudFitora.DownloadCalData(), ") + kLegacyDownloadFailed);
    return text;
}

juce::String CloudFitora::ExtractCalData()
{
    if (errorFile.existsAsFile())
        return "ErrorTXTExists";

    // An archive with nothing in it, or no archive at all, brought no result.
    const bool hasEntries = juce::ZipFile (downloadZip).getNumEntries() > 0;
    if (! hasEntries || ! cloud::extractResultArchive (downloadZip, workingFolder))
    {
        const juce::String text = fail (kLegacyExtractFailed);
        UpdateStatus ("UnzippingFailed");
        juce::Logger::writeToLog (juce::String ("In CloudFitora.ExtractCalData(), ") + kLegacyExtractFailed);
        return text;
    }
    UpdateStatus ("Completed");
    return "ExtractOK";
}

void CloudFitora::StopAndDestroySession()
{
    stopTimer (kProgressTimerId);
    stopTimer (kKeepAliveTimerId);
    DestroySession (sessionId);
}

void CloudFitora::UpdateStatus (const juce::String& word)
{
    (void) ask ({ "GET", "DbUpdateStatus.php", { { "session_id", sessionId }, { "current_status", word } }, kLegacyReportTimeoutMs, false });
}

juce::String CloudFitora::GetServerStatus()
{
    const Answer state = ask ({ "GET", "qserverstatus.php", {}, kLegacyDefaultTimeoutMs, true });
    const Answer count = ask ({ "GET", "qnumberofrequests.php", {}, kLegacyDefaultTimeoutMs, true });
    const juce::String s = state.replied ? state.text : juce::String ("NoResponse");
    const juce::String c = count.replied ? count.text : juce::String ("NoResponse");

    if ((c != "FULL" && ! c.containsOnly ("0123456789")) || (s != "FREE" && s != "BUSY"))
        return "NoResponse";
    if (c == "FULL")
        return "ServerFull";
    if (s == "FREE" && c == "0")
        return "ServerFree";
    return "ServerBusy";
}

juce::String CloudFitora::GetLocation()
{
    return cloud::lookUpJobCountry (transport, controller.getCloudHosts().geolocationBase, kLegacyShortTimeoutMs,
                                    cancelToken.current());
}

juce::String CloudFitora::UpsertMachineAndCloudSession()
{
    const Request request { "POST",
                            "DbUpsertMachineAndCloudSession.php",
                            { { "user_id", controller.userId() },
                              { "mac_address", macAddress },
                              { "computer", computer },
                              { "tav_version", Utils::kRunningVersion },
                              { "cloud_version", controller.cloudVersion },
                              { "location", location },
                              { "param1", param1 },
                              { "param2", param2 },
                              { "cal_type", "FitOra" } },
                            kLegacyDefaultTimeoutMs,
                            true };
    const Answer reply = ask (request);
    return reply.replied ? reply.text : juce::String ("empty");
}

juce::String CloudFitora::GetWaitingNumber (const juce::String& session)
{
    const Answer reply = ask ({ "GET", "qgetwaitingnumber.php", { { "session_id", session } }, kLegacyDefaultTimeoutMs, true });
    return reply.replied && reply.text.containsOnly ("0123456789") ? reply.text : juce::String ("0");
}

void CloudFitora::DeleteWaitingNumber (const juce::String& number)
{
    (void) ask ({ "GET",
                  "qdeletewaitingnumber.php",
                  { { "waiting_number", number }, { "session_id", sessionId }, { "waiting_time", juce::String (waitedSeconds) } },
                  kLegacyReportTimeoutMs,
                  false });
}

juce::String CloudFitora::StartSession()
{
    const Request request { "POST",
                            "sessionstart.php",
                            { { "session_id", sessionId },
                              { "mac_address", macAddress },
                              { "computer", computer },
                              { "location", location },
                              { "param1", param1 },
                              { "param2", param2 },
                              { "user_id", controller.userId() },
                              { "login_status", controller.loginStatus() },
                              { "login_id", controller.loginId() },
                              { "user_name", controller.userName() },
                              { "cal_type", calType } },
                            kLegacyDefaultTimeoutMs,
                            true };
    const Answer reply = ask (request);
    return reply.replied ? reply.text : juce::String ("empty");
}

juce::String CloudFitora::CreateFolder()
{
    const Answer reply = ask ({ "GET", "createfolder.php", { { "session_id", sessionId } }, kLegacyDefaultTimeoutMs, true });
    UpdateStatus (reply.replied ? "FolderCreated" : "CreatingFolderFailed");
    return reply.replied ? reply.text : juce::String ("empty");
}

void CloudFitora::DownloadProgressFile()
{
    (void) fetchInto ({ "GET", "fitoratxt.php", { { "session_id", sessionId } }, kLegacyProgressTimeoutMs, false }, progressFile);
}

void CloudFitora::UpdateDuration()
{
    (void) ask ({ "GET", "DbUpdateFitoraDuration.php", { { "session_id", sessionId } }, kLegacyReportTimeoutMs, false });
}

void CloudFitora::KeepAlive()
{
    (void) ask ({ "GET", "keepalive_sess.php", { { "session_id", sessionId } }, kLegacyShortTimeoutMs, false });
}

void CloudFitora::DestroySession (const juce::String& id)
{
    (void) ask ({ "GET", "sessiondestroy.php", { { "session_id", id } }, kLegacyShortTimeoutMs, false });
}

void CloudFitora::WriteErrorFile (const juce::String& text)
{
    cloud::writeJobErrorFile (errorFile, text);
}

void CloudFitora::timerCallback (int timerId)
{
    if (timerId == kProgressTimerId)
    {
        const std::lock_guard<std::mutex> lock (cloud::cloudFitoraMutex);
        DownloadProgressFile();
        if (owner != nullptr)
            owner->updateProgress();
    }
    else if (timerId == kKeepAliveTimerId)
    {
        const std::lock_guard<std::mutex> lock (keepAliveMutex);
        KeepAlive();
    }
}
