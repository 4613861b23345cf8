#include "CloudSessionJob.h"

#include "DownloadToFile.h"
#include "ResultArchive.h"
#include "Utils.h"

#include "adapter/Adapter.h"
#include "core/CloudRequest.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "platform/JsonText.h"
#include "platform/TextDecoding.h"

namespace
{
constexpr const char* kWaitText = "Optimizing, please wait...";
constexpr int kWaitTextSeconds = 10;

constexpr int kShortTimeoutMs = 3000;
constexpr int kDefaultTimeoutMs = 10000;
constexpr int kPollTimeoutMs = 5000;
constexpr int kProgressTimeoutMs = 2000;
constexpr int kJobTransferTimeoutMs = 300000;

constexpr const char* kDownloadFailed = "Failed to download calibration data from the Cloud.";
constexpr const char* kExtractFailed = "An error occurred while extracting calibration data to your computer.";
constexpr const char* kDataMissing = "Part of measurement data is missing. Please measure the RUX system again!";

bool isReply (const platform::HttpReply& reply, int status, cloudrequest::Reply& parsed)
{
    if (! reply.opened || reply.status != status)
        return false;
    parsed.text = platform::decodeExternalText (static_cast<const char*> (reply.body.getData()), reply.body.getSize());
    parsed.json = cloudrequest::readObject (parsed.text, parsed.problem);
    return parsed.isObject();
}

// The JSON object of a reply with that status; void otherwise.
cloudrequest::Reply objectReply (const platform::HttpReply& reply, int status)
{
    cloudrequest::Reply parsed;
    parsed.opened = reply.opened;
    parsed.status = reply.status;
    if (! isReply (reply, status, parsed))
        parsed.json = juce::var();
    return parsed;
}

// The JSON object of a reply whatever its status; void without one.
cloudrequest::Reply anyObjectReply (const platform::HttpReply& reply)
{
    return objectReply (reply, reply.status);
}
} // namespace

namespace cloud
{
const SessionClientValues& fitOra2ClientValues()
{
    static const SessionClientValues values = [] {
        SessionClientValues v;
        v.calType = "FitOra2";
        v.runScript = "run-fo2.php";
        v.runTimeoutMs = 1200000;
        v.progressPeriodMs = 1000;
        v.requiredInput = "tofitora.json";
        v.progressFileName = "totav.json";
        v.resultFileName = "totav.json";
        v.inputMissingWord = "ToFitoraMissing";
        v.runExceptionWord = "FitoraRunException";
        v.downloadExceptionText = kDownloadFailed;
        v.logName = "CloudFitora";
        v.logSeparator = ": ";
        return v;
    }();
    return values;
}

const SessionClientValues& zudovaVuzClientValues()
{
    static const SessionClientValues values = [] {
        SessionClientValues v;
        v.calType = "RiVoz";
        v.runScript = "run-rivoz.php";
        v.runTimeoutMs = 900000;
        v.progressPeriodMs = 2000;
        v.requiredInput = "wext_cal_config.txt";
        v.optionalInput = "toZudovaVuz.json";
        v.progressFileName = "wext_cal_progress.txt";
        v.inputMissingWord = "rivozTXTMissing";
        v.runExceptionWord = "ZudovavuzRunException";
        v.downloadExceptionText = "Exception occurred calling zudovavuzDownload function!";
        v.logName = "CloudZudovaVuz";
        v.logSeparator = ", ";
        v.adapterFromMeasurements = true;
        v.conflictOn409 = false;
        v.storesSessionInGroup = false;
        v.showsWaitText = false;
        return v;
    }();
    return values;
}

struct CloudSessionJob::Request
{
    Request() = default;
    // A request whose one field is the session id.
    Request (const char* verb, const char* scriptName, const juce::String& session, int timeout = kDefaultTimeoutMs, bool isLogged = true)
        : method (verb), script (scriptName), fields { { "session_id", session } }, timeoutMs (timeout), logged (isLogged)
    {
    }

