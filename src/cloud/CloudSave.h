#pragma once

#include "platform/HttpClient.h"
#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <memory>

class MainController;

namespace cloud
{
// Backs the current setup up in the cloud, on a progress window's worker: "setup.zip" made from
// the setup file on disk and its data folder, uploaded under the setup's name as the session's
// user, then deleted again. Each step shows its text with a busy bar. "success" only when the
// cloud's reply says exactly that, else "". A tripped `cancel` ends the upload at once (a
// failure then).
[[nodiscard]] juce::String saveSetupToCloud (MainController& controller, platform::ProgressReporter& reporter,
                                             std::shared_ptr<platform::HttpCancelToken> cancel);
} // namespace cloud
