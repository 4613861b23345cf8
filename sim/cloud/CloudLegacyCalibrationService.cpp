/*
 * Plays the older calibration protocol, in which most answers are short plain texts. The state
 * extends a script gate, which calls ownReply with its lock held to get a script's built-in
 * answer. A job's data arrives over several requests: sessionstart.php stores the two parameters,
 * uploaduserdata.php stores the archive, and fitorarun.php works on both and leaves the result for
 * fitoraDownload.php. These values are not kept per session, so a later request overwrites what an
 * earlier one stored.
 */
#include "CloudLegacyCalibrationService.h"
#include "CloudScriptGate.h"

#include "platform/ZipExtraction.h"
#include "sim/optimiser/StandinJobs.h"

#include <mutex>

namespace sim
{
namespace
{
// These three scripts are registered for POST and the rest of the list for GET.
const char* legacyMethodOf (const std::string& scriptName)
{
    return scriptName == "sessionstart.php" || scriptName == "DbUpsertMachineAndCloudSession.php" || scriptName == "uploaduserdata.php"
               ? "POST"
               : "GET";
}

// A file that cannot be read gives an empty string, the same as an empty file.
std::string legacyJobFileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// What one duet job left: its filter texts and curves, or its error text.
CloudCalibrationService::JobOutcome runDuetJob (const juce::File& jobFolder, const std::string& upload, int loudspeakers,
                                                int positions)
{
    const auto failedDuetJob = [] (const juce::String& text) {
        return CloudCalibrationService::JobOutcome { "FitoraFailed", {}, text.toStdString() };
    };
    if (! jobFolder.createDirectory())
        return failedDuetJob ("The job folder could not be made.");

    // Unpacked under the checks a client applies to a result archive.
    juce::ZipFile archive (new juce::MemoryInputStream (upload.data(), upload.size(), true), true);
    // Shared by the entries of this archive, so the size limit applies to their sum.
    platform::ZipSizeBudget budget;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        if (const auto outcome = platform::extractZipEntry (archive, i, jobFolder, { ".wav", ".txt" }, budget);
            outcome == platform::ZipEntryOutcome::failed || outcome == platform::ZipEntryOutcome::tooLarge)
            return failedDuetJob ("The upload holds an entry that could not be unpacked.");

    const juce::Array<juce::File> inputs = jobFolder.findChildFiles (juce::File::findFiles, true, "duet.txt");
    if (inputs.isEmpty())
        return failedDuetJob ("The upload holds no duet.txt.");
    const juce::File engineFolder = inputs.getFirst().getParentDirectory();

    const int exitCode = optimiser::runDuet (engineFolder, loudspeakers, positions);
    const juce::File errorFile = engineFolder.getChildFile ("error.txt");
    // An error.txt counts as a failure even when the exit code is 0, and its text is preferred
    // over the general message.
    if (exitCode != 0 || errorFile.existsAsFile())
        return failedDuetJob (errorFile.existsAsFile() ? errorFile.loadFileAsString() : juce::String ("The optimiser failed."));

    CloudCalibrationService::JobOutcome outcome { "FitoraDone", {}, {} };
    // Collects from the engine folder itself, not its subfolders. The job's input and the progress
    // text are left out, and the extension test drops the recordings: from duet.txt, fitora.txt,
    // a.wav and b.tt, b.tt remains.
    for (const auto& file : engineFolder.findChildFiles (juce::File::findFiles, false))
    {
        const juce::String name = file.getFileName();
        if (name == "duet.txt" || name == "fitora.txt" || ! file.hasFileExtension ("txt;tt;ttd"))
            continue;
        outcome.result.push_back ({ name.toStdString(), legacyJobFileBytes (file), {} });
    }
    return outcome;
}
} // namespace

CloudLegacyCalibrationService::Reply CloudLegacyCalibrationService::text (const std::string& body)
{
    return { 200, body, "text/plain", false };
}

// The members below are guarded by the gate's mutex. Handlers run with it held, and the service's
// setters take it themselves.
struct CloudLegacyCalibrationService::State : CloudScriptGate
{
    std::string serverState = "FREE";
    std::string numberOfRequests = "0";   // the answer of "qnumberofrequests.php"
    int turnsBeforeMyTurn = 2;
    // Counts the polls answered since the start or since the last setTurnsBeforeMyTurn.
    int turnPolls = 0;
    // Served until setResultEntries or a finished job replaces it.
    std::vector<ZipEntry> result { { "result.txt", "FitOra result", {} } };
    std::string errorText = "The optimisation failed.";
    // While this is the empty File, a run does no work and reports success with the entries
    // already set.
    juce::File jobsFolder;
    int jobs = 0;
    // Stays set after the job ends, so its progress text can still be read until the next job
    // starts.
    juce::File currentJob;
    std::string lastUpload;
    std::string param1;
    std::string param2;

