// Applying an optimisation's results to the active group: the per-loudspeaker imports, the time
// alignment, the level normalisation and the final send.
//
// Every operation walks a snapshot of the node list and takes the node-list lock anew for each
// step (one member's import, settings or send; values across members are read in one step), so
// a user's action waits at most one step. A step finds the walk over when the group it began
// with is no longer the active one.
#include "MainController.h"
#include "SharedValues.h"

#include "CalibrationMembers.h"
#include "GroupRecord.h"
#include "SetupModel.h"
#include "SetupStamp.h"
#include "devices/CalibrationImport.h"
#include "devices/DeviceModel.h"
#include "devices/DeviceRecord.h"
#include "devices/ModelCatalogue.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/SafeName.h"
#include "platform/UserNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace
{
using Lock = std::lock_guard<NodeListLock>;

constexpr const char* kLevelsFileName = "fitora_levels.txt";
using corevalues::kMirrorThresholdMs;
// Starting value of the search for the lowest level, so it stands as the minimum when no member
// lies below it; a lone member at 65 dB would then be set to -5 dB.
constexpr float kLevelCeilingDb = 60.0f;
// Group ids run from 1 to this value. Id 0 stands for "in no group", which is why the size table
// has one slot more.
constexpr int kHighestSubwooferGroup = 100;
using corevalues::kCellsPerRingStep;

bool isSubwooferMember (const NodeRecord& node)
{
    // Membership is tested first, so the model is asked for its class name only on a calibration
    // member.
    return isCalibrationMember (node) && ModelCatalogue::isSubwooferClass (node.model()->getClassName());
}

// Level added to each subwoofer of a group of n, so that together they play as one.
double subwooferGroupAddition (int count)
{
    // Indexed by the number of subwoofers: a group of three gets 9 dB on each. One alone adds
    // nothing, and neither does a count outside the table, such as 7.
    static constexpr std::array<double, 7> kAdditionDb { 0.0, 0.0, 6.0, 9.0, 12.0, 14.0, 16.0 };
    return count >= 0 && count < (int) kAdditionDb.size() ? kAdditionDb[(size_t) count] : 0.0;
}

juce::String calibrationDateText (const juce::Time& time)
{
    // The day is not padded and the short month name is translated, giving for example "Calibrated
    // 5 Mar 2024".
    return "Calibrated " + juce::String (time.getDayOfMonth()) + " "
           + juce::translate (juce::Time::getMonthName (time.getMonth(), true)) + " " + juce::String (time.getYear());
}

// The whole file, or nothing when it cannot be read.
std::optional<juce::MemoryBlock> readWholeFile (const juce::File& file)
{
    // The size is checked before loading, so an oversized file is refused without being brought
    // into memory.
    if (! file.existsAsFile() || file.getSize() > MainController::kLargestResultFileBytes)
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return std::nullopt;
    return bytes;
}

struct CalibrationTexts
{
    juce::String user;
    juce::String date;
};

// The group's calibration texts for a result applied now.
CalibrationTexts calibrationTextsNow()
{
    return { platform::fullUserName() + " : " + platform::logonName(), calibrationDateText (setupstamp::now()) };
}

// Rewrites the levels file from its start: serial, TAB, level, TAB, 0, LF, then CR LF.
void writeLevelsFile (const juce::File& file, const std::vector<std::pair<juce::String, double>>& levels)
{
    juce::FileOutputStream out (file);
    // A JUCE output stream opens an existing file at its end. Without the move to the start and
    // the truncation, new levels would be appended to the old ones.
    if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return;
    for (const auto& [serial, level] : levels)
        out << serial << "\t" << devicerecord::formatDecimal (level) << "\t0\n\r\n";
    out.flush();
}
} // namespace

// ---- the walk ----

MainController::CalibrationWalk MainController::beginCalibrationWalk()
{
    // Model, active group and node list are taken under one lock, so they belong together. Without
    // a setup model the walk starts out stopped and all its steps are refused.
    const Lock lock (nodeListMutex);
    CalibrationWalk walk;
    walk.model = setupModel;
    walk.group = getActiveGroup();
    if (walk.model != nullptr)
        walk.nodes = walk.model->copyNodeList();
    else
        walk.stopped = true;
    return walk;
}

// Runs the action under the node-list lock if the walk's group is still the active one. True means
// that the action ran, not that it changed anything. Callers pass a false result on, so that the
// rest of an operation is dropped too.
bool MainController::calibrationStep (CalibrationWalk& walk, const std::function<void()>& action)
{
    if (walk.stopped)
        return false;
    const Lock lock (nodeListMutex);
    if (! nextStepOf (walk.model.get(), walk.group))
    {
        // The stop is remembered: later steps of this walk are refused even if the user returns to
        // the first group.
        walk.stopped = true;
        return false;
    }
    action();
    return true;
}

