// Stands in for the cloud service's FitOra 2 optimiser: its argument is the job's folder.
#include "sim/optimiser/StandinJobs.h"

int main (int argc, char* argv[])
{
    const juce::File folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                       : juce::File::getCurrentWorkingDirectory();
    return optimiser::runFitOra2 (folder);
}
