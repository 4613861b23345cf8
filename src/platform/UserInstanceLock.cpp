/*
 * Makes the process the single instance by binding an abstract Unix socket, or sends its command
 * line to the process that has the name bound already. The holder runs a thread that polls the
 * socket and a wake pipe, and serves one accepted client to its end before taking the next. A
 * sender writes its bytes and closes, and that close marks the end of the text for the reader. The
 * destructor wakes the thread through the pipe and joins it before it closes the descriptors the
 * thread uses.
 */
#include "UserInstanceLock.h"

#include "TextDecoding.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Both sides use this limit: the sender passes on at most this many bytes, and the reader accepts
// exactly this many but drops a longer text whole.
constexpr size_t kMaxCommandLineBytes = 64 * 1024;
constexpr int kPeerTimeoutMs = 2000;

// An abstract socket address: no file to leave behind, freed when its holder exits.
socklen_t makeAddress (const juce::String& name, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const std::string bytes = name.toStdString();
    const size_t length = std::min (bytes.size(), sizeof (address.sun_path) - 1);
    // The name starts at the second byte, since the zero left in the first is what makes the
    // address abstract. The returned size ends with the name's last byte: in an abstract address
    // trailing zeros would count as part of the name.
    std::memcpy (address.sun_path + 1, bytes.data(), length);
    return static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + 1 + length);
}

bool peerIsThisUser (int fd)
{
    // The kernel supplies these credentials, not the peer. A failed query counts as a foreign
    // user.
    ucred credentials {};
    socklen_t size = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

// The folder's path with its links resolved, so two names of one folder share a lock.
std::string canonicalPath (const juce::File& folder)
{
    const std::string path = folder.getFullPathName().toStdString();
    if (char* resolved = ::realpath (path.c_str(), nullptr))
    {
        std::string result (resolved);
        std::free (resolved);
        return result;
    }
    // realpath fails for a folder that does not exist yet, and the path is then used as given.
    return path;
}

// A fixed-width key for any path: an abstract socket name holds at most 107 bytes.
juce::String folderKey (const juce::File& folder)
{
    std::uint64_t hash = 14695981039346656037ull;   // 64-bit FNV-1a
    for (const char byte : canonicalPath (folder))
    {
        hash ^= static_cast<unsigned char> (byte);
        hash *= 1099511628211ull;
    }
    // toHexString drops leading zeros, so the padding is what keeps the key at 16 digits.
    return juce::String::toHexString (static_cast<juce::int64> (hash)).paddedLeft ('0', 16);
}

bool writeWholeBuffer (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a
        // SIGPIPE. A send may take only part of the data, hence the loop.
        const ssize_t n = ::send (fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t> (n);
    }
    return true;
}
} // namespace

UserInstanceLock::UserInstanceLock (const juce::String& name, const juce::File& settingsFolder)
    : socketName (name + "-" + juce::String (static_cast<juce::int64> (::getuid())) + "-" + folderKey (settingsFolder))
{
}

UserInstanceLock::~UserInstanceLock()
{
    if (thread.joinable())
    {
        const char stop = 's';
        (void) ! ::write (wakeFds[1], &stop, 1);
        // The join also waits for a client being served and for its callback, so the callback must
        // not wait for the thread that runs this destructor.
        thread.join();
    }
    for (int fd : { listenFd, wakeFds[0], wakeFds[1] })
        if (fd >= 0)
            ::close (fd);
}

UserInstanceLock::Outcome UserInstanceLock::acquireOrHandOver (const juce::String& commandLine,
                                                              std::function<void (const juce::String&)> onHandOver)
{
    sockaddr_un address;
    const socklen_t addressSize = makeAddress (socketName, address);

    // Two tries: an instance that is just leaving frees the name between them.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return Outcome::unavailable;

        if (::bind (fd, reinterpret_cast<sockaddr*> (&address), addressSize) == 0 && ::listen (fd, 4) == 0
            && ::pipe2 (wakeFds, O_CLOEXEC) == 0)
        {
            // The thread reads these members without a lock, so they are set before it starts. The
            // callback is moved only on this path, which leaves it intact for a second try.
            listenFd = fd;
            handOver = std::move (onHandOver);
            thread = std::thread ([this] { listen(); });
            return Outcome::acquired;
        }
        ::close (fd);

        const int client = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0)
            return Outcome::unavailable;
        if (::connect (client, reinterpret_cast<sockaddr*> (&address), addressSize) == 0)
        {
            bool sent = false;
            if (peerIsThisUser (client))
            {
                const std::string bytes = commandLine.toStdString();
                // An empty command line sends nothing and still counts as sent; the holder then
                // sees the end of the stream at once and calls its callback with an empty text.
                sent = writeWholeBuffer (client, bytes.data(), std::min (bytes.size(), kMaxCommandLineBytes));
            }
            ::close (client);
            return sent ? Outcome::handedOver : Outcome::unavailable;
        }
        ::close (client);
    }
    return Outcome::unavailable;
}

void UserInstanceLock::listen()
{
    for (;;)
    {
        pollfd fds[2] = { { listenFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };
        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is looked at before the socket, so a stop goes ahead of launches still
        // waiting to be accepted.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serve (client);
        ::close (client);
    }
}

// Reads one command line up to the peer's end of stream, within a bounded wait and size.
void UserInstanceLock::serve (int client)
{
    if (! peerIsThisUser (client))
        return;
    std::string bytes;
    char buffer[4096];
    for (;;)
    {
        pollfd fd { client, POLLIN, 0 };
        if (::poll (&fd, 1, kPeerTimeoutMs) <= 0)
            return;   // a peer that stalls hands nothing over
        const ssize_t n = ::recv (client, buffer, sizeof (buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return;
        if (n == 0)
            break;
        bytes.append (buffer, static_cast<size_t> (n));
        if (bytes.size() > kMaxCommandLineBytes)
            return;
    }
    if (handOver)
        handOver (decodeExternalText (bytes));
}
} // namespace platform
