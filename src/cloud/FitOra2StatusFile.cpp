/*
 * Turns the job's status file into a status text and a bar position, reading it afresh on each
 * call.
 */
#include "FitOra2StatusFile.h"

#include "platform/JsonText.h"

namespace cloud
{
namespace
{
struct StateProgress
{
    const char* state;
    double progress;
};

// These values lie between the 0.4 and 0.6 that the job driver sets before and after the run.
constexpr StateProgress kStateProgress[] = {
    { "1", 0.43 }, { "2", 0.46 }, { "3", 0.5 }, { "4", 0.53 }, { "5", 0.56 },
};
} // namespace

void showFitOra2Status (const juce::File& statusFile, platform::ProgressReporter& reporter)
{
    if (! statusFile.existsAsFile())
    {
        reporter.setStatusMessage (TRANS ("Initializing..."));
        return;
    }

    // A file that is no JSON object reads as one without "status".
    juce::var reply;
    (void) platform::parseExternalJsonFile (statusFile, reply);
    const juce::var status = reply.getProperty ("status", {});
    const juce::String state = status.getProperty ("currentstate", {}).toString();
    // State "3" sets 0.5; "7" or a missing state matches no row, so the bar stays where it was.
    for (const auto& row : kStateProgress)
        if (state == row.state)
            reporter.setProgress (row.progress);
    reporter.setStatusMessage (status.getProperty ("description", {}).toString());
}
} // namespace cloud
