// Group activation, the steps between groups, applying the active group's settings, and the
// active group's data folder when the group is deleted, duplicated or renamed.
//
// Every walk over the nodes or groups, and every use of the active group, holds the node-list
// lock. Folder copies and deletions, and the cloud hook, run after it is released.
#include "MainController.h"
#include "SharedValues.h"

#include "CloudHook.h"
#include "SetupModel.h"
#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "hnet/DeviceWord.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "platform/SafeName.h"

namespace
{
using corevalues::kLowestVolumeDb;
using corevalues::kSilenceDb;
constexpr int kGroupSwitchSilencePauseMs = 150;
constexpr const char* kNoGroupSelected = "No Group Selected";

using Lock = std::lock_guard<NodeListLock>;

// The group's number (from 1) in the setup's list; 0 when it is no longer there.
int numberOfGroup (const SetupModel& setup, const GroupRecord& group)
{
    for (int i = 1; i <= setup.groupCount(); ++i)
        if (setup.groupRecord (i) == &group)
            return i;
    return 0;
}

bool isFolderName (const juce::String& name)
{
    return platform::isSafeFileName (name.toStdString());
}

// The folder named `name` inside `folder`: a child of it where the folder is an absolute path
// (empty when the name would not stay inside it), else the two joined with the separator.
juce::String childPath (const juce::String& folder, const juce::String& name)
{
    if (juce::File::isAbsolutePath (folder))
    {
        const auto child = platform::childInside (juce::File (folder), name);
        return child.has_value() ? child->getFullPathName() : juce::String();
    }
    return folder + pathSeparator + name;
}

// The text of a path before its last separator; the whole path without one, the separator
// itself when it comes first.
juce::String folderOf (const juce::String& path)
{
    const int i = path.lastIndexOf (pathSeparator);
    if (i < 0)
        return path;
    if (i == 0)
        return pathSeparator;
    return path.substring (0, i);
}

// The document's name without its extension: the text between the last separator and the last
// "." when that stands at least two places after the separator, else all text after the
// separator.
juce::String baseNameOf (const juce::String& path)
{
    const int i = path.lastIndexOf (pathSeparator);
    const int j = path.lastIndexOf (".");
    if (j > i + 1)
        return path.substring (i + 1, j);
    return path.substring (i + 1);
}
} // namespace

// ---- setup paths ----

juce::String MainController::getCurrentSetupName() const
{
    const int i = currentSetupPath.lastIndexOf (pathSeparator);
    return i < 0 ? currentSetupPath : currentSetupPath.substring (i + 1);
}

juce::String MainController::getCurrentSetupFolder() const
{
    return folderOf (currentSetupPath);
}

// The one place that derives a setup's data folder.
void MainController::getDataFolderPath (const juce::String& path, juce::String& dataFolder) const
{
    dataFolder = childPath (folderOf (path), "_" + baseNameOf (path));
}

// A name that cannot be a folder name could point the folder at the data folder's parent
// (".."), so no folder is made of it.
std::optional<juce::File> MainController::groupDataFolder (const juce::String& name) const
{
    if (currentSetupPath.isEmpty() || ! isFolderName (name))
        return std::nullopt;
    juce::String dataFolder;
    getDataFolderPath (currentSetupPath, dataFolder);
    if (! juce::File::isAbsolutePath (dataFolder))
        return std::nullopt;
    // Group folders are deleted and copied recursively: whatever the name said, the folder lies
    // directly inside the setup's data folder.
    return platform::childInside (juce::File (dataFolder), name);
}

// ---- the active group ----

GroupRecord* MainController::getActiveGroup() const
{
    return setupModel != nullptr ? setupModel->getActiveGroupRecord() : nullptr;
}

juce::String MainController::getCurrentGroupFolder()
{
    const Lock lock (nodeListMutex);
    if (currentSetupPath.isEmpty())
        return {};
    const GroupRecord* group = getActiveGroup();
    const auto folder = groupDataFolder (group != nullptr ? group->name() : juce::String (kNoGroupSelected));
    return folder.has_value() ? folder->getFullPathName() : juce::String();
}

