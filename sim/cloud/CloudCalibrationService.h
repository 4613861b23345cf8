#pragma once

#include "CloudServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim
{
// The cloud calibration service's scripts on the stand-in, each scriptable. By default one job
// goes through: the service is free, the session is "S-1", a queued job gets the ticket "7" and
// waits `turnsBeforeMyTurn` polls at place 3, every step succeeds, the run answers "FitoraDone"
// and the result archive holds the entries set (totav.json from the test fixtures unless the
// service is told otherwise). Its routes keep their state alive, so the service may go before
// the server; a reply held at a gate is let go when the service goes.
class CloudCalibrationService
{
public:
    static constexpr const char* kScripts[] = {
        "server-status.php",      "start-session.php",           "db-upsert-machine-cloudsession.php",
        "q-get-waitingnumber.php", "q-check-turnstatus.php",       "db-update-status.php",
        "upload-measdata.php",    "run-fo2.php",                 "download-calprogress-file.php",
        "retrieve-calibration.php", "db-update-fitoraduration.php", "download-caldata.php",
        "destroy-session.php",    "run-rivoz.php",
    };

    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        bool drop = false;   // the connection closes without a reply
    };

    // An entry of the result archive: its bytes, or a symbolic link to `linkTarget` (a path that
    // exists, relative to a folder in the temporary folder).
    struct ZipEntry
    {
        std::string name;
        std::string data;
        std::string linkTarget;
    };

    // Runs one job on the uploaded archive (the run script's work); answers the run's message,
    // the result archive's entries and the error text.
    struct JobOutcome
    {
        std::string message;
        std::vector<ZipEntry> result;
        std::string errorText;
    };
    using JobRunner = std::function<JobOutcome (const std::string& uploadedArchive)>;

    // The user's last calibration as the report service tells it: from the optimiser input of
    // the last job that went through, the "tofitora.json" of a run that answered "FitoraDone" or
    // the "wext_cal_config.txt" of a woofer-extension run that answered "ZudovavuzDone", in any
    // folder of the upload ("DSP_Cloud\\" as the program names them, or "/").
    struct LastCalibration
    {
        std::string date;
        std::string time;
        std::string setupName;
        std::string groupName;
    };

    explicit CloudCalibrationService (CloudServer& server);
    ~CloudCalibrationService();

    CloudCalibrationService (const CloudCalibrationService&) = delete;
    CloudCalibrationService& operator= (const CloudCalibrationService&) = delete;

    // Replies in place of the script's own, one per request; the last one stays.
    void script (const std::string& scriptName, std::vector<Reply> replies);
    void script (const std::string& scriptName, Reply reply) { script (scriptName, std::vector<Reply> { std::move (reply) }); }

    void setServerStatus (const std::string& word);
    void setTurnsBeforeMyTurn (int count);
    void setProgressReply (Reply reply);
    void setResultEntries (std::vector<ZipEntry> entries);
    void setErrorText (const std::string& text);
    // From now on the run script hands its upload to the runner.
    void setJobRunner (JobRunner runner);
    // From now on "run-rivoz.php" hands its upload to this runner (woofer-extension jobs).
    void setZudovaVuzJobRunner (JobRunner runner);

    // The script's reply waits until release (or until the service goes).
    void hold (const std::string& scriptName);
    void release (const std::string& scriptName);
    // Waits (at most a minute) until the script has received `count` requests; false otherwise.
    [[nodiscard]] bool waitForRequests (const std::string& scriptName, int count);
    [[nodiscard]] int requestCount (const std::string& scriptName) const;

    [[nodiscard]] std::optional<LastCalibration> lastCalibration() const;
    void setLastCalibration (std::optional<LastCalibration> calibration);
    // Reads the last calibration for as long as anyone holds it, the service gone or not.
    [[nodiscard]] std::function<std::optional<LastCalibration>()> lastCalibrationReader() const;

    // The result archive as the download script builds it.
    [[nodiscard]] static std::string buildArchive (const std::vector<ZipEntry>& entries);
    // The result file the default archive holds.
    [[nodiscard]] static std::string defaultResultText();

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
