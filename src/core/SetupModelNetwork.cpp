// The setup model's work with the network: adding discovered devices, re-tying known ones to
// the active group's members, and activating a group.
#include "SetupModel.h"
#include "SharedValues.h"

#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/Pause.h"

namespace
{
constexpr int kTeChannelCount = 8;
using corevalues::kPowerFramePauseMs;
constexpr int kBeforeAddingPauseMs = 50;

using hnet::PowerState;

void normalOperation (DeviceModel& model)
{
    model.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0);
}

bool isPlacedInCell (const NodeRecord& node)
{
    return node.ring() >= 0 && node.index() >= 0;
}

// Classes whose pass-through is switched on while they are out of the group.
bool passesThroughOutOfGroup (const DeviceModel& model)
{
    const auto className = model.getClassName();
    return className == ModelCatalogue::kSubwooferGen1 || className == ModelCatalogue::kTESubwooferGen1;
}
} // namespace

DeviceModel& SetupModel::lastMember (GroupRecord& group)
{
    return *group.getMembers().back();
}

DeviceModel& SetupModel::addMemberOutOfGroup (GroupRecord& group, NodeRecord& node)
{
    group.addMember (node);
    DeviceModel& member = lastMember (group);
    node.setModel (&member);
    member.setGroupOn (false);
    return member;
}

void SetupModel::sendPowerFrame (int address, hnet::PowerState state)
{
    if (engine == nullptr)
        return;
    hnet::encodePowerState (*frames, (uint8_t) address, state);
    (void) engine->exchange (*frames);   // the reply is not examined
}

// ---- adding a device ----

bool SetupModel::addNode (int address)
{
    const Lock lock (nodeListLock);
    GroupRecord* group = activeGroupRecord();
    if (group == nullptr || engine == nullptr || address < hnet::kFirstNodeAddress
        || address > hnet::kLastNodeAddress)
        return false;
    const auto uniqueId = (int64_t) engine->getUniqueId (address);
    if (uniqueId == 0)
        return false;

    auto node = std::make_shared<NodeRecord>();
    node->setEngine (engine);
    if (! node->initFromNetwork (uniqueId, address) && ! node->initFromNetwork (uniqueId, address))
        return false;

    nodes.push_back (node);
    DeviceModel& model = addMemberOutOfGroup (*group, *node);
    setUpAddedNode (*node, model, address);

    if (ModelCatalogue::hasTeChannels (node->modelCode()))
        addTeChannels (*group, *node, address);
    return true;
}

void SetupModel::setUpAddedNode (NodeRecord& node, DeviceModel& model, int address)
{
    node.setAddress (address);
    model.setEngine (engine);
    model.setModelCode (node.modelCode());
    normalOperation (model);
    node.updateState();
    // Unanswered reads keep the texts the node already has; the node is added either way.
    (void) node.readIdentity();
    (void) node.readSerial();
    model.activateControl();
    node.applyModelDefaults();
    node.updateState();
    model.setInputMode (model.getInputMode(), false, false, true, true);
}

void SetupModel::addTeChannels (GroupRecord& group, const NodeRecord& subwoofer, int address)
{
    for (int n = 1; n <= kTeChannelCount; ++n)
    {
        auto channel = std::make_shared<NodeRecord>();
        channel->setEngine (engine);
        channel->initTeChannel (subwoofer.uniqueId());
        channel->setSerialNumber ("TE_Cha" + juce::String (n));

        nodes.push_back (channel);
        DeviceModel& model = addMemberOutOfGroup (group, *channel);

        channel->setAddress (address);
        model.setEngine (engine);
        model.setModelCode (channel->modelCode());
        normalOperation (model);
        channel->updateState();
        channel->applyModelDefaults();

        // Odd channels take AES/EBU channel 1, even ones 2.
        channel->setTeInput (n % 2 != 0 ? 1 : 2);
        channel->setOutputNumber (n);
        giveTeChannelOutput (model, *channel);
        channel->placeInLayout (-1, -1, -1, false);
    }
}

