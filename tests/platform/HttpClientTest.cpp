/*
 * Sends real requests through platform::HttpClient to a CloudServer on this machine and checks
 * both ends: the reply the client returns and the requests the server noted. StandIn starts the
 * server with its own CA, and a client trusts it only when given that CA file. A test sets the
 * routes it needs, sends, then reads server->requests(); where a count matters after earlier
 * traffic, clearRequests comes first. Across the tests a request that fails gives opened false and
 * status 0. Covered are trust, redirects, request forms, uploads, cancelling, recording and the
 * limit on reply bodies.
 */
#include "platform/HttpClient.h"
#include "sim/cloud/CloudServer.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using sim::CloudRoute;
using sim::CloudServer;

// The stand-in on 127.0.0.1, its CA in the test's folder, stopped with the fixture.
struct StandIn
{
    // A constructor cannot use ASSERT, so the outcome of the start is kept in started, and each
    // test asserts it before it sends anything.
    explicit StandIn (bool localhostOnly = false)
    {
        CloudServer::Options options;
        options.caFolder = root.at ("ca");
        options.certificateForLocalhostOnly = localhostOnly;
        server = std::make_unique<CloudServer> (options);
        started = server->start();
    }

    // The path must begin with a slash, as it is put straight after the host.
    std::string https (const std::string& path) const { return "https://" + server->tlsHost() + path; }

    // Declared before the server, so it is destroyed after it: the folder with the CA outlasts the
    // server that was given it.
    testsupport::TemporaryRoot root;
    std::unique_ptr<CloudServer> server;
    bool started = false;
};

// The timeout keeps a request that gets no answer from holding up the test run; tests that depend
// on the value pass their own.
platform::HttpRequest get (const std::string& address, int timeoutMs = 5000)
{
    platform::HttpRequest request;
    request.address = juce::String (address);
    request.timeoutMs = timeoutMs;
    return request;
}

std::string bodyOf (const platform::HttpReply& reply)
{
    return reply.body.toString().toStdString();
}

TEST (HttpClient, TrustsOnlyTheGivenCaAndNeverFollowsToPlainHttp)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);

    platform::HttpClient trusting (standIn.server->caFile());
    const auto reply = trusting.send (get (standIn.https ("/")));
    EXPECT_TRUE (reply.opened);
    EXPECT_EQ (reply.status, 200);
    EXPECT_EQ (bodyOf (reply), CloudServer::kIdentificationText);

    // The same request to the same server, this time without the CA file, so the missing trust
    // alone makes the difference.
    platform::HttpClient systemStore;
    const auto untrusted = systemStore.send (get (standIn.https ("/")));
    EXPECT_FALSE (untrusted.opened);
    EXPECT_EQ (untrusted.status, 0);

    // The redirect leads to a plain address that does answer, as the last check of this test
    // shows. A status other than 200 therefore means that the redirect was not followed.
    CloudRoute redirect;
    redirect.status = 302;
    redirect.extraHeaders = { { "Location", "http://" + standIn.server->plainHost() + "/json/" } };
    standIn.server->setRoute ("GET", "/moved", redirect);
    const auto moved = trusting.send (get (standIn.https ("/moved")));
    EXPECT_NE (moved.status, 200);
    // Has to come before the permitted plain request below, which would itself be noted as not
    // over TLS.
    for (const auto& request : standIn.server->requests())
        EXPECT_TRUE (request.overTls) << "followed to " << request.rawPath;

    // Plain http only where the request allows it.
    EXPECT_FALSE (trusting.send (get ("http://" + standIn.server->plainHost() + "/json/")).opened);
    // The same address as the refused one; only allowPlainHttp differs.
    auto geolocation = get ("http://" + standIn.server->plainHost() + "/json/");
    geolocation.allowPlainHttp = true;
    EXPECT_EQ (bodyOf (trusting.send (geolocation)), R"({"status":"success","country":"Testland"})");
}

