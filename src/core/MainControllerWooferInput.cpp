// The woofer-extension optimiser's input files in the working folder, "toZudovaVuz.json" and
// "wext_cal_config.txt": both rebuilt whole from the setup after every take, so that they
// always describe every woofer extension of the active group with the levels of its latest
// takes. Each file is replaced whole or left as it was.
//
// What the files say is read under the node-list lock (the partner marks are set there too);
// the files are written after it is released.
#include "MainController.h"
#include "SharedValues.h"

#include "GroupRecord.h"
#include "OptimiserAdapter.h"
#include "ProgramFolders.h"
#include "SetupModel.h"
#include "SetupStamp.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/AtomicFile.h"
#include "platform/JsonWriter.h"

#include <cstdint>
#include <limits>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr const char* kInputFileName = "toZudovaVuz.json";
constexpr const char* kConfigFileName = "wext_cal_config.txt";
// The mirror image of a cell lies at 6 x ring - its index.
using corevalues::kCellsPerRingStep;
// A woofer extension of type "1" is never paired with a mirrored twin.
constexpr const char* kUnpairedType = "1";

// What the files say of one node of the node list.
struct WooferNodeFacts
{
    // Without a model, the fields read from it keep their defaults: not an extension, no partner,
    // levels and calibration group 0. Such a node can still be listed as a partner, because
    // partners are matched by serial text alone.
    bool hasModel = false;
    bool inGroup = false;
    bool extension = false;   // a woofer extension of the group, online
    // The position in the cell grid. The defaults of -1 fail the placement test in configPairs, so
    // an unplaced extension looks for no twin.
    int ring = -1;
    int index = -1;
    // Partner lookup compares this text, while serialNumber is only copied into the files.
    juce::String serialText;
    juce::String name;
    juce::String serialNumber;
    juce::String versionText;
    juce::String modelCode;
    juce::String type;
    int64_t uniqueId = 0;
    // Serial text of the main loudspeaker this extension belongs to; empty means no partner.
    juce::String partnerSerial;
    int calibrationGroupId = 0;
    // For a main loudspeaker this is its only level in the files. An extension also has
    // backSweepLevel, written for its bottom channel in mode 0.
    double sweepLevel = 0.0;
    double backSweepLevel = 0.0;
};

// The caller holds the node-list lock.
WooferNodeFacts readFacts (NodeRecord& node)
{
    // Everything is copied by value, so the documents can be built without going back to the node
    // or its model.
    WooferNodeFacts facts;
    DeviceModel* model = node.model();
    facts.hasModel = model != nullptr;
    facts.inGroup = node.inGroup();
    facts.ring = node.ring();
    facts.index = node.index();
    facts.serialText = node.serialText();
    facts.name = node.name();
    facts.serialNumber = node.serialNumber();
    facts.versionText = node.versionText();
    facts.modelCode = node.modelCode();
    facts.type = node.type();
    facts.uniqueId = node.uniqueId();
    if (model != nullptr)
    {
        // Three conditions must hold together: the model class, the node being online and the
        // model being switched on in the group. The twin test uses the node's own inGroup flag
        // instead and does not ask for online.
        facts.extension = model->getClassName() == ModelCatalogue::kWooferExtensionGen2 && node.online() && model->getGroupOn();
        facts.partnerSerial = model->getWooferSystemSerial();
        facts.calibrationGroupId = model->getCalibrationGroupId();
        facts.sweepLevel = model->sweepLevelDb;
        facts.backSweepLevel = model->backSweepLevelDb;
    }
    return facts;
}

// The header of both files.
struct WooferHeader
{
    int64_t microphone = 0;
    // Selects the channel layout in speakerPair. Without an active group it stays 0, which is the
    // complementary layout with front and bottom channels.
    int mode = 0;
    int xoMin = 0;
    // Written twice in each file, as the upper limit and as the crossover value BassExtensionXO
    // itself.
    int xoMax = 0;
    juce::String programVersion;
    juce::String setupName;
    juce::String groupName;
    juce::String groupDescription;
    juce::String date;
    juce::String time;
    // Stays void when there is no adapter.
    juce::var adapter;
    double roomLength = 0.0;
    double roomWidth = 0.0;
    double roomHeight = 0.0;
};