    juce::String method = "GET";
    juce::String script;
    std::vector<std::pair<juce::String, juce::String>> fields;
    int timeoutMs = kDefaultTimeoutMs;
    bool logged = true;
    // When set, the body replaces this file, and only once it has arrived whole.
    juce::File downloadTarget;
    std::vector<platform::HttpFilePart> fileParts;
    bool reportsTransfer = false;
};

CloudSessionJob::CloudSessionJob (const SessionClientValues& clientValues, MainController& mainController)
    : calType (clientValues.calType),
      values (clientValues),
      controller (mainController)
{
    juce::String folder = controller.workingFolder;
    if (! folder.endsWithChar (juce::File::getSeparatorChar()))
        folder += juce::File::getSeparatorString();
    workingFolder = juce::File (folder);
    uploadZip = workingFolder.getChildFile ("ToUpload.zip");
    downloadZip = workingFolder.getChildFile ("ToDownload.zip");
    inputFile = workingFolder.getChildFile (values.requiredInput);
    if (values.optionalInput.isNotEmpty())
        optionalInputFile = workingFolder.getChildFile (values.optionalInput);
    errorFile = workingFolder.getChildFile ("error.txt");
    progressFile = workingFolder.getChildFile (values.progressFileName);
    if (values.resultFileName.isNotEmpty())
        resultFile = workingFolder.getChildFile (values.resultFileName);
}

CloudSessionJob::~CloudSessionJob()
{
    stopTimer (kProgressTimerId);
    const std::lock_guard<std::mutex> lock (progressMutex);
    progressWanted = false;
}

void CloudSessionJob::setParams (const juce::String& measured, const juce::String& positions)
{
    param1 = measured;
    param2 = positions;
}

void CloudSessionJob::cancelRequests()
{
    cancelToken.trip();
}

void CloudSessionJob::renewCancelToken()
{
    cancelToken.renew();
}

platform::HttpReply CloudSessionJob::sendRequest (const Request& request)
{
    platform::HttpRequest http;
    http.method = request.method;
    http.address = controller.cloudFitoraUrl + request.script;
    http.fields = request.fields;
    http.timeoutMs = request.timeoutMs;
    http.fileParts = request.fileParts;
    http.multipart = ! request.fileParts.empty();
    http.cancel = cancelToken.current();
    if (request.reportsTransfer && onTransfer)
        http.onTransfer = onTransfer;

    const platform::HttpReply reply = request.downloadTarget != juce::File()
                                          ? cloud::downloadToFile (controller, http, request.downloadTarget, false)
                                          : controller.cloudTransport().send (http);
    if (! reply.opened && request.logged)
        juce::Logger::writeToLog (http.cancel->tripped() ? "Using URL " + http.address + " cancelled."
                                                         : cloudrequest::failedLine (http.address));
    return reply;
}

juce::String CloudSessionJob::logPrefix (const char* operation) const
{
    return "In " + values.logName + "." + operation + "()" + values.logSeparator;
}

void CloudSessionJob::showWaitText()
{
    if (! values.showsWaitText)
        return;
    if (Adapter* adapter = controller.getAdapter())
        adapter->showMessage (kWaitText, kWaitTextSeconds);
}

juce::String CloudSessionJob::fail (const juce::String& text)
{
    WriteErrorFile (text);
    return text;
}

juce::String CloudSessionJob::InitTasks()
{
    showWaitText();

    const juce::String serverStatus = GetServerStatus();
    if (serverStatus == "BUSY")
        waiting = true;
    else if (serverStatus == "FULL")
        return fail (TRANS ("Currently Cloud server is full of requests, please try to calibrate a few minutes later!"));
    else if (serverStatus != "FREE")
        return fail (TRANS ("Failed to get Cloud status. Please check your Internet connection and try to calibrate again!"));

    if (! knowsJobUser (controller, loginChecked, cancelToken.current()))
        return fail ("Username or user ID is empty. Please restart TAV and try to calibrate again!");

    computer = controller.platform();
    osName = GetOsName();
    location = GetLocation();
    readAdapterModel();

    const auto noMacAddress = [] (const juce::String& address) { return address.isEmpty() || address == "NoMacAddress"; };
    if (noMacAddress (controller.macAddress()))
    {
        const juce::String address = controller.getMacAddress();
        controller.cloudUser.update ([&address] (CloudUserState& user) { user.macAddress = address; });
    }
    if (noMacAddress (controller.macAddress()))
        return fail ("User mac address could not be detected.");

    showWaitText();
    const juce::String session = StartSession();
    if (session == "conflict")
        return fail ("Cloud FitOra is not supported in this version. Please update TAV and try again!");
    if (session.isEmpty())
        return fail ("Session ID is not valid. Please try to calibrate again!");

    sessionId = session;
    if (values.storesSessionInGroup)
    {
        // Without an active group the id stays with the job alone.
        const std::lock_guard<NodeListLock> lock (controller.nodeListMutex);
        if (GroupRecord* group = controller.getActiveGroup())
            group->setSessionId (session);
    }

    if (UpsertMachineCloudSession() != "success")
        return fail ("An error occurred during database upsert in the Cloud.");

    if (waiting)
    {
        const juce::String ticket = GetWaitingNumber();
        if (ticket == "0")
        {
            const juce::String text = fail ("An error occurred while getting waiting number from the Cloud, please try to calibrate again!");
            UpdateStatus ("WaitingFailed");
            return text;
        }
        waitingNumber = ticket;
        UpdateStatus ("Waiting");
    }

    showWaitText();
    return "InitTasksOK";
}

void CloudSessionJob::readAdapterModel()
{
    juce::var input;
    if (inputFile.getSize() <= 0 || ! platform::parseExternalJsonFile (inputFile, input).wasOk())
        return;
    if (! values.adapterFromMeasurements)
    {
        adapterModel = cloudrequest::valueOf (input.getProperty ("adapter", {}), "model");
        return;
    }
    if (const juce::Array<juce::var>* measurements = input.getProperty ("Measurement", {}).getArray())
        for (const juce::var& measurement : *measurements)
            if (const juce::var adapter = measurement.getProperty ("adapter", {}); adapter.getDynamicObject() != nullptr)
            {
                adapterModel = cloudrequest::valueOf (adapter, "model");
                return;
            }
}

void CloudSessionJob::CheckTurnStatus (const juce::String& session, const juce::String& ticket)
{
    Request request ("GET", "q-check-turnstatus.php", session);
    request.fields.emplace_back ("waiting_number", ticket);
    const platform::HttpReply received = sendRequest (request);

    juce::String reason;
    if (received.opened && received.status == 401)
    {
        failed = true;
        reason = "Invalid Session ID detected during waiting.";
    }
    else if (const cloudrequest::Reply reply = anyObjectReply (received); reply.isObject())
    {
        if (reply.status == 200)
        {
            placeInQueue = reply.value ("place_in_queue");
            if (reply.value ("is_my_turn") == "YES")
                waiting = false;
        }
        else
        {
            failed = true;
            reason = reply.value ("message");
        }
    }
    if (failed)
        WriteErrorFile ("Error occurred: " + reason);
}

juce::String CloudSessionJob::TasksBeforeUpload()
{
    showWaitText();
    const juce::String zipped = CopyAndZipMeasData();
    if (zipped == "DataZipped")
        return "TasksBeforeUploadOK";
    return fail (zipped);
}

juce::String CloudSessionJob::CopyAndZipMeasData()
{
    (void) uploadZip.deleteFile();

    const juce::Array<juce::File> recordings = workingFolder.findChildFiles (juce::File::findFiles, false, "*.wav");
    const bool hasInput = inputFile.existsAsFile();
    if (! recordings.isEmpty() && hasInput)
    {
        juce::Array<juce::File> packed (recordings);
        packed.add (inputFile);
        if (optionalInputFile.existsAsFile())
            packed.add (optionalInputFile);
        if (packUploadArchive (uploadZip, packed))
        {
            UpdateStatus ("DataZipped");
            return "DataZipped";
        }
        const juce::String text = "Failed to copy/compress measurement data.";
        UpdateStatus ("CopyZipFailed");
        juce::Logger::writeToLog (logPrefix ("CopyAndZipMeasData") + text);
        return text;
    }

    UpdateStatus (hasInput ? "WavMissing" : (recordings.isEmpty() ? "AllMeasDataMissing" : values.inputMissingWord));
    juce::Logger::writeToLog (logPrefix ("CopyAndZipMeasData") + kDataMissing);
    return kDataMissing;
}

juce::String CloudSessionJob::UploadMeasurementData()
{
    showWaitText();

    Request request ("POST", "upload-measdata.php", sessionId, kJobTransferTimeoutMs);
    request.fileParts.push_back ({ "file", "ToUpload.zip", "application/zip", uploadZip, {} });
    request.reportsTransfer = true;
    const platform::HttpReply received = sendRequest (request);

    if (! received.opened && cancelToken.current()->tripped())
    {
        // The user's cancel ended the upload: nothing failed, and the cancel itself tells the
        // server.
        juce::Logger::writeToLog (logPrefix ("UploadMeasurementData") + "cancelled by the user.");
        return kUploadCancelled;
    }
    if (! received.opened)
    {
        const juce::String text = fail ("An exception occurred while uploading data to the cloud. Please check your Internet connection and try to calibrate again!");
        UpdateStatus ("UploadFailed");
        return text;
    }

    juce::String reason;
    bool uploaded = false;
    if (received.status == 401)
        reason = "Invalid Session ID detected during upload.";
    else if (const cloudrequest::Reply reply = anyObjectReply (received); reply.isObject())
    {
        if (reply.status == 200)
            uploaded = reply.value ("status") == "success";
        else
            reason = reply.value ("message");
    }

    if (uploaded)
    {
        UpdateStatus ("Uploaded");
        juce::Logger::writeToLog ("\tUploadMeasurementData OK.");
        return "UploadOK";
    }
    WriteErrorFile (reason);
    UpdateStatus ("UploadFailed");
    juce::Logger::writeToLog ("In " + values.logName + ".UploadMeasurementData(), response from server: " + cloudrequest::oneLine (reason));
    return reason;
}

juce::String CloudSessionJob::RunJob()
{
    showWaitText();
    {
        const std::lock_guard<std::mutex> lock (progressMutex);
        progressWanted = true;
    }
    startTimer (kProgressTimerId, values.progressPeriodMs);
    UpdateStatus ("Calibrating...");

    const platform::HttpReply received = sendRequest ({ "POST", values.runScript.toRawUTF8(), sessionId, values.runTimeoutMs });

    juce::String outcome;
    if (received.opened)
    {
        outcome = objectReply (received, 200).value ("message");
        UpdateDuration();
    }
    else
    {
        UpdateStatus (values.runExceptionWord);
        outcome = values.runExceptionWord;
    }

    // A progress fetch under way finishes before the run returns; none starts afterwards.
    stopTimer (kProgressTimerId);
    const std::lock_guard<std::mutex> lock (progressMutex);
    progressWanted = false;
    return outcome;
}

juce::String CloudSessionJob::RetrieveCalibration (const juce::String& session)
{
    const cloudrequest::Reply reply = objectReply (sendRequest ({ "GET", "retrieve-calibration.php", session, kPollTimeoutMs }), 200);
    if (! reply.isObject())
        return {};
    const juce::String message = reply.value ("message");
    if (message != "CalibrationRunning")
    {
        UpdateDuration();
        retrieving = false;
    }
    return message;
}

juce::String CloudSessionJob::DownloadCalData (const juce::String& fileName)
{
    showWaitText();

    const bool archive = fileName == "ToDownload.zip";
    const bool errorText = fileName == "error.txt";

    Request request ("GET", "download-caldata.php", sessionId, kJobTransferTimeoutMs);
    request.fields.emplace_back ("file_to_download", fileName);
    // The two files go to the disk, never whole into memory.
    if (archive || errorText)
        request.downloadTarget = archive ? downloadZip : errorFile;
    request.reportsTransfer = archive || errorText;
    const platform::HttpReply received = sendRequest (request);

    if (! received.opened)
    {
        const juce::String text = fail (values.downloadExceptionText);
        UpdateStatus ("DownloadFailed");
        return text;
    }

    if (archive)
    {
        juce::Logger::writeToLog ("\tDownloadCalData:");
        juce::Logger::writeToLog ("\t-old ToDownload.zip deleted");
        juce::Logger::writeToLog ("\t-createOutputStream done");
        juce::Logger::writeToLog ("\t-writeFromInputStream done");
        juce::Logger::writeToLog ("\t-OutputStream flushed");
        juce::Logger::writeToLog ("\t-OutputStream deleted");

        if (downloadZip.existsAsFile())
        {
            juce::ZipFile zip (downloadZip);
            if (zip.getNumEntries() > 0)
            {
                UpdateStatus ("Downloaded");
                return "DownloadOK";
            }
        }
        const juce::String text = fail (kDownloadFailed);
        UpdateStatus ("DownloadFailed");
        juce::Logger::writeToLog (logPrefix ("DownloadCalData") + kDownloadFailed);
        return text;
    }

    if (errorText)
    {
        if (errorFile.existsAsFile())
            return "ErrorTXTDownloaded";
        const juce::String text = fail ("Failed to download error.txt from the Cloud.");
        juce::Logger::writeToLog ("In " + values.logName + ".DownloadCalData(), " + text);
        return text;
    }
    return {};
}

juce::String CloudSessionJob::ExtractCalData()
{
    showWaitText();

    // The result and the progress replies share the file: only the archive's counts.
    const bool checksResult = resultFile != juce::File();
    if (checksResult)
        (void) resultFile.deleteFile();
    const bool entryFailed = ! cloud::extractResultArchive (downloadZip, workingFolder, logPrefix ("ExtractCalData"));

    if (entryFailed || (checksResult && ! resultFile.existsAsFile()))
    {
        const juce::String word = entryFailed ? "UnzippingFailed" : "ToTAVJsonMissing";
        const juce::String text = fail (kExtractFailed);
        UpdateStatus (word);
        juce::Logger::writeToLog (logPrefix ("ExtractCalData") + word);
        return text;
    }
    UpdateStatus ("Completed");
    return "ExtractOK";
}

void CloudSessionJob::UpdateStatus (const juce::String& word)
{
    Request request ("POST", "db-update-status.php", sessionId, kShortTimeoutMs, false);
    request.fields.emplace_back ("current_status", word);
    (void) sendRequest (request);
}

void CloudSessionJob::UpdateDuration()
{
    (void) sendRequest ({ "POST", "db-update-fitoraduration.php", sessionId, kPollTimeoutMs, false });
}

void CloudSessionJob::DestroySession (const juce::String& session)
{
    (void) sendRequest ({ "DELETE", "destroy-session.php", session, kShortTimeoutMs, false });
}

void CloudSessionJob::StopAndDestroySession()
{
    showWaitText();
    stopTimer (kProgressTimerId);
    DestroySession (sessionId);
}

void CloudSessionJob::DownloadProgressFile()
{
    Request request ("GET", "download-calprogress-file.php", sessionId, kProgressTimeoutMs, false);
    request.downloadTarget = progressFile;
    (void) sendRequest (request);
}

void CloudSessionJob::timerCallback (int timerId)
{
    if (timerId != kProgressTimerId)
        return;
    const std::lock_guard<std::mutex> lock (progressMutex);
    if (! progressWanted)
        return;
    DownloadProgressFile();
    if (onProgressFetched)
        onProgressFetched();
}

void CloudSessionJob::WriteErrorFile (const juce::String& text)
{
    writeJobErrorFile (errorFile, text);
}

juce::String CloudSessionJob::GetServerStatus()
{
    Request request;
    request.script = "server-status.php";
    return objectReply (sendRequest (request), 200).value ("server_status");
}

juce::String CloudSessionJob::StartSession()
{
    Request request;
    request.method = "POST";
    request.script = "start-session.php";
    request.fields = { { "session_id", sessionId },
                       { "mac_address", controller.macAddress() },
                       { "computer", computer },
                       { "location", location },
                       { "param1", param1 },
                       { "param2", param2 },
                       { "user_id", controller.userId() },
                       { "login_status", controller.loginStatus() },
                       { "login_id", controller.loginId() },
                       { "user_name", controller.userName() },
                       { "os_name", osName },
                       { "tav_version", Utils::kRunningVersion },
                       { "cloud_version", controller.cloudVersion },
                       { "cloud_environment", controller.cloudEnvironment },
                       { "cal_type", calType },
                       { "adapter_model", adapterModel } };
    const platform::HttpReply received = sendRequest (request);
    const cloudrequest::Reply reply = anyObjectReply (received);
    if (! reply.isObject())
        return {};
    if (reply.status == 200)
        return reply.value ("session_id");
    if (reply.status == 409 && values.conflictOn409)
        return "conflict";
    return {};
}

juce::String CloudSessionJob::UpsertMachineCloudSession()
{
    const cloudrequest::Reply reply = objectReply (sendRequest ({ "POST", "db-upsert-machine-cloudsession.php", sessionId }), 200);
    return reply.isObject() ? reply.value ("status") : juce::String ("empty");
}

juce::String CloudSessionJob::GetWaitingNumber()
{
    const cloudrequest::Reply reply = objectReply (sendRequest ({ "POST", "q-get-waitingnumber.php", sessionId }), 200);
    return reply.isObject() ? reply.value ("waiting_number") : juce::String ("0");
}

juce::String CloudSessionJob::GetLocation()
{
    // The lookup's "json/" address.
    return lookUpJobCountry (controller.cloudTransport(), controller.getCloudHosts().geolocationBase, kShortTimeoutMs,
                             cancelToken.current());
}

juce::String CloudSessionJob::GetOsName()
{
    return juce::SystemStats::getOperatingSystemName();
}
} // namespace cloud
