#pragma once

#include "CloudCalibrationService.h"

#include <juce_core/juce_core.h>

namespace sim
{
// The cloud's side of a woofer-extension ("RiVoz") job: the upload is unpacked into a job folder
// of its own below `jobsFolder` (under the checks of the FitOra 2 jobs, text files allowed too),
// the woofer-extension engine runs in the folder that holds "wext_cal_config.txt", and its
// "_WS.txt" and "_Main.txt" files ("ZudovavuzDone") or its "error.txt" ("ZudovavuzFailed") are
// the answer.
[[nodiscard]] CloudCalibrationService::JobRunner makeZudovaVuzJobRunner (const juce::File& jobsFolder, const juce::File& engineProgram);
} // namespace sim
