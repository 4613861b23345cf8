/*
 * Turns an uploaded archive into a calibration outcome by running a separate optimiser program on
 * it. The runner picks a numbered folder, the upload is unpacked there, and the program is started
 * on the folder holding its input and polled until it ends. Its exit status and the files it left
 * decide the outcome. The call blocks for the whole job.
 */
#include "CloudFitOra2Jobs.h"

#include "platform/ChildProcess.h"
#include "platform/Pause.h"
#include "platform/ZipExtraction.h"

#include <atomic>

namespace sim
{
namespace
{
constexpr int kOptimiserPollMs = 20;

CloudCalibrationService::JobOutcome failedJob (const juce::String& errorText)
{
    return { "FitoraFailed", {}, errorText.toStdString() };
}

CloudCalibrationService::JobOutcome runJob (const juce::File& jobFolder, const juce::File& program, const std::string& upload)
{
    if (! jobFolder.createDirectory())
        return failedJob ("The job folder could not be made.");

    juce::ZipFile archive (new juce::MemoryInputStream (upload.data(), upload.size(), true), true);
    // One budget is passed for the whole archive, so sizes add up across entries.
    platform::ZipSizeBudget budget;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        if (const auto outcome = platform::extractZipEntry (archive, i, jobFolder, { ".wav", ".json" }, budget);
            outcome == platform::ZipEntryOutcome::failed || outcome == platform::ZipEntryOutcome::tooLarge)
            return failedJob ("The upload holds an entry that could not be unpacked.");

    const juce::Array<juce::File> inputs = jobFolder.findChildFiles (juce::File::findFiles, true, "tofitora.json");
    if (inputs.isEmpty())
        return failedJob ("The upload holds no tofitora.json.");
    // The input may lie in a subfolder of the upload, so the folder is taken from the file found.
    const juce::File engineFolder = inputs.getFirst().getParentDirectory();

    platform::ChildProcess optimiser;
    if (! optimiser.start ({ program.getFullPathName(), engineFolder.getFullPathName() }, engineFolder))
        return failedJob ("The optimiser did not start: " + optimiser.errorText());
    // The output is drained while waiting, because a child process can block once its output pipe
    // is full.
    while (optimiser.isRunning())
    {
        (void) optimiser.discardWaitingOutput();
        (void) platform::pauseInterruptible (kOptimiserPollMs);
    }

    const juce::File result = engineFolder.getChildFile ("totav.json");
    juce::MemoryBlock resultBytes;
    // An exit status of 0 is not enough: the job also fails if the result file cannot be read.
    if (optimiser.exitStatus() == 0 && result.loadFileAsData (resultBytes))
        return { "FitoraDone", { { "totav.json", std::string (static_cast<const char*> (resultBytes.getData()), resultBytes.getSize()), {} } }, {} };
    const juce::File errorText = engineFolder.getChildFile ("error.txt");
    return failedJob (errorText.existsAsFile() ? errorText.loadFileAsString() : juce::String ("The optimiser failed."));
}
} // namespace

CloudCalibrationService::JobRunner makeFitOra2JobRunner (const juce::File& jobsFolder, const juce::File& optimiserProgram)
{
    // Copies of the returned function share this counter, so simultaneous jobs get different
    // numbers. A second runner starts again at job-1 and needs a jobs folder of its own.
    auto jobs = std::make_shared<std::atomic<int>> (0);
    return [jobsFolder, optimiserProgram, jobs] (const std::string& upload) {
        const juce::File jobFolder = jobsFolder.getChildFile ("job-" + juce::String (++*jobs));
        (void) jobFolder.deleteRecursively();
        return runJob (jobFolder, optimiserProgram, upload);
    };
}
} // namespace sim
