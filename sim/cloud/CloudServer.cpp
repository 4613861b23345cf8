/*
 * A small HTTP server on the loopback address, with one TLS and one plain listener, that answers
 * from route tables and logs each request it could read. Each listener has an accepting thread,
 * and each connection gets a worker that reads one request, looks up its route, may wait at the
 * gate, replies and closes. One mutex guards the routes, the log, the gate and the connection
 * list; it is not held while reading, writing or running a route's handler. The routes can be
 * changed while the server runs. Stopping wakes the blocked threads first, then joins the
 * acceptors and at last the workers.
 */
#include "CloudServer.h"

#include "CloudCertificates.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>

namespace sim
{
namespace
{
// Limits the request head, and also each size line of a chunked body.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Room for the largest setup backup the program sends (256 MiB) with its form around it.
constexpr size_t kMaxBodyBytes = 320 * 1024 * 1024;

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be as plain char.
std::string lowerCase (std::string text)
{
    std::transform (text.begin(), text.end(), text.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return text;
}

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t") - first + 1);
}

// -1 marks a character that is no hex digit; callers use it to find the end of a number or a
// broken escape.
int hexValue (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form text: '+' becomes a space, and '%' with two hex digits becomes one byte. A broken
// or cut escape stays as it is, so "%41%4" gives "A%4".
std::string percentDecoded (const std::string& text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '+')
            decoded += ' ';
        else if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue (text[i + 1]) >= 0 && hexValue (text[i + 2]) >= 0)
        {
            decoded += (char) (hexValue (text[i + 1]) * 16 + hexValue (text[i + 2]));
            i += 2;
        }
        else
            decoded += text[i];
    }
    return decoded;
}

// Splits at '&' and '=' before decoding, so an encoded "%26" or "%3D" stays inside its value.
// "a=1&&b" adds a with "1" and b with an empty value; the empty pair is skipped.
void addFormFields (const std::string& encoded, std::vector<std::pair<std::string, std::string>>& fields)
{
    size_t start = 0;
    while (start < encoded.size())
    {
        size_t end = encoded.find ('&', start);
        if (end == std::string::npos)
            end = encoded.size();
        const std::string pair = encoded.substr (start, end - start);
        if (! pair.empty())
        {
            const size_t equals = pair.find ('=');
            if (equals == std::string::npos)
                fields.emplace_back (percentDecoded (pair), std::string());
            else
                fields.emplace_back (percentDecoded (pair.substr (0, equals)), percentDecoded (pair.substr (equals + 1)));
        }
        start = end + 1;
    }
}

// The value of `key="..."` (or unquoted) in a header value such as Content-Disposition.
std::string headerParameter (const std::string& value, const std::string& key)
{
    // The lowered copy is for searching only. It has the same length, so its positions fit the
    // original, from which the value is cut with its case kept; a multipart boundary depends on
    // that.
    const std::string lowered = lowerCase (value);
    size_t at = 0;
    while ((at = lowered.find (key + "=", at)) != std::string::npos)
    {
        // The key must begin a parameter. Without this test, "name=" would be found inside
        // "filename=".
        if (at == 0 || lowered[at - 1] == ' ' || lowered[at - 1] == ';')
        {
            size_t start = at + key.size() + 1;
            if (start < value.size() && value[start] == '"')
                return value.substr (start + 1, value.find ('"', start + 1) - start - 1);
            return trimmed (value.substr (start, value.find (';', start) - start));
        }
        at += key.size();
    }
    return {};
}

