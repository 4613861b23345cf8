#pragma once

#include "platform/HttpClient.h"

#include <juce_core/juce_core.h>

class MainController;

namespace cloud
{
// Sends `request` (its time-out, cancel token and transfer callback as given) through the
// controller's cloud transport with the body going to a temporary file beside `target`. Only a
// whole reply, and with `onlyOk` only a status 200, then replaces `target` in one rename; in
// every other case `target` stays as it was and the temporary file is gone. A whole reply that
// could not take the target's place is returned as not opened (status 0).
[[nodiscard]] platform::HttpReply downloadToFile (MainController& controller, platform::HttpRequest request,
                                                  const juce::File& target, bool onlyOk);
// The same through a transport of the caller's.
[[nodiscard]] platform::HttpReply downloadToFile (platform::HttpTransport& transport, platform::HttpRequest request,
                                                  const juce::File& target, bool onlyOk);
} // namespace cloud