void MainController::getActiveGroupLoudness (int& signalLevel, int& targetLevel, float& calibratedLevel)
{
    const Lock lock (nodeListMutex);
    if (const GroupRecord* group = getActiveGroup())
        group->getLoudness (signalLevel, targetLevel, calibratedLevel);
}

void MainController::setGroupReferenceLevel (int signalLevel, int targetLevel, float calibratedLevel)
{
    const Lock lock (nodeListMutex);
    if (GroupRecord* group = getActiveGroup())
        group->setLoudness (signalLevel, targetLevel, calibratedLevel);
}

bool MainController::getActiveGroupCloudCalibrationFlag()
{
    const Lock lock (nodeListMutex);
    const GroupRecord* group = getActiveGroup();
    return group != nullptr && group->isCloudCalibration();
}

void MainController::setActiveGroupCloudCalibrationFlag (bool inCloud)
{
    const Lock lock (nodeListMutex);
    if (GroupRecord* group = getActiveGroup())
        group->setCloudCalibration (inCloud);
}

// ---- the adapter's stores into the active group ----

namespace
{
template <class Change>
void changeActiveGroup (NodeListLock& nodeListMutex, const MainController& controller, Change&& change)
{
    const Lock lock (nodeListMutex);
    if (GroupRecord* group = controller.getActiveGroup())
        change (*group);
}
} // namespace

void MainController::AdapterLink::storeActiveGroupHeadphone (const Z120HeadphoneSettings& settings)
{
    changeActiveGroup (controller.nodeListMutex, controller, [&] (GroupRecord& group) { group.headphone.set (settings); });
}

std::optional<Z120HeadphoneSettings> MainController::AdapterLink::activeGroupHeadphoneSettings()
{
    const Lock lock (controller.nodeListMutex);
    if (const GroupRecord* group = controller.getActiveGroup())
        return group->headphone.get();
    return std::nullopt;
}

void MainController::AdapterLink::storeActiveGroupUserEq (const Z120UserEq& settings)
{
    changeActiveGroup (controller.nodeListMutex, controller, [&] (GroupRecord& group) { group.userEq.set (settings); });
}

std::optional<Z120UserEq> MainController::AdapterLink::activeGroupUserEq()
{
    const Lock lock (controller.nodeListMutex);
    if (const GroupRecord* group = controller.getActiveGroup())
        return group->userEq.get();
    return std::nullopt;
}

void MainController::AdapterLink::storeActiveGroupAnalogOut (const Z120OutputSettings& settings)
{
    changeActiveGroup (controller.nodeListMutex, controller, [&] (GroupRecord& group) { group.analogOut.set (settings); });
}

void MainController::AdapterLink::storeActiveGroupDigitalOut (const Z120OutputSettings& settings)
{
    changeActiveGroup (controller.nodeListMutex, controller, [&] (GroupRecord& group) { group.digitalOut.set (settings); });
}

void MainController::AdapterLink::storeActiveGroupUi (const Z120UiSettings& settings)
{
    changeActiveGroup (controller.nodeListMutex, controller, [&] (GroupRecord& group) { group.ui.set (settings); });
}

std::optional<GroupPushValues> MainController::AdapterLink::groupPushValues()
{
    const Lock lock (controller.nodeListMutex);
    const SetupModel* setup = controller.setupModel.get();
    if (setup == nullptr)
        return std::nullopt;

    GroupPushValues values;
    values.activeGroup = setup->getActiveGroupIndex();
    for (int n = 1; n <= (int) values.groupNames.size(); ++n)
        values.groupNames[(size_t) n - 1] = setup->groupName (n);
    values.maxLevelLimit = setup->getMaxLevelLimit();
    values.startupLevel = setup->startupLevel;
    values.hasBassManagedSubwoofer = setup->hasBassManagedSubwoofer();
    if (const GroupRecord* group = controller.getActiveGroup())
    {
        GroupPushValues::ActiveGroup active;
        active.presetLevel = group->getPresetLevel (1);
        active.userEq = group->userEq.get();
        active.analogOut = group->analogOut.get();
        active.digitalOut = group->digitalOut.get();
        active.connectors = group->connector.get();
        active.headphone = group->headphone.get();
        values.group = active;
    }
    return values;
}

