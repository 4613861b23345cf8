#include "AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr size_t kBufferBytes = 16384;
constexpr size_t kCopyChunkBytes = 65536;
constexpr int kMaxLinkHops = 40;
constexpr int kTemporaryNameAttempts = 8;
constexpr int kHexDigits = 16;
constexpr std::time_t kStaleAfterSeconds = 60;
const char* const kTemporarySuffix = ".tmp";

std::atomic<juce::int64> faultAfterBytes { -1 };

// Writes all the bytes or reports failure: a write that takes fewer bytes is repeated for the
// rest, one that takes none or fails ends it. `allowance` is the fault hook's budget (-1: none).
bool writeAll (int fd, const char* data, size_t bytes, juce::int64& allowance)
{
    while (bytes > 0)
    {
        size_t chunk = bytes;
        if (allowance >= 0)
        {
            if (allowance == 0)
            {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min (chunk, (size_t) allowance);
        }
        const ssize_t written = ::write (fd, data, chunk);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        if (allowance >= 0)
            allowance -= written;
        data += written;
        bytes -= (size_t) written;
    }
    return true;
}

// A buffered stream over a descriptor that judges every write by its result. A failure sticks:
// every later write and flush reports it too.
class DescriptorStream : public juce::OutputStream
{
public:
    explicit DescriptorStream (int descriptor) : fd (descriptor), allowance (faultAfterBytes.load()) {}

    DescriptorStream (const DescriptorStream&) = delete;
    DescriptorStream& operator= (const DescriptorStream&) = delete;

    void flush() override { (void) drain(); }
    juce::int64 getPosition() override { return accepted; }
    bool setPosition (juce::int64 position) override { return position == accepted; }   // no seeking back

    bool write (const void* data, size_t bytes) override
    {
        if (failed)
            return false;
        const auto* from = static_cast<const char*> (data);
        buffer.insert (buffer.end(), from, from + bytes);
        accepted += (juce::int64) bytes;
        return buffer.size() < kBufferBytes || drain();
    }

    // Writes what is buffered; false once any write has failed.
    bool drain()
    {
        if (! failed && ! buffer.empty())
            failed = ! writeAll (fd, buffer.data(), buffer.size(), allowance);
        buffer.clear();
        return ! failed;
    }

    // Every byte the writer handed over.
    juce::int64 bytesAccepted() const { return accepted; }

private:
    const int fd;
    juce::int64 allowance;
    std::vector<char> buffer;
    juce::int64 accepted = 0;
    bool failed = false;
};

std::string folderOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}

// The path a write to `path` really lands at: the end of its chain of symbolic links. Empty
// for a chain that loops or cannot be read.
std::string endOfLinks (std::string path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return path;
        std::vector<char> text ((size_t) info.st_size + 2);
        const ssize_t length = ::readlink (path.c_str(), text.data(), text.size());
        if (length <= 0 || (size_t) length >= text.size())
            return {};
        std::string link (text.data(), (size_t) length);
        path = link.front() == '/' ? link : folderOf (path) + "/" + link;
    }
    return {};
}

juce::String temporaryName()
{
    const auto random = (juce::int64) juce::Random::getSystemRandom().nextInt64();
    return "." + juce::String::toHexString (random).paddedLeft ('0', kHexDigits) + kTemporarySuffix;
}

bool isTemporaryName (const juce::String& name)
{
    if (name.length() != 1 + kHexDigits + (int) std::strlen (kTemporarySuffix) || ! name.startsWithChar ('.')
        || ! name.endsWith (kTemporarySuffix))
        return false;
    return name.substring (1, 1 + kHexDigits).containsOnly ("0123456789abcdef");
}

// A new temporary file in the folder, made by this call alone; -1 when none could be made.
int createTemporary (const std::string& folder, std::string& path)
{
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt)
    {
        path = folder + "/" + temporaryName().toStdString();
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes the bytes into the open temporary file and makes sure all of them reached the disk.
bool fillTemporary (int fd, const std::function<bool (juce::OutputStream&)>& writer)
{
    DescriptorStream out (fd);
    if (! writer (out) || ! out.drain())
        return false;
    struct stat written {};
    return ::fstat (fd, &written) == 0 && (juce::int64) written.st_size == out.bytesAccepted() && ::fsync (fd) == 0;
}

void syncFolder (const std::string& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void) ::fsync (fd);   // the rename is made; this only hurries it to the disk
    ::close (fd);
}
} // namespace

void setWriterFaultAfterBytes (juce::int64 bytes)
{
    faultAfterBytes.store (bytes);
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer)
{
    if (target == juce::File())
        return false;
    const std::string destination = endOfLinks (target.getFullPathName().toStdString());
    if (destination.empty())
        return false;
    const std::string folder = folderOf (destination);

    struct stat info {};
    const bool exists = ::stat (destination.c_str(), &info) == 0;
    struct stat folderInfo {};
    if ((exists && S_ISDIR (info.st_mode)) || ::stat (folder.c_str(), &folderInfo) != 0 || ! S_ISDIR (folderInfo.st_mode))
        return false;

    std::string temporary;
    const int fd = createTemporary (folder, temporary);
    if (fd < 0)
        return false;
    const bool filled = (! exists || ::fchmod (fd, info.st_mode & 07777) == 0) && fillTemporary (fd, writer);
    const bool closed = ::close (fd) == 0;
    if (! filled || ! closed || std::rename (temporary.c_str(), destination.c_str()) != 0)
    {
        (void) ::unlink (temporary.c_str());   // nothing else to do: the target is untouched either way
        return false;
    }
    syncFolder (folder);
    return true;
}

bool copyFileAtomically (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile())
        return false;
    return writeFileAtomically (target, [&source] (juce::OutputStream& out) {
        juce::FileInputStream in (source);
        if (! in.openedOk())
            return false;
        const juce::int64 length = in.getTotalLength();
        std::vector<char> chunk (kCopyChunkBytes);
        juce::int64 copied = 0;
        for (;;)
        {
            const int got = in.read (chunk.data(), (int) chunk.size());
            if (got <= 0)
                break;
            if (! out.write (chunk.data(), (size_t) got))
                return false;
            copied += got;
        }
        return copied == length && in.getStatus().wasOk();
    });
}

void removeStaleTemporaries (const juce::File& folder)
{
    const std::time_t staleBefore = std::time (nullptr) - kStaleAfterSeconds;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kTemporarySuffix))
    {
        if (! isTemporaryName (file.getFileName()))
            continue;
        struct stat info {};
        const std::string path = file.getFullPathName().toStdString();
        if (::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && info.st_mtime < staleBefore)
            (void) ::unlink (path.c_str());   // one that stays is tried again at the next opening
    }
}
} // namespace platform
