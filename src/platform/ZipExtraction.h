#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace platform
{
// How one entry of an archive from outside fared.
enum class ZipEntryOutcome
{
    written,    // extracted, replacing a file of the same name
    skipped,    // its extension is not among the allowed ones: nothing written
    notText,    // its stored name is not valid UTF-8: nothing written
    tooLarge,   // it would pass its size limit or the archive's: what it wrote is removed
    failed,     // a symbolic link, a name leading out of the folder, or a write that failed
    stopped     // the caller's stop check said so between blocks: what it wrote is removed
};

// Asked between the blocks of an entry: true ends the extraction at once.
using ZipStopCheck = std::function<bool()>;

// An entry's files are a few kB; anything near these sizes is not one of ours.
constexpr juce::int64 kMaxZipEntryBytes = 64 * 1024 * 1024;
constexpr juce::int64 kMaxZipArchiveBytes = 256 * 1024 * 1024;

// What one archive may still write: each entry at most `entryBytes` and never more than its
// headers declare, all entries together at most `remainingBytes`, counted down as they are written.
struct ZipSizeBudget
{
    juce::int64 entryBytes = kMaxZipEntryBytes;
    juce::int64 remainingBytes = kMaxZipArchiveBytes;
};

// Extracts one entry of an archive from outside into the folder under its stored name (a
// backslash read as a separator). Nothing is ever written outside the folder, a link entry is
// refused rather than made, only names with one of the extensions (".json" and the like, in
// any case) are written, and no entry or archive writes past the budget.
[[nodiscard]] ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder,
                                               const juce::StringArray& extensions, ZipSizeBudget& budget);
// The same for an archive whose every file is wanted, whatever its extension: a folder entry
// makes its folder, every other entry is written or fails as above (never skipped).
[[nodiscard]] ZipEntryOutcome extractZipEntry (juce::ZipFile& archive, int index, const juce::File& folder,
                                               ZipSizeBudget& budget);

// The same under a name of the caller's (relative to the folder, "/" between its parts, a folder
// entry ending in "/") in place of the stored one; `stopRequested`, when given, is asked
// between blocks.
[[nodiscard]] ZipEntryOutcome extractZipEntryAs (juce::ZipFile& archive, int index, const juce::File& folder,
                                                 const juce::String& relativePath, ZipSizeBudget& budget,
                                                 const ZipStopCheck& stopRequested = {});

// The stored name of an entry with every backslash read as "/"; none when it is not valid UTF-8.
[[nodiscard]] std::optional<juce::String> zipEntryPath (const juce::ZipFile& archive, int index);

// The stored name of an entry made fit for a log line: decoded as outside text, so a name that
// is not UTF-8 reads as Latin-1.
[[nodiscard]] juce::String zipEntryNameForLog (const juce::ZipFile& archive, int index);
} // namespace platform
