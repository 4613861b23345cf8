#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{
// Writes a file whole or not at all: the bytes go to a temporary file beside the target, which
// is flushed to the disk and renamed over the target. On any failure (the writer returns false,
// the stream refuses bytes, the rename fails) the temporary file is deleted and the old target
// stays as it was. A target that is a folder is never replaced.
[[nodiscard]] bool writeFileAtomically (const juce::File& target,
                                        const std::function<bool (juce::OutputStream&)>& writer);

// The same for a copy: the source's bytes become the target's.
[[nodiscard]] bool copyFileAtomically (const juce::File& source, const juce::File& target);

// Test hook: every atomic write refuses the bytes past this count (-1, the default: none).
void setWriterFaultAfterBytes (juce::int64 bytes);
} // namespace platform
