#pragma once

#include "CloudCalibrationService.h"
#include "CloudLoginService.h"
#include "CloudServer.h"

#include <memory>

namespace sim
{
// The cloud's room-report service on the stand-in. The status check tells the user's last
// calibration (as the calibration service records it) with a new order item id, or 404 before
// one; an order for the last item id issued is placed, any other answered 404. A request whose
// bearer is no live access token is refused with 401. Its routes keep their state alive, so the
// service may go before the server.
class CloudReportService
{
public:
    static constexpr const char* kKorveRootPath = "/HovrinCloud/CloudServices/v1/prod/KORVE/";
    static constexpr long long kFirstOrderItemId = 9001;

    CloudReportService (CloudServer& server, const CloudLoginService& accounts, const CloudCalibrationService& calibrations);

    // The item ids of the orders placed, in order.
    [[nodiscard]] std::vector<long long> placedOrders() const;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
