#pragma once

#include "CloudCalibrationService.h"

#include <juce_core/juce_core.h>

namespace sim
{
// The cloud's side of a FitOra 2 job: the uploaded archive is unpacked into a job folder of its
// own below `jobsFolder` (under the checks a client applies to a result archive: nothing outside
// the folder, no links, only recordings and JSON), the optimiser program runs on the folder that
// holds "tofitora.json", and its "totav.json" or its "error.txt" is the answer.
[[nodiscard]] CloudCalibrationService::JobRunner makeFitOra2JobRunner (const juce::File& jobsFolder, const juce::File& optimiserProgram);
} // namespace sim
