/*
 * Builds groups for tests without a network. Nodes come from a short text block run through the
 * same parser helper other tests use, and members are recording models whose calls a test can read
 * back. OpenGroupRecord makes the record's inner fields public, so a test can set or compare them
 * directly; the group owns the members added to it.
 */
#pragma once

#include "core/GroupRecord.h"
#include "support/NodeTestSupport.h"
#include "support/RecordingModel.h"

#include <string>
#include <vector>

namespace grouptest
{
// GroupRecord with its fields opened for the tests.
class OpenGroupRecord : public GroupRecord
{
public:
    OpenGroupRecord() = default;
    OpenGroupRecord (const GroupRecord& source, bool withCalibration) : GroupRecord (source, withCalibration) {}

    using GroupRecord::bassExtensionMode;
    using GroupRecord::bassExtensionXoMax;
    using GroupRecord::bassExtensionXoMin;
    using GroupRecord::calibrationStatus;
    using GroupRecord::calibrationText;
    using GroupRecord::cloudCalibration;
    using GroupRecord::crossover;
    using GroupRecord::crossoverGlobalMode;
    using GroupRecord::delayCompensation;
    using GroupRecord::description;
    using GroupRecord::engine;
    using GroupRecord::groupAudio;
    using GroupRecord::groupName;
    using GroupRecord::groupSensitivity;
    using GroupRecord::highShelf;
    using GroupRecord::loudnessCalibratedLevel;
    using GroupRecord::loudnessSignalLevel;
    using GroupRecord::loudnessTargetLevel;
    using GroupRecord::lowShelf;
    using GroupRecord::members;
    using GroupRecord::microphoneSerialText;
    using GroupRecord::referenceLevelActive;
    using GroupRecord::roomProfile;
    using GroupRecord::roomProfileMidRange;
    using GroupRecord::roomProfileStrength;
    using GroupRecord::sessionId;
    using GroupRecord::subwooferBypass;
    using GroupRecord::symmetricalEq;
    using GroupRecord::videoDelay;
    using GroupRecord::volumePreset1;
    using GroupRecord::volumePreset2;
};

// A node as a setup file gives it: model code and unique id, no network.
inline std::unique_ptr<NodeRecord> node (const juce::String& modelCode, int64_t uniqueId, int teInput = 0)
{
    // The id goes in as decimal text on the Serial line and comes back out through the parser. The
    // TE input has no line in the block, so it is set afterwards.
    auto record = nodetest::nodeFromBlock ("Model:" + modelCode + "\r\nSerial:" + juce::String (uniqueId) + "\r\n");
    record->setTeInput (teInput);
    return record;
}

// Appends a recording member of the class, in the group or not.
inline RecordingModel& addRecordingMember (OpenGroupRecord& group, const juce::String& className, bool inGroup = true)
{
    auto model = std::make_unique<RecordingModel> (className);
    model->setGroupOn (inGroup);
    // Taken before the move: moving the unique_ptr hands over ownership but leaves the model where
    // it is, so the reference holds for as long as the group keeps the member.
    auto& added = *model;
    group.members.push_back (std::move (model));
    return added;
}

inline RecordingModel& recording (const GroupRecord& group, size_t index)
{
    // A bad index or a member that is no RecordingModel throws, so a wrongly built group ends the
    // test instead of giving a bad reference.
    return dynamic_cast<RecordingModel&> (*group.getMembers().at (index));
}
} // namespace grouptest
