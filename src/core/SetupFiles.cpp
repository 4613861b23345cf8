// Opening, saving, importing and exporting setup documents.
//
// A load reads into a new model while the current one stays; the new one becomes the setup only
// when the read succeeded, swapped in under the node-list lock (a poll step holds it throughout).
// Old models are deleted after the lock is released; no lock is held while a thread is stopped
// or waited for. Documents are replaced whole or not at all.
#include "MainController.h"
#include "SharedValues.h"

#include "AppProperties.h"
#include "MidiHandlerSeam.h"
#include "ProgramFolders.h"
#include "SetupModel.h"
#include "adapter/Adapter.h"
#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/Pause.h"
#include "platform/SafeName.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace
{
constexpr int kLoadPauseMs = 200;
constexpr int kNewSetupPauseMs = 300;
using corevalues::kLowestVolumeDb;
constexpr float kImportedStartupLevelDb = -60.0f;
constexpr int kStartupVolumePolls = 3;
constexpr int kZipCompressionLevel = 5;
constexpr int kMaxFolderLength = 1024;
const char* const kLastUsedSetupKey = "lastUsedSetup";
const char* const kRefusedFolderCharacters = "\"#@,;:<>*^|?";

using Lock = std::lock_guard<NodeListLock>;
using programfolders::fileAt;

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

// The target of a save: folder, base name without its outer white space, and extension. Empty
// when the path names no place a document can be written to: no folder, a folder holding one of
// the characters a setup folder may not hold, a folder longer than 1024 characters, or a name
// that is nothing, "." or "..". `asGiven` is the target as the caller's path spells it.
juce::String saveTarget (const juce::String& path, juce::String& asGiven)
{
    const int i = path.lastIndexOf (pathSeparator);
    const juce::String folder = i >= 0 ? path.substring (0, i) : juce::String();
    const juce::String fileName = path.substring (i + 1);
    const int j = fileName.lastIndexOf (".");
    const juce::String base = (j >= 0 ? fileName.substring (0, j) : fileName).trim();
    const juce::String extension = j >= 0 ? fileName.substring (j) : juce::String();
    asGiven = folder + pathSeparator + base + extension;

    const juce::String name = base + extension;
    if (i < 0 || folder.containsAnyOf (kRefusedFolderCharacters) || folder.length() > kMaxFolderLength
        || name.isEmpty() || name == "." || name == "..")
        return {};
    return fileAt (asGiven).has_value() ? asGiven : juce::String();
}

// The file name of a path: the text after its last separator.
juce::String fileNameOf (const juce::String& path)
{
    return path.substring (path.lastIndexOf (pathSeparator) + 1);
}
} // namespace

// Reading the open setup's document again (a page's Cancel or Confirm, File > Open or a recent
// file naming it, an import of it, a copy written over it) is no opening: the user's level
// stays the most that is sent, whatever start-up level the document keeps.
class MainController::ReloadCeiling
{
public:
    ReloadCeiling (MainController& c, const juce::String& path) : controller (c)
    {
        if (controller.reloadLevelCeiling.has_value() || ! controller.namesOpenSetup (path))
            return;
        controller.reloadLevelCeiling = controller.getUserLevel();
        setHere = true;
    }

    ~ReloadCeiling()
    {
        if (setHere)
            controller.reloadLevelCeiling.reset();
    }

    ReloadCeiling (const ReloadCeiling&) = delete;
    ReloadCeiling& operator= (const ReloadCeiling&) = delete;

private:
    MainController& controller;
    bool setHere = false;
};

bool MainController::namesOpenSetup (const juce::String& path) const
{
    const auto file = fileAt (path);
    const auto open = fileAt (currentSetupPath);
    if (! setupOpen.load() || ! file.has_value() || ! open.has_value())
        return false;
    if (*file == *open)
        return true;
    // Through a linked folder, say; false when either is missing.
    std::error_code error;
    return std::filesystem::equivalent (file->getFullPathName().toStdString(), open->getFullPathName().toStdString(), error);
}