TEST (HttpClient, RedirectsAreLimitedAndCarryNoAuthorizationToAnotherHost)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);
    const std::string port = std::to_string (standIn.server->tlsPort());
    CloudRoute toOtherHost;
    toOtherHost.status = 302;
    toOtherHost.extraHeaders = { { "Location", "https://localhost:" + port + "/landing" } };
    standIn.server->setRoute ("GET", "/moved", toOtherHost);
    standIn.server->setRoute ("GET", "/landing", CloudRoute {});
    // Leads back to itself, so only the client's own limit can end the chain.
    CloudRoute loop;
    loop.status = 302;
    loop.extraHeaders = { { "Location", "/loop" } };
    standIn.server->setRoute ("GET", "/loop", loop);
    platform::HttpClient client (standIn.server->caFile());

    auto request = get (standIn.https ("/moved"));
    request.headerLines.add ("Authorization: Bearer t1");
    EXPECT_EQ (client.send (request).status, 200);
    const auto received = standIn.server->requests();
    // Two entries mean that the redirect was followed. The header must be on the first request and
    // gone from the second.
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[0].headerValues ("Authorization"), std::vector<std::string> { "Bearer t1" });
    EXPECT_EQ (received[1].path, "/landing");
    EXPECT_TRUE (received[1].headerValues ("Authorization").empty());

    // Starts the count anew: the first request and five redirects make the 6 expected below.
    standIn.server->clearRequests();
    EXPECT_NE (client.send (get (standIn.https ("/loop"))).status, 200);
    EXPECT_EQ (standIn.server->requests().size(), 6u) << "the request and at most 5 redirects";
}

TEST (HttpClient, CertificateWithoutTheAddressIsRefusedAtTheAddress)
{
    // Here the certificate names localhost only. CA, server and port are the same for both
    // requests, so the refusal comes from comparing the name with the address.
    StandIn standIn (true);
    ASSERT_TRUE (standIn.started);
    platform::HttpClient client (standIn.server->caFile());
    EXPECT_FALSE (client.send (get (standIn.https ("/"))).opened);
    EXPECT_TRUE (client.send (get ("https://localhost:" + std::to_string (standIn.server->tlsPort()) + "/")).opened);
}

TEST (HttpClient, RequestFormsAsTheServerReceivesThem)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);
    for (const char* method : { "GET", "DELETE", "POST" })
        standIn.server->setRoute (method, "/form", CloudRoute {});
    platform::HttpClient client (standIn.server->caFile());
    // The names are not in alphabetical order, so sorting would be noticed. The blank, & and =
    // have to be escaped to stay inside one value, and the two bytes C3 B6 are a single UTF-8
    // letter.
    const std::vector<std::pair<juce::String, juce::String>> fields {
        { "zeta", "1" }, { "alpha", "a b&c=d" }, { "name", juce::String::fromUTF8 ("K\xc3\xb6ln") }
    };
    const std::vector<std::pair<std::string, std::string>> expected {
        { "zeta", "1" }, { "alpha", "a b&c=d" }, { "name", "K\xc3\xb6ln" }
    };

    for (const char* method : { "GET", "DELETE", "POST" })
    {
        SCOPED_TRACE (method);
        standIn.server->clearRequests();
        auto request = get (standIn.https ("/form"));
        request.method = method;
        request.fields = fields;
        EXPECT_EQ (client.send (request).status, 200);
        const auto received = standIn.server->requests();
        ASSERT_EQ (received.size(), 1u);
        EXPECT_EQ (received[0].method, method);
        EXPECT_EQ (received[0].fields, expected);
        // GET and DELETE carry the fields after a question mark in the address, POST carries them
        // in its body; the server reads the same list from either.
        const bool inQuery = received[0].rawPath.find ('?') != std::string::npos;
        EXPECT_EQ (inQuery, std::string (method) != "POST");
        EXPECT_TRUE (received[0].headerValues ("Authorization").empty());
    }

    // Multipart: the text field, then the file part streamed from disk; and a bearer header.
    const juce::File upload = standIn.root.at ("setup.zip");
    // The length 10 counts the line feed but not the closing null of the literal.
    ASSERT_TRUE (upload.replaceWithData ("zip bytes\n", 10));
    standIn.server->clearRequests();
    auto request = get (standIn.https ("/form"));
    request.method = "POST";
    request.multipart = true;
    request.fields = { { "user", "u1" } };
    request.fileParts.push_back ({ "file", "setup.zip", "application/zip", upload, {} });
    request.headerLines.add ("Authorization: Bearer t1");
    EXPECT_EQ (client.send (request).status, 200);
    const auto received = standIn.server->requests();
    ASSERT_EQ (received.size(), 1u);
    // The text field comes before the file, and both keep the order in which the client was given
    // them.
    ASSERT_EQ (received[0].parts.size(), 2u);
    EXPECT_EQ (received[0].parts[0].name, "user");
    EXPECT_EQ (received[0].parts[0].data, "u1");
    EXPECT_EQ (received[0].parts[1].name, "file");
    EXPECT_EQ (received[0].parts[1].fileName, "setup.zip");
    EXPECT_EQ (received[0].parts[1].contentType, "application/zip");
    EXPECT_EQ (received[0].parts[1].data, "zip bytes\n");
    EXPECT_EQ (received[0].headerValues ("Authorization"), std::vector<std::string> { "Bearer t1" });
}