// Takes no lock and checks no walk itself, so actions already inside a step call it directly;
// broadcastStep wraps it for use between steps.
void MainController::broadcastCommand4()
{
    if (engine != nullptr)
        engine->broadcastCommand4();
}

bool MainController::broadcastStep (CalibrationWalk& walk)
{
    return calibrationStep (walk, [this] { broadcastCommand4(); });
}

bool MainController::setCalibrationTexts (CalibrationWalk& walk, const juce::String& userText, const juce::String& dateText)
{
    return calibrationStep (walk, [&] {
        // With no active group the texts are dropped, yet the step still counts as done.
        if (GroupRecord* group = getActiveGroup())
            group->setCalibrationTexts (userText, dateText);
    });
}

bool MainController::sendMemberSettings (CalibrationWalk& walk)
{
    // Each node costs one step and one broadcast, including those that are not calibration members
    // and get no settings.
    for (const auto& node : walk.nodes)
        if (! calibrationStep (walk, [&] {
                broadcastCommand4();
                if (isCalibrationMember (*node))
                    node->model()->sendAllSettings();
            }))
            return false;
    return true;
}

// ---- applying ----

bool MainController::applyLocalFitOraResults()
{
    const CalibrationTexts texts = calibrationTextsNow();
    CalibrationWalk walk = beginCalibrationWalk();

    int taken = 0;
    for (const auto& node : walk.nodes)
    {
        // Read before the step: the lock is never held for the disk.
        const auto resultFile = platform::childInside (workingFolderDir, node->serialText() + ".txt");
        // A serial that gives no path inside the folder is treated like a missing file: the member
        // is passed over without an import.
        const auto text = resultFile.has_value() ? readWholeFile (*resultFile) : std::nullopt;
        if (! calibrationStep (walk, [&] {
                if (! isCalibrationMember (*node))
                    return;
                broadcastCommand4();
                if (text.has_value())
                {
                    // The stream reads the loaded block in place without copying it, so the block
                    // has to outlive the stream, as it does here.
                    juce::MemoryInputStream in (*text, false);
                    (void) node->model()->importFilterText (in);   // a text it cannot read changes what it read
                    // Counts files handed to the importer, whatever the import reported.
                    ++taken;
                }
                broadcastCommand4();
            }))
            return taken > 0;   // the group changed meanwhile: what was taken stays
    }
    // With nothing imported, the group's texts, delays and levels stay as they were.
    if (taken == 0)
        return false;

    // The order matters: latencies are compensated first, because the mirror pairs are evened out
    // on the compensation values this leaves, and the settings go out once the levels are final. A
    // stopped walk ends the chain early, but the imports already made still count as success.
    if (setCalibrationTexts (walk, texts.user, texts.date) && compensateDeviceLatencies (walk) && broadcastStep (walk)
        && equaliseTimeOfFlight (walk, kMirrorThresholdMs) && normaliseCalibrationLevels (walk) && broadcastStep (walk)
        && sendMemberSettings (walk))
        (void) broadcastStep (walk);
    return true;
}

bool MainController::applyCloudFitOraResults (const juce::File& resultFile)
{
    const CalibrationTexts texts = calibrationTextsNow();
    CalibrationWalk walk = beginCalibrationWalk();

    juce::Array<juce::var> speakers;
    if (const auto bytes = readWholeFile (resultFile))
        (void) calibrationimport::readSpeakerObjects (static_cast<const char*> (bytes->getData()), bytes->getSize(),
                                                      speakers);   // none when it is no result document

    // Counts matches between an object and a member, so two objects with the same uid both count,
    // and the later one is imported over the earlier.
    int taken = 0;
    for (const auto& speaker : speakers)
    {
        // An object that names no device costs no step: a file of them would hold the network.
        if (! calibrationimport::namesADevice (speaker))
            continue;
        const juce::String uid = calibrationimport::uidText (speaker["uid"]);
        // Every object is compared with every node, one step each: 10 objects and 20 nodes make
        // 200 steps.
        for (const auto& node : walk.nodes)
            if (! calibrationStep (walk, [&] {
                    if (! isCalibrationMember (*node))
                        return;
                    broadcastCommand4();
                    if (uid == node->serialText())
                    {
                        (void) node->model()->importCalibrationJson (speaker);
                        ++taken;
                    }
                }))
                return taken > 0;   // the group changed meanwhile: what was taken stays
    }
    if (taken == 0 || ! setCalibrationTexts (walk, texts.user, texts.date))
        return false;

    bool wooferExtension = false;
    if (! calibrationStep (walk, [&] { wooferExtension = walk.model->hasWooferExtension(); }))
        return true;
    // A setup with woofer extension keeps its times of flight as imported; its levels are still
    // normalised.
    if (! wooferExtension && ! equaliseTimeOfFlight (walk, kMirrorThresholdMs))
        return true;
    if (normaliseCalibrationLevels (walk))
        (void) sendMemberSettings (walk);
    return true;
}