struct MainController::LoadedSetup
{
    explicit LoadedSetup (const Adapter& a) : adapterBefore (a.setupBlockState()) {}

    std::unique_ptr<SetupModel> model;
    std::shared_ptr<SetupModel> previous;   // the model it replaced, kept until the load stands
    bool read = false;
    Adapter::SetupBlockState adapterBefore;
    int activeGroupBefore = 0;
};

// ---- loading ----

std::unique_ptr<MainController::LoadedSetup> MainController::readIntoNewModel (juce::InputStream& in)
{
    auto loaded = std::make_unique<LoadedSetup> (*adapter);
    {
        const Lock lock (nodeListMutex);
        loaded->activeGroupBefore = setupModel != nullptr ? setupModel->getActiveGroupIndex() : 0;
    }

    auto model = std::make_unique<SetupModel> (nodeListMutex);
    model->setStamp (appVersion);
    // The document's mute and dim are not read: the studio keeps playing as it is, so that a
    // muted or dimmed studio stays so on every side (the group's activation mutes the devices).
    const Z120VolumeSettings playing = adapter->volumeSettings();
    model->volumeMute = playing.mute;
    model->volumeDim = playing.dim;
    model->setEngine (engine.get());
    model->setAdapter (adapter.get());
    adapter->setEngine (engine.get());
    // Offline, so the next pass connects it afresh with the new setup's settings.
    adapter->connect (false);

    loaded->read = model->readFile (&in, reloadLevelCeiling);
    loaded->model = std::move (model);
    return loaded;
}

// The replaced model goes into `loaded.previous`, to be deleted by the caller once no lock is held.
void MainController::takeLoadedModel (LoadedSetup& loaded)
{
    const Lock lock (nodeListMutex);
    loaded.previous = swapSetupLocked (std::move (loaded.model));
}

// Undoes takeLoadedModel: the previous model becomes the setup again and its group goes back
// to the devices, which the read of the new one had switched.
void MainController::putBackPreviousModel (LoadedSetup& loaded)
{
    std::shared_ptr<SetupModel> refused;
    {
        const Lock lock (nodeListMutex);
        refused = swapSetupLocked (std::move (loaded.previous));
    }
    refused.reset();
    adapter->restoreSetupBlockState (loaded.adapterBefore);
    if (loaded.activeGroupBefore >= 1)
        activateGroup (loaded.activeGroupBefore);
}

// Stopped as the destructor stops it: a thread killed mid-pass could hold a lock.
bool MainController::stopControllerThread()
{
    const bool wasRunning = isThreadRunning();
    if (wasRunning)
        stopThread (-1);
    return wasRunning;
}

void MainController::replaceSetupModel (std::unique_ptr<SetupModel> fresh)
{
    std::shared_ptr<SetupModel> old;
    {
        const Lock lock (nodeListMutex);
        old = swapSetupLocked (std::move (fresh));
    }
    old.reset();
}

std::shared_ptr<SetupModel> MainController::swapSetupLocked (std::shared_ptr<SetupModel> next)
{
    std::shared_ptr<SetupModel> previous = std::move (setupModel);
    if (previous != nullptr)
        previous->setRetired (true);
    setupModel = std::move (next);
    // A model put back after a refused import was retired when the import took its place.
    if (setupModel != nullptr)
        setupModel->setRetired (false);
    // They pointed at the old setup's nodes.
    pairingBassUnit = nullptr;
    pairingMonitor = nullptr;
    // The user's choice now is this setup as it opens: a press asked on the old one never runs.
    reportedSwitches.drop();
    return previous;
}

void MainController::dropLoadedModel (LoadedSetup& loaded)
{
    // A read whose header and groups were whole fails only on a negative device count, after it
    // activated its group on the devices.
    const bool activatedItsGroup = loaded.model != nullptr && loaded.model->deviceCount < 0
                                   && loaded.model->groupCount() >= 1 && loaded.model->getActiveGroupIndex() >= 1;
    loaded.model.reset();
    adapter->restoreSetupBlockState (loaded.adapterBefore);
    if (activatedItsGroup)
        activateGroup (loaded.activeGroupBefore);
}

