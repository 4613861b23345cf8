/*
 * Sends HTTP requests through libcurl as blocking calls that another thread can end early through
 * a shared cancel token. HttpClient::send checks the request, sets up an easy handle and drives it
 * with a multi handle in a loop of its own, so that cancelling and stalls are noticed between
 * polls. Meanwhile curl's callbacks feed a Transfer, which stores the body in memory or in a file
 * and enforces the size limit. Failures come back as a default HttpReply with opened false and no
 * reason. RecordingHttpTransport wraps another transport and lists what passes through.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace platform
{
// The flag is set and the wakers run under one lock. A transfer that registers after the trip is
// not woken, but finds the flag set on its first pass; one that registered before is woken out of
// its poll. A waker must not register or unregister on this token, since the mutex is not
// recursive.
void HttpCancelToken::trip()
{
    std::lock_guard<std::mutex> lock (mutex);
    isTripped.store (true);
    for (auto& waker : wakers)
        waker.second();
}

void HttpCancelToken::registerWaker (void* owner, std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock (mutex);
    wakers.emplace_back (owner, std::move (wake));
}

// Waits for a trip in progress, because trip holds the same lock while it calls the wakers. After
// the return the caller may free what its waker uses. An unknown owner changes nothing.
void HttpCancelToken::unregisterWaker (void* owner)
{
    std::lock_guard<std::mutex> lock (mutex);
    wakers.erase (std::remove_if (wakers.begin(), wakers.end(), [owner] (const auto& waker) { return waker.first == owner; }),
                  wakers.end());
}

namespace
{
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter { void operator() (CURL* easy) const { curl_easy_cleanup (easy); } };
struct MultiDeleter { void operator() (CURLM* multi) const { curl_multi_cleanup (multi); } };
struct MimeDeleter { void operator() (curl_mime* mime) const { curl_mime_free (mime); } };
struct ListDeleter { void operator() (curl_slist* list) const { curl_slist_free_all (list); } };
struct UrlDeleter { void operator() (CURLU* url) const { curl_url_cleanup (url); } };

// The scheme and host of an address, both lower case as curl gives them; empty when the address
// does not parse.
std::pair<std::string, std::string> schemeAndHost (const juce::String& address)
{
    std::unique_ptr<CURLU, UrlDeleter> url (curl_url());
    if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
        return {};
    std::pair<std::string, std::string> parts;
    char* part = nullptr;
    if (curl_url_get (url.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
        parts.first = part;
    // curl hands out each part as a string the caller must free. part goes back to null between
    // the two reads, so that a failing second read cannot free the first string again.
    curl_free (part);
    part = nullptr;
    if (curl_url_get (url.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK)
        parts.second = part;
    curl_free (part);
    return parts;
}

// Where the body goes and how far the transfer has come.
struct Transfer
{
    juce::MemoryBlock memory;
    std::unique_ptr<juce::FileOutputStream> file;
    bool writeFailed = false;
    bool tooLong = false;
    int64_t received = 0;
    const HttpRequest* request = nullptr;

    // curl ends the transfer with a write error when the return value differs from the bytes
    // offered. The count is raised before the check, so the chunk that crosses the limit is
    // dropped whole: with a limit of 10 and 8 bytes taken, a chunk of 4 makes 12 and is refused,
    // while a chunk of 2 makes 10 and is kept. A negative limit counts as 0.
    static size_t write (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<Transfer*> (user);
        const size_t bytes = size * count;
        self.received += (int64_t) bytes;
        if (self.received > std::max<int64_t> (0, self.request->maxBodyBytes))
        {
            self.tooLong = true;
            return 0;
        }
        if (self.file != nullptr)
        {
            if (! self.file->write (data, bytes))
            {
                self.writeFailed = true;
                return 0;
            }
        }
        else
        {
            self.memory.append (data, bytes);
        }
        return bytes;
    }

    static int progress (void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        auto& self = *static_cast<Transfer*> (user);
        if (self.request->onTransfer)
        {
            // An upload is reported until the reply's body begins.
            if (uploaded > 0 && downloaded == 0)
                self.request->onTransfer ((int64_t) uploaded, (int64_t) uploadTotal);
            else
                self.request->onTransfer ((int64_t) downloaded, (int64_t) downloadTotal);
        }
        // Any other value would make curl abort; cancelling is left to the loop in send.
        return 0;
    }
};

// Registers the multi handle with the cancel token for as long as the transfer runs.
class CancelRegistration
{
public:
    // The waker is keyed by this object's address, so a copy would unregister under a key that was
    // never registered; hence the deleted copying. The waker holds the bare multi handle, so this
    // object must go before that handle does.
    CancelRegistration (const std::shared_ptr<HttpCancelToken>& cancelToken, CURLM* multi) : token (cancelToken)
    {
        if (token != nullptr)
            token->registerWaker (this, [multi] { curl_multi_wakeup (multi); });
    }
    ~CancelRegistration()
    {
        if (token != nullptr)
            token->unregisterWaker (this);
    }
    CancelRegistration (const CancelRegistration&) = delete;
    CancelRegistration& operator= (const CancelRegistration&) = delete;

private:
    std::shared_ptr<HttpCancelToken> token;
};

bool isCancelled (const HttpRequest& request)
{
    return request.cancel != nullptr && request.cancel->tripped();
}
} // namespace

HttpClient::HttpClient (juce::File caBundleFile) : caBundle (std::move (caBundleFile))
{
    initialiseCurlOnce();
}

// Each field adds at least its "=", so the text is empty only before the first one and the "&"
// test holds even for an empty name. The fields (a, "b c") and (d, "") give "a=b%20c&d=".
std::string HttpClient::encodeFields (const std::vector<std::pair<juce::String, juce::String>>& fields)
{
    std::string encoded;
    for (const auto& [name, value] : fields)
    {
        if (! encoded.empty())
            encoded += '&';
        for (const juce::String* text : { &name, &value })
        {
            const std::string bytes = text->toStdString();
            char* escaped = curl_easy_escape (nullptr, bytes.data(), (int) bytes.size());
            if (escaped != nullptr)
                encoded += escaped;
            curl_free (escaped);
            if (text == &name)
                encoded += '=';
        }
    }
    return encoded;
}

HttpReply HttpClient::send (const HttpRequest& request)
{
    HttpReply reply;
    if (isCancelled (request))
        return reply;

    // An empty host or a scheme other than https (or the allowed http) fails before any lookup.
    const auto [scheme, host] = schemeAndHost (request.address);
    const bool plainHttp = scheme == "http" && request.allowPlainHttp;
    if (host.empty() || (scheme != "https" && ! plainHttp))
        return reply;

    const bool sendsQuery = request.method == "GET" || request.method == "DELETE";
    if (! sendsQuery && request.method != "POST")
        return reply;

    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr)
        return reply;
    CURL* handle = easy.get();

    // A query already in the address is extended: "path?x=1" with the field a=b becomes
    // "path?x=1&a=b", and "path" becomes "path?a=b".
    std::string address = request.address.toStdString();
    const std::string encodedFields = encodeFields (request.fields);
    if (sendsQuery && ! encodedFields.empty())
        address += (address.find ('?') == std::string::npos ? "?" : "&") + encodedFields;

    curl_easy_setopt (handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, plainHttp ? "http,https" : "https");
    // Redirects are held to https even when the request allows plain http, so that permission
    // covers the first address only.
    curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt (handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt (handle, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (caBundle != juce::File())
        curl_easy_setopt (handle, CURLOPT_CAINFO, caBundle.getFullPathName().toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);

    // Zero and negative values both select the default of 10000 ms. The value limits connecting
    // here and silence in the loop below, not the total time: a long download may go on while
    // bytes keep moving.
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : kDefaultTimeoutMs;
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs);

    std::unique_ptr<curl_slist, ListDeleter> headers;
    // The append returns the head of the list, which is the same pointer once the list exists.
    // Without the release, reset would free the list it is about to store. curl keeps only the
    // pointer, so headers must live until the transfer ends.
    for (const auto& line : request.headerLines)
        headers.reset (curl_slist_append (headers.release(), line.toRawUTF8()));
    if (headers != nullptr)
        curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (request.method == "POST")
    {
        if (request.multipart)
        {
            mime.reset (curl_mime_init (handle));
            for (const auto& [name, value] : request.fields)
            {
                curl_mimepart* part = curl_mime_addpart (mime.get());
                curl_mime_name (part, name.toRawUTF8());
                curl_mime_data (part, value.toRawUTF8(), CURL_ZERO_TERMINATED);
            }
            for (const auto& file : request.fileParts)
            {
                curl_mimepart* part = curl_mime_addpart (mime.get());
                curl_mime_name (part, file.name.toRawUTF8());
                if (curl_mime_filedata (part, file.file.getFullPathName().toRawUTF8()) != CURLE_OK)
                    return reply;
                // Must follow curl_mime_filedata, which sets the part's file name to that of the
                // local file; this call puts the requested name in its place.
                curl_mime_filename (part, file.fileName.toRawUTF8());
                if (file.contentType.isNotEmpty())
                    curl_mime_type (part, file.contentType.toRawUTF8());
                if (file.transferEncoding.isNotEmpty() && curl_mime_encoder (part, file.transferEncoding.toRawUTF8()) != CURLE_OK)
                    return reply;
            }
            curl_easy_setopt (handle, CURLOPT_MIMEPOST, mime.get());
        }
        else if (request.body.has_value())
        {
            // The size must be set before CURLOPT_COPYPOSTFIELDS, which copies that many bytes at
            // once. Without it curl would measure the body as a text and stop at its first zero
            // byte. An empty block passes "" so that curl does not get a null pointer.
            curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body->getSize());
            curl_easy_setopt (handle, CURLOPT_COPYPOSTFIELDS, request.body->isEmpty() ? "" : static_cast<const char*> (request.body->getData()));
        }
        else
        {
            curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE, (long) encodedFields.size());
            curl_easy_setopt (handle, CURLOPT_COPYPOSTFIELDS, encodedFields.c_str());
        }
    }
    else if (request.method == "DELETE")
    {
        curl_easy_setopt (handle, CURLOPT_CUSTOMREQUEST, "DELETE");
    }

    Transfer transfer;
    transfer.request = &request;
    // FileOutputStream carries on at the end of an existing file, so an old file is deleted first;
    // otherwise the new body would follow the old bytes.
    if (request.bodyFile != juce::File())
    {
        (void) request.bodyFile.deleteFile();
        transfer.file = std::make_unique<juce::FileOutputStream> (request.bodyFile);
        if (transfer.file->failedToOpen())
            return reply;
    }
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);

    curl_multi_add_handle (multi.get(), handle);
    CURLcode result = CURLE_OK;
    {
        // The enclosing block ends before the handles are released, so each way out of the loop
        // unregisters the waker while the multi handle still exists.
        const CancelRegistration registration (request.cancel, multi.get());
        using Clock = std::chrono::steady_clock;
        auto lastMove = Clock::now();
        // No real byte count is negative, so the first pass counts as movement and starts the
        // stall clock.
        curl_off_t lastBytes = -1;
        bool done = false;
        while (! done)
        {
            // Testing after the registration also catches a trip that came between the check at
            // the top of send and the registration.
            if (isCancelled (request))
            {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int running = 0;
            if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            {
                result = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read (multi.get(), &queued))
            {
                if (message->msg == CURLMSG_DONE)
                {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done || running == 0)
                break;

            // Once connected, the time-out counts from the last byte that moved either way.
            curl_off_t uploaded = 0, downloaded = 0;
            curl_easy_getinfo (handle, CURLINFO_SIZE_UPLOAD_T, &uploaded);
            curl_easy_getinfo (handle, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
            const auto now = Clock::now();
            if (uploaded + downloaded != lastBytes)
            {
                lastBytes = uploaded + downloaded;
                lastMove = now;
            }
            else if (now - lastMove > std::chrono::milliseconds (timeoutMs))
            {
                // With 10000 ms and the last movement seen at 3 s, the first pass later than 13 s
                // ends the transfer.
                result = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            // Sleeps until a socket is ready, the waker fires or 100 ms have passed, so the stall
            // check still runs when the peer is silent.
            curl_multi_poll (multi.get(), nullptr, 0, 100, nullptr);
        }
    }
    curl_multi_remove_handle (multi.get(), handle);

    if (transfer.tooLong)
        juce::Logger::writeToLog ("The reply from " + request.address + " is longer than "
                                  + juce::String (request.maxBodyBytes) + " bytes: it was not taken.");
    const bool transferred = result == CURLE_OK && ! transfer.writeFailed && ! transfer.tooLong;
    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.file != nullptr)
    {
        (void) transfer.file->flush();
        // Closes the file before it may be deleted, since Windows can refuse to delete an open
        // one.
        transfer.file.reset();
        if (! transferred)
            (void) request.bodyFile.deleteFile();   // no part of a reply that did not arrive whole
    }
    if (! transferred)
        return reply;   // not opened: no complete reply arrived
    // An HTTP error such as 404 counts as opened too, so callers must also look at the status.
    reply.opened = status > 0;
    reply.status = (int) status;
    reply.body = std::move (transfer.memory);
    return reply;
}

// The entry is stored before sending, so a request that fails is listed too, with its time-out as
// asked: 0 stays 0. The lock is released before next.send, so other threads can record while this
// one waits for its reply.
HttpReply RecordingHttpTransport::send (const HttpRequest& request)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        recorded.push_back ({ request.method, request.address, request.timeoutMs });
    }
    return next.send (request);
}

std::vector<RecordingHttpTransport::Entry> RecordingHttpTransport::entries() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return recorded;
}
} // namespace platform