// ---- alignment ----

void MainController::compensateDeviceLatencies()
{
    CalibrationWalk walk = beginCalibrationWalk();
    (void) compensateDeviceLatencies (walk);
}

// Works in two passes. The first takes each device's latency off its time of flight, sets the rest
// as the device delay and finds the largest rest; the second needs that maximum from all members
// before it can set any compensation. Subwoofers stay out of the first pass and get 0 in the
// second.
bool MainController::compensateDeviceLatencies (CalibrationWalk& walk)
{
    float maxToF = 0.0f;
    for (const auto& node : walk.nodes)
        if (! calibrationStep (walk, [&] {
                if (! isCalibrationMember (*node) || isSubwooferMember (*node))
                    return;
                broadcastCommand4();
                DeviceModel& model = *node->model();
                double latency = 0.0;
                if (! model.getLatency (&latency))
                {
                    // A device that reports no latency gets the catalogue's value for its model
                    // code, if there is one.
                    double fallback = 0.0;
                    if (ModelCatalogue::fallbackLatency (node->modelCode(), fallback))
                        latency = fallback;
                }
                // Latency is in seconds and time of flight in milliseconds: 12.5 ms with a latency
                // of 0.002 s leaves 10.5 ms.
                float compensated = (float) (model.getTimeOfFlightCompensation() - latency * 1000.0);
                // Written as a negated comparison so that a NaN becomes 0 as well as a negative
                // value.
                if (! (compensated >= 0.0f))
                    compensated = 0.0f;
                // The delay is set by position, and the list may have changed since the snapshot,
                // so the position is looked up in the current list. A node no longer there gets no
                // delay.
                const auto list = walk.model->copyNodeList();
                const auto at = std::find (list.begin(), list.end(), node);
                if (at != list.end())
                    (void) walk.model->setDeviceDelay ((int) (at - list.begin()), compensated);   // sent when online
                maxToF = std::max (maxToF, compensated);
            }))
            return false;

    if (! broadcastStep (walk))
        return false;

    for (const auto& node : walk.nodes)
        if (! calibrationStep (walk, [&] {
                if (! isCalibrationMember (*node))
                    return;
                DeviceModel& model = *node->model();
                const double timeOfFlight = model.getTimeOfFlightCompensation();
                double added = 0.0;
                // Compared as float because the maximum is kept as float; rounding could otherwise
                // make equal values differ. With a maximum of 8 ms, a value of 5 ms read here
                // gives 3 ms.
                if (! isSubwooferMember (*node) && (float) timeOfFlight != maxToF)
                    added = maxToF - timeOfFlight;
                (void) model.setTimeOfFlightCompensation (added, false);   // sent when online
            }))
            return false;

    return calibrationStep (walk, [&] {
        // The video delay is only ever lowered to the limit; a smaller one is kept.
        const int allowed = walk.model->getMaxVideoDelay();
        if (allowed < walk.model->getVideoDelay())
            walk.model->setVideoDelay (allowed);
    });
}

void MainController::equaliseTimeOfFlight (float thresholdMs)
{
    CalibrationWalk walk = beginCalibrationWalk();
    (void) equaliseTimeOfFlight (walk, thresholdMs);
}

