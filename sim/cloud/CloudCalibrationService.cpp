/*
 * Plays the cloud's calibration scripts from one shared State, which the constructor hands to the
 * script gate. Scripts work on what earlier ones left: start-session notes the calibration type,
 * upload-measdata keeps the archive, a run script turns it into a message, result and error text,
 * and the download scripts return those. ownReply does not enforce that order. A run that ends
 * with its "done" message also records the calibration described in the upload. The setters change
 * the same State under its mutex, so they can be called between requests.
 */
#include "CloudCalibrationService.h"
#include "CloudScriptGate.h"

#include <juce_core/juce_core.h>

#include <map>
#include <mutex>

namespace sim
{
namespace
{
// Gives the HTTP method under which a script is served. Names not listed here fall through to
// POST, so a new GET or DELETE script must be added.
const char* methodOf (const std::string& scriptName)
{
    if (scriptName == "destroy-session.php")
        return "DELETE";
    for (const char* get : { "server-status.php", "q-check-turnstatus.php", "download-calprogress-file.php", "retrieve-calibration.php",
                             "download-caldata.php" })
        if (scriptName == get)
            return "GET";
    return "POST";
}

CloudCalibrationService::Reply json (const std::string& body)
{
    return { 200, body, "application/json", false };
}

// True when the entry's name is `fileName` in any folder. The program names its entries with
// the backslash ("DSP_Cloud\tofitora.json"); other archivers use "/".
bool entryNames (const juce::String& entryName, const juce::String& fileName)
{
    // With the separators unified, the text after the last "/" is compared. A name without a
    // folder is compared whole, so both "DSP_Cloud\tofitora.json" and "tofitora.json" match.
    return entryName.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false) == fileName;
}

// Where a job's input names its calibration: "tofitora.json" at its top, "wext_cal_config.txt"
// in its first measurement.
juce::var fitOraHeader (const juce::var& document)
{
    return document;
}

// An absent, non-array or empty "Measurement" gives a void value, which calibrationOfUpload treats
// as no calibration.
juce::var wooferExtensionHeader (const juce::var& document)
{
    const juce::var measurements = document.getProperty ("Measurement", {});
    return measurements.isArray() && measurements.size() > 0 ? measurements[0] : juce::var();
}

// The calibration an uploaded archive describes: its input file `inputName`, wherever it lies.
std::optional<CloudCalibrationService::LastCalibration> calibrationOfUpload (const std::string& upload, const char* inputName,
                                                                             juce::var (*headerOf) (const juce::var&))
{
    constexpr juce::int64 kLargestInputBytes = 16 * 1024 * 1024;
    // The stream reads straight from `upload` without copying it, so the string must outlive the
    // archive; the archive owns and deletes the stream.
    juce::ZipFile archive (new juce::MemoryInputStream (upload.data(), upload.size(), false), true);
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const juce::ZipFile::ZipEntry* entry = archive.getEntry (i);
        // Entries of another name or above 16 MiB (16,777,216 bytes) are passed over and the
        // search goes on. The first entry that gets through decides: if it cannot be opened or
        // parsed, the result is empty and no later entry is tried.
        if (entry == nullptr || ! entryNames (entry->filename, inputName) || entry->uncompressedSize > kLargestInputBytes)
            continue;
        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (i));
        if (stream == nullptr)
            return std::nullopt;
        const juce::var document = juce::JSON::parse (stream->readEntireStreamAsString());
        const juce::var header = document.isObject() ? headerOf (document) : juce::var();
        if (! header.isObject())
            return std::nullopt;
        // A key the header lacks becomes an empty string, so a calibration can come back with
        // blank fields.
        const auto text = [&header] (const char* key) { return header.getProperty (key, {}).toString().toStdString(); };
        return CloudCalibrationService::LastCalibration { text ("date"), text ("time"), text ("setupname"), text ("groupname") };
    }
    return std::nullopt;
}

CloudCalibrationService::Reply message (const std::string& text)
{
    return json (R"({"message":")" + text + R"("})");
}
} // namespace

struct CloudCalibrationService::State : CloudScriptGate
{
    std::string serverStatus = "FREE";
    // The number of polls answered "NO" before the first "YES"; turnPolls counts the polls so far.
    int turnsBeforeMyTurn = 2;
    int turnPolls = 0;
    std::string runMessage = "FitoraDone";
    Reply progress = json (R"({"status":{"description":"Step 3 of 5","currentstate":"3"}})");
    std::vector<ZipEntry> result { { "totav.json", defaultResultText(), {} } };
    std::string errorText = "The optimisation failed.";
    JobRunner runner;
    JobRunner zudovaVuzRunner;
    std::string lastUpload;
    std::optional<LastCalibration> lastCalibration;
    std::map<std::string, std::string> sessionCalTypes;   // by session id
    Reply zudovaVuzProgress = json (R"({"CurrentStep":"2","TotalSteps":"4","StepString":"Fitting the extension","StepPercent":25})");

