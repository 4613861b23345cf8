/*
 * Serves two requests of the room-report service: a status check that hands out an order item id
 * with the last calibration, and an order that must name that id. Both ask the login service about
 * the bearer token first. The ids link the two: the check records the one it issued, and the order
 * compares against it under the same mutex.
 */
#include "CloudReportService.h"
#include "CloudJson.h"

#include <juce_core/juce_core.h>

#include <mutex>

namespace sim
{
struct CloudReportService::State
{
    // Keeps a reader function for the last calibration instead of the calibration service itself.
    State (const CloudLoginService& accountService, const CloudCalibrationService& calibrationService)
        : accounts (accountService), lastCalibration (calibrationService.lastCalibrationReader())
    {
    }

    // The copy shares the login service's State, so tokens issued or revoked later count here too.
    const CloudLoginService accounts;
    const std::function<std::optional<CloudCalibrationService::LastCalibration>()> lastCalibration;
    mutable std::mutex mutex;
    long long nextItemId = kFirstOrderItemId;
    // 0 means that no id has been issued yet; real ids start at kFirstOrderItemId.
    long long lastIssued = 0;
    std::vector<long long> placed;

    CloudRoute checkStatus (const CloudRequestRecord& request)
    {
        if (! accounts.acceptsAccessToken (request))
            return cloudjson::jsonReply (401, R"({"status_code":401})");
        const auto calibration = lastCalibration();
        if (! calibration.has_value())
            return cloudjson::jsonReply (404, R"({"status_code":404})");
        long long itemId = 0;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            // One locked step, so two checks at once cannot get the same id: the first issues 9001
            // and leaves 9002 as the next. The replies above return earlier and use up no id.
            itemId = lastIssued = nextItemId++;
        }
        // The object is reference-counted; the juce::var made from it below takes over its
        // ownership.
        auto* last = new juce::DynamicObject();
        last->setProperty ("cal_date", juce::String::fromUTF8 (calibration->date.c_str()));
        last->setProperty ("cal_time", juce::String::fromUTF8 (calibration->time.c_str()));
        last->setProperty ("setup_name", juce::String::fromUTF8 (calibration->setupName.c_str()));
        last->setProperty ("group_name", juce::String::fromUTF8 (calibration->groupName.c_str()));
        auto* reply = new juce::DynamicObject();
        reply->setProperty ("order_item_id", itemId);
        reply->setProperty ("last_cal", juce::var (last));
        return cloudjson::jsonReply (200, juce::JSON::toString (juce::var (reply), true).toStdString());
    }

    CloudRoute order (const CloudRequestRecord& request)
    {
        if (! accounts.acceptsAccessToken (request))
            return cloudjson::jsonReply (401, R"({"status_code":401})");
        const std::lock_guard<std::mutex> lock (mutex);
        // Only the newest id can be ordered: after checks that issued 9001 and 9002, an order for
        // 9001 gets 404. The id is not used up, so ordering 9002 twice places two entries.
        if (lastIssued == 0 || request.field ("order_item_id") != std::to_string (lastIssued))
            return cloudjson::jsonReply (404, R"({"status":"NotFound"})");
        placed.push_back (lastIssued);
        return cloudjson::jsonReply (200, R"({"status":"success"})");
    }
};

CloudReportService::CloudReportService (CloudServer& server, const CloudLoginService& accounts,
                                        const CloudCalibrationService& calibrations)
    : state (std::make_shared<State> (accounts, calibrations))
{
    CloudRoute status;
    status.answer = [keep = state] (const CloudRequestRecord& request) { return keep->checkStatus (request); };
    server.setRoute ("GET", std::string (kKorveRootPath) + "check-korve-status.php", status);
    CloudRoute order;
    order.answer = [keep = state] (const CloudRequestRecord& request) { return keep->order (request); };
    server.setRoute ("POST", std::string (kKorveRootPath) + "order-korve.php", order);
}

std::vector<long long> CloudReportService::placedOrders() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->placed;
}
} // namespace sim
