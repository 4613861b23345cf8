// The optimisers' input files in the working folder, extended after every good take: the cloud
// optimiser's "tofitora.json" (rewritten whole each time) and the local engine's "duet.txt"
// (two lines appended per take: the loudspeaker, then its mirrored partner or itself again).
//
// What the files say of the nodes, the active group and the setup is read under the node-list
// lock; the files are written after it is released.
#include "MainController.h"
#include "SharedValues.h"

#include "GroupRecord.h"
#include "OptimiserAdapter.h"
#include "ProgramFolders.h"
#include "SetupModel.h"
#include "SetupStamp.h"
#include "adapter/Adapter.h"
#include "devices/DeviceModel.h"
#include "devices/DeviceRecord.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/AtomicFile.h"
#include "platform/JsonText.h"
#include "platform/JsonWriter.h"

#include <cstdint>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr const char* kFitOraFileName = "tofitora.json";
constexpr const char* kDuetFileName = "duet.txt";
constexpr int kDuetBufferBytes = 16384;
// Pairs of mirrored loudspeakers share a number from 1 up to this; the file lists them first.
constexpr int kHighestSymmetryPair = 100;
// The ring of six cells per ring step: a cell's mirror image lies at 6 x ring - its index.
using corevalues::kCellsPerRingStep;

// What the optimiser files say of one node. Read under the node-list lock.
struct NodeFacts
{
    bool inGroup = false;
    int ring = -1;
    int index = -1;
    juce::String serialText;
    juce::String name;
    juce::String modelCode;
    juce::String type;
    juce::String microVersion;
    juce::String serialNumber;
    juce::String className;
    int calibrationGroupId = 0;
    int groupDelayCompensation = 0;
};

// The caller holds the node-list lock.
NodeFacts readNodeFacts (NodeRecord& node)
{
    NodeFacts facts;
    DeviceModel* model = node.model();
    facts.inGroup = model != nullptr && node.inGroup();
    facts.ring = node.ring();
    facts.index = node.index();
    facts.serialText = node.serialText();
    facts.name = node.name();
    facts.modelCode = node.modelCode();
    facts.type = node.type();
    facts.microVersion = node.microVersion();
    facts.serialNumber = node.serialNumber();
    facts.className = node.className();
    if (model != nullptr)
    {
        facts.calibrationGroupId = model->getCalibrationGroupId();
        int compensation = 0;
        if (model->getGroupDelayCompensation (&compensation))
            facts.groupDelayCompensation = compensation;
    }
    return facts;
}

// The other node is the mirror image of the measured one: a member of the group in the
// mirrored cell of the same ring, of exactly the same model. The caller holds the lock.
bool isMirrorPartner (const NodeRecord& other, const NodeFacts& measured)
{
    const int64_t mirrorIndex = kCellsPerRingStep * measured.ring - measured.index;
    return other.model() != nullptr && other.inGroup() && other.ring() == measured.ring
           && (int64_t) other.index() == mirrorIndex && other.modelCode() == measured.modelCode;
}

// ---- tofitora.json ----

juce::String speakerKind (const NodeFacts& node)
{
    if (node.type == ModelCatalogue::kTypeSubwoofer)
        return "sub";
    if (node.type == ModelCatalogue::kTypeTwoway || node.type == ModelCatalogue::kTypeThreeway
        || node.modelCode == ModelCatalogue::kTwoBoxUpperHalf)
        return "mon";
    if (node.type == ModelCatalogue::kTypeWooferSystemMember)
        return "ws";
    return "unknow";
}

juce::var speakerEntry (const NodeFacts& node, double sweepLevel)
{
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("uid", node.serialText);
    entry->setProperty ("name", node.name);
    entry->setProperty ("model", ModelCatalogue::optimiserModelName (node.modelCode));
    entry->setProperty ("type", speakerKind (node));
    entry->setProperty ("generation", node.className);
    entry->setProperty ("splcategory", "");
    entry->setProperty ("firmwareversion", node.microVersion);
    entry->setProperty ("sn", node.serialNumber);
    entry->setProperty ("levelsweep", sweepLevel);
    entry->setProperty ("sympair", node.type == ModelCatalogue::kTypeSubwoofer ? 0 : node.calibrationGroupId);
    entry->setProperty ("subpair", 0);
    entry->setProperty ("groupdelaycompensation", node.groupDelayCompensation);
    return juce::var (entry);
}