TEST (HttpClient, ChunkedAndContinuedUploadsArriveWhole)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);
    standIn.server->setRoute ("POST", "/upload", CloudRoute {});
    platform::HttpClient client (standIn.server->caFile());
    // This makes 2097159 bytes, seven more than a round block size. The pattern repeats every 251
    // bytes, for example i = 9 gives 279 % 251 = 28, so a block lost, doubled or swapped at a
    // power of two changes the contents.
    std::string bytes (2 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (char) (i * 31 % 251);
    const juce::File upload = standIn.root.at ("big.bin");
    ASSERT_TRUE (upload.replaceWithData (bytes.data(), bytes.size()));

    // The two headers change how the body is sent: in chunks without a length given beforehand, or
    // only after the server has agreed to go on.
    for (const char* header : { "Transfer-Encoding: chunked", "Expect: 100-continue" })
    {
        SCOPED_TRACE (header);
        standIn.server->clearRequests();
        auto request = get (standIn.https ("/upload"));
        request.method = "POST";
        request.multipart = true;
        request.fileParts.push_back ({ "file", "big.bin", "application/octet-stream", upload, {} });
        request.headerLines.add (header);
        int64_t lastDone = 0;
        // Keeps the largest value reported. The callback refers to a local variable, which is
        // still alive because send returns only when the request is over.
        request.onTransfer = [&lastDone] (int64_t done, int64_t) { lastDone = std::max (lastDone, done); };
        EXPECT_EQ (client.send (request).status, 200);
        const auto received = standIn.server->requests();
        ASSERT_EQ (received.size(), 1u);
        ASSERT_EQ (received[0].parts.size(), 1u);
        // Compared inside EXPECT_TRUE, so that a failure does not print two blocks of two
        // megabytes.
        EXPECT_TRUE (received[0].parts[0].data == bytes);
        // At least the file's size, since the multipart frame around the file may be counted too.
        EXPECT_GE (lastDone, (int64_t) bytes.size());
    }
}