bool MainController::ReadSetup (const juce::String& path)
{
    if (midiHandler != nullptr)
        midiHandler->setEnabledFromSettings (true);

    const ReloadCeiling ceiling (*this, path);
    const bool threadWasRunning = stopControllerThread();
    log ("ReadSetup START");

    const auto restartThread = [this, threadWasRunning] {
        if (threadWasRunning)
            startThread();
    };

    const auto file = fileAt (path);
    if (! file.has_value() || ! file->existsAsFile())
    {
        restartThread();
        setupOpen.store (false);
    }
    else
    {
        platform::removeStaleTemporaries (file->getParentDirectory());   // left by saves that were killed
        log ("\tOpening " + path);
        bool result = false;
        std::unique_ptr<LoadedSetup> loaded;
        {
            juce::FileInputStream in (*file);
            if (! in.openedOk())
            {
                log ("\t### File opening FAILED! ###");
                log ("ReadSetup END");
            }
            else
            {
                log ("\tFile opening ok.");
                pollingEnabled.store (false);
                platform::pause (kLoadPauseMs);
                loaded = readIntoNewModel (in);
                pollingEnabled.store (true);
                result = loaded->read;
            }
        }

        if (loaded != nullptr && result)
        {
            takeLoadedModel (*loaded);
            loaded->previous.reset();
            bool converted = false;
            {
                const Lock lock (nodeListMutex);
                converted = setupModel->convertOldLayout();
            }
            if (converted)
            {
                log ("\tConverting TAVv3 setup file for TAVv4/5.");
                currentSetupPath = path;
                // The setup stays open from where it was read when the copy cannot be written.
                if (const auto copy = platform::childInside (setupFilesFolder, fileNameOf (path)))
                    (void) WriteSetup (copy->getFullPathName(), true);
            }
            log ("\tSetup File reading ok.");
            log ("ReadSetup END");
            currentSetupPath = path;
            (void) setLastUsedSetup();   // the setup is open whether or not the settings took it
            resetSignalDetection();
        }
        else if (loaded != nullptr)
        {
            log ("\t### File reading FAILED! ###");
            log ("ReadSetup END");
            dropLoadedModel (*loaded);
        }

        restartThread();
        setupOpen.store (result);
        if (result)
        {
            int active = 0;
            {
                const Lock lock (nodeListMutex);
                active = setupModel->getActiveGroupIndex();
            }
            activateGroup (active);
        }
    }

    if (midiHandler != nullptr)
        midiHandler->setEnabledFromSettings (false);
    return setupOpen.load();
}

