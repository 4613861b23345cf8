// The calibration working folder: emptied before a measurement, and its files copied into the
// active group's data folder after a confirmed calibration.
#include "MainController.h"

#include "ProgramFolders.h"
#include "SetupModel.h"
#include "platform/TextDecoding.h"


namespace
{
using Lock = std::lock_guard<NodeListLock>;

// Deleted in this order; only files directly inside the working folder match.
const char* const kResultPatterns[] = { "*.wav", "*.tra", "*.trr", "*.trs", "*.ttd", "*.tt", "*.txt", "*.zip" };
const char* const kMeasurementPatterns[] = { "*.wav", "*.tra", "*.trr", "*.trs", "*.ttd", "*.mat", "*.tt", "*.txt", "*.json" };
// Copied in this order; archives stay behind.
const char* const kCopiedPatterns[] = { "*.tt", "*.tra", "*.wav", "*.ttd", "*.txt", "*.json" };
} // namespace

namespace programfolders
{
juce::String readTextFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    return platform::readExternalLine (in);
}
} // namespace programfolders

void MainController::clearResultFiles()
{
    for (const char* pattern : kResultPatterns)
        (void) deleteFilesWithExtension (workingFolder, pattern);   // a file that stays is left
}

void MainController::clearMeasurementFolder()
{
    {
        const Lock lock (nodeListMutex);
        const size_t nodeCount = setupModel != nullptr ? setupModel->copyNodeList().size() : 0;
        partnerWritten.assign (nodeCount, false);
    }
    for (const char* pattern : kMeasurementPatterns)
        (void) deleteFilesWithExtension (workingFolder, pattern);   // a file that stays is left
}

void MainController::CopyFitOraFiles()
{
    juce::Logger::writeToLog ("CopyFitOraFiles START");

    // An unsaved setup, or a group name that cannot be a folder, has no folders: the empty
    // paths fail to be created and nothing is copied.
    juce::String dataFolder;
    if (currentSetupPath.isNotEmpty())
        getDataFolderPath (currentSetupPath, dataFolder);
    const juce::String groupFolder = getCurrentGroupFolder();

    for (const auto& folder : { dataFolder, groupFolder })
        if (! createDirectory (folder))
            juce::Logger::writeToLog ("\tCannot create directory: " + folder);

    juce::Logger::writeToLog ("\tCopy data from  " + workingFolder + " to " + groupFolder);
    if (groupFolder.isNotEmpty())
        for (const char* pattern : kCopiedPatterns)
            (void) programfolders::copyFileWithExtension (workingFolder, groupFolder, pattern);   // failures are skipped

    juce::Logger::writeToLog ("CopyFitOraFiles END");
}
