// Stands in for the woofer-extension engine: run in its working folder, without arguments.
#include "sim/optimiser/StandinJobs.h"

int main()
{
    return optimiser::runWextCal (juce::File::getCurrentWorkingDirectory());
}