// The header of a new file: the setup, the group, the room, the microphone, the moment and the
// adapter at address 1.
struct FitOraHeader
{
    juce::String setupName;
    juce::String groupName;
    juce::String groupDescription;
    double roomLength = 0.0;
    double roomWidth = 0.0;
    double roomHeight = 0.0;
    juce::String microphoneSerial;
    juce::String programVersion;
    juce::var adapter;
};

juce::var newFitOraDocument (const FitOraHeader& header, int positionIndex)
{
    const juce::Time now = setupstamp::now();
    auto* document = new juce::DynamicObject();
    document->setProperty ("setupname", header.setupName);
    document->setProperty ("groupname", header.groupName);
    document->setProperty ("groupdescription", header.groupDescription);
    document->setProperty ("roomdimensions", juce::Array<juce::var> { header.roomLength, header.roomWidth, header.roomHeight });
    document->setProperty ("micsn", header.microphoneSerial);
    document->setProperty ("tavversion", header.programVersion);
    document->setProperty ("date", juce::String (now.getYear()) + "-" + juce::String (now.getMonth() + 1) + "-"
                                       + juce::String (now.getDayOfMonth()));
    document->setProperty ("time", juce::String (now.getHours()) + ":" + juce::String (now.getMinutes()) + ":"
                                       + juce::String (now.getSeconds()));
    document->setProperty ("nmultipoint", positionIndex);
    document->setProperty ("adapter", header.adapter);
    return juce::var (document);
}

bool hasSymmetryPair (const juce::var& entry, int pair)
{
    const juce::var value = entry.getProperty ("sympair", {});
    return (value.isInt() || value.isInt64() || value.isDouble()) && (double) value == (double) pair;
}

// Pair 1 first, then pair 2 and so on up to the highest pair, each in its order; every other
// entry behind them in its order.
void orderBySymmetryPair (juce::Array<juce::var>& speakers)
{
    juce::Array<juce::var> ordered;
    std::vector<bool> moved ((size_t) speakers.size(), false);
    for (int pair = 1; pair <= kHighestSymmetryPair; ++pair)
        for (int i = 0; i < speakers.size(); ++i)
            if (! moved[(size_t) i] && hasSymmetryPair (speakers.getReference (i), pair))
            {
                ordered.add (speakers.getReference (i));
                moved[(size_t) i] = true;
            }
    for (int i = 0; i < speakers.size(); ++i)
        if (! moved[(size_t) i])
            ordered.add (speakers.getReference (i));
    speakers.swapWith (ordered);
}

// ---- duet.txt ----

// A TAB or line break inside a field would shift every later field of the line.
juce::String duetField (const juce::String& text)
{
    return text.replaceCharacters ("\t\r\n", "   ");
}

juce::String duetLine (const NodeFacts& speaker, int positionIndex, double sweepLevel, const juce::String& microphoneSerial)
{
    const juce::String position = positionIndex == 0 ? juce::String() : "_" + juce::String (positionIndex);
    const juce::String fields[] = {
        speaker.serialText + position + ".wav",
        ModelCatalogue::referenceModel (speaker.modelCode),
        "0001",
        "0001",
        microphoneSerial,
        speaker.serialText + position + ".ttd",
        devicerecord::formatDecimal (sweepLevel),
        speaker.modelCode + "_" + speaker.name,
    };
    juce::String line;
    for (const auto& field : fields)
        line << duetField (field) << "\t";   // the ninth field is the empty one after the last TAB
    return line + "\r\n";
}
} // namespace

juce::var optimiserinput::adapterIdentity (Adapter& adapter)
{
    auto* identity = new juce::DynamicObject();
    if (adapter.generation() == AdapterReferenceController)
    {
        const Z120DeviceInfo info = adapter.deviceInfo();
        identity->setProperty ("model", ModelCatalogue::kReferenceControllerModelCode);
        identity->setProperty ("name", "Vozuvodav Uruderizud");
        identity->setProperty ("serial", info.sn);
        identity->setProperty ("fw", info.fwVer);
        identity->setProperty ("hw", info.hwVer);
    }
    else
    {
        identity->setProperty ("model", ModelCatalogue::kUsbAdapterModelCode);
        identity->setProperty ("name", "TAV Adapter");
        identity->setProperty ("serial", "-");
        identity->setProperty ("fw", adapter.versionText());
        identity->setProperty ("hw", "-");
    }
    return juce::var (identity);
}

