/*
 * Small helpers that the cloud transfers share for showing a step, clearing away a file and
 * reading a reply's status.
 */
#include "CloudSteps.h"

#include "core/CloudRequest.h"

namespace cloud
{
void showCloudStep (platform::ProgressReporter& reporter, const juce::String& translatedText)
{
    reporter.setProgress (-1.0);
    reporter.setStatusMessage (translatedText);
}

void deleteFileIfPresent (const juce::File& file)
{
    if (file.exists() && ! file.deleteFile())
        juce::Logger::writeToLog ("\tCould not delete " + file.getFullPathName());
}

juce::String replyStatus (const juce::String& reply)
{
    // The parse problem is dropped here; callers see only an empty status.
    juce::String problem;
    return cloudrequest::valueOf (cloudrequest::readObject (reply, problem), "status");
}
} // namespace cloud
