/*
 * Holds the open setup's header values, LED state, knob reader and list of group presets, and
 * hands active-group settings on to the group that is active. Public operations take the
 * re-entrant node-list lock, so they can call one another; the small helpers without a lock of
 * their own rely on their caller holding it. The active group is a 1-based number that is
 * range-checked on use, and operations that add, remove or swap groups adjust it in the same
 * locked step. Adding a group ends in activateGroup, which ties the nodes to that group's members.
 */
#include "SetupModel.h"

#include "adapter/Adapter.h"
#include "hnet/hovHNetEngine.h"
#include "knob/hovPowerMateUSB.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"
#include "platform/SafeName.h"

#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Truncation toward zero that is defined for every input: NaN gives 0, values beyond int
// (infinities included) its limits.
int truncateToInt (float value)
{
    if (std::isnan (value))
        return 0;
    // A double holds both int limits exactly, which a float cannot: the upper one would round up
    // to 2147483648. The limits are tested before the cast because converting an out-of-range
    // value to int is undefined. So -2.9 gives -2 and 3e9 gives 2147483647.
    const double wide = value;
    if (wide >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (wide <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) wide;
}
} // namespace

SetupModel::SetupModel (NodeListLock& lock) : nodeListLock (lock), frames (std::make_unique<HNetMessage>())
{
}

// The knob reader first (outside the lock: ending its thread waits); then, under the lock,
// every node loses its model before the groups go, last to first, and the nodes follow.
// Copies of the node list keep their nodes, without a model.
SetupModel::~SetupModel()
{
    // The reader returned here is a temporary, destroyed before the lock below is taken.
    detachPowerMate().reset();

    const Lock lock (nodeListLock);
    engine = nullptr;
    for (auto& node : nodes)
        node->setModel (nullptr);
    // These are raw pointers into the node list, so they are cleared before the nodes can go.
    syncoraSubwoofer = syncoraMonitor = nullptr;
    while (! groups.empty())
        groups.pop_back();
    while (! nodes.empty())
        nodes.pop_back();
    frames.reset();
}

void SetupModel::setEngine (hovHNetEngine* newEngine)
{
    const Lock lock (nodeListLock);
    engine = newEngine;
}

void SetupModel::setAdapter (Adapter* newAdapter)
{
    const Lock lock (nodeListLock);
    adapter = newAdapter;
}

std::vector<std::shared_ptr<NodeRecord>> SetupModel::copyNodeList() const
{
    const Lock lock (nodeListLock);
    return nodes;
}

// ---- header values ----

void SetupModel::setMaxLevelLimit (float dB)
{
    // A level that is not a number leaves the limit as it was.
    if (std::isnan (dB))
        return;
    const Lock lock (nodeListLock);
    // NaN has to be gone by here: it fails both comparisons and would be stored by the last
    // branch. For example, 3 becomes 0 and -75 becomes -60.
    if (dB > 0.0f)
        volumeMaxLimit = 0.0f;
    else if (dB < -60.0f)
        volumeMaxLimit = -60.0f;
    else
        volumeMaxLimit = dB;
}

float SetupModel::getMaxLevelLimit() const
{
    const Lock lock (nodeListLock);
    return volumeMaxLimit;
}

void SetupModel::setInputMode (int mode)
{
    const Lock lock (nodeListLock);
    if (mode >= 0 && mode <= 3)
        inputMode = mode;
}

int SetupModel::getInputMode() const
{
    const Lock lock (nodeListLock);
    // A 4 that came from a file stays in the field and reads as 3 here; the field itself is not
    // corrected.
    return inputMode >= 0 && inputMode <= 2 ? inputMode : 3;
}

void SetupModel::setZpsDelay (float value)
{
    const Lock lock (nodeListLock);
    zpsDelay = truncateToInt (value);
}

float SetupModel::getZpsDelay() const
{
    const Lock lock (nodeListLock);
    // Reads back the truncated value: a delay set as 2.9 comes back as 2.
    return (float) zpsDelay;
}

void SetupModel::setZpsSensitivity (float value)
{
    const Lock lock (nodeListLock);
    zpsSensitivity = truncateToInt (value);
}

float SetupModel::getZpsSensitivity() const
{
    const Lock lock (nodeListLock);
    return (float) zpsSensitivity;
}

void SetupModel::setVolumeLevel (float dB)
{
    const Lock lock (nodeListLock);
    // Stored before the adapter is looked at, so the level is kept when there is no adapter.
    volume = dB;
    if (adapter == nullptr)
        return;
    // The adapter's current record is taken and only its level replaced, so its other settings go
    // back as they were.
    auto settings = adapter->volumeSettings();
    settings.level = dB;
    adapter->setVolume (settings, false);
}

