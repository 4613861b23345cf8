#pragma once

#include "core/MainController.h"
#include "platform/ZipExtraction.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace cloud
{
// The largest backup archive Open from Cloud takes back, and so the largest a save may send: the
// same bound as the most an archive may unpack to, so one figure holds in both directions.
constexpr juce::int64 kLargestSetupBackupBytes = platform::kMaxZipArchiveBytes;

// How large the backup of a setup would be, measured from its files before it is packed.
struct SetupBackupSize
{
    juce::int64 fileBytes = 0;           // every file together
    juce::int64 largestFileBytes = 0;
    juce::String largestFileName;        // as stored in the archive
    juce::int64 archiveBoundBytes = 0;   // the most the archive can take, headers and all

    // True when Open from Cloud would take the backup back whole.
    [[nodiscard]] bool fits() const;
    // The user's message for a backup that does not fit, with its sizes (translated).
    [[nodiscard]] juce::String tooLargeText() const;
};

[[nodiscard]] SetupBackupSize measureSetupBackup (const std::vector<MainController::SetupArchiveEntry>& entries);

// The refusal of the current setup's backup when it would not fit (logged), else empty.
[[nodiscard]] juce::String refusalOfOversizedBackup (const MainController& controller);
} // namespace cloud