bool MainController::importSetup (const juce::String& path)
{
    const auto file = fileAt (path);
    if (! file.has_value() || ! file->existsAsFile())
    {
        setupOpen.store (false);
        return false;
    }

    const ReloadCeiling ceiling (*this, path);
    // The adapter's setup-block state is saved and put back while no pass relinks it.
    const bool threadWasRunning = stopControllerThread();
    const auto restartThread = [this, threadWasRunning] {
        if (threadWasRunning)
            startThread();
    };

    platform::removeStaleTemporaries (file->getParentDirectory());   // left by saves that were killed
    std::unique_ptr<LoadedSetup> loaded;
    {
        juce::FileInputStream in (*file);
        if (! in.openedOk())
        {
            restartThread();
            setupOpen.store (false);
            return false;
        }
        pollingEnabled.store (false);
        platform::pause (kLoadPauseMs);
        loaded = readIntoNewModel (in);
    }
    pollingEnabled.store (true);

    if (! loaded->read)
    {
        dropLoadedModel (*loaded);
        restartThread();
        setupOpen.store (false);
        return false;
    }

    const juce::String pathBefore = currentSetupPath;
    const bool openBefore = setupOpen.load();
    takeLoadedModel (*loaded);
    restartThread();
    {
        const Lock lock (nodeListMutex);
        (void) setupModel->convertOldLayout();   // either form is saved below
    }

    // The copy in "Setup Files" becomes the current setup. Without it the import has not
    // happened: the previous setup and its path stay, so that no later save rewrites the
    // imported original.
    const auto target = platform::childInside (setupFilesFolder, fileNameOf (path));
    currentSetupPath = path;
    if (! target.has_value() || ! WriteSetup (target->getFullPathName(), true))
    {
        if (! target.has_value())
            log ("\tFailed to open file for writing: " + setupFilesFolder.getFullPathName() + pathSeparator + fileNameOf (path));
        putBackPreviousModel (*loaded);
        currentSetupPath = pathBefore;
        setupOpen.store (openBefore);
        return false;
    }
    loaded->previous.reset();
    (void) setLastUsedSetup();   // the setup is open whether or not the settings took it
    {
        const Lock lock (nodeListMutex);
        setupModel->startupLevel = kImportedStartupLevelDb;
    }
    applyStartupVolume();

    setupOpen.store (true);
    return true;
}

void MainController::applyStartupVolume()
{
    float level = 0.0f;
    bool levelInUse = true;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr)
            return;
        level = setupModel->startupLevel;
        levelInUse = setupModel->startupLevelEnabled;
    }
    if (! levelInUse)
    {
        const Lock lock (nodeListMutex);
        if (const auto knobLevel = adapter->readWiredPotentiometerAfterLoad (kStartupVolumePolls))
            level = *knobLevel;
    }
    if (reloadLevelCeiling.has_value())
        level = std::min (level, *reloadLevelCeiling);
    setVolume (level, {});
}

// ---- the last used setup ----

bool MainController::getLastUsedSetup()
{
    log ("Get last used setup...");
    const juce::String path = appProperties != nullptr ? appProperties->getValue (kLastUsedSetupKey, {}) : juce::String();
    if (path.isEmpty())
    {
        log ("No last used setup file.");
        return false;
    }
    currentSetupPath = path;
    return true;
}

bool MainController::setLastUsedSetup()
{
    if (appProperties != nullptr)
        appProperties->setValue (kLastUsedSetupKey, currentSetupPath);
    (void) addToRecentFiles();   // the list is a convenience; the setting is what counts
    return appProperties != nullptr;
}

// A path that could not be opened does not stay the current path: a later save would write
// the setup that is still open over it.
void MainController::openLastUsedSetup()
{
    // Taken before the network is reset, and held until the start-up volume is applied: coming
    // back to the open setup (a page's Cancel or Confirm) keeps the level the user has now.
    const juce::String lastUsed = appProperties != nullptr ? appProperties->getValue (kLastUsedSetupKey, {}) : juce::String();
    const ReloadCeiling ceiling (*this, lastUsed);
    resetNetwork();
    const juce::String pathBefore = currentSetupPath;

    // The open setup's path stays current while the last used one is read: the read tells by
    // it whether it reads the open setup again.
    if (appProperties != nullptr && appProperties->getBoolValue ("configFileImported", false) && lastUsed.isNotEmpty()
        && importSetup (lastUsed))
    {
        applyStartupVolume();
        return;
    }

    bool opened = false;
    if (getLastUsedSetup())
    {
        const juce::String path = std::exchange (currentSetupPath, pathBefore);
        opened = ReadSetup (path);
        if (opened)
            applyStartupVolume();
    }
    setupOpen.store (opened);
}

// ---- a new setup ----

