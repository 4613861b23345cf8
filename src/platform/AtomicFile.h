#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
// Writes a file whole or not at all: the bytes go to a temporary file with a short name of its
// own (".", 16 hex digits, ".tmp") beside the target, written through a descriptor whose every
// write is checked, compared by size with the bytes meant, flushed to the disk and renamed over
// the target. On any failure (the writer returns false, a write comes up short, the size
// differs, the rename fails) the temporary file is deleted and the old target stays as it was.
// The new file keeps the old one's permission bits; a target that is a symbolic link is
// written at the file the link leads to, so the link stays. A folder is never replaced.
[[nodiscard]] bool writeFileAtomically (const juce::File& target,
                                        const std::function<bool (juce::OutputStream&)>& writer);

// The same for a copy: the source's bytes become the target's.
[[nodiscard]] bool copyFileAtomically (const juce::File& source, const juce::File& target);

// Deletes the temporary files of the writes above that a killed process left in the folder,
// when they are older than a minute (a younger one may belong to a save still running).
// Nothing that does not match their name pattern, and nothing that is a link, is touched.
void removeStaleTemporaries (const juce::File& folder);

// Test hook: below every buffer, each atomic write's descriptor takes only this many bytes and
// then reports a full disk (-1, the default: no limit).
void setWriterFaultAfterBytes (juce::int64 bytes);
} // namespace platform