// Walks from delimiter to delimiter and adds one part for each complete section. The closing
// delimiter, or a section that lacks its blank line or its end, stops the walk; the parts found
// before it stay in the request.
void addMultipartParts (const std::string& body, const std::string& boundary, CloudRequestRecord& request)
{
    const std::string delimiter = "--" + boundary;
    size_t at = body.find (delimiter);
    while (at != std::string::npos)
    {
        size_t partStart = at + delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole form.
        if (body.compare (partStart, 2, "--") == 0)
            return;
        partStart = body.find ("\r\n", partStart);
        if (partStart == std::string::npos)
            return;
        partStart += 2;
        const size_t headersEnd = body.find ("\r\n\r\n", partStart);
        // The line break before a delimiter belongs to the delimiter, not to the data, so it is
        // part of the search text.
        const size_t next = body.find ("\r\n" + delimiter, partStart);
        if (headersEnd == std::string::npos || next == std::string::npos || headersEnd > next)
            return;
        CloudRequestRecord::Part part;
        size_t line = partStart;
        while (line < headersEnd)
        {
            const size_t lineEnd = body.find ("\r\n", line);
            const std::string header = body.substr (line, std::min (lineEnd, headersEnd) - line);
            const size_t colon = header.find (':');
            if (colon != std::string::npos)
            {
                const std::string name = lowerCase (trimmed (header.substr (0, colon)));
                const std::string value = trimmed (header.substr (colon + 1));
                if (name == "content-disposition")
                {
                    part.name = headerParameter (value, "name");
                    part.fileName = headerParameter (value, "filename");
                }
                else if (name == "content-type")
                    part.contentType = value;
                else if (name == "content-transfer-encoding")
                    part.transferEncoding = value;
            }
            line = lineEnd + 2;
        }
        // Skips the 4 bytes of the blank line and stops before the line break of the next
        // delimiter: with headersEnd 100 and next 110, the data is the 6 bytes from 104 to 109.
        part.data = body.substr (headersEnd + 4, next - headersEnd - 4);
        // A part without a file name is a plain form value, so field() can find it too. The copy
        // must come before the move below empties the part.
        if (part.fileName.empty())
            request.fields.emplace_back (part.name, part.data);
        request.parts.push_back (std::move (part));
        // Steps over the line break, so that the position is again at the start of a delimiter.
        at = next + 2;
    }
}