void MainController::newSetup()
{
    applyVolume (kLowestVolumeDb);
    pollingEnabled.store (false);
    platform::pause (kNewSetupPauseMs);

    pollPassCounter.store (0);
    networkPollAllowed.store (true);
    dimActive.store (false);
    bassManagementBypassActive.store (false);
    calibrationBypassActive.store (false);
    // A new setup plays unmuted and undimmed: the record and the reference controller's keys
    // follow, as the devices it finds do.
    Z120VolumeSettings volume = adapter->volumeSettings();
    volume.mute = false;
    volume.dim = false;
    adapter->setVolume (volume, false);

    currentSetupPath = {};
    setupOpen.store (false);

    auto fresh = std::make_unique<SetupModel> (nodeListMutex);
    fresh->setStamp (appVersion);
    resetNetwork();
    fresh->setEngine (engine.get());
    fresh->setAdapter (adapter.get());
    // Current before its first group is added: the group takes the reference controller's
    // headphone record, which the adapter stores into the controller's active group.
    SetupModel& model = *fresh;
    replaceSetupModel (std::move (fresh));
    model.addGroup();

    // The setters store the records back into the new active group.
    Z120HeadphoneSettings hp;
    Z120OutputSettings aout;
    Z120OutputSettings dout;
    {
        const Lock lock (nodeListMutex);
        if (const GroupRecord* group = getActiveGroup())
        {
            hp = group->headphone.get();
            aout = group->analogOut.get();
            dout = group->digitalOut.get();
        }
    }
    hp.trim = 0.0;
    aout.trim = 0.0;
    dout.trim = 0.0;
    adapter->setHeadphone (hp, false);
    adapter->setAnalogOutLevels (aout, false);
    adapter->setDigitalOutLevels (dout, false);

    adapter->connect (false);
    pollingEnabled.store (true);
    setBassManagementBypass (false, {});
}

// ---- saving ----

bool MainController::writeDocument (const juce::File& target)
{
    // Formatted into memory under the lock (the model is only replaced under it); the poll
    // then need not wait while the disk takes the bytes.
    juce::MemoryOutputStream document;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr || ! setupModel->writeFile (&document))
            return false;
    }
    return platform::writeFileAtomically (target, [&document] (juce::OutputStream& out) {
        return out.write (document.getData(), document.getDataSize());
    });
}

bool MainController::WriteSetup (const juce::String& path, bool duplicateDataFolder)
{
    if (path.isEmpty())
        return false;

    log ("WriteSetup START");
    juce::String asGiven;
    const juce::String target = saveTarget (path, asGiven);
    if (target.isEmpty())
    {
        log ("\tFailed to open file for writing: " + asGiven);
        log ("WriteSetup END");
        return false;
    }

    if (duplicateDataFolder)
    {
        juce::String oldDataFolder, newDataFolder;
        getDataFolderPath (currentSetupPath, oldDataFolder);
        getDataFolderPath (target, newDataFolder);
        log ("\tDuplicating data folder: " + oldDataFolder + " to " + newDataFolder);
        // A new setup has no data folder; a missing one copies nothing.
        if (currentSetupPath.isNotEmpty() && oldDataFolder != newDataFolder)
            (void) duplicateDirectory (oldDataFolder, newDataFolder);
    }

    log ("\tOpening file for writing: " + target);
    {
        // The next load sets the volume to the start-up level, so an unused one keeps the volume.
        const Lock lock (nodeListMutex);
        if (setupModel != nullptr && ! setupModel->startupLevelEnabled)
            setupModel->startupLevel = setupModel->getVolumeLevel();
    }

    if (! writeDocument (juce::File (target)))
    {
        log ("\tFailed to open file for writing: " + target);
        log ("WriteSetup END");
        return false;
    }

    currentSetupPath = target;
    (void) setLastUsedSetup();   // the document is written whether or not the settings took it
    setupOpen.store (true);
    log ("\tWriting completed.");
    log ("WriteSetup END");
    return true;
}

