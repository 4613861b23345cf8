#pragma once

#include "cloud/Utils.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sim
{
// One request as the cloud stand-in received it. It may hold tokens: kept in memory only.
struct CloudRequestRecord
{
    struct Part
    {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string data;
        std::string transferEncoding;
    };

    bool overTls = true;
    std::string method;
    std::string rawPath;   // as sent, query included
    std::string path;      // without the query
    std::vector<std::pair<std::string, std::string>> fields;    // query, form body or text parts, in order
    std::vector<std::pair<std::string, std::string>> headers;   // names as sent
    std::vector<Part> parts;                                    // of a multipart body
    std::string body;                                           // the body's bytes as received

    [[nodiscard]] std::string field (const std::string& name) const;
    [[nodiscard]] std::vector<std::string> headerValues (const std::string& name) const;   // name in any case
};

// What a route answers.
struct CloudRoute
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> extraHeaders;
    bool dropConnection = false;   // closes the connection without a reply
    // Fewer than the body's bytes: the whole length is announced, only these bytes follow, and
    // the connection closes (a reply cut short).
    size_t bodyBytesSent = std::string::npos;
    bool held = false;             // replies only once the gate opens (or not at all on stop)
    // When set, answers in place of the fields above.
    std::function<CloudRoute (const CloudRequestRecord&)> answer;
};

// The local stand-in of the cloud's hosts: an HTTPS listener on 127.0.0.1 with a certificate
// from a CA of its own (made fresh for every server, valid for one day), and a plain-HTTP
// listener for the one lookup that has no https. HTTP/1.1, one request per connection.
class CloudServer
{
public:
    static constexpr const char* kIdentificationText = "Hovrin Cloud Services";
    static constexpr const char* kFitoraRootPath = "/HovrinCloud/CloudServices/v1/prod/CloudFitora/";
    static constexpr const char* kPrivacyPolicyPath = "/privacy-policy.html";   // on the plain listener

    struct Options
    {
        juce::File caFolder;             // where "ca.pem" is written
        bool certificateForLocalhostOnly = false;   // leaves IP 127.0.0.1 out of the certificate
        std::string identificationText = kIdentificationText;
        // The program version the latest-version lookup announces: the program's own, so no
        // update is offered unless a test asks for a newer one.
        std::string latestProgramVersion = Utils::kRunningVersion;
    };

    explicit CloudServer (Options options);
    ~CloudServer();

    CloudServer (const CloudServer&) = delete;
    CloudServer& operator= (const CloudServer&) = delete;

    // Makes the certificates, writes the CA file and starts listening; false on any failure.
    [[nodiscard]] bool start();
    // Releases held replies, closes every connection and joins every thread.
    void stop();

    [[nodiscard]] int tlsPort() const { return tlsListener.port; }
    [[nodiscard]] int plainPort() const { return plainListener.port; }
    [[nodiscard]] std::string tlsHost() const { return "127.0.0.1:" + std::to_string (tlsPort()); }
    [[nodiscard]] std::string plainHost() const { return "127.0.0.1:" + std::to_string (plainPort()); }
    [[nodiscard]] juce::File caFile() const { return options.caFolder.getChildFile ("ca.pem"); }
    [[nodiscard]] const std::string& identificationText() const { return options.identificationText; }

    // Routes by method and exact path, one table per listener; a request without a route gets 404.
    void setRoute (const std::string& method, const std::string& path, CloudRoute route);
    // The same for the plain-HTTP listener.
    void setPlainRoute (const std::string& method, const std::string& path, CloudRoute route);
    void openGate();
    // Held requests whose client still waits for the reply (one that hangs up is dropped).
    [[nodiscard]] int heldRequestsWaiting() const;

    [[nodiscard]] std::vector<CloudRequestRecord> requests() const;
    void clearRequests();

private:
    struct Listener
    {
        int fd = -1;
        int port = 0;
        bool tls = false;
        std::thread acceptor;
    };
    struct Connection
    {
        int fd = -1;          // -1 once the worker has closed it
        std::thread worker;
    };
    class Stream;

    void addDefaultRoutes();
    bool listen (Listener& listener, bool tls);
    void acceptLoop (Listener& listener);
    void serve (Connection& connection, bool tls);
    void reapFinished();   // with the lock held
    void answer (Stream& stream, bool tls);
    CloudRoute routeFor (const CloudRequestRecord& request) const;

    Options options;
    struct TlsContext;
    std::unique_ptr<TlsContext> tlsContext;
    Listener tlsListener;
    Listener plainListener;

    mutable std::mutex mutex;
    std::condition_variable gateChanged;
    bool gateOpen = false;
    bool stopping = false;
    int heldWaiting = 0;
    static constexpr int kHangUpCheckMs = 20;
    std::map<std::pair<std::string, std::string>, CloudRoute> tlsRoutes;
    std::map<std::pair<std::string, std::string>, CloudRoute> plainRoutes;
    std::vector<CloudRequestRecord> log;
    std::list<Connection> connections;
};
} // namespace sim
