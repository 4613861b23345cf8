#pragma once

#include "CloudCalibrationService.h"
#include "CloudServer.h"

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim
{
// What a calibration service of the stand-in puts before its scripts' own replies: replies
// scripted in their place, one per request (the last one stays), a gate that holds a script's
// reply until released, and the count of requests each script received. A service's state
// derives from it and gives the scripts' own replies; its routes keep the state alive, so the
// service may go before the server, and a reply held at the gate is dropped once it is closed.
struct CloudScriptGate
{
    using Reply = CloudCalibrationService::Reply;
    using MethodOf = const char* (*) (const std::string& scriptName);

    virtual ~CloudScriptGate() = default;

    // Routes each script, below the FitOra root with the method `methodOf` gives it, through
    // the gate.
    template <std::size_t N>
    static void serve (CloudServer& server, const std::shared_ptr<CloudScriptGate>& gate, const char* const (&scripts)[N],
                       MethodOf methodOf)
    {
        for (const char* name : scripts)
            serveScript (server, gate, name, methodOf (name));
    }

    // The service goes: replies still held are let go, and every later request is dropped.
    void close();
    void script (const std::string& scriptName, std::vector<Reply> replies);
    void hold (const std::string& scriptName);
    void release (const std::string& scriptName);
    // Waits (at most a minute) until the script has received `count` requests; false otherwise.
    [[nodiscard]] bool waitForRequests (const std::string& scriptName, int count);
    [[nodiscard]] int requestCount (const std::string& scriptName) const;

    // Guards the gate and the state of the service derived from it.
    mutable std::mutex mutex;

protected:
    // With the lock held (a long job may let it go meanwhile): the script's own reply.
    virtual Reply ownReply (const std::string& scriptName, const CloudRequestRecord& request,
                            std::unique_lock<std::mutex>& lock) = 0;

private:
    static void serveScript (CloudServer& server, const std::shared_ptr<CloudScriptGate>& gate, const char* scriptName,
                             const char* method);
    CloudRoute answer (const std::string& scriptName, const CloudRequestRecord& request);
    // With the lock held: the scripted reply of this request, when there is one.
    std::optional<Reply> takeScripted (const std::string& scriptName);

    std::condition_variable changed;
    bool closing = false;
    std::map<std::string, std::vector<Reply>> scripted;
    std::map<std::string, int> counts;
    std::map<std::string, bool> held;
};
} // namespace sim