    // With the lock held: a job that went through is the user's last calibration.
    void recordCalibration (const char* inputName, juce::var (*headerOf) (const juce::var&))
    {
        // If the upload names no calibration, the one recorded earlier stays.
        if (auto calibration = calibrationOfUpload (lastUpload, inputName, headerOf))
            lastCalibration = std::move (calibration);
    }

    bool isZudovaVuzSession (const CloudRequestRecord& request) const
    {
        // An unknown session id counts as the other type, so it gets the ordinary progress reply.
        const auto found = sessionCalTypes.find (request.field ("session_id"));
        return found != sessionCalTypes.end() && found->second == "RiVoz";
    }

    // With the lock held (let go while the job runs): the run script's work on the last upload.
    Reply runWith (const JobRunner& jobRunner, const std::string& defaultMessage, std::unique_lock<std::mutex>& lock)
    {
        // Without a runner, only the message changes; result and errorText keep what was set
        // before.
        if (! jobRunner)
        {
            runMessage = defaultMessage;
            return message (runMessage);
        }
        // Runner and upload are copied before the lock is released, since a setter or another
        // upload may replace the members while the job runs.
        const JobRunner run = jobRunner;
        const std::string upload = lastUpload;
        lock.unlock();
        JobOutcome outcome = run (upload);
        // The lock is taken again before the outcome is stored, and the caller gets it back held.
        // The outcome overwrites any result or error text set during the run.
        lock.lock();
        runMessage = outcome.message;
        result = std::move (outcome.result);
        errorText = std::move (outcome.errorText);
        return message (runMessage);
    }

    Reply ownReply (const std::string& scriptName, const CloudRequestRecord& request, std::unique_lock<std::mutex>& lock) override
    {
        if (scriptName == "server-status.php")
            return json (R"({"server_status":")" + serverStatus + R"("})");
        if (scriptName == "start-session.php")
        {
            // Sessions share the id "S-1", so a new start replaces the type noted by the one
            // before.
            sessionCalTypes["S-1"] = request.field ("cal_type");
            return json (R"({"session_id":"S-1"})");
        }
        if (scriptName == "q-get-waitingnumber.php")
            return json (R"({"waiting_number":"7"})");
        // The count is compared before it is raised: with turnsBeforeMyTurn at 2, polls 0 and 1
        // answer "NO" and the third answers "YES".
        if (scriptName == "q-check-turnstatus.php")
            return json (turnPolls++ < turnsBeforeMyTurn ? R"({"is_my_turn":"NO","place_in_queue":3})"
                                                         : R"({"is_my_turn":"YES","place_in_queue":0})");
        if (scriptName == "upload-measdata.php")
        {
            // With several parts named "file" the last one is kept; with none, the earlier upload
            // stays.
            for (const auto& part : request.parts)
                if (part.name == "file")
                    lastUpload = part.data;
            return json (R"({"status":"success"})");
        }
        if (scriptName == "run-fo2.php")
        {
            // Without a runner the stored message is sent back as it is. The test below reads
            // runMessage after the run, so a runner that reports another message records no
            // calibration.
            const Reply reply = runner ? runWith (runner, runMessage, lock) : message (runMessage);
            if (runMessage == "FitoraDone")
                recordCalibration ("tofitora.json", fitOraHeader);
            return reply;
        }
        if (scriptName == "run-rivoz.php")
        {
            // Unlike run-fo2.php, this always goes through runWith, which sets the message to
            // "ZudovavuzDone" when there is no runner.
            const Reply reply = runWith (zudovaVuzRunner, "ZudovavuzDone", lock);
            if (runMessage == "ZudovavuzDone")
                recordCalibration ("wext_cal_config.txt", wooferExtensionHeader);
            return reply;
        }
        if (scriptName == "download-calprogress-file.php")
            return isZudovaVuzSession (request) ? zudovaVuzProgress : progress;
        // Repeats the message of the last run, whichever of the two run scripts it came from.
        if (scriptName == "retrieve-calibration.php")
            return message (runMessage);
        if (scriptName == "download-caldata.php")
        {
            const std::string file = request.field ("file_to_download");
            // The archive is built anew for each download from the current entries, so a change of
            // the result shows up in the next one.
            if (file == "ToDownload.zip")
                return { 200, buildArchive (result), "application/zip", false };
            if (file == "error.txt")
                return { 200, errorText, "text/plain", false };
            return { 404, "<html><body>Not found</body></html>", "text/html", false };
        }
        // Scripts with no case above succeed without changing the state.
        return json (R"({"status":"success"})");
    }
};

