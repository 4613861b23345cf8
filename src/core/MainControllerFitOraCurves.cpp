// The optimisers' response curves for the graphs: the local engine's progress and curve files,
// and the measured curve of one loudspeaker in the cloud result file.
#include "MainController.h"

#include "devices/CalibrationImport.h"
#include "devices/DeviceModel.h"
#include "devices/ModelCatalogue.h"
#include "node/NodeRecord.h"
#include "platform/JsonText.h"
#include "platform/SafeName.h"
#include "platform/TextDecoding.h"

#include <cmath>
#include <optional>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

// Read only in progress mode without a node; with a node the file is named after its serial text.
constexpr const char* kProgressFileName = "fitora.txt";
constexpr const char* kResultFileName = "totav.json";
// The two readers treat the limit itself differently: a text row at exactly 200 Hz is dropped, a
// result point at 200 Hz is kept.
constexpr float kSubwooferCurveLimitHz = 200.0f;
constexpr int kCurveFieldCount = 4;

// The graph's flat curve: every frequency of the table at 0 dB.
std::vector<MeasurementPoint> flatCurve()
{
    // Stands for a file that is not there. A file that exists but cannot be used gives an empty
    // list instead, so callers can tell the two apart.
    std::vector<MeasurementPoint> points;
    points.reserve (graphFrequencyTable.size());
    for (const double frequency : graphFrequencyTable)
        points.push_back ({ (float) frequency, 0.0f, 0.0f, 0.0f });
    return points;
}