void SetupModel::giveTeChannelOutput (DeviceModel& model, const NodeRecord& channel)
{
    const int input = channel.teInput();
    model.setAesEbuChannels (input, 0, 0, 0, false, false);
    model.setInputMode (input, false, false, true, false);
    model.setOutputNumber (channel.teOutput());
}

// ---- matching the network ----

void SetupModel::refreshNodes()
{
    const Lock lock (nodeListLock);
    if (activeGroupRecord() == nullptr || engine == nullptr)
        return;
    for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
    {
        // A poll thread asked to stop leaves the devices not yet brought online to the next start.
        if (juce::Thread::currentThreadShouldExit() || ! nextStep())
            return;
        refreshAddress (address);
    }
    setLedStateAll (getLedState());
}

void SetupModel::refreshAddress (int address)
{
    if (activeGroupRecord() == nullptr || engine == nullptr)
        return;
    const auto uniqueId = (int64_t) engine->getUniqueId (address);
    if (uniqueId == 0)
        return;

    std::vector<std::shared_ptr<NodeRecord>> known;
    for (const auto& node : nodes)
        if (! node->isTeChannel() && node->uniqueId() == uniqueId)
            known.push_back (node);

    if (known.empty())
    {
        platform::pause (kBeforeAddingPauseMs);
        engine->broadcastCommand4();
        (void) addNode (address);   // one that fails is tried again after the next full pass
        return;
    }

    for (const auto& node : known)
    {
        if (node->seen())
            continue;
        retieNode (*node, address);
        if (ModelCatalogue::hasTeChannels (node->modelCode()))
            retieTeChannels (*node, address);
    }
}

// The member becomes the node's model and gets its settings again.
void SetupModel::tieMember (NodeRecord& node, DeviceModel& member, bool activateControl)
{
    engine->broadcastCommand4();
    node.setModel (&member);
    member.setEngine (engine);
    member.setAddress (node.address());
    if (activateControl)
        member.activateControl();
    normalOperation (member);
    if (node.address() != 0)
    {
        member.setModelCode (node.modelCode());
        member.sendAllSettings();
    }
    member.setInputMode (member.getInputMode(), false, false, true, true);
}

void SetupModel::retieNode (NodeRecord& node, int address)
{
    node.setAddress (address);
    node.setSeen (true);
    node.setOnline (true);

    for (const auto& member : activeGroupRecord()->getMembers())
    {
        if (member->getSerialText() != node.serialText())
            continue;
        tieMember (node, *member, true);
        // While the system is muted the device found again is muted as every node is (a setup
        // read while muted is matched to the network afresh): the frame its state sends is the
        // mute's, and out of the group its tile shows the mute all the same.
        keepSystemMute (node);
        if (! isPlacedInCell (node))
        {
            member->setGroupOn (false);
            node.setState ("groupoff");
        }
        else
        {
            node.setInGroup (member->getGroupOn());
        }
        keepSystemMute (node);
        // Unanswered reads keep the texts the node already has.
        (void) node.readIdentity();
        (void) node.readSerial();
    }
}

// The channels follow their subwoofer: its address, and out of the group while it is not placed.
void SetupModel::retieTeChannels (const NodeRecord& subwoofer, int address)
{
    const bool subwooferPlaced = isPlacedInCell (subwoofer);
    for (size_t i = nodes.size(); i-- > 0;)
    {
        NodeRecord& channel = *nodes[i];
        if (&channel == &subwoofer || channel.uniqueId() != subwoofer.uniqueId() || ! channel.isTeChannel())
            continue;
        channel.setAddress (address);
        channel.setSeen (true);
        channel.setOnline (true);

        for (const auto& member : activeGroupRecord()->getMembers())
        {
            if (member->getSerialText() != channel.serialText())
                continue;
            tieMember (channel, *member, false);
            keepSystemMute (channel);
            if (! subwooferPlaced)
            {
                member->setGroupOn (false);
                channel.setState ("groupoff");
            }
            else
            {
                channel.setInGroup (member->getGroupOn());
            }
            keepSystemMute (channel);
        }
    }
}

// ---- activating a group ----

