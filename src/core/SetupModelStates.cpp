// Node states for solo and mute: each operation records the state of every node first and then,
// unless the system is muted, sends every node its state. While the system is muted the states are
// only recorded; the system unmute applies them. Ending the mode while the system is muted leaves
// every device of the group "muted", as the system mute left it.
#include "SetupModel.h"

#include "adapter/Adapter.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"

namespace
{
const juce::String kNormal ("normal");
const juce::String kMuted ("muted");
const juce::String kSoloed ("soloed");
const juce::String kGroupOff ("groupoff");

// The other half of a two-box target: the node whose serial number is the target's with "TOP"
// and "BTM" exchanged.
bool isOtherHalf (const NodeRecord& node, const juce::String& otherHalfSerialNumber)
{
    return otherHalfSerialNumber.isNotEmpty() && node.serialNumber() == otherHalfSerialNumber;
}

// One walk of setDeviceMuted (targetState "muted", restState "soloed") or setDeviceSoloed (the
// two exchanged): the target takes targetState or "normal", its other half follows it.
juce::String stateInWalk (const NodeRecord& node, const NodeRecord& target, const juce::String& otherHalf, bool on,
                          bool others, const juce::String& targetState, const juce::String& restState)
{
    if (! node.inGroup())
        return kGroupOff;
    if (&node == &target)
        return on ? targetState : kNormal;
    if (isOtherHalf (node, otherHalf))
        return targetState;
    if (others || node.state() == kNormal)
        return restState;
    return node.state();
}
} // namespace

void SetupModel::applyStatesUnlessMuted()
{
    if (volumeMute)
        return;
    for (const auto& node : nodes)
        node->updateState();
}

void SetupModel::setMute (bool on)
{
    const Lock lock (nodeListLock);
    volumeMute = on;
    setMuteAll (on);
}

void SetupModel::setDeviceMuted (NodeRecord& target, bool on, bool others)
{
    const Lock lock (nodeListLock);
    const juce::String otherHalf = ModelCatalogue::otherHalfSerialNumber (target.modelCode(), target.serialNumber());
    // A target outside the list is no node of the walk; its other half still follows it.
    for (const auto& node : nodes)
        node->storeState (stateInWalk (*node, target, otherHalf, on, others, kMuted, kSoloed));
    applyStatesUnlessMuted();
}

void SetupModel::setDeviceSoloed (NodeRecord& target, bool on, bool others)
{
    const Lock lock (nodeListLock);
    const juce::String otherHalf = ModelCatalogue::otherHalfSerialNumber (target.modelCode(), target.serialNumber());
    for (const auto& node : nodes)
        node->storeState (stateInWalk (*node, target, otherHalf, on, others, kSoloed, kMuted));
    applyStatesUnlessMuted();
}

void SetupModel::setAllNormal()
{
    const Lock lock (nodeListLock);
    // The system mute outlasts the mode: while it holds, the devices read "muted" as it left them,
    // so that their tiles (and a frame sent later from the state) keep the mute the studio plays with.
    const juce::String& ended = volumeMute ? kMuted : kNormal;
    for (const auto& node : nodes)
        if (node->inGroup())
            node->storeState (ended);
    applyStatesUnlessMuted();
}

void SetupModel::keepSystemMute (NodeRecord& node)
{
    if (volumeMute)
        node.storeState (kMuted);
}

void SetupModel::setMuteAll (bool on)
{
    const Lock lock (nodeListLock);
    if (groups.empty())
        return;
    volumeMute = on;
    // The adapter's reply is not evaluated; the nodes are muted whatever it said.
    if (adapter != nullptr && adapter->online.load())
        (void) adapter->sendMute (on ? 1 : 0);
    for (const auto& node : nodes)
        node->storeState (on ? kMuted : kNormal);
    // One node's frame at a time, letting waiting threads in between.
    for (const auto& node : copyNodeList())
    {
        if (! nextStep())
            return;
        node->updateState();
    }
}

void SetupModel::refreshNodeStates()
{
    const Lock lock (nodeListLock);
    for (const auto& node : nodes)
        node->updateState();
}
