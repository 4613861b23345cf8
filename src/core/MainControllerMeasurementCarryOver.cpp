// A device dropped onto the cell of a missing device of the same model takes its place: the
// identities swap, and the old device's takes and results in every group folder are copied to
// the new device's serial text, so that a later optimisation or a re-applied result finds them.
#include "MainController.h"

#include "GroupRecord.h"
#include "SetupModel.h"
#include "node/NodeRecord.h"
#include "platform/AtomicFile.h"
#include "platform/JsonText.h"
#include "platform/JsonWriter.h"
#include "platform/SafeName.h"

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr const char* kResultDocumentName = "totav.json";
// Copied in this order where the group has no result document.
const char* const kMeasurementSuffixes[] = { ".tt",    ".tra",   ".wav",   "_1.wav", "_2.wav", "_3.wav",
                                             ".ttd",   "_1.ttd", "_2.ttd", "_3.ttd", ".txt" };

// Copies folder/from to folder/to, replacing it; a missing source (or a name that would leave the
// folder) is skipped.
bool copyWithin (const juce::File& folder, const juce::String& from, const juce::String& to)
{
    const auto source = platform::childInside (folder, from);
    const auto target = platform::childInside (folder, to);
    if (! source.has_value() || ! target.has_value() || ! source->existsAsFile())
        return false;
    if (! platform::copyFileAtomically (*source, *target))
        juce::Logger::writeToLog ("Copy file " + source->getFullPathName() + " failed!");
    return true;
}

// The first of the entries whose "uid" is oldText gets newText.
void renameSpeakerUid (const juce::var& speaker, const juce::String& oldText, const juce::String& newText)
{
    const auto renames = [&] (const juce::var& entry) {
        auto* object = entry.getDynamicObject();
        if (object == nullptr || ! object->hasProperty ("uid") || object->getProperty ("uid").toString() != oldText)
            return false;
        object->setProperty ("uid", newText);
        return true;
    };
    if (const auto* entries = speaker.getArray())
    {
        for (const auto& entry : *entries)
            if (renames (entry))
                return;
        return;
    }
    (void) renames (speaker);
}
} // namespace

bool MainController::copySpeakerMeasurement (NodeRecord& oldNode, NodeRecord& newNode)
{
    const juce::String oldText = oldNode.serialText();
    const juce::String newText = newNode.serialText();

    std::vector<juce::File> folders;
    {
        const Lock lock (nodeListMutex);
        if (setupModel == nullptr || ! setupModel->replaceNodeIdentity (oldNode, newNode))
            return false;
        for (int n = 1; n <= setupModel->groupCount(); ++n)
            if (const GroupRecord* group = setupModel->groupRecord (n))
                if (const auto folder = groupDataFolder (group->name()))
                    folders.push_back (*folder);
    }

    // The files are copied after the lock is released: a copy may take a while.
    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            continue;
        const juce::File document = folder.getChildFile (kResultDocumentName);
        if (document.existsAsFile())
            (void) renameMeasurementJsonEntry (document, folder, oldText, newText);
        else
            renameMeasurementFiles (folder, oldText, newText);
    }
    return true;
}

void MainController::renameMeasurementFiles (const juce::File& groupFolder, const juce::String& oldText,
                                             const juce::String& newText)
{
    for (const char* suffix : kMeasurementSuffixes)
        (void) copyWithin (groupFolder, oldText + suffix, newText + suffix);
}

bool MainController::renameMeasurementJsonEntry (const juce::File& jsonFile, const juce::File& groupFolder,
                                                 const juce::String& oldText, const juce::String& newText)
{
    bool written = false;
    juce::var document;
    if (jsonFile.getSize() <= kLargestResultFileBytes && platform::parseExternalJsonFile (jsonFile, document).wasOk()
        && document.getDynamicObject() != nullptr && ! document.isArray())
    {
        renameSpeakerUid (document.getProperty ("speaker", {}), oldText, newText);
        const juce::String text = platform::formatJson (document);
        // Written whole or not at all: a failed write keeps the old result.
        written = platform::writeFileAtomically (jsonFile, [&text] (juce::OutputStream& out) {
            return out.writeText (text, false, false, nullptr);
        });
        if (! written)
            juce::Logger::writeToLog ("Writing " + jsonFile.getFullPathName() + " failed!");
    }

    (void) copyWithin (groupFolder, oldText + ".wav", newText + ".wav");
    const auto take = [] (const juce::String& serial, int i) { return serial + "_" + juce::String (i) + ".wav"; };
    for (int i = 1; copyWithin (groupFolder, take (oldText, i), take (newText, i)); ++i)
    {
    }
    return written;
}