// ---- activation ----

// Taken with the switch's silence, under the node-list lock. The last switch of a setup to give
// its part up, however it ends (one overtaken by another switch ends early), gives the studio the
// level the user has back, unless the setup was replaced meanwhile: the new one brings its own
// level, and a switch on it its own silence. Before the level is written over the reference
// controller's, at the start and at the end, what its keys did is taken.
class MainController::GroupSwitchSilenceTurn
{
public:
    explicit GroupSwitchSilenceTurn (MainController& owner) : controller (owner), model (owner.setupModel)
    {
        GroupSwitchSilence& silence = controller.groupSwitchSilence;
        controller.takeReferenceControllerKeys();
        const bool outerSwitch = controller.switchSilenceKeepsLevels();
        const double userLevel = controller.userLevelLocked();   // an outer switch's kept level
        controller.applyVolume (kLowestVolumeDb);
        if (! outerSwitch)
        {
            silence = {};   // a replaced setup's switch has no part in it
            silence.setup = model;
        }
        ++silence.switches;
        silence.userLevel = userLevel;
        // In an outer switch's silence the level applied above was held: the reference
        // controller shows the silence all the same (its knob may have moved it meanwhile).
        controller.showOnReferenceController (kLowestVolumeDb);
    }

    ~GroupSwitchSilenceTurn() { giveUp(); }

    GroupSwitchSilenceTurn (const GroupSwitchSilenceTurn&) = delete;
    GroupSwitchSilenceTurn& operator= (const GroupSwitchSilenceTurn&) = delete;

    void giveUp()
    {
        if (given)
            return;
        given = true;
        GroupSwitchSilence& silence = controller.groupSwitchSilence;
        if (silence.switches == 0 || silence.setup.lock() != model)
            return;   // a switch on the setup that replaced this one holds the silence now
        if (silence.switches > 1)
        {
            --silence.switches;
            return;
        }
        const bool setupStillOpen = controller.setupModel == model;
        if (setupStillOpen)
            controller.takeReferenceControllerKeys();   // kept for the end, as in the silence
        const double ending = controller.userLevelLocked();
        const bool userActed = silence.userActed;
        silence = {};
        if (! setupStillOpen)
            return;
        controller.applyVolume (hnet::toSingle (ending));
        // What the user did meanwhile showed as the silence where the record is shown (the
        // reference controller's popup, the information panel): now it is there.
        if (userActed)
            controller.levelChanged.sendChangeMessage();
    }

private:
    MainController& controller;
    const std::shared_ptr<SetupModel> model;
    bool given = false;
};

