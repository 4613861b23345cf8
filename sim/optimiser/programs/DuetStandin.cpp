// Stands in for the local room-calibration engine: arguments loudspeaker count and position
// count, the working folder as current directory.
#include "sim/optimiser/StandinJobs.h"

#include <cstdlib>

int main (int argc, char* argv[])
{
    const int loudspeakers = argc > 1 ? std::atoi (argv[1]) : 0;
    const int positions = argc > 2 ? std::atoi (argv[2]) : 0;
    return optimiser::runDuet (juce::File::getCurrentWorkingDirectory(), loudspeakers, positions);
}
