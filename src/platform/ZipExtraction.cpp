/*
 * Writes single archive entries below a folder while holding them to a size budget that the caller
 * carries from entry to entry. The public functions differ in where the target name comes from,
 * the archive or the caller, and in whether an extension list filters it; they meet in
 * writeEntryAt, which checks the place and the declared size before it opens the data. The copy is
 * then bounded by the declared size, and only a complete one is charged to the budget.
 */
#include "ZipExtraction.h"

#include "TextDecoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace platform
{
namespace
{
constexpr int kZipCopyChunkBytes = 64 * 1024;

// The name's bytes as the archive stored them. The framework keeps them unchecked, so they are
// measured with strlen: its own string operations would read past a cut-off sequence.
std::string storedNameBytes (const juce::ZipFile::ZipEntry& entry)
{
    const char* raw = entry.filename.toRawUTF8();
    return std::string (raw, std::strlen (raw));
}

struct Copied
{
    // Starting as failed lets the copy return an empty value for each file error.
    ZipEntryOutcome outcome = ZipEntryOutcome::failed;
    juce::int64 bytes = 0;
};

// Copies the entry's data into the target up to `limit` bytes; data that go on past it make
// the entry too large.
Copied copyBounded (juce::InputStream& in, const juce::File& target, juce::int64 limit, const ZipStopCheck& stopRequested)
{
    juce::FileOutputStream out (target);
    // FileOutputStream opens an existing file at its end, so without the rewind and the truncation
    // the new data would follow the old.
    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return {};

    juce::HeapBlock<char> chunk ((size_t) kZipCopyChunkBytes);
    juce::int64 written = 0;
    for (;;)
    {
        if (stopRequested && stopRequested())
            return { ZipEntryOutcome::stopped, written };
        // Asks for one byte more than is still allowed, so that excess data shows itself. With a
        // limit of 10 the first read wants 11: getting 10 leaves a last read of 1 that finds the
        // end, while getting 11 makes the entry too large before any of that chunk is written.
        const int wanted = (int) std::min<juce::int64> (kZipCopyChunkBytes, limit - written + 1);
        const int got = in.read (chunk.get(), wanted);
        if (got <= 0)
            break;
        if (written + got > limit)
            return { ZipEntryOutcome::tooLarge, written };
        if (! out.write (chunk.get(), (size_t) got))
            return {};
        written += got;
    }
    out.flush();
    // Buffered data may reach the disk only at the flush, so a write error can first show here.
    if (out.getStatus().failed())
        return {};
    return { ZipEntryOutcome::written, written };
}


// Writes the entry at `name` below the folder (a name ending in "/" makes a folder).
ZipEntryOutcome writeEntryAt (juce::ZipFile& archive, int index, const juce::ZipFile::ZipEntry& entry, const juce::File& folder,
                              const juce::String& name, ZipSizeBudget& budget, const ZipStopCheck& stopRequested)
{
    const juce::File target = folder.getChildFile (name);
    // getChildFile resolves ".." and takes an absolute path as it stands, so a name such as "../x"
    // gives a target outside the folder and is refused here, before anything is created.
    if (! target.isAChildOf (folder))
        return ZipEntryOutcome::failed;
    if (name.endsWithChar ('/'))
        return target.createDirectory() ? ZipEntryOutcome::written : ZipEntryOutcome::failed;

    // Never more than the headers declare, and they may declare no more than the budget allows.
    const auto declared = (juce::int64) entry.uncompressedSize;
    if (declared > budget.entryBytes || declared > budget.remainingBytes)
        return ZipEntryOutcome::tooLarge;

    const std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));
    if (in == nullptr || ! target.getParentDirectory().createDirectory())
        return ZipEntryOutcome::failed;

    const Copied copied = copyBounded (*in, target, declared, stopRequested);
    // The output stream closed when copyBounded returned, so the partial file can be deleted. A
    // file that stood at this path before the call is removed as well.
    if (copied.outcome != ZipEntryOutcome::written)
    {
        (void) target.deleteFile();
        return copied.outcome;
    }
    // Charges the bytes really copied, not the declared size. Folders and entries that did not get
    // written cost nothing.
    budget.remainingBytes -= copied.bytes;
    return ZipEntryOutcome::written;
}

// One entry into the folder; `extensions` null takes every name and makes a folder entry's folder.
ZipEntryOutcome extractOneZipEntry (juce::ZipFile& archive, int index, const juce::File& folder,
                                    const juce::StringArray* extensions, ZipSizeBudget& budget)
{
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (index);
    if (entry == nullptr || entry->isSymbolicLink)
        return ZipEntryOutcome::failed;

    const std::string nameBytes = storedNameBytes (*entry);
    if (! isValidUtf8 (nameBytes.data(), nameBytes.size()))
        return ZipEntryOutcome::notText;

    // Backslashes become separators before the name is judged, so "..\x" meets the same
    // containment check as "../x".
    const juce::String name = decodeExternalText (nameBytes).replaceCharacter ('\\', '/');
    if (extensions != nullptr)
    {
        // The dot is kept and the case lowered, so the list has to hold forms like ".txt". A name
        // without a dot would come back whole, which the containsChar test rules out, and "a.b/c"
        // gives ".b/c", which the slash test refuses.
        const juce::String extension = name.fromLastOccurrenceOf (".", true, false).toLowerCase();
        if (name.endsWithChar ('/') || ! name.containsChar ('.') || ! extensions->contains (extension)
            || extension.containsChar ('/'))
            return ZipEntryOutcome::skipped;
    }
    // The empty stop check means these extractions run to their end; copyBounded tests it before
    // calling.
    return writeEntryAt (archive, index, *entry, folder, name, budget, {});
}
} // namespace

ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder,
                                 const juce::StringArray& extensions, ZipSizeBudget& budget)
{
    return extractOneZipEntry (archive, index, folder, &extensions, budget);
}

ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder, ZipSizeBudget& budget)
{
    return extractOneZipEntry (archive, index, folder, nullptr, budget);
}

ZipEntryOutcome extractZipEntryAs (juce::ZipFile& archive, int index, const juce::File& folder, const juce::String& relativePath,
                                   ZipSizeBudget& budget, const ZipStopCheck& stopRequested)
{
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (index);
    if (entry == nullptr || entry->isSymbolicLink)
        return ZipEntryOutcome::failed;
    // The stored name is not looked at, so an entry whose name is not valid UTF-8 can still be
    // extracted under a path the caller picks.
    return writeEntryAt (archive, index, *entry, folder, relativePath, budget, stopRequested);
}

std::optional<juce::String> zipEntryPath (const juce::ZipFile& archive, int index)
{
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (index);
    if (entry == nullptr)
        return std::nullopt;
    const std::string nameBytes = storedNameBytes (*entry);
    if (! isValidUtf8 (nameBytes.data(), nameBytes.size()))
        return std::nullopt;
    // Gives the same form of the name that extractOneZipEntry works with, so a path taken from
    // here matches where that entry would be written.
    return decodeExternalText (nameBytes).replaceCharacter ('\\', '/');
}

juce::String zipEntryNameForLog (const juce::ZipFile& archive, int index)
{
    const juce::ZipFile::ZipEntry* entry = archive.getEntry (index);
    // Unlike zipEntryPath this also gives a name for malformed bytes, read as Latin-1, and leaves
    // backslashes as stored.
    return entry != nullptr ? decodeExternalText (storedNameBytes (*entry)) : juce::String();
}
} // namespace platform