// The gate shares ownership of the state and takes methodOf to find each script's method.
CloudCalibrationService::CloudCalibrationService (CloudServer& server) : state (std::make_shared<State>())
{
    CloudScriptGate::serve (server, state, kScripts, methodOf);
}

CloudCalibrationService::~CloudCalibrationService()
{
    // The state is closed explicitly because destroying the service need not destroy it: a reader
    // from lastCalibrationReader() may still hold it.
    state->close();
}

void CloudCalibrationService::script (const std::string& scriptName, std::vector<Reply> replies)
{
    state->script (scriptName, std::move (replies));
}

void CloudCalibrationService::setServerStatus (const std::string& word)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->serverStatus = word;
}

void CloudCalibrationService::setTurnsBeforeMyTurn (int count)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->turnsBeforeMyTurn = count;
    // Starting the count again makes the new number apply from the next poll, however many came
    // before.
    state->turnPolls = 0;
}

void CloudCalibrationService::setProgressReply (Reply reply)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->progress = std::move (reply);
}

void CloudCalibrationService::setResultEntries (std::vector<ZipEntry> entries)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->result = std::move (entries);
}

void CloudCalibrationService::setErrorText (const std::string& text)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->errorText = text;
}

void CloudCalibrationService::setZudovaVuzJobRunner (JobRunner runner)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->zudovaVuzRunner = std::move (runner);
}

void CloudCalibrationService::setJobRunner (JobRunner runner)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->runner = std::move (runner);
}

void CloudCalibrationService::hold (const std::string& scriptName)
{
    state->hold (scriptName);
}

void CloudCalibrationService::release (const std::string& scriptName)
{
    state->release (scriptName);
}

bool CloudCalibrationService::waitForRequests (const std::string& scriptName, int count)
{
    return state->waitForRequests (scriptName, count);
}

int CloudCalibrationService::requestCount (const std::string& scriptName) const
{
    return state->requestCount (scriptName);
}

std::optional<CloudCalibrationService::LastCalibration> CloudCalibrationService::lastCalibration() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->lastCalibration;
}

// The returned function holds the state itself, not the service, so it may be called after the
// service is gone. It reads the value at each call, not the one present when it was made.
std::function<std::optional<CloudCalibrationService::LastCalibration>()> CloudCalibrationService::lastCalibrationReader() const
{
    return [keep = state] {
        const std::lock_guard<std::mutex> lock (keep->mutex);
        return keep->lastCalibration;
    };
}

void CloudCalibrationService::setLastCalibration (std::optional<LastCalibration> calibration)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    // An empty optional clears the record.
    state->lastCalibration = std::move (calibration);
}

// Builds a zip in memory, in the order of the entries. An entry with a link target becomes a
// symbolic link and its data is ignored; the others store their data.
std::string CloudCalibrationService::buildArchive (const std::vector<ZipEntry>& entries)
{
    // Links are made as links in a folder of their own, so the archive stores them as such.
    juce::TemporaryFile linkFolder;
    juce::ZipFile::Builder builder;
    int links = 0;
    for (const auto& entry : entries)
    {
        const juce::String name = juce::String::fromUTF8 (entry.name.data(), (int) entry.name.size());
        if (! entry.linkTarget.empty())
        {
            (void) linkFolder.getFile().createDirectory();
            // The running number gives each link its own file, link1, link2 and so on, so entries
            // cannot collide on disk. The archive uses the entry's own name instead.
            const juce::File link = linkFolder.getFile().getChildFile ("link" + juce::String (++links));
            (void) juce::File::createSymbolicLink (link, juce::String (entry.linkTarget), true);
            builder.addFile (link, 0, name);
        }
        else
            builder.addEntry (new juce::MemoryInputStream (entry.data.data(), entry.data.size(), true), 0, name, juce::Time::getCurrentTime());
    }
    // The builder reads added files only when it writes, so the link folder must exist until
    // writeToStream has returned.
    juce::MemoryOutputStream out;
    (void) builder.writeToStream (out, nullptr);
    // The length is passed because zip data contains zero bytes, at which a plain C string would
    // end.
    const std::string archive (static_cast<const char*> (out.getData()), out.getDataSize());
    (void) linkFolder.getFile().deleteRecursively();
    return archive;
}

std::string CloudCalibrationService::defaultResultText()
{
    // Read whenever a State is created, as the text of its default "totav.json" entry. A file that
    // cannot be read gives an empty text, not an error.
    return juce::File (TAV_CLOUD_RESULT_FIXTURE).loadFileAsString().toStdString();
}
} // namespace sim
