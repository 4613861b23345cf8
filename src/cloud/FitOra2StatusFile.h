#pragma once

#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

namespace cloud
{
// Shows the job's status file (the service's progress reply, stored as totav.json while the
// run request is in flight): its "status" "description" as the status text (untranslated; ""
// when missing), and its "currentstate" "1" to "5" as a progress between 0.43 and 0.56; any
// other state leaves the progress. Without the file the text is "Initializing...".
void showFitOra2Status (const juce::File& statusFile, platform::ProgressReporter& reporter);
} // namespace cloud
