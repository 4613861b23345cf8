/*
 * Passes each script request through a count, a gate and a list of scripted replies before the
 * derived service gives its own reply. The mutex guards all of these maps, and one condition
 * variable serves both the requests waiting at the gate and the tests waiting for a count. Closing
 * wakes the held requests and drops them together with later ones.
 */
#include "CloudScriptGate.h"

#include <chrono>

namespace sim
{
namespace
{
CloudRoute gateRouteOf (const CloudScriptGate::Reply& reply)
{
    CloudRoute route;
    route.status = reply.status;
    route.body = reply.body;
    route.contentType = reply.contentType;
    route.dropConnection = reply.drop;
    return route;
}
} // namespace

void CloudScriptGate::serveScript (CloudServer& server, const std::shared_ptr<CloudScriptGate>& gate, const char* scriptName,
                                   const char* method)
{
    CloudRoute route;
    // The name is copied into a string, and the shared_ptr keeps the gate alive as long as the
    // route.
    route.answer = [keep = gate, name = std::string (scriptName)] (const CloudRequestRecord& request) {
        return keep->answer (name, request);
    };
    server.setRoute (method, std::string (CloudServer::kFitoraRootPath) + scriptName, route);
}

CloudRoute CloudScriptGate::answer (const std::string& scriptName, const CloudRequestRecord& request)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Counted before the gate, so waitForRequests can see a request that is still held.
    ++counts[scriptName];
    changed.notify_all();
    // Waiting gives up the mutex, so other scripts go on being answered. A script never held gets
    // a false entry here and passes at once.
    changed.wait (lock, [&] { return closing || ! held[scriptName]; });
    // Tested before the scripted replies, so closing uses none of them up. The drop flag ends the
    // connection without a reply, so the 503 is not sent.
    if (closing)
        return gateRouteOf ({ 503, "", "text/plain", true });
    if (auto reply = takeScripted (scriptName))
        return gateRouteOf (*reply);
    return gateRouteOf (ownReply (scriptName, request, lock));
}

// Replies A and B are given as A, B, B and so on, because the last one is not erased. An empty
// list counts as no script.
std::optional<CloudScriptGate::Reply> CloudScriptGate::takeScripted (const std::string& scriptName)
{
    auto found = scripted.find (scriptName);
    if (found == scripted.end() || found->second.empty())
        return std::nullopt;
    Reply reply = found->second.front();
    if (found->second.size() > 1)
        found->second.erase (found->second.begin());
    return reply;
}

void CloudScriptGate::close()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closing = true;
    }
    changed.notify_all();
}

void CloudScriptGate::script (const std::string& scriptName, std::vector<Reply> replies)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Replaces what is left of an earlier script; an empty list brings the script's own reply
    // back.
    scripted[scriptName] = std::move (replies);
}

void CloudScriptGate::hold (const std::string& scriptName)
{
    const std::lock_guard<std::mutex> lock (mutex);
    held[scriptName] = true;
}

void CloudScriptGate::release (const std::string& scriptName)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        held[scriptName] = false;
    }
    changed.notify_all();
}

bool CloudScriptGate::waitForRequests (const std::string& scriptName, int count)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Compares with the total since the gate was made, not since this call, so a count already
    // reached returns true at once.
    return changed.wait_for (lock, std::chrono::minutes (1), [&] { return counts[scriptName] >= count; });
}

int CloudScriptGate::requestCount (const std::string& scriptName) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto found = counts.find (scriptName);
    return found == counts.end() ? 0 : found->second;
}
} // namespace sim