void SetupModel::storeVolumeLevel (float dB)
{
    const Lock lock (nodeListLock);
    volume = dB;
}

float SetupModel::getVolumeLevel() const
{
    const Lock lock (nodeListLock);
    return volume;
}

int SetupModel::getLedState() const
{
    const Lock lock (nodeListLock);
    return ledOff;
}

void SetupModel::setLayoutStyle (const juce::String& style)
{
    const Lock lock (nodeListLock);
    layoutStyle = style;
}

// One node at a time, letting waiting threads in between.
void SetupModel::setLedStateAll (int state)
{
    const Lock lock (nodeListLock);
    // Stored before the walk, so the new state stays in the setup even if the walk stops early.
    ledOff = state;
    // A snapshot, because the gap in nextStep lets other threads change the node list, which would
    // invalidate iterators into it. The snapshot also keeps a node alive if it is dropped from the
    // list meanwhile.
    for (const auto& node : copyNodeList())
    {
        if (! nextStep())
            return;
        node->setLedsOff (state);
        node->updateState();
    }
}

bool SetupModel::nextStep()
{
    // Other threads may run and change the setup during this call, so the retired flag is read
    // after it. Callers must likewise look up again whatever they read from the lists before the
    // gap.
    nodeListLock.letWaitersIn();
    return ! retired;
}

bool SetupModel::nextStepOf (const GroupRecord& group)
{
    // The order matters: the gap comes first, so the active group is looked up after other threads
    // had their chance to switch it. Groups are compared by address, so a walk goes on when
    // swapGroups merely gives the same group another number.
    return nextStep() && activeGroupRecord() == &group;
}

void SetupModel::setRetired (bool isRetired)
{
    const Lock lock (nodeListLock);
    retired = isRetired;
}

// ---- knob reader ----

std::unique_ptr<hovPowerMateUSB> SetupModel::setPowerMateEnabled (bool enabled)
{
    const Lock lock (nodeListLock);
    powerMateKnobEnabled = enabled ? 1 : 0;
    if (enabled)
    {
        // A reader that already exists is kept, so enabling twice does not start a second one.
        createPowerMate();
        return nullptr;
    }
    return detachPowerMate();
}

void SetupModel::createPowerMate()
{
    const Lock lock (nodeListLock);
    if (powerMate == nullptr)
        powerMate = std::make_unique<hovPowerMateUSB>();
}

hovPowerMateUSB* SetupModel::getPowerMate() const
{
    const Lock lock (nodeListLock);
    return powerMate.get();
}

// Taken out under the lock, so no thread that holds it can still be using the reader; the
// caller deletes it after the lock is released.
std::unique_ptr<hovPowerMateUSB> SetupModel::detachPowerMate()
{
    const Lock lock (nodeListLock);
    // Moving leaves the field null, so a later createPowerMate builds a new reader. The result is
    // null when there was none.
    return std::move (powerMate);
}

// ---- group list ----

GroupRecord* SetupModel::activeGroupRecord() const
{
    // The active number is 1-based: 1 is element 0 of the list. 0, or a number past the end,
    // counts as no active group.
    if (activeGroup < 1 || activeGroup > (int) groups.size())
        return nullptr;
    return groups[(size_t) activeGroup - 1].get();
}

GroupRecord* SetupModel::getActiveGroupRecord() const
{
    const Lock lock (nodeListLock);
    return activeGroupRecord();
}

std::weak_ptr<GroupRecord> SetupModel::activeGroupHandle() const
{
    const Lock lock (nodeListLock);
    if (activeGroup < 1 || activeGroup > (int) groups.size())
        return {};
    // The list owns the group, so the handle expires once the group is removed from it.
    return groups[(size_t) activeGroup - 1];
}

bool SetupModel::holdsGroup (const GroupRecord& group) const
{
    const Lock lock (nodeListLock);
    // Identity is the object's address; a copy with equal contents or the same name does not
    // count.
    for (const auto& each : groups)
        if (each.get() == &group)
            return true;
    return false;
}

int SetupModel::getActiveGroupIndex() const
{
    const Lock lock (nodeListLock);
    return activeGroup;
}

int SetupModel::groupCount() const
{
    const Lock lock (nodeListLock);
    return (int) groups.size();
}

GroupRecord* SetupModel::groupRecord (int n) const
{
    const Lock lock (nodeListLock);
    if (n < 1 || n > (int) groups.size())
        return nullptr;
    return groups[(size_t) n - 1].get();
}

