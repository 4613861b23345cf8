#pragma once

#include "CloudCalibrationService.h"
#include "CloudServer.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace sim
{
// The first-generation scripts of the cloud calibration service on the stand-in: plain script
// names, plain-text replies, each scriptable. By default one job goes through: the server
// answers "FREE" with "0" requests, the upsert "sessionid:L-1", the session start echoes the
// session, a queued job gets the ticket "5" and hears "NotYet" `turnsBeforeMyTurn` times at
// place "2" before "YES", the folder is "1", the upload "success", the run "FitoraDone" and
// the result archive holds the entries set. With a jobs folder, the run unpacks the upload into
// a job folder of its own and runs the duet stand-in there with the session's param1 and
// param2: its filter texts and curves are the result archive ("FitoraDone"), or its "error.txt"
// the error text ("FitoraFailed"); the progress script then serves that job's "fitora.txt".
// Its routes keep their state alive, so the service may go before the server; a reply held at
// a gate is let go when the service goes.
class CloudLegacyCalibrationService
{
public:
    static constexpr const char* kScripts[] = {
        "qserverstatus.php",   "qnumberofrequests.php", "DbUpsertMachineAndCloudSession.php",
        "qgetwaitingnumber.php", "qisitmyturn.php",     "qplaceinlist.php",
        "qdeletewaitingnumber.php", "sessionstart.php", "createfolder.php",
        "uploaduserdata.php",  "fitorarun.php",         "fitoratxt.php",
        "DbUpdateFitoraDuration.php", "fitoraDownload.php", "keepalive_sess.php",
        "DbUpdateStatus.php",  "sessiondestroy.php",
    };

    using Reply = CloudCalibrationService::Reply;
    using ZipEntry = CloudCalibrationService::ZipEntry;

    // A plain-text reply with status 200.
    [[nodiscard]] static Reply text (const std::string& body);

    explicit CloudLegacyCalibrationService (CloudServer& server);
    ~CloudLegacyCalibrationService();

    CloudLegacyCalibrationService (const CloudLegacyCalibrationService&) = delete;
    CloudLegacyCalibrationService& operator= (const CloudLegacyCalibrationService&) = delete;

    // Replies in place of the script's own, one per request; the last one stays.
    void script (const std::string& scriptName, std::vector<Reply> replies);
    void script (const std::string& scriptName, Reply reply) { script (scriptName, std::vector<Reply> { std::move (reply) }); }

    void setServerState (const std::string& state, const std::string& requestCount);
    void setTurnsBeforeMyTurn (int count);
    void setResultEntries (std::vector<ZipEntry> entries);
    void setErrorText (const std::string& text);
    // From now on every run is a duet job in a folder of its own below `jobsFolder`.
    void runJobsIn (const juce::File& jobsFolder);

    // The script's reply waits until release (or until the service goes).
    void hold (const std::string& scriptName);
    void release (const std::string& scriptName);
    // Waits (at most a minute) until the script has received `count` requests; false otherwise.
    [[nodiscard]] bool waitForRequests (const std::string& scriptName, int count);
    [[nodiscard]] int requestCount (const std::string& scriptName) const;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