    // Expects the lock held and returns with it held, but gives it up while the optimiser works.
    // Without that, progress requests would wait until the job was over.
    Reply runJob (std::unique_lock<std::mutex>& lock)
    {
        if (jobsFolder == juce::File())
            return text ("FitoraDone");
        currentJob = jobsFolder.getChildFile ("job-" + juce::String (++jobs));
        (void) currentJob.deleteRecursively();
        // Copies are taken before unlocking, because another request may change the members while
        // the job runs.
        const juce::File jobFolder = currentJob;
        const std::string upload = lastUpload;
        // A text that does not start with a number converts to 0.
        const int loudspeakers = juce::String (param1).getIntValue();
        const int positions = juce::String (param2).getIntValue();
        lock.unlock();
        CloudCalibrationService::JobOutcome outcome = runDuetJob (jobFolder, upload, loudspeakers, positions);
        lock.lock();
        // Both fields are replaced whatever the outcome: a failed job leaves no result entries,
        // and a successful one clears the error text.
        result = std::move (outcome.result);
        errorText = std::move (outcome.errorText);
        return text (outcome.message);
    }

    // The body is empty before the first job and for as long as the job has no fitora.txt. The
    // search covers subfolders because the upload may hold its input in one.
    Reply progressText() const
    {
        if (currentJob == juce::File())
            return text ("");
        const juce::Array<juce::File> found = currentJob.findChildFiles (juce::File::findFiles, true, "fitora.txt");
        return text (found.isEmpty() ? std::string() : legacyJobFileBytes (found.getFirst()));
    }

    // Gives the built-in answer of a script. The lock is passed by reference so that runJob can
    // release it and take it again.
    Reply ownReply (const std::string& scriptName, const CloudRequestRecord& request, std::unique_lock<std::mutex>& lock) override
    {
        if (scriptName == "qserverstatus.php")
            return text (serverState);
        if (scriptName == "qnumberofrequests.php")
            return text (numberOfRequests);
        if (scriptName == "DbUpsertMachineAndCloudSession.php")
            return text ("sessionid:L-1");
        if (scriptName == "qgetwaitingnumber.php")
            return text ("5");
        // The counter is compared before it is raised. With the default of 2, polls see 0, 1 and 2
        // and get "NotYet", "NotYet" and "YES"; with 0 the first poll gets "YES".
        if (scriptName == "qisitmyturn.php")
            return text (turnPolls++ < turnsBeforeMyTurn ? "NotYet" : "YES");
        if (scriptName == "qplaceinlist.php")
            return text ("2");
        if (scriptName == "sessionstart.php")
        {
            // Kept as text and read as the loudspeaker and position counts when the job runs.
            param1 = request.field ("param1");
            param2 = request.field ("param2");
            return text (request.field ("session_id"));
        }
        if (scriptName == "createfolder.php")
            return text ("1");
        if (scriptName == "uploaduserdata.php")
        {
            // If several parts are named "file", the last one is kept. The archive stays after a
            // run, so a second run without a new upload works on the same bytes.
            for (const auto& part : request.parts)
                if (part.name == "file")
                    lastUpload = part.data;
            return text ("success");
        }
        if (scriptName == "fitorarun.php")
            return runJob (lock);
        if (scriptName == "fitoratxt.php")
            return progressText();
        if (scriptName == "fitoraDownload.php")
        {
            const std::string file = request.field ("file_to_download");
            // The archive is built anew for each request from the entries held at that moment.
            if (file == "ToDownload.zip")
                return { 200, CloudCalibrationService::buildArchive (result), "application/zip", false };
            if (file == "error.txt")
                return text (errorText);
            return { 404, "<html><body>Not found</body></html>", "text/html", false };
        }
        return text ("");
    }
};

CloudLegacyCalibrationService::CloudLegacyCalibrationService (CloudServer& server) : state (std::make_shared<State>())
{
    CloudScriptGate::serve (server, state, kScripts, legacyMethodOf);
}

CloudLegacyCalibrationService::~CloudLegacyCalibrationService()
{
    state->close();
}

void CloudLegacyCalibrationService::script (const std::string& scriptName, std::vector<Reply> replies)
{
    state->script (scriptName, std::move (replies));
}

// Both answers change under one lock, so no request falls between the two assignments.
void CloudLegacyCalibrationService::setServerState (const std::string& serverState, const std::string& requestCount)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->serverState = serverState;
    state->numberOfRequests = requestCount;
}

// Restarts the count, so `count` applies from the next poll, whatever was asked before.
void CloudLegacyCalibrationService::setTurnsBeforeMyTurn (int count)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->turnsBeforeMyTurn = count;
    state->turnPolls = 0;
}

// A job run in a jobs folder overwrites these entries when it finishes.
void CloudLegacyCalibrationService::setResultEntries (std::vector<ZipEntry> entries)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->result = std::move (entries);
}

void CloudLegacyCalibrationService::setErrorText (const std::string& errorText)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->errorText = errorText;
}

// Applies from the next run; an empty File goes back to the preset result. Job numbers carry on
// across a change of folder, so after job-3 the next one is job-4 in the new folder.
void CloudLegacyCalibrationService::runJobsIn (const juce::File& jobsFolder)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->jobsFolder = jobsFolder;
}

void CloudLegacyCalibrationService::hold (const std::string& scriptName)
{
    state->hold (scriptName);
}

void CloudLegacyCalibrationService::release (const std::string& scriptName)
{
    state->release (scriptName);
}

bool CloudLegacyCalibrationService::waitForRequests (const std::string& scriptName, int count)
{
    return state->waitForRequests (scriptName, count);
}

int CloudLegacyCalibrationService::requestCount (const std::string& scriptName) const
{
    return state->requestCount (scriptName);
}
} // namespace sim
