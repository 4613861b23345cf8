/*
 * Answers the pre-registration of product serial numbers and remembers which e-mail address each
 * serial belongs to. A request is first checked for its form without the lock, then compared with
 * the stored serials and stored under one lock. The login service is asked only for the account's
 * address, which decides the "customer_exists" part of the reply.
 */
#include "CloudProductRegistry.h"
#include "CloudJson.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace sim
{
struct CloudProductRegistry::State
{
    explicit State (const CloudLoginService& accountService) : accounts (accountService) {}

    // A copy of the login service shares its State through the shared_ptr. It therefore sees later
    // changes and stays usable after the original is gone.
    const CloudLoginService accounts;
    mutable std::mutex mutex;
    std::map<std::string, std::string> serials;

    CloudRoute preRegister (const CloudRequestRecord& request)
    {
        const juce::var body = juce::JSON::parse (juce::String::fromUTF8 (request.body.data(), (int) request.body.size()));
        const juce::var email = body.getProperty ("email", {});
        // getDynamicObject gives null for a body that is no JSON object, so the list is looked up
        // only when there is one.
        const juce::var* list = body.getDynamicObject() != nullptr ? body.getDynamicObject()->getProperties().getVarPointer ("serial_numbers") : nullptr;
        if (! body.isObject() || ! email.isString() || list == nullptr || ! list->isArray() || list->getArray()->isEmpty())
            return cloudjson::jsonReply (400, R"({"message":"Bad request"})");
        std::vector<std::string> wanted;
        for (const auto& serial : *list->getArray())
        {
            if (! serial.isString())
                return cloudjson::jsonReply (400, R"({"message":"Bad request"})");
            wanted.push_back (serial.toString().toStdString());
        }
        const std::string address = email.toString().toStdString();
        const std::lock_guard<std::mutex> lock (mutex);
        // All serials are checked before the first is stored, so a 422 changes nothing: if A-1
        // belongs to another address, A-2 from the same request is not stored either. A serial
        // sent again under its own address passes.
        for (const auto& serial : wanted)
            if (const auto found = serials.find (serial); found != serials.end() && found->second != address)
                return cloudjson::jsonReply (422, R"({"message":"Already registered"})");
        for (const auto& serial : wanted)
            serials[serial] = address;
        const bool known = address == accounts.account().emailAddress;
        return cloudjson::jsonReply (200, std::string (R"({"customer_exists":)") + (known ? "true" : "false") + "}");
    }
};

CloudProductRegistry::CloudProductRegistry (CloudServer& server, const CloudLoginService& accounts)
    : state (std::make_shared<State> (accounts))
{
    CloudRoute route;
    route.answer = [keep = state] (const CloudRequestRecord& request) { return keep->preRegister (request); };
    server.setRoute ("POST", kPreRegisterPath, route);
}

std::map<std::string, std::string> CloudProductRegistry::registeredSerials() const
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    return state->serials;
}
} // namespace sim
