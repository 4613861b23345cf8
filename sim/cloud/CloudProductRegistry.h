#pragma once

#include "CloudLoginService.h"
#include "CloudServer.h"

#include <map>
#include <memory>
#include <string>

namespace sim
{
// The cloud's product registry on the stand-in (no bearer asked). A body that is no object with
// a text "email" and a non-empty list of text "serial_numbers" is refused with 400, a serial
// pre-registered under another e-mail address with 422; otherwise the serials are stored under
// the address and the reply tells whether the address is the account's. Its routes keep their
// state alive, so the registry may go before the server.
class CloudProductRegistry
{
public:
    static constexpr const char* kPreRegisterPath = "/hovrin/api/v1/product-registry/pre-register-products";

    CloudProductRegistry (CloudServer& server, const CloudLoginService& accounts);

    // Every serial pre-registered, with its e-mail address.
    [[nodiscard]] std::map<std::string, std::string> registeredSerials() const;

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace sim