bool MainController::writeSetupValues (const juce::StringArray& keys)
{
    const auto file = fileAt (currentSetupPath);
    juce::MemoryBlock document;
    if (! setupOpen.load() || ! file.has_value() || ! file->loadFileAsData (document))
    {
        log ("\tFailed to read the setup file for its values " + keys.joinIntoString (", ") + ": " + currentSetupPath);
        return false;
    }
    // Formatted under the lock, written after it is released, as a whole document is.
    juce::MemoryOutputStream changed;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr || ! setupModel->writeHeaderValuesInto (document, keys, changed))
        {
            log ("\tNo setup header that reads back the values " + keys.joinIntoString (", ") + " written into it: " + currentSetupPath);
            return false;
        }
    }
    if (! platform::writeFileAtomically (*file, [&changed] (juce::OutputStream& out) {
            return out.write (changed.getData(), changed.getDataSize());
        }))
    {
        log ("\tFailed to open file for writing: " + currentSetupPath);
        return false;
    }
    log ("Setup values " + keys.joinIntoString (", ") + " written into " + currentSetupPath);
    return true;
}

// ---- the template ----

void MainController::importTemplateSetup()
{
    log ("Importingting a templete setup");
    const juce::File templateFile = getTemplateSetupFile();
    if (! templateFile.existsAsFile())
    {
        log ("File doesn't exists.");
        return;
    }

    const juce::String target = setupFilesFolder.getChildFile ("SetupFromTemplate.rux").getFullPathName();
    juce::String templateData, targetData;
    getDataFolderPath (templateFile.getFullPathName(), templateData);
    getDataFolderPath (target, targetData);
    log ("\tDuplicating data folder: " + templateData + " to " + targetData);
    if (templateData != targetData)
        (void) duplicateDirectory (templateData, targetData);   // a template without data opens all the same
    if (programfolders::copyFile (templateFile.getFullPathName(), target))
        (void) ReadSetup (target);   // a failed read leaves the setup that was open
}

void MainController::exportTemplateSetup()
{
    log ("Exporting a templete setup");
    (void) templateFolder.createDirectory();   // a folder that cannot be made fails the write below

    const auto current = fileAt (currentSetupPath);
    if (! current.has_value() || ! current->existsAsFile())
    {
        log ("File doesn't exists.");
        return;
    }

    const juce::File target = getTemplateSetupFile();
    juce::String currentData, templateData;
    getDataFolderPath (currentSetupPath, currentData);
    getDataFolderPath (target.getFullPathName(), templateData);
    log ("\tDuplicating data folder: " + currentData + " to " + templateData);
    if (currentData != templateData)
        (void) duplicateDirectory (currentData, templateData);   // the document is written all the same

    log ("\tOpening file for writing: " + target.getFullPathName());
    if (writeDocument (target))
    {
        setupOpen.store (true);
        log ("\tWriting completed.");
    }
    else
    {
        log ("\tFailed to open file for writing: " + target.getFullPathName());
    }
    log ("WriteSetup END");
}

// ---- zip archives ----

bool MainController::exportSetupZip (const juce::String& mode)
{
    return exportSetupZip (mode, {});
}

std::vector<MainController::SetupArchiveEntry> MainController::setupArchiveEntries (bool logged) const
{
    const auto note = [logged] (const juce::String& line) {
        if (logged)
            log (line);
    };
    const auto document = fileAt (currentSetupPath);
    if (! document.has_value() || ! document->existsAsFile())
    {
        note ("\tCould not find setup file (.rux) for zipping! - " + currentSetupPath);
        return {};
    }

    std::vector<SetupArchiveEntry> entries { { *document, document->getFileName() } };
    const juce::File documentFolder = document->getParentDirectory();
    juce::String dataFolderPath;
    getDataFolderPath (currentSetupPath, dataFolderPath);
    const juce::File dataFolder (dataFolderPath);
    if (! dataFolder.isDirectory())
    {
        note ("\t_currentSetupDir folder does not exist in Setup Files! - " + documentFolder.getFullPathName());
        return entries;
    }
    // Linked folders are not walked into, but a linked file is still listed.
    const auto files = dataFolder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    if (files.isEmpty())
        note ("\tCould not find files in _currentSetupDir folder! - " + documentFolder.getFullPathName());
    for (const auto& file : files)
    {
        if (dataFolder.isSymbolicLink() || file.isSymbolicLink() || ! file.isAChildOf (dataFolder))
        {
            note ("\tSkipped a link or a file outside the data folder: " + file.getFullPathName());
            continue;
        }
        entries.push_back ({ file, file.getRelativePathFrom (documentFolder) });
    }
    return entries;
}