// Other codes, such as 409 or 422, get the word "Status"; HTTP clients go by the number, not the
// phrase.
const char* reasonPhrase (int status)
{
    switch (status)
    {
        case 100: return "Continue";
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

struct SslContextDeleter { void operator() (SSL_CTX* context) const { SSL_CTX_free (context); } };
} // namespace

// The first match wins, and query fields are added before body fields, so a name in both gives the
// query's value. A missing field and an empty one look the same.
std::string CloudRequestRecord::field (const std::string& name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

// Header names are compared without regard to case, as HTTP requires, and the values keep the
// order in which they arrived.
std::vector<std::string> CloudRequestRecord::headerValues (const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (lowerCase (key) == lowerCase (name))
            values.push_back (value);
    return values;
}

// The members are destroyed in reverse order, so the SSL context goes before the certificates it
// was set up with.
struct CloudServer::TlsContext
{
    CloudCertificates certificates;
    std::unique_ptr<SSL_CTX, SslContextDeleter> context;
};

// One accepted connection, plain or TLS.
class CloudServer::Stream
{
public:
    // A null context means a plain connection. For TLS the handshake runs right here, so it blocks
    // the connection's worker and not the accepting thread.
    Stream (int socket, SSL_CTX* serverContext) : fd (socket)
    {
        if (serverContext != nullptr)
        {
            ssl = SSL_new (serverContext);
            if (ssl != nullptr && (SSL_set_fd (ssl, fd) != 1 || SSL_accept (ssl) != 1))
            {
                // After a failed handshake the SSL object is freed at once and set to null, so the
                // destructor attempts no shutdown on it. The broken flag makes serve skip the
                // request.
                SSL_free (ssl);
                ssl = nullptr;
                broken = true;
            }
        }
    }
    // Ends the TLS session only. The descriptor belongs to serve, which closes it after the stream
    // is gone.
    ~Stream()
    {
        if (ssl != nullptr)
        {
            SSL_shutdown (ssl);
            SSL_free (ssl);
        }
    }
    Stream (const Stream&) = delete;
    Stream& operator= (const Stream&) = delete;

    [[nodiscard]] bool usable() const { return ! broken; }

    // Up to `size` bytes; 0 at the end or on an error.
    size_t read (char* buffer, size_t size)
    {
        if (ssl != nullptr)
        {
            const int got = SSL_read (ssl, buffer, (int) size);
            return got > 0 ? (size_t) got : 0;
        }
        const ssize_t got = ::recv (fd, buffer, size, 0);
        return got > 0 ? (size_t) got : 0;
    }

    // True once the client has closed its side or the connection broke: nobody waits for a reply.
    [[nodiscard]] bool peerHungUp() const
    {
        // The timeout 0 makes this a glance that does not block. POLLRDHUP has to be asked for;
        // poll reports POLLHUP and POLLERR in any case.
        pollfd watched { fd, POLLRDHUP, 0 };
        return ::poll (&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

    // Loops because one call may take only part of the bytes. False means that the connection
    // failed, perhaps after some bytes had gone out.
    bool write (const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            if (ssl != nullptr)
            {
                const int wrote = SSL_write (ssl, bytes.data() + sent, (int) (bytes.size() - sent));
                if (wrote <= 0)
                    return false;
                sent += (size_t) wrote;
            }
            else
            {
                // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE. SSL_write has no such
                // flag, which is why serve blocks the signal for its thread.
                const ssize_t wrote = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0)
                    return false;
                sent += (size_t) wrote;
            }
        }
        return true;
    }

    // Bytes read past what was asked for so far.
    std::string pending;

    // Reads until `pending` holds `delimiter`; false when the stream ends first or `limit` is passed.
    bool readUntil (const std::string& delimiter, size_t limit, size_t& found)
    {
        // Sets `found` to the delimiter's offset and leaves the bytes in `pending`; the caller
        // takes them out. The limit is tested before each read, so `pending` can pass it by up to
        // one buffer of 16384 bytes.
        while ((found = pending.find (delimiter)) == std::string::npos)
        {
            if (pending.size() > limit || ! fill())
                return false;
        }
        return true;
    }

    // Uses up the buffered bytes first and leaves any beyond `count` in `pending`. When the stream
    // ends too early it returns false and does not touch `out`.
    bool readExactly (size_t count, std::string& out)
    {
        while (pending.size() < count)
            if (! fill())
                return false;
        out = pending.substr (0, count);
        pending.erase (0, count);
        return true;
    }

private:
    bool fill()
    {
        char buffer[16384];
        const size_t got = read (buffer, sizeof (buffer));
        if (got == 0)
            return false;
        pending.append (buffer, got);
        return true;
    }

    int fd;
    SSL* ssl = nullptr;
    bool broken = false;
};

CloudServer::CloudServer (Options optionsToUse) : options (std::move (optionsToUse))
{
    addDefaultRoutes();
}

// The threads use this object's members, so they have to be joined before the members are
// destroyed.
CloudServer::~CloudServer()
{
    stop();
}

// Takes no lock because it runs from the constructor, before any thread exists. Routes set later
// under the same method and path replace these.
void CloudServer::addDefaultRoutes()
{
    CloudRoute identification;
    identification.body = options.identificationText;
    identification.contentType = "text/plain";
    tlsRoutes[{ "GET", "/" }] = identification;

    CloudRoute latestVersion;
    // Going through juce::JSON puts the version in quotes and escapes it, so the body stays valid
    // JSON whatever the option holds.
    latestVersion.body = "{\"tav_latest_version\":"
                         + juce::JSON::toString (juce::var (juce::String (options.latestProgramVersion))).toStdString() + "}";
    tlsRoutes[{ "GET", std::string (kFitoraRootPath) + "tav-latest-version.php" }] = latestVersion;

    CloudRoute geolocation;
    geolocation.body = R"({"status":"success","country":"Testland"})";
    plainRoutes[{ "GET", "/json/" }] = geolocation;

    CloudRoute privacyPolicy;
    privacyPolicy.body = "<html><body><h1>Privacy Policy</h1><p>The stand-in keeps nothing after it ends.</p></body></html>";
    privacyPolicy.contentType = "text/html";
    plainRoutes[{ "GET", kPrivacyPolicyPath }] = privacyPolicy;
}

// The context and the CA file are ready before the first port opens, so a client that can connect
// can also load the CA. After a false return some steps may already be done, even a running TLS
// listener; stop() ends that.
bool CloudServer::start()
{
    tlsContext = std::make_unique<TlsContext>();
    if (! tlsContext->certificates.make (! options.certificateForLocalhostOnly))
        return false;
    tlsContext->context.reset (SSL_CTX_new (TLS_server_method()));
    SSL_CTX* context = tlsContext->context.get();
    if (context == nullptr
        || SSL_CTX_use_certificate (context, tlsContext->certificates.serverCertificate.get()) != 1
        || SSL_CTX_use_PrivateKey (context, tlsContext->certificates.serverKey.get()) != 1)
        return false;

    // The flags ask for no UTF-16 and no byte order mark, and the line ending is fixed to "\n".
    if (! options.caFolder.createDirectory().wasOk() || ! caFile().replaceWithText (tlsContext->certificates.caPem(), false, false, "\n"))
        return false;

    return listen (tlsListener, true) && listen (plainListener, false);
}

bool CloudServer::listen (Listener& listener, bool tls)
{
    listener.tls = tls;
    listener.fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener.fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Bound to the loopback address, so only programs on this machine can connect.
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof (address);
    if (::bind (listener.fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listener.fd, 64) != 0
        || ::getsockname (listener.fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        return false;
    listener.port = ntohs (address.sin_port);
    // Started last, when the port is known. The thread refers to the listener, which must
    // therefore stay in place until stop() has joined it.
    listener.acceptor = std::thread ([this, &listener] { acceptLoop (listener); });
    return true;
}

void CloudServer::acceptLoop (Listener& listener)
{
    for (;;)
    {
        // Waits without the mutex, so the workers and the test can go on meanwhile.
        const int fd = ::accept4 (listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard<std::mutex> lock (mutex);
        // stop() sets the flag under the same mutex, so no connection joins the list after this
        // thread has seen it. A socket accepted in that moment is closed here.
        if (stopping)
        {
            if (fd >= 0)
                ::close (fd);
            return;
        }
        if (fd < 0)
        {
            // Neither error concerns the listening socket itself, so the loop goes on; with other
            // errors it ends.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        reapFinished();
        // The list keeps its elements in place, so the reference given to the worker stays valid
        // while others are added or erased.
        Connection& connection = connections.emplace_back();
        connection.fd = fd;
        // The worker is assigned with the mutex held, and serve takes that mutex first, so it
        // cannot touch the connection before the entry is complete.
        connection.worker = std::thread ([this, &connection, tls = listener.tls] { serve (connection, tls); });
    }
}

// Called with the mutex held. A descriptor below 0 is the last thing a worker writes, also under
// the mutex, so the join waits only for a thread that is about to return.
void CloudServer::reapFinished()
{
    for (auto it = connections.begin(); it != connections.end();)
    {
        if (it->fd < 0 && it->worker.joinable())
        {
            it->worker.join();
            it = connections.erase (it);
        }
        else
            ++it;
    }
}

void CloudServer::serve (Connection& connection, bool tls)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock (mutex);
        fd = connection.fd;
    }
    // A client that went away must not end the process through SIGPIPE.
    sigset_t pipe;
    sigemptyset (&pipe);
    sigaddset (&pipe, SIGPIPE);
    // Affects this thread only; the rest of the process keeps its signal handling.
    pthread_sigmask (SIG_BLOCK, &pipe, nullptr);

    {
        // The inner scope ends the TLS session while the descriptor is still open.
        Stream stream (fd, tls ? tlsContext->context.get() : nullptr);
        if (stream.usable())
            answer (stream, tls);
    }
    // Closing and marking happen in one locked step. Otherwise stop() could shut down a number
    // that the system has already given to another connection.
    std::lock_guard<std::mutex> lock (mutex);
    ::close (fd);
    connection.fd = -1;
}

// Reads one request, logs it, finds its route and sends the reply. A malformed, oversized or
// unfinished request returns early: the client sees the connection close without a final reply,
// and nothing enters the log.
void CloudServer::answer (Stream& stream, bool tls)
{
    size_t headerEnd = 0;
    if (! stream.readUntil ("\r\n\r\n", kMaxHeaderBytes, headerEnd))
        return;
    const std::string head = stream.pending.substr (0, headerEnd);
    // Drops the head and its blank line; bytes of the body that came along stay buffered for the
    // reads below.
    stream.pending.erase (0, headerEnd + 4);

    CloudRequestRecord request;
    request.overTls = tls;
    size_t lineEnd = head.find ("\r\n");
    const std::string requestLine = head.substr (0, lineEnd);
    const size_t firstBlank = requestLine.find (' ');
    const size_t secondBlank = requestLine.find (' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos)
        return;
    request.method = requestLine.substr (0, firstBlank);
    request.rawPath = requestLine.substr (firstBlank + 1, secondBlank - firstBlank - 1);
    const size_t query = request.rawPath.find ('?');
    // Without a '?' the query position is npos and the whole path is taken. The path is not
    // decoded, so routes match it as it was sent.
    request.path = request.rawPath.substr (0, query);
    if (query != std::string::npos)
        addFormFields (request.rawPath.substr (query + 1), request.fields);

    // Begins at the end of the request line and takes one header per turn. Lines without a colon
    // are skipped.
    while (lineEnd != std::string::npos)
    {
        const size_t start = lineEnd + 2;
        lineEnd = head.find ("\r\n", start);
        const std::string line = head.substr (start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find (':');
        if (colon != std::string::npos)
            request.headers.emplace_back (line.substr (0, colon), trimmed (line.substr (colon + 1)));
    }

    const auto firstHeader = [&request] (const char* name) {
        const auto values = request.headerValues (name);
        return values.empty() ? std::string() : values.front();
    };
    // Such a client holds its body back until it gets this interim reply, so it must go out before
    // the body is read.
    if (lowerCase (firstHeader ("Expect")) == "100-continue" && ! stream.write ("HTTP/1.1 100 Continue\r\n\r\n"))
        return;

    std::string body;
    if (lowerCase (firstHeader ("Transfer-Encoding")).find ("chunked") != std::string::npos)
    {
        for (;;)
        {
            size_t sizeEnd = 0;
            if (! stream.readUntil ("\r\n", kMaxHeaderBytes, sizeEnd))
                return;
            const std::string sizeLine = stream.pending.substr (0, sizeEnd);
            stream.pending.erase (0, sizeEnd + 2);
            size_t chunkSize = 0;
            // Stops at the first character that is no hex digit, so a chunk extension is ignored:
            // "1A;x" gives 1 * 16 + 10 = 26.
            for (char c : sizeLine)
            {
                const int digit = hexValue (c);
                if (digit < 0)
                    break;
                chunkSize = chunkSize * 16 + (size_t) digit;
                // Tested after each digit, so a long row of digits cannot overflow the number.
                if (chunkSize > kMaxBodyBytes)
                    return;
            }
            if (chunkSize == 0)
            {
                size_t trailerEnd = 0;   // trailers end with an empty line
                if (! stream.readUntil ("\r\n", kMaxHeaderBytes, trailerEnd))
                    return;
                break;
            }
            std::string chunk;
            // Each chunk is followed by a line break: for size 5, 7 bytes are read and 5 kept. The
            // sum is tested as well, because many small chunks could pass the limit together.
            if (body.size() + chunkSize > kMaxBodyBytes || ! stream.readExactly (chunkSize + 2, chunk))
                return;
            body += chunk.substr (0, chunkSize);
        }
    }
    else if (const std::string length = firstHeader ("Content-Length"); ! length.empty())
    {
        // A number too large for the type comes back as the largest value, which the limit below
        // refuses.
        const unsigned long long bytes = std::strtoull (length.c_str(), nullptr, 10);
        if (bytes > kMaxBodyBytes || ! stream.readExactly ((size_t) bytes, body))
            return;
    }

    request.body = body;
    const std::string contentType = firstHeader ("Content-Type");
    // Only the start is compared, since parameters such as a charset or the boundary may follow
    // the type.
    if (lowerCase (contentType).rfind ("application/x-www-form-urlencoded", 0) == 0)
        addFormFields (body, request.fields);
    else if (lowerCase (contentType).rfind ("multipart/form-data", 0) == 0)
        addMultipartParts (body, headerParameter (contentType, "boundary"), request);

    CloudRoute route;
    {
        // Logging and lookup share one lock. The route is a copy, so a setRoute during a wait does
        // not change this reply, and a held request is already visible in requests().
        std::unique_lock<std::mutex> lock (mutex);
        log.push_back (request);
        route = routeFor (request);
        if (route.held)
        {
            // A client that gives up meanwhile gets no reply.
            ++heldWaiting;
            // wait_for returns false each time the interval ends with the gate still shut, and
            // only then is the client looked at. An opened gate or a stopping server ends the wait
            // at once.
            while (! gateChanged.wait_for (lock, std::chrono::milliseconds (kHangUpCheckMs), [this] { return gateOpen || stopping; }))
                if (stream.peerHungUp())
                    break;
            --heldWaiting;
            if (stopping || ! gateOpen)
                return;
        }
    }
    // Runs without the server's mutex, so a handler may block or call the server while other
    // connections are served. Its result replaces the whole route, status and headers included.
    // stop() joins this worker, so a blocked handler must be let go for stop() to finish.
    if (route.answer)
        route = route.answer (request);
    if (route.dropConnection)
        return;

    std::string reply = "HTTP/1.1 " + std::to_string (route.status) + " " + reasonPhrase (route.status) + "\r\n";
    reply += "Content-Type: " + route.contentType + "\r\n";
    for (const auto& [name, value] : route.extraHeaders)
        reply += name + ": " + value + "\r\n";
    // The length names the full body even when bodyBytesSent cuts it: with 100 bytes and a cut at
    // 40, the client is promised 100, gets 40 and sees the connection close. That is how a broken
    // download is played.
    reply += "Content-Length: " + std::to_string (route.body.size()) + "\r\nConnection: close\r\n\r\n";
    reply += route.body.substr (0, route.bodyBytesSent);
    (void) stream.write (reply);
}

// Needs the mutex held by the caller. Method and path must match exactly, the query is not part of
// the path, and each of the two tables serves its own kind of connection.
CloudRoute CloudServer::routeFor (const CloudRequestRecord& request) const
{
    const auto& routes = request.overTls ? tlsRoutes : plainRoutes;
    const auto found = routes.find ({ request.method, request.path });
    if (found != routes.end())
        return found->second;
    CloudRoute missing;
    missing.status = 404;
    missing.body = "Not found";
    missing.contentType = "text/plain";
    return missing;
}

// Replaces an existing route. A request whose route was already looked up still gets the old one.
void CloudServer::setRoute (const std::string& method, const std::string& path, CloudRoute route)
{
    std::lock_guard<std::mutex> lock (mutex);
    tlsRoutes[{ method, path }] = std::move (route);
}

void CloudServer::setPlainRoute (const std::string& method, const std::string& path, CloudRoute route)
{
    std::lock_guard<std::mutex> lock (mutex);
    plainRoutes[{ method, path }] = std::move (route);
}

int CloudServer::heldRequestsWaiting() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return heldWaiting;
}

// The gate stays open for good, so held routes requested later are answered without waiting.
void CloudServer::openGate()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        gateOpen = true;
    }
    gateChanged.notify_all();
}

std::vector<CloudRequestRecord> CloudServer::requests() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return log;
}

void CloudServer::clearRequests()
{
    std::lock_guard<std::mutex> lock (mutex);
    log.clear();
}

// Ends all threads and closes the sockets. A second call returns at once, so the destructor may
// follow an explicit stop.
void CloudServer::stop()
{
    std::list<Connection> open;
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (stopping)
            return;
        stopping = true;
        // A shutdown wakes a worker blocked in a read but leaves the descriptor open; the worker
        // closes it itself. Entries below 0 have already finished.
        for (auto& connection : connections)
            if (connection.fd >= 0)
                ::shutdown (connection.fd, SHUT_RDWR);
    }
    gateChanged.notify_all();
    for (Listener* listener : { &tlsListener, &plainListener })
    {
        // Wakes the thread blocked in accept4. The descriptor is closed only after the join, so
        // the thread never waits on a number that could have been reused.
        if (listener->fd >= 0)
            ::shutdown (listener->fd, SHUT_RDWR);
        if (listener->acceptor.joinable())
            listener->acceptor.join();
        if (listener->fd >= 0)
            ::close (listener->fd);
        listener->fd = -1;
    }
    {
        // No connection is added once the acceptors have ended.
        std::lock_guard<std::mutex> lock (mutex);
        // The workers need the mutex to finish, so they are joined from a local list without it.
        // Swapping moves no elements, so their references stay valid.
        open.swap (connections);
    }
    // Every worker closes its own connection; the shutdown above ended their reads.
    for (auto& connection : open)
        if (connection.worker.joinable())
            connection.worker.join();
}
} // namespace sim