void MainController::writeFitOraInput (NodeRecord& node, int positionIndex, double sweepLevel, bool json)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;   // keeps the partner alive after the lock
    NodeRecord* partner = &node;
    {
        const Lock lock (nodeListMutex);
        const NodeFacts measured = readNodeFacts (node);
        if (! measured.inGroup)
            return;

        const GroupRecord* group = getActiveGroup();
        const bool mayHavePartner = measured.ring > 0 && measured.type != ModelCatalogue::kTypeSubwoofer
                                    && group != nullptr && group->getSymmetricalEq() != 0;
        if (mayHavePartner)
        {
            copyNodeList (nodes);
            for (size_t i = 0; i < nodes.size(); ++i)
            {
                if (nodes[i].get() == &node || ! isMirrorPartner (*nodes[i], measured))
                    continue;
                partner = nodes[i].get();
                if (partnerWritten.size() < nodes.size())
                    partnerWritten.resize (nodes.size(), false);
                partnerWritten[i] = true;
                break;
            }
        }
    }

    if (json)
        writeFitOraJson (node, positionIndex, sweepLevel);
    else
        writeDuetInput (node, *partner, positionIndex, sweepLevel);
}

void MainController::writeFitOraJson (NodeRecord& node, int positionIndex, double sweepLevel)
{
    const auto folder = programfolders::fileAt (workingFolder);
    if (! folder.has_value())
        return;
    const juce::File file = folder->getChildFile (kFitOraFileName);

    NodeFacts speaker;
    FitOraHeader header;
    {
        const Lock lock (nodeListMutex);
        speaker = readNodeFacts (node);
        header.setupName = getCurrentSetupName();
        if (const GroupRecord* group = getActiveGroup())
        {
            header.groupName = group->name();
            header.groupDescription = group->getDescription();
        }
        if (setupModel != nullptr)
        {
            header.roomLength = setupModel->roomLength;
            header.roomWidth = setupModel->roomWidth;
            header.roomHeight = setupModel->roomHeight;
            header.programVersion = setupModel->version;
        }
        header.microphoneSerial = calibrationMicSerial.get();
        if (adapter != nullptr)
            header.adapter = optimiserinput::adapterIdentity (*adapter);
    }

    juce::var document;
    if (file.exists())
    {
        if (platform::parseExternalJsonFile (file, document).failed() || document.getDynamicObject() == nullptr)
        {
            juce::Logger::writeToLog ("\tNot a JSON object, left as it is: " + file.getFullPathName());
            return;
        }
        if (positionIndex > 0)
            document.getDynamicObject()->setProperty ("nmultipoint", positionIndex);
    }
    else
    {
        document = newFitOraDocument (header, positionIndex);
    }

    juce::DynamicObject& object = *document.getDynamicObject();
    if (positionIndex == 0 && ! object.hasProperty ("speakers"))
        object.setProperty ("speakers", juce::Array<juce::var>());
    if (juce::var* speakers = object.getProperties().getVarPointer ("speakers"))
    {
        if (! speakers->isArray())
        {
            juce::Logger::writeToLog ("\tNo speaker list, left as it is: " + file.getFullPathName());
            return;
        }
        if (positionIndex == 0)
            speakers->getArray()->add (speakerEntry (speaker, sweepLevel));
        orderBySymmetryPair (*speakers->getArray());
    }

    const juce::String text = platform::formatJson (document);
    (void) platform::writeFileAtomically (file, [&text] (juce::OutputStream& out) {   // nothing is reported
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    });
}

void MainController::writeDuetInput (NodeRecord& node, NodeRecord& partner, int positionIndex, double sweepLevel)
{
    const auto folder = programfolders::fileAt (workingFolder);
    if (! folder.has_value())
        return;

    NodeFacts first;
    NodeFacts second;
    {
        const Lock lock (nodeListMutex);
        first = readNodeFacts (node);
        second = &partner == &node ? first : readNodeFacts (partner);
    }
    const juce::String microphoneSerial = calibrationMicSerial.get();
    const juce::String text = duetLine (first, positionIndex, sweepLevel, microphoneSerial)
                              + duetLine (second, positionIndex, sweepLevel, microphoneSerial);

    juce::FileOutputStream out (folder->getChildFile (kDuetFileName), kDuetBufferBytes);   // appends
    if (out.openedOk())
        (void) out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());   // write errors stay silent
}