// The serial's leading ASCII digits as a number; 0 without any. Digits past what an int64 holds
// are not counted.
int64_t leadingNumber (const juce::String& text)
{
    int64_t value = 0;
    for (auto p = text.getCharPointer(); *p >= '0' && *p <= '9'; ++p)
    {
        const int digit = (int) (*p - '0');
        // Tests before multiplying, since signed overflow would be undefined. With
        // 922337203685477580 read so far, a next digit 7 still fits exactly, while 8 stops the
        // loop and leaves the value as it was.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            break;
        value = value * 10 + digit;
    }
    return value;
}

// The text goes beside the number in the JSON input file only; the config file carries just the
// number.
juce::String modeText (int mode)
{
    switch (mode)
    {
        case 0: return "complementary";
        case 1: return "continued directivity";
        case 2: return "back reduction";
        case 3: return "side reduction";
        case 4: return "floor reduction";
        default: return "unknown";
    }
}

juce::var objectWith (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    // The var returned below holds a counted reference to this object, so the object lives as long
    // as some var refers to it and is never deleted by hand. Properties are set in list order, and
    // a repeated key would overwrite the earlier value.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty (key, value);
    return juce::var (object);
}

// The first partner node of `serial` in node-list order, or -1.
int firstPartner (const std::vector<WooferNodeFacts>& nodes, const juce::String& serial)
{
    for (size_t j = 0; j < nodes.size(); ++j)
        if (serial.isNotEmpty() && nodes[j].serialText == serial)
            return (int) j;
    return -1;
}

// Same matching rule as firstPartner, so the first entry here is the node firstPartner returns.
// Duplicate serials in the node list give several entries.
std::vector<size_t> allPartners (const std::vector<WooferNodeFacts>& nodes, const juce::String& serial)
{
    std::vector<size_t> partners;
    for (size_t j = 0; j < nodes.size(); ++j)
        if (serial.isNotEmpty() && nodes[j].serialText == serial)
            partners.push_back (j);
    return partners;
}

// ---- toZudovaVuz.json ----

juce::var channel (const char* type, const WooferNodeFacts& node, double level, const juce::var& stub)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("type", type);
    object->setProperty ("name", node.name);
    object->setProperty ("serialnumber", node.serialNumber);
    object->setProperty ("firmware", node.versionText);
    // juce::var takes juce::int64; where int64_t is a different 64-bit type the uncast value would
    // be ambiguous.
    object->setProperty ("uid", (juce::int64) node.uniqueId);
    object->setProperty ("model", node.modelCode);
    object->setProperty ("sweepleveldb", level);
    // A void stub leaves the key out altogether rather than writing an empty value.
    if (! stub.isVoid())
        object->setProperty ("filenamestubb", stub);
    return juce::var (object);
}

// Mode 2 gives "_2W0". A mode outside 1 to 4 gives a void value, which makes channel omit the
// stub.
juce::var wooferChannelStub (int mode)
{
    if (mode >= 1 && mode <= 4)
        return "_" + juce::String (mode) + "W0";
    return {};
}

juce::var speakerPair (const WooferNodeFacts& extension, const WooferNodeFacts& main, int mode)
{
    // The main loudspeaker comes first in every mode, at its own sweep level.
    juce::Array<juce::var> channels { channel ("mon", main, main.sweepLevel, "_0X0") };
    // Mode 0 lists the extension twice, as two channels of one device with separate levels:
    // sweepLevel for the front and backSweepLevel for the bottom. Other modes have a single woofer
    // channel at sweepLevel.
    if (mode == 0)
    {
        channels.add (channel ("front", extension, extension.sweepLevel, "_0F0"));
        channels.add (channel ("bottom", extension, extension.backSweepLevel, "_0B0"));
    }
    else
    {
        channels.add (channel ("woofer", extension, extension.sweepLevel, wooferChannelStub (mode)));
    }
    // The calibration group id is the main loudspeaker's, not the extension's, as in pairObject.
    return objectWith ({ { "ch", channels }, { "sympair", main.calibrationGroupId } });
}

