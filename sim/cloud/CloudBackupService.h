#pragma once

#include "CloudLoginService.h"
#include "CloudServer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sim
{
// The cloud's backup service on the stand-in: up to three setup archives for the account of the
// login service, in memory, by setup name in upload order. A request whose bearer is no live
// access token is refused with 401, one naming another user or login with 400. Its routes keep
// their state alive, so the service may go before the server; a test scripts a reply in place of
// the service's own with CloudServer::setRoute.
class CloudBackupService
{
public:
    static constexpr const char* kBackupRootPath = "/HovrinCloud/CloudServices/v1/prod/BackupService/";
    static constexpr int kMaxSetups = 3;

    CloudBackupService (CloudServer& server, const CloudLoginService& accounts);

    // The stored setups in upload order: name and archive bytes.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> storedSetups() const;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