bool SetupModel::swapGroups (int a, int b)
{
    const Lock lock (nodeListLock);
    const int count = (int) groups.size();
    if (a == b || a < 0 || b < 0 || a >= count || b >= count)
        return false;
    std::swap (groups[(size_t) a], groups[(size_t) b]);
    // Positions are 0-based while the active number is 1-based, hence the + 1. With group 1
    // active, swapping positions 0 and 2 makes the active number 3, still the same group object.
    // If neither position is the active one, the number stays.
    if (activeGroup == a + 1)
        activeGroup = b + 1;
    else if (activeGroup == b + 1)
        activeGroup = a + 1;
    return true;
}

juce::String SetupModel::groupName (int n) const
{
    const Lock lock (nodeListLock);
    if (n == 0)
    {
        // The 0 case is resolved before the range check below, which would turn it into an empty
        // name.
        const GroupRecord* active = activeGroupRecord();
        return active != nullptr ? active->name() : juce::String ("No Group Selected");
    }
    if (n < 1 || n > (int) groups.size())
        return {};
    return groups[(size_t) n - 1]->name();
}

void SetupModel::makeUniqueGroupName()
{
    const Lock lock (nodeListLock);
    GroupRecord* active = activeGroupRecord();
    if (active == nullptr)
        return;

    // When called after a group was added, the count includes it, so the second group first tries
    // "Group_2". With three groups and "Group_3" held by another one, the result is "Group_4".
    int number = (int) groups.size();
    juce::String candidate;
    // The search ends because each rejected number is the name of another group and the list is
    // finite. The active group is left out of the comparison, so it may keep a name it already
    // has.
    for (bool taken = true; taken;)
    {
        candidate = "Group_" + juce::String (number);
        taken = false;
        for (const auto& group : groups)
        {
            if (group.get() != active && group->name() == candidate)
            {
                taken = true;
                ++number;
                break;
            }
        }
    }
    active->setName (candidate);
}

int SetupModel::checkGroupName (juce::String& name)
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    // Stored names carry no outer white space, so "Cinema " is the name "Cinema".
    const juce::String trimmed = name.trim();
    for (const auto& group : groups)
    {
        if (group.get() != active && group->name() == trimmed)
        {
            // Without an active group there is no name to fall back on: the caller's text stays
            // and the clash is still reported. Without a clash the text is returned as it came,
            // untrimmed.
            if (active != nullptr)
                name = active->name();
            return -1;
        }
    }
    return 0;
}

bool SetupModel::renameActiveGroup (const juce::String& name)
{
    const Lock lock (nodeListLock);
    GroupRecord* active = activeGroupRecord();
    // The name becomes the folder of the group's calibration data.
    if (active == nullptr || ! platform::isSafeFileName (name.trim().toStdString()))
        return false;
    // Duplicates are not looked for here; checkGroupName is the separate test for that.
    active->setName (name);
    if (adapter != nullptr)
        (void) adapter->pushGroupSettings();   // the rename stands whether or not the controller took it
    return true;
}

void SetupModel::addGroupCopy()
{
    const Lock lock (nodeListLock);
    if (groups.empty())
    {
        groups.push_back (std::make_shared<GroupRecord>());
        GroupRecord& group = *groups.back();
        for (auto& node : nodes)
        {
            group.addMember (*node);
            node->updateState();
        }
        activeGroup = (int) groups.size();
    }
    else
    {
        // Groups exist but none is active: there is nothing to copy from, and the list stays
        // unchanged.
        const GroupRecord* active = activeGroupRecord();
        if (active == nullptr)
            return;
        groups.push_back (std::make_shared<GroupRecord> (*active, true));
        // The number moves to the copy before the naming, because makeUniqueGroupName renames
        // whichever group is active. In the other order the source group would be renamed.
        activeGroup = (int) groups.size();
        makeUniqueGroupName();
    }
    activateGroup (activeGroup);
}

void SetupModel::addGroup()
{
    const Lock lock (nodeListLock);
    try
    {
        if (! groups.empty())
        {
            // This return also leaves out the bass-management refresh at the end.
            const GroupRecord* active = activeGroupRecord();
            if (active == nullptr)
                return;
            groups.push_back (std::make_shared<GroupRecord> (*active, false));
            platform::pause (100);
            // As in addGroupCopy, the new group becomes the active one before it is named. It also
            // has its engine before activateGroup works with it.
            activeGroup = (int) groups.size();
            groups.back()->setEngine (engine);
            makeUniqueGroupName();
            activateGroup (activeGroup);
        }
        else
        {
            auto firstGroup = std::make_shared<GroupRecord>();
            firstGroup->setEngine (engine);
            groups.push_back (std::move (firstGroup));
            GroupRecord& group = *groups.back();
            // Node i is paired with member i, which holds because the group starts empty and the
            // nodes are added in list order. The model is set before updateState, so the update
            // finds the node already tied to its member.
            for (size_t i = 0; i < nodes.size(); ++i)
            {
                group.addMember (*nodes[i]);
                nodes[i]->setModel (group.getMembers()[i].get());
                nodes[i]->updateState();
            }
            activeGroup = (int) groups.size();
            activateGroup (activeGroup);
            updateSubwooferAesEbuPairing();

            // The engine pointer is tested before the generation and the link are asked for, and
            // the query goes out only to a reference controller whose USB link is up.
            if (adapter != nullptr && adapter->engine != nullptr && adapter->generation() == AdapterReferenceController
                && adapter->isUsbLinkUp())
                adapter->queryHeadphone();
        }
        refreshBassManagement();
    }
    catch (...)
    {
        // A failed step leaves the groups built so far; the count follows the list.
    }
}

