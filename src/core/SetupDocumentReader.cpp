#include "SetupModel.h"

#include "SetupDocumentText.h"

#include "adapter/Adapter.h"
#include "devices/DeviceRecord.h"
#include "node/NodeRecord.h"

namespace
{
// A count of items that each take at least one line of at least one byte.
bool fitsInto (juce::InputStream& in, juce::int64 count)
{
    return count <= setupdocument::bytesLeft (in);
}
} // namespace

bool SetupModel::readLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    return devicerecord::readLineIfAny (in, key, value);
}

double SetupModel::parseFloat (const juce::String& text)
{
    return devicerecord::parseLocaleFloat (text);
}

bool SetupModel::readFile (juce::InputStream* in, std::optional<float> levelCeiling)
{
    juce::Logger::writeToLog ("\tReading TAVSetup.");
    layoutStyle = {};
    startupLevel = -60.0f;
    if (adapter != nullptr)
        adapter->setPosition (-1, -1, 1);

    if (in == nullptr)
        return false;

    // The rest of the document is read once into memory: the line readers take it byte by
    // byte, which a file stream would answer with a system call each.
    const juce::int64 start = in->getPosition();
    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes);
    juce::MemoryInputStream document (bytes, false);

    bool fixUpMarked = false;
    bool result = readHeader (document, fixUpMarked);

    // A start-up level that is not a number is no level below the ceiling either.
    volume = levelCeiling.has_value() && ! (startupLevel <= *levelCeiling) ? *levelCeiling : startupLevel;
    sendVolumeToController();

    // A count the rest of the document cannot hold ends the reading at once.
    const bool countsFit = readNodeBlocks (document) && readGroupBlocks (document, result);
    if (! countsFit)
    {
        in->setPosition (start + document.getPosition());
        return false;
    }

    if (result)
    {
        if (fixUpMarked)
            fixUpOldVersion();
        if (activeGroup > groupCount())
            activeGroup = 1;
        activateGroup (activeGroup);
    }

    if (groupCount() < 1 || activeGroup < 1 || deviceCount < 0)
        result = false;
    else if (activeGroup <= groupCount())
        sendConnectorsToController();

    in->setPosition (start + document.getPosition());
    return result;
}

bool SetupModel::readHeaderLines (juce::InputStream& in, const std::function<void (juce::InputStream&)>& adapterBlock,
                                  const std::function<void (const juce::String&, const juce::String&)>& take)
{
    juce::String key, value;
    while (! in.isExhausted())
    {
        (void) readLine (in, key, value);   // bytes are left, so a line was read
        if (key == "Header_End")
            return true;
        if (key == "AdapterData")
            adapterBlock (in);
        else
            take (key, value);
    }
    return false;
}

bool SetupModel::readHeader (juce::InputStream& in, bool& fixUpMarked)
{
    const auto fields = headerFields();
    const auto readAdapterBlock = [this] (juce::InputStream& block) {
        if (adapter != nullptr)
            (void) adapter->readSetupRecord (block);   // a cut block leaves the header to fail
    };
    return readHeaderLines (in, readAdapterBlock, [this, &fields, &fixUpMarked] (const juce::String& key, const juce::String& value) {
        if (key == "Magic")
        {
            if (value != magic && (value == "TAV5_v1" || value == "TAV4_v1"))
                fixUpMarked = true;
            magic = value;
        }
        else if (key == "Adapter_SW_Version")
        {
            adapterSwVersion = value;
        }
        else
        {
            for (const auto& field : fields)
            {
                if (field.read && key == juce::String (field.writtenKey).upToFirstOccurrenceOf (":", false, false))
                {
                    field.read (value);
                    break;
                }
            }
        }
    });
}

void SetupModel::sendVolumeToController()
{
    if (adapter == nullptr)
        return;
    auto settings = adapter->volumeSettings();
    settings.level = volume;
    settings.start = startupLevel;
    adapter->setVolume (settings, false);
}

void SetupModel::sendConnectorsToController()
{
    const GroupRecord* active = activeGroupRecord();
    if (adapter == nullptr || active == nullptr)
        return;
    const Z120ConnectorSettings groupConnectors = active->connector.get();
    auto settings = adapter->connectorSettings();
    settings.in = groupConnectors.in;
    settings.out = groupConnectors.out;
    adapter->setConnectors (settings, false);
}

bool SetupModel::readNodeBlocks (juce::InputStream& in)
{
    juce::Logger::writeToLog ("\tCreating device objects:" + juce::String (deviceCount));
    if (! fitsInto (in, deviceCount))
        return false;

    const Lock lock (nodeListLock);
    for (int i = 0; i < deviceCount && ! in.isExhausted(); ++i)
    {
        auto node = std::make_shared<NodeRecord>();
        if (! node->readSetupRecord (in))
            continue;
        node->setEngine (engine);
        nodes.push_back (std::move (node));
    }
    return true;
}

bool SetupModel::readGroupBlocks (juce::InputStream& in, bool& result)
{
    juce::Logger::writeToLog ("\tCreating group objects:" + juce::String (groupsAnnounced));
    if (! fitsInto (in, groupsAnnounced))
        return false;

    const Lock lock (nodeListLock);
    for (int i = 0; i < groupsAnnounced; ++i)
    {
        if (in.isExhausted())
        {
            result = false;   // the block this count announces is not there
            break;
        }
        auto group = std::make_unique<GroupRecord>();
        group->setEngine (engine);   // its members are made bound to it
        if (group->readSetupRecord (in))
            groups.push_back (std::move (group));
        else
            result = false;
    }
    return true;
}