// One field of a curve row: a finite number, with a decimal comma or point.
std::optional<float> curveNumber (const juce::String& field)
{
    const platform::JsonNumber number = platform::readJsonNumber (juce::var (field.replaceCharacter (',', '.')));
    const auto value = (float) number.value;
    // Checked after the narrowing to float: 1e39 is finite as a double but not as a float.
    if (! number.wellFormed || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// What the reader needs of a node, read under the node-list lock.
struct CurveNode
{
    // Copies, so that the file can be read after the lock is released.
    juce::String serialText;
    juce::String className;
};

bool isWooferExtension (const juce::String& className)
{
    return className.equalsIgnoreCase (ModelCatalogue::kWooferExtensionGen2);
}

// Left out of the progress file's count of loudspeakers.
bool isLeftOutOfProgressCount (const juce::String& className)
{
    // The loop in readFitOraTextCurves() passes over such a node altogether, so it cannot be the
    // one the title names either.
    return ModelCatalogue::isAesEbuInterfaceClass (className) || className == ModelCatalogue::kWooferExtensionGen2
           || className == ModelCatalogue::kUnKnowDevice;
}

// Reads the rows after line 1: strictly rising frequencies above 0 Hz, below the limit when
// one is given; rows that are not four numbers are skipped.
std::vector<MeasurementPoint> readCurveRows (juce::InputStream& in, bool wooferExtension, bool belowSubwooferLimit)
{
    std::vector<MeasurementPoint> points;
    float lastFrequency = 0.0f;
    while (! in.isExhausted())
    {
        const auto fields = juce::StringArray::fromTokens (platform::readExternalLine (in), "\t", "");
        if (fields.size() != kCurveFieldCount)
            continue;
        std::optional<float> values[kCurveFieldCount];
        bool allNumbers = true;
        // The assignment stands before the &&, so each field is still read after one has failed.
        for (int i = 0; i < kCurveFieldCount; ++i)
            allNumbers = (values[i] = curveNumber (fields[i])).has_value() && allNumbers;
        if (! allNumbers)
            continue;
        const float frequency = *values[0];
        // Compared with the last row kept, not the last row read: 100, 90, 95, 120 gives 100 and
        // 120. Starting from 0 also drops rows at 0 Hz or below.
        if (! (frequency > lastFrequency) || (belowSubwooferLimit && ! (frequency < kSubwooferCurveLimitHz)))
            continue;
        lastFrequency = frequency;
        // A woofer extension's fourth field is its measurement as well.
        const float measured = wooferExtension ? *values[3] : *values[1];
        // A row of 50, -3, 1, -2 gives a measured level of -3, or of -2 for a woofer extension.
        points.push_back ({ frequency, measured, *values[2], *values[3] });
    }
    return points;
}
} // namespace

// A node's curve comes from its own file, in the working folder in progress mode and in the active
// group's folder otherwise. Without a node there is a file only in progress mode. The title is
// written only in progress mode, and only once the file has been loaded.
std::vector<MeasurementPoint> MainController::readFitOraTextCurves (NodeRecord* node, juce::String& title, bool progressMode)
{
    std::optional<CurveNode> given;
    if (node != nullptr)
    {
        const Lock lock (nodeListMutex);
        given = CurveNode { node->serialText(), node->className() };
    }

    std::optional<juce::File> file;
    if (given.has_value())
    {
        // Serial text "1234" gives "1234.tt", or "1234_we.tt" for a woofer extension.
        const juce::String name = given->serialText + (isWooferExtension (given->className) ? "_we.tt" : ".tt");
        const juce::String folder = progressMode ? workingFolder : getCurrentGroupFolder();
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
            file = platform::childInside (juce::File (folder), name);
    }
    else if (progressMode)
        file = workingFolderDir.getChildFile (kProgressFileName);

    if (! file.has_value() || ! file->existsAsFile())
        return flatCurve();
    // Read at once: the optimiser may replace the file while the progress window reads it, and
    // a stream on the file reads it byte by byte with a system call each.
    juce::MemoryBlock bytes;
    if (! file->loadFileAsData (bytes))
        return {};
    // Reads from the block without copying it, so bytes must live as long as the stream.
    juce::MemoryInputStream in (bytes, false);

    const juce::String named = platform::readExternalLine (in).upToLastOccurrenceOf (".", false, false);

    std::optional<CurveNode> used = given;
    bool belowSubwooferLimit = false;
    if (progressMode)
    {
        std::optional<CurveNode> chosen;
        juce::String chosenName;
        int counted = 0;
        int chosenPosition = 0;
        bool chosenIsSubwoofer = false;
        {
            // Held for the whole walk, so the position and the total come from the same state of
            // the list.
            const Lock lock (nodeListMutex);
            std::vector<std::shared_ptr<NodeRecord>> nodes;
            for (const auto& each : copyNodeList (nodes))
            {
                const juce::String className = each->className();
                if (isLeftOutOfProgressCount (className))
                    continue;
                if (each->model() != nullptr && each->model()->getGroupOn())
                    ++counted;
                // The walk goes on after a match, because the total still needs the nodes behind
                // it. Should two nodes match, the later one is used.
                if (each->serialText() == named)
                {
                    chosen = CurveNode { each->serialText(), className };
                    chosenName = each->name();
                    // The count so far, the node itself included if its group is on: the second of
                    // three such nodes shows as "(2/3)".
                    chosenPosition = counted;
                    chosenIsSubwoofer = ModelCatalogue::isSubwooferClass (className);
                }
            }
        }
        // With no match the name is empty and the position 0, as in " (0/3)".
        title = chosenName + " (" + juce::String (chosenPosition) + "/" + juce::String (counted) + ")";
        if (chosen.has_value())
        {
            // The loudspeaker named in the file takes the place of the given node, since its class
            // decides which field is the measurement. Without a match the given node stays and no
            // subwoofer limit applies.
            used = chosen;
            belowSubwooferLimit = chosenIsSubwoofer;
        }
    }
    // Reached when no node was given and the file names none of the nodes in the list.
    if (! used.has_value())
        return {};
    return readCurveRows (in, isWooferExtension (used->className), belowSubwooferLimit);
}

// A missing file gives the flat curve, even without a node. Once the file exists, anything that
// keeps the curve from being found gives an empty list.
std::vector<MeasurementPoint> MainController::readFitOraResultCurves (NodeRecord* node, bool fromWorkingFolder)
{
    const juce::String folder = fromWorkingFolder ? workingFolder : getCurrentGroupFolder();
    std::optional<juce::File> file;
    if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
        file = juce::File (folder).getChildFile (kResultFileName);
    juce::MemoryBlock bytes;
    if (! file.has_value() || ! file->existsAsFile())
        return flatCurve();
    // The size is asked first, so a file over the limit is never loaded into memory.
    if (file->getSize() > kLargestResultFileBytes || ! file->loadFileAsData (bytes))
        return {};

    juce::var document;
    if (node == nullptr || platform::parseExternalJson (bytes, document).failed())
        return {};
    juce::String serialText;
    {
        // Taken for the serial text alone; reading and parsing the file happen without it.
        const Lock lock (nodeListMutex);
        serialText = node->serialText();
    }

    // May be a list of loudspeakers or a single object; both are matched by uid, and in a list the
    // first match is taken.
    const juce::var speakers = document.getProperty ("speaker", juce::var());
    juce::var entry;
    if (const auto* list = speakers.getArray())
    {
        for (const auto& each : *list)
            if (each.isObject() && calibrationimport::uidText (each.getProperty ("uid", juce::var())) == serialText)
            {
                entry = each;
                break;
            }
    }
    else if (speakers.isObject() && calibrationimport::uidText (speakers.getProperty ("uid", juce::var())) == serialText)
        entry = speakers;
    if (! entry.isObject())
        return {};

    const juce::var raw = entry.getProperty ("raw", juce::var());
    juce::var curve;
    // "Hmsmdb" goes before "Hsmdb" by its presence alone: if it is there but is no list, the
    // result is empty and "Hsmdb" is not tried.
    if (raw.hasProperty ("Hmsmdb"))
        curve = raw.getProperty ("Hmsmdb", juce::var());
    else if (raw.hasProperty ("Hsmdb"))
        curve = raw.getProperty ("Hsmdb", juce::var());
    // The pointer outlives the temporary var because document still holds the same array.
    const auto* frequencies = document.getProperty ("f", juce::var()).getArray();
    const auto* levels = curve.getArray();
    if (frequencies == nullptr || levels == nullptr)
        return {};

    const bool subwoofer = entry.getProperty ("type", juce::var()).toString() == "sub";
    std::vector<MeasurementPoint> points;
    // Stops at the shorter list, so five frequencies with four levels give four points.
    for (int i = 0; i < frequencies->size() && i < levels->size(); ++i)
    {
        const auto frequency = (float) platform::readJsonNumber ((*frequencies)[i]).value;
        // Ends the curve at the first frequency above the limit instead of skipping it: 150, 200,
        // 210 gives two points.
        if (subwoofer && frequency > kSubwooferCurveLimitHz)
            break;
        points.push_back ({ frequency, (float) platform::readJsonNumber ((*levels)[i]).value, 0.0f, 0.0f });
    }
    return points;
}