juce::var inputDocument (const WooferHeader& header, const std::vector<WooferNodeFacts>& nodes)
{
    juce::Array<juce::var> speakers;
    // One entry per extension, in node-list order, using only its first partner. An extension
    // whose partner is not in the list is left out.
    for (const auto& node : nodes)
        if (node.extension)
            if (const int partner = firstPartner (nodes, node.partnerSerial); partner >= 0)
                speakers.add (speakerPair (node, nodes[(size_t) partner], header.mode));

    const juce::var setup = objectWith ({
        { "saveon", 1 },
        { "micsn", (juce::int64) header.microphone },
        { "nmultipoint", 0 },
        { "BassExtensionXOMIN", header.xoMin },
        { "BassExtensionXOMAX", header.xoMax },
        { "BassExtensionXO", header.xoMax },
        { "calmode_i", header.mode },
        { "calmode", modeText (header.mode) },
        { "tavversion", header.programVersion },
        { "setupname", header.setupName },
        { "groupname", header.groupName },
        { "groupdescription", header.groupDescription },
        { "date", header.date },
        { "time", header.time },
        { "adapter", header.adapter },
        { "roomdimensions", juce::Array<juce::var> { header.roomLength, header.roomWidth, header.roomHeight } },
    });
    // With no complete pair, "sp" becomes a void value instead of an empty array.
    return objectWith ({ { "se", setup }, { "sp", speakers.isEmpty() ? juce::var() : juce::var (speakers) } });
}

// ---- wext_cal_config.txt ----

juce::var pairObject (const WooferNodeFacts& extension, const WooferNodeFacts& main)
{
    // Gain is the main loudspeaker's sweep level; the extension's own levels do not appear in this
    // file.
    return objectWith ({
        { "WE_description", extension.name },
        { "WE_serialnumber", extension.serialNumber },
        { "WE_firmware", extension.versionText },
        { "WE_UID", (juce::int64) extension.uniqueId },
        { "WE_model", extension.modelCode },
        { "Main_description", main.name },
        { "Main_serialnumber", main.serialNumber },
        { "Main_firmware", main.versionText },
        { "Main_UID", (juce::int64) main.uniqueId },
        { "Main_model", main.modelCode },
        { "sympair", main.calibrationGroupId },
        { "Gain", main.sweepLevel },
    });
}

juce::var closingPair()
{
    return objectWith ({
        { "WE_description", "-" },
        { "WE_serialnumber", "-" },
        { "WE_firmware", "-" },
        { "WE_UID", 0 },
        { "WE_model", "-" },
        { "Main_description", "-" },
        { "Main_serialnumber", "-" },
        { "Main_firmware", "-" },
        { "Main_UID", 0 },
        { "Main_model", "-" },
        { "sympair", 0 },
        { "Gain", 0 },
    });
}

bool isMirroredTwin (const WooferNodeFacts& other, const WooferNodeFacts& extension)
{
    // For ring 2, index 1 the twin is at 6 x 2 - 1 = 11. Index 6 mirrors onto itself (12 - 6),
    // which is why the caller skips the extension's own entry. The twin need not be online.
    return other.hasModel && other.inGroup && other.ring == extension.ring
           && (int64_t) other.index == kCellsPerRingStep * extension.ring - extension.index
           && other.modelCode == extension.modelCode;
}

// Every extension not yet written: its pair with its partner, then either its mirrored twins
// (each marked, so it is not visited again) with theirs, or its own pairs once more; then the
// closing pair.
juce::Array<juce::var> configPairs (const std::vector<WooferNodeFacts>& nodes, std::vector<bool>& written)
{
    // Worked example: an extension at ring 2, index 1 with partner A, and its twin at index 11
    // with partner B, give extension-A, twin-B and the closing pair. Without the twin the result
    // is extension-A, extension-A and the closing pair.
    juce::Array<juce::var> pairs;
    // Adds nothing when the device has no partner in the list.
    const auto appendPairsOf = [&] (size_t extension) {
        for (const size_t main : allPartners (nodes, nodes[extension].partnerSerial))
            pairs.add (pairObject (nodes[extension], nodes[main]));
    };

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const WooferNodeFacts& extension = nodes[i];
        if (! extension.extension || written[i])
            continue;
        if (const int partner = firstPartner (nodes, extension.partnerSerial); partner >= 0)
            pairs.add (pairObject (extension, nodes[(size_t) partner]));

        // The centre cell must be excluded: on ring 0 the mirror of index 0 is again 0, so any
        // other node there of the same model would count as a twin.
        const bool placed = extension.ring > 0 && extension.index >= 0 && extension.type != kUnpairedType;
        bool twinFound = false;
        // The whole list is searched, not just the nodes after i, because a twin that is offline
        // is never visited as an extension itself and may stand earlier.
        if (placed)
            for (size_t k = 0; k < nodes.size(); ++k)
                if (k != i && isMirroredTwin (nodes[k], extension))
                {
                    // Set even if the twin turns out to have no partner; the extension's own pairs
                    // are then not repeated.
                    twinFound = true;
                    written[k] = true;
                    appendPairsOf (k);
                }
        if (! twinFound)
            appendPairsOf (i);
    }
    // Added unconditionally, so the array is never empty, even in a group without extensions.
    pairs.add (closingPair());
    return pairs;
}