// Evens out small differences between two grouped devices of the same model that mirror each other
// on a ring. The larger time of flight is lowered to the smaller; larger differences than the
// threshold are left alone.
bool MainController::equaliseTimeOfFlight (CalibrationWalk& walk, float thresholdMs)
{
    const auto grouped = [] (const NodeRecord& node) {
        return node.model() != nullptr && node.model()->getGroupOn();
    };
    for (const auto& first : walk.nodes)
        if (! calibrationStep (walk, [&] {
                if (! grouped (*first) || first->ring() < 1 || first->index() < 0 || first->type() == ModelCatalogue::kTypeSubwoofer)
                    return;
                // Two positions mirror each other when their indices add up to this sum: where it
                // is 12, indices 5 and 7 form a pair. The 64-bit type keeps the product and the
                // sum from overflowing.
                const int64_t mirrorSum = (int64_t) kCellsPerRingStep * first->ring();
                for (const auto& second : walk.nodes)
                {
                    if (second == first || ! grouped (*second) || second->ring() != first->ring()
                        || (int64_t) first->index() + second->index() != mirrorSum || second->modelCode() != first->modelCode())
                        continue;
                    // Read anew for each partner, since an earlier pairing in this loop may have
                    // changed the first value.
                    const double firstToF = first->model()->getTimeOfFlightCompensation();
                    const double secondToF = second->model()->getTimeOfFlightCompensation();
                    const double d = firstToF - secondToF;
                    // With 5.0 and 5.3 ms, d is -0.3 and the second is set to 5.0, given a
                    // threshold above 0.3. A difference equal to the threshold is taken only when
                    // the first is the larger.
                    if (d > -thresholdMs && d < 0.0)
                        (void) second->model()->setTimeOfFlightCompensation (firstToF, false);
                    else if (d > 0.0 && d <= thresholdMs)
                        (void) first->model()->setTimeOfFlightCompensation (secondToF, false);
                }
            }))
            return false;
    return true;
}

// ---- levels ----

bool MainController::normaliseCalibrationLevels()
{
    CalibrationWalk walk = beginCalibrationWalk();
    (void) normaliseCalibrationLevels (walk);
    return true;
}

// Raises grouped subwoofers, finds the lowest level, then sets each member to its distance below
// that. Levels of 4, 6.5 and 1 dB become -3, -5.5 and 0. Each pass has to be complete before the
// next, as group sizes and minimum depend on all members.
bool MainController::normaliseCalibrationLevels (CalibrationWalk& walk)
{
    // Subwoofers that share a group play together: each is raised by what the group adds.
    const auto subwooferGroupOf = [] (const NodeRecord& node) {
        if (! isCalibrationMember (node) || ! node.model()->getClassName().contains ("Subwoofer"))
            return 0;
        const int id = node.model()->getSubwooferGroupId();
        return id >= 1 && id <= kHighestSubwooferGroup ? id : 0;
    };
    // Slot 0 collects the nodes in no group and is not used for any addition.
    std::array<int, kHighestSubwooferGroup + 1> groupSizes {};
    if (! calibrationStep (walk, [&] {
            for (const auto& node : walk.nodes)
                ++groupSizes[(size_t) subwooferGroupOf (*node)];
        }))
        return false;
    for (const auto& node : walk.nodes)
        if (! calibrationStep (walk, [&] {
                // The group is read again, as it may have changed since the count.
                const int id = subwooferGroupOf (*node);
                if (id == 0)
                    return;
                DeviceModel& model = *node->model();
                // Three subwoofers at -1 dB in one group each go to 8 dB.
                model.setLevelSensitivity (model.getLevelSensitivity() + subwooferGroupAddition (groupSizes[(size_t) id]), false);
            }))
            return false;

    float minLevel = kLevelCeilingDb;
    if (! calibrationStep (walk, [&] {
            for (const auto& node : walk.nodes)
            {
                if (! isCalibrationMember (*node))
                    continue;
                broadcastCommand4();
                const double level = node->model()->getLevelSensitivity();
                if (level < minLevel)
                    minLevel = (float) level;
            }
        }))
        return false;

    std::vector<std::pair<juce::String, double>> levels;
    for (const auto& node : walk.nodes)
        if (! calibrationStep (walk, [&] {
                if (! isCalibrationMember (*node))
                    return;
                broadcastCommand4();
                DeviceModel& model = *node->model();
                const double level = model.getLevelSensitivity();
                double normalised = 0.0;
                // The member with the lowest level gets exactly 0, and the cap at 0 keeps float
                // rounding of the minimum from producing a slight boost.
                if ((float) level != minLevel)
                    normalised = std::min (0.0, (double) minLevel - level);
                model.setLevelSensitivity (normalised, false);
                model.setCalibrationLevel (normalised);
                // Read back from the model, so the file lists the level the model holds rather
                // than the one asked for.
                levels.emplace_back (node->serialText(), model.getLevelSensitivity());
            }))
            return false;

    // Written after the last step, with no step's lock held during disk access. A walk that
    // stopped earlier leaves the previous file untouched.
    writeLevelsFile (workingFolderDir.getChildFile (kLevelsFileName), levels);
    return true;
}
