#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform
{
// Tripped from any thread: ends the request in flight at once and makes every later request
// with the same token fail without a connection.
class HttpCancelToken
{
public:
    void trip();
    [[nodiscard]] bool tripped() const { return isTripped.load(); }

    // The client's side: a running transfer is woken when the token trips. `wake` is called
    // under the token's lock; unregister before the transfer's resources go.
    void registerWaker (void* owner, std::function<void()> wake);
    void unregisterWaker (void* owner);

private:
    std::atomic<bool> isTripped { false };
    std::mutex mutex;
    std::vector<std::pair<void*, std::function<void()>>> wakers;
};

struct HttpFilePart
{
    juce::String name;          // the form field's name
    juce::String fileName;      // the file name sent with it
    juce::String contentType;
    juce::File file;            // streamed from disk
    juce::String transferEncoding;   // its Content-Transfer-Encoding, such as "binary"; none when empty
};

struct HttpRequest
{
    juce::String method = "GET";   // "GET", "POST" or "DELETE"
    juce::String address;          // without the fields
    // Named UTF-8 values in their order, percent-encoded: the query of a GET or DELETE, the form
    // body of a POST; with multipart, the text parts of a multipart/form-data POST.
    std::vector<std::pair<juce::String, juce::String>> fields;
    bool multipart = false;
    std::vector<HttpFilePart> fileParts;    // after the text parts of a multipart POST, in order
    juce::StringArray headerLines;          // whole lines, such as "Authorization: Bearer ..."
    // When set, the bytes of a plain POST's body in place of the fields; its type goes in a
    // header line of the caller's.
    std::optional<juce::MemoryBlock> body;
    int timeoutMs = 0;                      // 0: the transport's default
    juce::File bodyFile;                    // when set, the body goes there instead of memory
    std::function<void (int64_t done, int64_t total)> onTransfer;
    std::shared_ptr<HttpCancelToken> cancel;
    // Plain http is refused unless the request allows it (the one lookup that has no https).
    bool allowPlainHttp = false;
    // A longer body fails the request, in memory and to a file alike (no file is kept).
    int64_t maxBodyBytes = int64_t { 64 } * 1024 * 1024;
};

struct HttpReply
{
    bool opened = false;    // an HTTP reply arrived
    int status = 0;         // 0 without a reply
    juce::MemoryBlock body; // empty when the body went to a file
};

// Sends one request synchronously on the calling thread.
class HttpTransport
{
public:
    virtual ~HttpTransport() = default;
    [[nodiscard]] virtual HttpReply send (const HttpRequest& request) = 0;
};

// The client on libcurl. The peer's certificate and host name are always verified, against the
// CA bundle when one is given and the system's store otherwise. At most 5 redirects, never from
// https to http; a header such as Authorization does not follow a redirect to another host; no
// proxy for the loopback addresses. Time-out t: the connection must stand within t, and the
// transfer fails once no byte has moved for t.
class HttpClient : public HttpTransport
{
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr long kMaxRedirects = 5;

    explicit HttpClient (juce::File caBundle = {});

    [[nodiscard]] HttpReply send (const HttpRequest& request) override;

    // The fields percent-encoded as "name=value&..." (UTF-8).
    [[nodiscard]] static std::string encodeFields (const std::vector<std::pair<juce::String, juce::String>>& fields);

private:
    juce::File caBundle;
};

// Notes each request with its time-out before handing it on.
class RecordingHttpTransport : public HttpTransport
{
public:
    struct Entry
    {
        juce::String method;
        juce::String address;
        int timeoutMs = 0;
    };

    explicit RecordingHttpTransport (HttpTransport& nextTransport) : next (nextTransport) {}

    [[nodiscard]] HttpReply send (const HttpRequest& request) override;
    [[nodiscard]] std::vector<Entry> entries() const;

private:
    HttpTransport& next;
    mutable std::mutex mutex;
    std::vector<Entry> recorded;
};
} // namespace platform
