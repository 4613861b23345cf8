#pragma once

#include "platform/HttpClient.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <memory>

class MainController;

namespace cloud
{
// The runs behind the windows that open a cloud backup and replace one when the space is full,
// on a progress window's worker. Each step shows its text with a busy bar; the archive
// "<name>.zip" and "setup.zip" of the Setup Files folder are gone again when a run returns.

// Downloads the backup `setupName` (the listed file name without ".rux") and puts its setup
// file and data folder in place of the local ones of that name (installSetupArchive: nothing
// else of the archive is taken). "Success", "DownloadFailed" (no reply, a name that is no plain
// file name, or `cancel` tripped during the download or the unpacking: nothing local changed),
// "NoSetupFile" (the archive holds no "<setupName>.rux": nothing local changed) or
// "UnzipFailed" (the archive could not be extracted whole: nothing local changed); a failure is
// logged.
[[nodiscard]] juce::String openSetupFromCloud (MainController& controller, platform::ProgressReporter& reporter,
                                               const juce::String& setupName,
                                               std::shared_ptr<platform::HttpCancelToken> cancel);

// Gives up the backup `setupFileName` (as listed, with ".rux") for the current setup: with
// `copyFirst` the backup is first downloaded and installed as by openSetupFromCloud, except
// that it goes beside a local setup of its name under a name of its own (the setup being saved:
// its newer version here is what is uploaded; any other: it may hold newer work); then the
// current setup is archived, the backup deleted in the cloud and the archive uploaded in its
// place. "success" when the upload was stored; otherwise "" or, after a local copy, "Success",
// or "DownloadFailed" / "UnzipFailed" when the copy failed (then nothing else happened). A setup that cannot be archived, or whose backup
// Open from Cloud could not take back, deletes nothing. `notice` (when given) receives what
// the user is told beyond the outcome: where a copy went beside, or why the setup is too large.
// A tripped `cancel` (the program's shut-down: the window has no Cancel) ends the request in
// flight at once and sends no further one; the local setups stay as they are.
[[nodiscard]] juce::String replaceCloudSetup (MainController& controller, platform::ProgressReporter& reporter,
                                              const juce::String& setupFileName, bool copyFirst,
                                              juce::String* notice = nullptr,
                                              std::shared_ptr<platform::HttpCancelToken> cancel = {});
} // namespace cloud