juce::var configDocument (const WooferHeader& header, const juce::Array<juce::var>& pairs)
{
    const juce::var first = objectWith ({
        { "TAV_version", header.programVersion },
        { "adapter", header.adapter },
        { "setupname", header.setupName },
        { "groupname", header.groupName },
        { "groupdescription", header.groupDescription },
        { "date", header.date },
        { "time", header.time },
        { "Microphone", (juce::int64) header.microphone },
        { "Cal_mode", header.mode },
        { "BassExtensionXOMIN", header.xoMin },
        { "BassExtensionXOMAX", header.xoMax },
        { "BassExtensionXO", header.xoMax },
        { "Pairs", pairs },
    });
    // This second measurement repeats the microphone and mode but has no pairs: its "Pairs" is the
    // text "null", not a JSON null.
    const juce::var second = objectWith ({
        { "Positions", 1 },
        { "Microphone", (juce::int64) header.microphone },
        { "Cal_mode", header.mode },
        { "Pairs", "null" },
    });
    return objectWith ({ { "FileVersion", 1 }, { "Measurement", juce::Array<juce::var> { first, second } } });
}

void writeWholeDocument (const juce::File& file, const juce::var& document)
{
    // The text is complete before the file is touched, and the writer below only copies it out.
    const juce::String text = platform::formatJson (document, platform::JsonNumbers::full);
    (void) platform::writeFileAtomically (file, [&text] (juce::OutputStream& out) {   // nothing is reported
        // The byte count leaves out the terminating zero, so none ends up in the file.
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    });
}
} // namespace

juce::var MainController::wooferOptimiserDocument (bool config)
{
    WooferHeader header;
    header.microphone = leadingNumber (calibrationMicSerial.get());
    const juce::Time now = setupstamp::now();
    // JUCE counts months from 0, hence the + 1. Neither date nor time is padded: five minutes and
    // seven seconds past nine gives "9:5:7".
    header.date = juce::String (now.getYear()) + "-" + juce::String (now.getMonth() + 1) + "-" + juce::String (now.getDayOfMonth());
    header.time = juce::String (now.getHours()) + ":" + juce::String (now.getMinutes()) + ":" + juce::String (now.getSeconds());

    // Held until the function returns, because the node, group, setup and adapter data are read,
    // and partnerWritten changed, below.
    const Lock lock (nodeListMutex);
    std::vector<std::shared_ptr<NodeRecord>> list;
    copyNodeList (list);
    std::vector<WooferNodeFacts> nodes;
    for (const auto& node : list)
        nodes.push_back (readFacts (*node));
    header.setupName = getCurrentSetupName();
    // Without an active group the names stay empty and the mode and crossover limits stay 0.
    if (const GroupRecord* group = getActiveGroup())
    {
        header.groupName = group->name();
        header.groupDescription = group->getDescription();
        group->getBassExtensionRange (header.mode, header.xoMin, header.xoMax);
    }
    if (setupModel != nullptr)
    {
        header.programVersion = setupModel->version;
        header.roomLength = setupModel->roomLength;
        header.roomWidth = setupModel->roomWidth;
        header.roomHeight = setupModel->roomHeight;
    }
    if (adapter != nullptr)
        header.adapter = optimiserinput::adapterIdentity (*adapter);

    if (! config)
        return inputDocument (header, nodes);
    // configPairs indexes the marks by node position, so there must be at least one per node.
    if (partnerWritten.size() < nodes.size())
        partnerWritten.resize (nodes.size(), false);
    return configDocument (header, configPairs (nodes, partnerWritten));
}

void MainController::writeZudovaVuzInput (NodeRecord&, int, double)
{
    // The document is an argument, so it is built, and the lock taken inside released, before
    // writing starts. A caller that already holds the re-entrant lock would still hold it during
    // the write. Without a working folder nothing is built or written.
    if (const auto folder = programfolders::fileAt (workingFolder))
        writeWholeDocument (folder->getChildFile (kInputFileName), wooferOptimiserDocument (false));
}

// The arguments are ignored here as well; the whole group is read afresh, whichever node the call
// is for.
void MainController::writeZudovaVuzConfig (NodeRecord&, int, double)
{
    if (const auto folder = programfolders::fileAt (workingFolder))
        writeWholeDocument (folder->getChildFile (kConfigFileName), wooferOptimiserDocument (true));
}
