#pragma once

#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

namespace cloud
{
// A cloud transfer's next step: a busy bar and the step's text, already translated.
void showCloudStep (platform::ProgressReporter& reporter, const juce::String& translatedText);

// Deletes the file when it is there; a file that stays is logged.
void deleteFileIfPresent (const juce::File& file);

// The "status" text of a JSON object reply; empty for any other reply.
[[nodiscard]] juce::String replyStatus (const juce::String& reply);
} // namespace cloud