TEST (HttpClient, DroppedHeldCancelledAndHostlessRequestsAreNotOpened)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);
    platform::HttpClient client (standIn.server->caFile());

    CloudRoute drop;
    drop.dropConnection = true;
    standIn.server->setRoute ("GET", "/drop", drop);
    auto dropRequest = get (standIn.https ("/drop"));
    // A body file is named although no body arrives, to show that a failed request leaves no empty
    // file behind.
    dropRequest.bodyFile = standIn.root.at ("dropped.txt");
    const auto dropped = client.send (dropRequest);
    EXPECT_FALSE (dropRequest.bodyFile.exists());
    EXPECT_FALSE (dropped.opened);
    EXPECT_EQ (dropped.status, 0);

    CloudRoute held;
    held.held = true;
    standIn.server->setRoute ("GET", "/held", held);
    // Ten minutes of timeout, so an early end can only come from the cancel.
    auto request = get (standIn.https ("/held"), 600000);
    request.cancel = std::make_shared<platform::HttpCancelToken>();
    // The lambda takes a copy of the request, but the token is held by a shared pointer, so
    // tripping it here reaches the request under way.
    auto pending = std::async (std::launch::async, [&client, request] { return client.send (request); });
    // Waits until the server has noted the request; otherwise the token could be tripped before
    // anything was sent, and the test would not cover a request under way.
    while (standIn.server->requests().empty())
        std::this_thread::yield();
    request.cancel->trip();
    const auto cancelled = pending.get();
    EXPECT_FALSE (cancelled.opened);
    EXPECT_EQ (cancelled.status, 0);
    // A tripped token fails later requests without a connection.
    standIn.server->clearRequests();
    auto later = get (standIn.https ("/"));
    later.cancel = request.cancel;
    EXPECT_FALSE (client.send (later).opened);
    EXPECT_TRUE (standIn.server->requests().empty());

    // Neither address has a host: the first has only a path after the slashes, the second nothing.
    EXPECT_FALSE (client.send (get ("https:///")).opened);
    EXPECT_FALSE (client.send (get ("https://")).opened);
}

TEST (HttpClient, BodyToFileAndTheRecordingDecorator)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);
    platform::HttpClient client (standIn.server->caFile());
    // Wraps the client and passes the request on, so the reply and the body file come out as
    // without it.
    platform::RecordingHttpTransport recording (client);
    // 1234 differs from the default of get, so the entry must have taken the timeout from this
    // request.
    auto request = get (standIn.https ("/"), 1234);
    request.bodyFile = standIn.root.at ("reply.txt");
    const auto reply = recording.send (request);
    EXPECT_EQ (reply.status, 200);
    EXPECT_EQ (request.bodyFile.loadFileAsString().toStdString(), CloudServer::kIdentificationText);
    const auto entries = recording.entries();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].method, "GET");
    EXPECT_EQ (entries[0].address.toStdString(), standIn.https ("/"));
    EXPECT_EQ (entries[0].timeoutMs, 1234);
}

// A body longer than the request allows fails, in memory and to a file (nothing kept); one of
// exactly the allowed length arrives whole.
TEST (HttpClient, ReplyBodiesAreBounded)
{
    StandIn standIn;
    ASSERT_TRUE (standIn.started);
    platform::HttpClient client (standIn.server->caFile());
    // The last length that fits and the first that does not. The order matters for the file check
    // below.
    for (const size_t length : { size_t { 1000 }, size_t { 1001 } })
    {
        CloudRoute route;
        route.body = std::string (length, 'x');
        standIn.server->setRoute ("GET", "/body", route);
        for (const bool toFile : { false, true })
        {
            SCOPED_TRACE (std::to_string (length) + (toFile ? " to a file" : " in memory"));
            auto request = get (standIn.https ("/body"));
            request.maxBodyBytes = 1000;
            // Without a body file the reply's body stays in memory.
            if (toFile)
                request.bodyFile = standIn.root.at ("body.txt");
            const auto reply = client.send (request);
            const bool fits = length <= 1000;
            EXPECT_EQ (reply.opened, fits);
            // The server did answer 200, but a body over the limit turns the whole reply into a
            // failed one with status 0.
            EXPECT_EQ (reply.status, fits ? 200 : 0);
            if (toFile)
            {
                // Both lengths use the same file name. At 1001 bytes the file from the 1000 byte
                // pass is still there when the request starts, so it has to be gone as well
                // afterwards.
                EXPECT_EQ (request.bodyFile.existsAsFile(), fits);
                if (fits)
                {
                    EXPECT_EQ (request.bodyFile.getSize(), 1000);
                }
            }
            else
            {
                // Nothing of the first 1000 bytes is handed over when the body is too long.
                EXPECT_EQ (reply.body.getSize(), fits ? size_t { 1000 } : size_t { 0 });
            }
        }
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
