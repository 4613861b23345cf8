/*
 * Builds node records and their models for the devices in the engine's address table and keeps
 * them up to date. A poll step runs discovery, matches each address to known records by unique id,
 * adds what is unknown and pings what is online. Adding a TE615A yields nine records, itself and
 * eight channels, which share its unique id and address. Records and models are appended in pairs,
 * so the same index in both lists belongs together.
 */
#include "AddNodeHarness.h"

#include "devices/ModelFactory.h"
#include "hnet/HNetFrame.h"
#include "hnet/hovHNetEngine.h"

namespace
{
constexpr int kTeChannels = 8;

void normalOperation (DeviceModel& model)
{
    model.setOperatingMode (false, false, false, false, false, false, false, false, false, 0, 0);
}
} // namespace

// The returned reference stays valid when the list grows, because the vector moves the pointers
// and not the records.
NodeRecord& AddNodeHarness::appendNode (std::unique_ptr<NodeRecord> node)
{
    nodes.push_back (std::move (node));
    return *nodes.back();
}

// The group's model for the node, not yet in the group.
DeviceModel& AddNodeHarness::createModel (NodeRecord& node)
{
    models.push_back (ModelFactory::createForModelCode (node.modelCode(), &engine, node.uniqueId()));
    DeviceModel& model = *models.back();
    node.setModel (&model);
    model.setGroupOn (false);
    return model;
}

NodeRecord* AddNodeHarness::addNode (int address)
{
    const auto uniqueId = (int64_t) engine.getUniqueId (address);

    auto created = std::make_unique<NodeRecord>();
    created->setEngine (&engine);
    // The second attempt runs only when the first fails. After two failures nothing has been
    // appended yet, so both lists stay as they were.
    if (! created->initFromNetwork (uniqueId) && ! created->initFromNetwork (uniqueId))
        return nullptr;

    NodeRecord& node = appendNode (std::move (created));
    DeviceModel& model = createModel (node);

    // Step 3.
    node.setAddress (address);
    model.setEngine (&engine);
    model.setModelCode (node.modelCode());
    normalOperation (model);
    node.updateState();
    (void) node.readIdentity();
    (void) node.readSerial();
    model.activateControl();
    node.applyModelDefaults();
    node.updateState();
    // Sends the mode the model already holds, after the defaults were applied, and asks for it not
    // to be stored.
    model.setInputMode (model.getInputMode(), false, false, true, true);

    // Step 4.
    if (node.modelCode() == "TE615A")
        addTeChannels (node, address);
    return &node;
}

void AddNodeHarness::addTeChannels (const NodeRecord& subwoofer, int address)
{
    const int64_t subwooferId = subwoofer.uniqueId();
    for (int n = 1; n <= kTeChannels; ++n)
    {
        auto created = std::make_unique<NodeRecord>();
        created->setEngine (&engine);
        created->initTeChannel (subwooferId);
        created->setSerialNumber ("TE_Cha" + juce::String (n));

        NodeRecord& channel = appendNode (std::move (created));
        DeviceModel& model = createModel (channel);

        channel.setAddress (address);
        model.setEngine (&engine);
        model.setModelCode (channel.modelCode());
        normalOperation (model);
        channel.updateState();
        channel.applyModelDefaults();

        // Odd channels take input 1 and even ones input 2: channel 3 gives 3 % 2 = 1 and so input
        // 1, channel 8 gives input 2.
        const int input = n % 2 != 0 ? 1 : 2;
        channel.setTeInput (input);
        model.setAesEbuChannels4 (input, 0, 0, 0);
        model.setAesEbuChannels (input, 0, 0, 0, false, false);
        model.setInputMode (input, false, false, true, false);

        channel.setOutputNumber (n);
        model.setOutputNumber (n);
        channel.placeInLayout (-1, -1, -1, false);
    }
}

// The unique id alone is not enough, as a TE615A shares it with its channels. The first match in
// list order is returned.
NodeRecord* AddNodeHarness::findNode (int64_t uniqueId, const juce::String& modelCode) const
{
    for (const auto& node : nodes)
        if (node->uniqueId() == uniqueId && node->modelCode() == modelCode)
            return node.get();
    return nullptr;
}

void AddNodeHarness::pollStep()
{
    engine.discover();

    for (int address = hnet::kFirstNodeAddress; address <= hnet::kLastNodeAddress; ++address)
    {
        const auto uniqueId = (int64_t) engine.getUniqueId (address);
        if (uniqueId == 0)
            continue;

        bool known = false;
        for (const auto& node : nodes)
        {
            // Channels are skipped here and follow their subwoofer in the inner loop, so a channel
            // record alone never makes a device known.
            if (node->uniqueId() != uniqueId || node->isTeChannel())
                continue;
            known = true;
            node->setAddress (address);
            node->setOnline (true);
            if (node->modelCode() != "TE615A")
                continue;
            for (const auto& channel : nodes)
            {
                if (channel->uniqueId() == uniqueId && channel->isTeChannel())
                {
                    channel->setAddress (address);
                    channel->setOnline (true);
                }
            }
        }
        // Adding has to wait until the loop over nodes has ended: it appends to that list, which
        // would invalidate the loop's iterators.
        if (! known)
            addNode (address);
    }

    // A known device that is no longer in the table is not marked here; an unanswered ping takes
    // it offline. Its status is parsed only after an answer.
    for (const auto& node : nodes)
        if (node->online() && node->ping())
            node->parseStatusReply();
}