// Under the node-list lock, which the pause and the walks over the devices release between two
// devices; the activation stops when another group became active or the setup was replaced
// meanwhile.
void MainController::switchGroup (int n, const GroupSwitchQueue::Ask* reported)
{
    if (adapter == nullptr)
        return;

    juce::String headphoneSerial;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr)
            return;
        // A press of the controller's group key runs on the setup it was asked on, unless a later
        // choice came first: asked under the lock that a replacement and another road's switch take.
        if (reported != nullptr && (reported->setup.lock() != setupModel || ! reportedSwitches.begin()))
            return;
        if (n < 0 || n > setupModel->groupCount())
        {
            juce::Logger::writeToLog ("tried to activate invalid group with id: " + juce::String (n));
            return;
        }
        // Any other road is the user's later choice: a press still waiting gives way.
        if (reported == nullptr)
            reportedSwitches.drop();

        const Z120VolumeSettings kept = adapter->volumeSettings();
        const std::shared_ptr<SetupModel> model = setupModel;
        const GroupRecord* const target = model->groupRecord (n);

        // Silence while the devices change.
        GroupSwitchSilenceTurn silence (*this);
        if (engine != nullptr)
            engine->setMasterLevel (kSilenceDb);
        nodeListMutex.whileReleased ([] { platform::pause (kGroupSwitchSilencePauseMs); });
        if (setupModel != model)
            return;
        // The preset is followed by object: a reorder meanwhile moved it, not replaced it.
        if (target != nullptr)
        {
            n = numberOfGroup (*model, *target);
            if (n == 0)
                return;
        }

        model->activateGroup (n);
        const GroupRecord* activated = getActiveGroup();
        if (setupModel != model || activated != target)
            return;
        headphoneSerial = applyGroupSettingsLocked();
        if (! nextStepOf (model.get(), activated))
            return;
        model->setMuteAll (model->volumeMute);
        if (! nextStepOf (model.get(), activated))
            return;
        silence.giveUp();

        if (const GroupRecord* group = activated)
        {
            Z120ConnectorSettings conn = adapter->connectorSettings();
            const Z120ConnectorSettings groupConn = group->connector.get();
            conn.in = groupConn.in;
            conn.out = groupConn.out;
            adapter->setConnectors (conn, false);

            Z120VolumeSettings volume = kept;
            volume.presetLevel = group->getPresetLevel (1);
            adapter->setVolume (volume, false);

            // The group's number now: a reorder during the activation may have moved it.
            const int number = model->getActiveGroupIndex();
            Z120GroupSettings groupSettings = adapter->groupSettings();
            if (groupSettings.active != number)
            {
                groupSettings.active = number;
                adapter->setGroup (groupSettings, false);
            }

            const bool bassManaged = setupModel->hasBassManagedSubwoofer();
            Z120AudioSettings audio = adapter->audioSettings();
            audio.bmEnabled = bassManaged;
            audio.bmState = bassManaged && audio.bmState;
            adapter->setAudio (audio, false);

            adapter->setHeadphone (group->headphone.get(), false);
        }
        else
        {
            Z120GroupSettings groupSettings = adapter->groupSettings();
            groupSettings.active = 0;
            adapter->setGroup (groupSettings, true);

            Z120AudioSettings audio = adapter->audioSettings();
            audio.bmEnabled = false;
            adapter->setAudio (audio, false);
        }
    }

    if (headphoneSerial.isNotEmpty())
        if (CloudHook* hook = CloudHook::installed())
            hook->LoadHeadphoneEqFromCloud (headphoneSerial, true);

    controllerStateChanged.sendChangeMessage();
}

void MainController::activateGroup (int n)
{
    switchGroup (n, nullptr);
}

void MainController::activatePreviousGroup()
{
    int active = 0;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr)
            return;
        active = setupModel->getActiveGroupIndex();
    }
    if (active <= 1)
        return;
    activateGroup (active - 1);
    controllerStateChanged.sendChangeMessage();
}

void MainController::activateNextGroup()
{
    int active = 0;
    int count = 0;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr)
            return;
        active = setupModel->getActiveGroupIndex();
        count = setupModel->groupCount();
    }
    if (active < 1 || active >= count)
        return;
    activateGroup (active + 1);
    controllerStateChanged.sendChangeMessage();
}

void MainController::applyGroupSettings()
{
    juce::String headphoneSerial;
    {
        const Lock lock (nodeListMutex);
        headphoneSerial = applyGroupSettingsLocked();
    }
    if (headphoneSerial.isNotEmpty())
        if (CloudHook* hook = CloudHook::installed())
            hook->LoadHeadphoneEqFromCloud (headphoneSerial, true);
}

