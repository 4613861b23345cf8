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
// cloud's reply says exactly that, else "". A tripped `cancel` (or the reporter's exit request)
// ends the packing between blocks and the upload at once, leaving no archive (a failure then).
// A setup whose backup Open from Cloud could not take back is refused before it is packed:
// nothing is sent, and `refusal` (when given) receives the user's message with the sizes.
[[nodiscard]] juce::String saveSetupToCloud (MainController& controller, platform::ProgressReporter& reporter,
                                             std::shared_ptr<platform::HttpCancelToken> cancel,
                                             juce::String* refusal = nullptr);
} // namespace cloud
