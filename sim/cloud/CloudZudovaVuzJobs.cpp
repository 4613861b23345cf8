/*
 * Runs one calibration job per upload: unpacks the zip into a numbered folder, starts the engine
 * program for the config found there and returns the text files it leaves. The steps run in order,
 * and the first that fails ends the job with an error text instead of results. The call blocks
 * until the engine has ended.
 */
#include "CloudZudovaVuzJobs.h"

#include "platform/ChildProcess.h"
#include "platform/Pause.h"
#include "platform/ZipExtraction.h"

#include <atomic>

namespace sim
{
namespace
{
constexpr int kWextEnginePollMs = 20;

CloudCalibrationService::JobOutcome failedWooferJob (const juce::String& errorText)
{
    return { "ZudovavuzFailed", {}, errorText.toStdString() };
}

std::string wooferResultBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    (void) file.loadFileAsData (bytes);
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

CloudCalibrationService::JobOutcome runWooferJob (const juce::File& jobFolder, const juce::File& program, const std::string& upload)
{
    if (! jobFolder.createDirectory())
        return failedWooferJob ("The job folder could not be made.");

    // The stream keeps its own copy of the upload, and the archive deletes the stream.
    juce::ZipFile archive (new juce::MemoryInputStream (upload.data(), upload.size(), true), true);
    platform::ZipSizeBudget budget;
    for (int i = 0; i < archive.getNumEntries(); ++i)
        if (const auto outcome = platform::extractZipEntry (archive, i, jobFolder, { ".wav", ".json", ".txt" }, budget);
            outcome == platform::ZipEntryOutcome::failed || outcome == platform::ZipEntryOutcome::tooLarge)
            return failedWooferJob ("The upload holds an entry that could not be unpacked.");

    // Subfolders are searched too, but results are later looked for only directly in the first
    // match's folder.
    const juce::Array<juce::File> configs = jobFolder.findChildFiles (juce::File::findFiles, true, "wext_cal_config.txt");
    if (configs.isEmpty())
        return failedWooferJob ("The upload holds no wext_cal_config.txt.");
    const juce::File engineFolder = configs.getFirst().getParentDirectory();

    platform::ChildProcess engine;
    if (! engine.start ({ program.getFullPathName() }, engineFolder))
        return failedWooferJob ("The woofer-extension engine did not start: " + engine.errorText());
    // Output is drained each round, since a child can block on a full output pipe.
    while (engine.isRunning())
    {
        (void) engine.discardWaitingOutput();
        (void) platform::pauseInterruptible (kWextEnginePollMs);
    }

    std::vector<CloudCalibrationService::ZipEntry> results;
    for (const char* pattern : { "*_WS.txt", "*_Main.txt" })
        for (const auto& file : engineFolder.findChildFiles (juce::File::findFiles, false, pattern))
            results.push_back ({ file.getFileName().toStdString(), wooferResultBytes (file), {} });
    // Exit status 0 is not enough: with two result files and an error.txt beside them, the job
    // still fails with that file's text.
    const juce::File errorText = engineFolder.getChildFile ("error.txt");
    if (engine.exitStatus() == 0 && ! results.empty() && ! errorText.existsAsFile())
        return { "ZudovavuzDone", std::move (results), {} };
    return failedWooferJob (errorText.existsAsFile() ? errorText.loadFileAsString() : juce::String ("The woofer-extension engine failed."));
}
} // namespace

CloudCalibrationService::JobRunner makeZudovaVuzJobRunner (const juce::File& jobsFolder, const juce::File& engineProgram)
{
    // Copies of the returned callable share this counter; being atomic, it gives simultaneous jobs
    // different numbers.
    auto jobs = std::make_shared<std::atomic<int>> (0);
    return [jobsFolder, engineProgram, jobs] (const std::string& upload) {
        // The first job gets rivoz-job-1. Each new runner counts from there again, so an older
        // folder is deleted first: its error.txt would fail the new job.
        const juce::File jobFolder = jobsFolder.getChildFile ("rivoz-job-" + juce::String (++*jobs));
        (void) jobFolder.deleteRecursively();
        return runWooferJob (jobFolder, engineProgram, upload);
    };
}
} // namespace sim