juce::String MainController::applyGroupSettingsLocked()
{
    const GroupRecord* group = getActiveGroup();
    if (group == nullptr || adapter == nullptr)
        return {};

    const SetupModel* setup = setupModel.get();
    for (const auto& node : nodesUnderLock())
    {
        if (! nextStepOf (setup, group))
            return {};
        DeviceModel* model = node->model();
        if (model == nullptr)
            continue;
        model->setModelCode (node->modelCode());
        if (engine != nullptr)
            engine->broadcastCommand4();
        if (model->getGroupOn())
        {
            model->sendAllSettings();
            model->setInputMode (model->getInputMode(), false, false, true, true);
        }
    }

    if (engine == nullptr || adapter->generation() != AdapterReferenceController)
        return {};

    adapter->setConnectors (group->connector.get(), true);
    // Loaded from the cloud once the node-list lock is released.
    const juce::String headphoneSerial = group->headphone.get().sn;
    adapter->setUserEq (group->userEq.get(), true);
    adapter->setAnalogOutLevels (group->analogOut.get(), true);
    adapter->setDigitalOutLevels (group->digitalOut.get(), true);
    adapter->setUi (group->ui.get(), true);
    return headphoneSerial;
}

// ---- group management ----

// The group that takes the active number is not activated: the caller writes the setup and
// pushes the group's settings.
void MainController::deleteCurrentGroup()
{
    std::optional<juce::File> folder;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr || setupModel->groupCount() < 2)
            return;
        const GroupRecord* group = getActiveGroup();
        if (group == nullptr)
            return;
        currentGroupFolder = getCurrentGroupFolder();
        folder = groupDataFolder (group->name());
        (void) setupModel->removeActiveGroup();   // an active group was there to remove
    }

    if (folder.has_value() && folder->isDirectory())
        (void) folder->deleteRecursively();   // a folder that stays leaves the group list changed all the same

    systemChanged.sendChangeMessage();
}

void MainController::duplicateCurrentGroup()
{
    std::optional<juce::File> oldFolder;
    std::optional<juce::File> newFolder;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr)
            return;
        const GroupRecord* group = getActiveGroup();
        if (group == nullptr)
            return;
        oldFolder = groupDataFolder (group->name());
        setupModel->addGroupCopy();
        if (const GroupRecord* copy = getActiveGroup())
            newFolder = groupDataFolder (copy->name());
    }

    if (oldFolder.has_value() && newFolder.has_value() && oldFolder->isDirectory())
        (void) duplicateDirectory (oldFolder->getFullPathName(), newFolder->getFullPathName());   // the copy stands without its data

    systemChanged.sendChangeMessage();
}

int MainController::RenameGroup (juce::String& newName)
{
    juce::Logger::writeToLog ("RenameGroup START ");

    std::optional<juce::File> oldFolder;
    std::optional<juce::File> newFolder;
    juce::String oldName;
    {
        const Lock lock (nodeListMutex);
        const GroupRecord* group = getActiveGroup();
        if (setupModel == nullptr || group == nullptr)
            return 0;
        oldName = group->name();
        // The record keeps names without their outer white space; so do their folders.
        const juce::String trimmedName = newName.trim();
        if (trimmedName == oldName)
            return 0;

        // Checked for an unsaved setup too: two groups of one name would share a data folder.
        if (setupModel->checkGroupName (newName) == -1)
        {
            juce::Logger::writeToLog ("\tGroup name exists already: " + newName);
            return -1;
        }
        if (! isFolderName (trimmedName))
        {
            newName = oldName;
            return -2;
        }
        if (getCurrentSetupName().isEmpty())
            return 0;

        oldFolder = groupDataFolder (oldName);
        newFolder = groupDataFolder (trimmedName);
    }

    // An old name that cannot be a folder has no data to carry over.
    if (! oldFolder.has_value() || ! newFolder.has_value())
        return 0;

    if (! oldFolder->isDirectory())
    {
        juce::Logger::writeToLog ("\tNOT directory.");
        return 0;
    }

    juce::Logger::writeToLog ("\tCopy directory from " + oldFolder->getFullPathName() + " to " + newFolder->getFullPathName());
    if (! duplicateDirectory (oldFolder->getFullPathName(), newFolder->getFullPathName()))
    {
        juce::Logger::writeToLog ("Failed to copy directory to with a new name (RenameGroup).");
        newName = oldName;
        return -2;
    }
    (void) WriteSetup (currentSetupPath, false);   // the setup writer reports its own failure
    return 0;
}