// The members are applied one at a time; between two the node-list lock lets waiting threads
// in, and the activation stops when another group became active meanwhile.
void SetupModel::activateGroup (int n)
{
    const Lock lock (nodeListLock);
    if (engine == nullptr || n > (int) groups.size())
        return;

    if (n < 1)
    {
        activeGroup = 0;
        for (const auto& node : copyNodeList())
        {
            if (! nextStep() || activeGroup != 0)
                return;
            node->setModel (nullptr);
            // A TE channel's subwoofer takes the frame for it.
            if (shutDownGroupOffDevices && ! node->isTeChannel())
            {
                sendPowerFrame (node->address(), PowerState::Standby);
                platform::pause (kPowerFramePauseMs);
            }
            node->setState ("groupoff");
        }
        refreshNodes();
        return;
    }

    activeGroup = n;
    GroupRecord& group = *groups[(size_t) n - 1];
    group.setEngine (engine);

    // Devices found while another group was active get their member here, out of the group.
    if (group.getMembers().size() < nodes.size())
    {
        for (auto& node : nodes)
        {
            bool matched = false;
            for (const auto& member : group.getMembers())
                matched = matched || member->getSerialText() == node->serialText();
            if (matched)
                continue;
            DeviceModel& member = addMemberOutOfGroup (group, *node);
            member.setAddress (node->address());
            member.setEngine (engine);
            member.setModelCode (node->modelCode());
            // A TE channel's member is known by its output: without it the eight share one serial text.
            if (node->isTeChannel())
                giveTeChannelOutput (member, *node);
            normalOperation (member);
        }
    }

    if (systemPowerStatus == 1)
    {
        sendPowerFrame (hnet::kBroadcast, PowerState::Wake);
        platform::pause (kPowerFramePauseMs);
        sendPowerFrame (hnet::kBroadcast, PowerState::Wake);
        platform::pause (kPowerFramePauseMs);
        platform::pause (kPowerFramePauseMs);
        sendPowerFrame (hnet::kBroadcast, PowerState::On);
        platform::pause (kPowerFramePauseMs);
    }

    // By index: a device added in a gap appends a member.
    for (size_t i = 0; i < group.getMembers().size(); ++i)
    {
        if (! nextStepOf (group))
            return;
        applyMemberOfActiveGroup (*group.getMembers()[i]);
    }

    refreshNodes();
}

void SetupModel::applyMemberOfActiveGroup (DeviceModel& member)
{
    member.setEngine (engine);
    const juce::String serial = member.getSerialText();
    NodeRecord* node = nullptr;
    for (auto& each : nodes)
    {
        if (each->serialText() == serial)
        {
            node = each.get();
            break;
        }
    }
    if (node == nullptr)
        return;

    node->setModel (&member);
    member.setAddress (node->address());

    // A TE channel shares its subwoofer's serial text and address; the subwoofer's own member
    // takes the power frames for it.
    const bool teChannel = node->isTeChannel() || member.getClassName() == ModelCatalogue::kTEMonitorGen1;
    const bool addressed = node->address() != 0 && ! teChannel;
    if (! member.getGroupOn())
    {
        if (passesThroughOutOfGroup (member))
            member.setPassThrough (true, true);
        if (shutDownGroupOffDevices && addressed)
        {
            sendPowerFrame (node->address(), PowerState::Standby);
            platform::pause (kPowerFramePauseMs);
        }
    }
    else if (shutDownGroupOffDevices && addressed)
    {
        if (systemPowerStatus == 1)
        {
            for (int i = 0; i < 2; ++i)
            {
                sendPowerFrame (node->address(), PowerState::On);
                platform::pause (kPowerFramePauseMs);
            }
        }
        else
        {
            platform::pause (kPowerFramePauseMs);
        }
    }

    const auto applyStateRule = [&member, node] {
        if (! member.getGroupOn())
            node->setState ("groupoff");
        else
            node->updateState();
    };
    normalOperation (member);
    applyStateRule();
    member.setInputMode (member.getInputMode(), false, false, true, false);
    applyStateRule();
}