void SetupModel::detachNodesFrom (const GroupRecord& group)
{
    // Nodes whose model is null or belongs to a different group are left alone.
    for (auto& node : nodes)
        for (const auto& member : group.getMembers())
            if (node->model() == member.get())
                node->setModel (nullptr);
}

int SetupModel::removeActiveGroup()
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    if (active == nullptr)
        return 0;
    // The nodes point to its members and the poll writes through them.
    detachNodesFrom (*active);
    // Erasing may free the group, so the active pointer must not be used from here on.
    groups.erase (groups.begin() + (activeGroup - 1));
    // The next group moves up into the freed place and becomes active under the same number; only
    // removing the last in the list lowers it. Removing group 3 of 3 gives 2, and removing the
    // sole group gives 0. The nodes are left without a model until activateGroup ties them again.
    if (activeGroup > (int) groups.size())
        --activeGroup;
    return activeGroup;
}

// ---- active-group settings ----

float SetupModel::getPresetLevel (int which) const
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    // -50 dB stands in when no group is active.
    return active != nullptr ? active->getPresetLevel (which) : -50.0f;
}

void SetupModel::setPresetLevel (int which, float dB)
{
    const Lock lock (nodeListLock);
    if (GroupRecord* active = activeGroupRecord())
        active->setPresetLevel (which, dB);
}

void SetupModel::setReferenceLevelActive (bool on)
{
    const Lock lock (nodeListLock);
    if (GroupRecord* active = activeGroupRecord())
        active->setReferenceLevelActive (on);
}

bool SetupModel::isReferenceLevelActive() const
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    return active != nullptr && active->isReferenceLevelActive();
}

float SetupModel::getGroupSensitivity() const
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    return active != nullptr ? active->getGroupSensitivity() : 0.0f;
}

void SetupModel::setGroupSensitivity (float dB)
{
    const Lock lock (nodeListLock);
    if (GroupRecord* active = activeGroupRecord())
        active->setGroupSensitivity (dB);
}

int SetupModel::getVideoDelay() const
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    return active != nullptr ? active->getVideoDelay() : 0;
}

void SetupModel::setVideoDelay (int ms)
{
    const Lock lock (nodeListLock);
    if (GroupRecord* active = activeGroupRecord())
        active->setVideoDelay (ms);
}

int SetupModel::getMaxVideoDelay() const
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    return active != nullptr ? active->maxVideoDelay() : 10;
}

bool SetupModel::setDeviceDelay (int nodeIndex, double ms)
{
    const Lock lock (nodeListLock);
    if (nodeIndex < 0 || nodeIndex >= (int) nodes.size())
        return false;
    DeviceModel* model = nodes[(size_t) nodeIndex]->model();
    if (model == nullptr)
        return false;
    // The compensation is set first, so the group's limit read below already takes it into
    // account.
    const bool acknowledged = model->setTimeOfFlightCompensation (ms, false);
    if (GroupRecord* active = activeGroupRecord())
    {
        const int allowed = active->maxVideoDelay();
        // The video delay is only ever lowered here. If the group now allows 30 and the delay is
        // 35, it becomes 30; a delay of 20 stays, and raising the limit again later does not
        // restore the old value.
        if (allowed < active->getVideoDelay())
            active->setVideoDelay (allowed);
    }
    // The answer concerns the compensation alone; lowering the video delay does not change it.
    return acknowledged;
}

void SetupModel::setGroupAudio (int type)
{
    const Lock lock (nodeListLock);
    GroupRecord* active = activeGroupRecord();
    if (active == nullptr)
        return;
    // The group takes the new type before the nodes switch their layout mode, and bass management
    // is refreshed last, once group, nodes and any subwoofer pairing are up to date.
    active->setGroupAudio (type);
    for (auto& node : nodes)
        node->setLayoutMode (type);
    if (type == 1)
        updateSubwooferAesEbuPairing();
    refreshBassManagement();
}

int SetupModel::getActiveGroupInputType() const
{
    const Lock lock (nodeListLock);
    const GroupRecord* active = activeGroupRecord();
    return active != nullptr ? active->inputType() : 0;
}
