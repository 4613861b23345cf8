#include "AtomicFile.h"

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace platform
{
namespace
{
constexpr int kBufferBytes = 16384;

std::atomic<juce::int64> faultAfterBytes { -1 };

// Forwards to the file until the fault hook's byte count is reached, then refuses.
class FaultableStream : public juce::OutputStream
{
public:
    FaultableStream (juce::OutputStream& target, juce::int64 limit) : out (target), remaining (limit) {}

    void flush() override { out.flush(); }
    bool setPosition (juce::int64 position) override { return out.setPosition (position); }
    juce::int64 getPosition() override { return out.getPosition(); }

    bool write (const void* data, size_t bytes) override
    {
        if (remaining >= 0)
        {
            if ((juce::int64) bytes > remaining)
            {
                (void) out.write (data, (size_t) remaining);
                remaining = 0;
                failed = true;
                return false;
            }
            remaining -= (juce::int64) bytes;
        }
        if (! out.write (data, bytes))
        {
            failed = true;
            return false;
        }
        return true;
    }

    bool failed = false;

private:
    juce::OutputStream& out;
    juce::int64 remaining;
};

bool syncPath (const juce::File& file, int flags)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

juce::File temporaryBeside (const juce::File& target)
{
    const juce::String stem = "." + target.getFileName() + ".partial-"
                              + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return target.getParentDirectory().getChildFile (stem);
}

bool writeTemporary (const juce::File& temporary, const std::function<bool (juce::OutputStream&)>& writer)
{
    juce::FileOutputStream file (temporary, kBufferBytes);
    if (! file.openedOk())
        return false;
    FaultableStream out (file, faultAfterBytes.load());
    const bool written = writer (out) && ! out.failed;
    file.flush();
    return written && file.getStatus().wasOk();
}
} // namespace

void setWriterFaultAfterBytes (juce::int64 bytes)
{
    faultAfterBytes.store (bytes);
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writer)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    const juce::File temporary = temporaryBeside (target);
    const bool done = writeTemporary (temporary, writer)
                      && syncPath (temporary, O_RDONLY)
                      && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! done)
    {
        (void) temporary.deleteFile();   // nothing else to do: the target is untouched either way
        return false;
    }
    (void) syncPath (target.getParentDirectory(), O_RDONLY | O_DIRECTORY);   // the rename is made; this only hurries it to the disk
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
        return out.writeFromInputStream (in, -1) == length && in.getStatus().wasOk();
    });
}
} // namespace platform