namespace
{
// A file's bytes for the archive builder, opened at the first use so that a setup of many files
// does not hold them all open at once. A read once a stop is requested fails, and with it the
// builder's write.
class StoppableFileSource : public juce::InputStream
{
public:
    StoppableFileSource (const juce::File& source, const std::function<bool()>& stop) : file (source), stopRequested (stop) {}

    juce::int64 getTotalLength() override { return open() ? in->getTotalLength() : -1; }
    // Unopened it is not exhausted: the read that follows fails, as the builder's own would.
    bool isExhausted() override { return open() && in->isExhausted(); }
    int read (void* destination, int bytes) override
    {
        if ((stopRequested && stopRequested()) || ! open())
            return -1;
        return in->read (destination, bytes);
    }
    juce::int64 getPosition() override { return in != nullptr ? in->getPosition() : 0; }
    bool setPosition (juce::int64 position) override { return open() && in->setPosition (position); }

private:
    bool open()
    {
        if (in == nullptr)
            in = file.createInputStream();
        return in != nullptr;
    }

    const juce::File file;
    const std::function<bool()>& stopRequested;
    std::unique_ptr<juce::FileInputStream> in;
};
} // namespace

bool MainController::exportSetupZip (const juce::String& mode, const std::function<bool()>& stopRequested)
{
    log ("Compressing setup file...");

    juce::String dataFolderPath;
    getDataFolderPath (currentSetupPath, dataFolderPath);
    const juce::String name = dataFolderPath.fromLastOccurrenceOf (pathSeparator + "_", false, false);

    std::optional<juce::File> archive;
    if (mode == "ExportToDesktop")
    {
        // An account may have no desktop folder yet: the one the desktop's settings name is made.
        const juce::File desktop = platform::knownFolder (platform::KnownFolder::desktop);
        if (! desktop.isDirectory())
        {
            const juce::Result made = desktop.createDirectory();
            if (made.failed())
            {
                log ("\tCould not create the desktop folder " + desktop.getFullPathName() + ": " + made.getErrorMessage());
                return false;
            }
        }
        archive = platform::childInside (desktop, name + ".zip");
        if (! archive.has_value())
            log ("\tThe setup's name gives no file name on the desktop: " + name);
    }
    else if (mode == "SaveToCloud" || mode == "GetSupport")
    {
        archive = setupFilesFolder.getChildFile ("setup.zip");
    }
    if (! archive.has_value())
        return false;

    const std::vector<SetupArchiveEntry> entries = setupArchiveEntries (true);
    if (entries.empty())
        return false;

    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
        builder.addEntry (new StoppableFileSource (entry.file, stopRequested), kZipCompressionLevel, entry.storedName,
                          entry.file.getLastModificationTime());

    const juce::File logFile = platform::programLogFile();
    if ((mode == "ExportToDesktop" || mode == "GetSupport") && logFile.existsAsFile())
        builder.addFile (logFile, kZipCompressionLevel, logFile.getFileName());

    // Replaced whole: an archive half written is never left where the old one stood.
    const bool written = platform::writeFileAtomically (*archive, [&builder] (juce::OutputStream& out) {
        return builder.writeToStream (out, nullptr);
    });
    if (! written && stopRequested && stopRequested())
    {
        log ("\tStopped compressing: no archive written");
        return false;
    }
    if (! written || ! archive->existsAsFile())
    {
        log ("\tCould not write the archive " + archive->getFullPathName());
        return false;
    }
    return true;
}
