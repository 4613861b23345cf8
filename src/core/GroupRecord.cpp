/*
 * Keeps the settings of a device group beside the models of its members, and hands group-wide
 * changes on to them. The record owns the models: addMember builds one from a node, and copying a
 * record gives the copy models of its own. Setters that reach the members store the group's value
 * first and then loop. The room-curve operations pass over members whose group flag is off, while
 * delay, sensitivity and crossover changes go out without looking at that flag.
 */
#include "GroupRecord.h"

#include "devices/ModelCatalogue.h"
#include "devices/ModelFactory.h"
#include "hnet/DeviceWord.h"
#include "node/NodeRecord.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
// Classes whose delay headroom does not limit the video delay.
bool limitsVideoDelay (const DeviceModel& model)
{
    const auto className = model.getClassName();
    return className != ModelCatalogue::kAesEbuDev && className != ModelCatalogue::kAesEbuDevGen2
           && className != ModelCatalogue::kUnKnowDevice;
}
} // namespace

GroupRecord::GroupRecord() : frames (std::make_unique<HNetMessage>())
{
}

// Delegates to the default constructor, so the copy gets a message object of its own instead of
// sharing the source's. A field added to the record must be added here too, in the block that
// fits: below for what every copy takes, under `withCalibration` for what belongs to a
// calibration.
GroupRecord::GroupRecord (const GroupRecord& source, bool withCalibration) : GroupRecord()
{
    // groupSensitivity and sessionId are not copied; the engine is set by the setup model.
    volumePreset1 = source.volumePreset1;
    volumePreset2 = source.volumePreset2;
    videoDelay = source.videoDelay;
    crossoverGlobalMode = source.crossoverGlobalMode;
    bassExtensionXoMin = source.bassExtensionXoMin;
    bassExtensionXoMax = source.bassExtensionXoMax;
    bassExtensionMode = source.bassExtensionMode;
    delayCompensation = source.delayCompensation;
    microphoneSerialText = source.microphoneSerialText;
    crossover = source.crossover;
    groupAudio = source.groupAudio;
    cloudCalibration = source.cloudCalibration;
    symmetricalEq = source.symmetricalEq;
    connector.set (source.connector.get());
    headphone.set (source.headphone.get());
    analogOut.set (source.analogOut.get());
    digitalOut.set (source.digitalOut.get());
    userEq.set (source.userEq.get());
    ui.set (source.ui.get());
    headphoneImpedance = source.headphoneImpedance;

    if (withCalibration)
    {
        subwooferBypass = source.subwooferBypass;
        groupName = source.groupName;
        calibrationStatus = source.calibrationStatus;
        calibrationText = source.calibrationText;
        roomProfileMidRange = source.roomProfileMidRange;
        roomProfileStrength = source.roomProfileStrength;
        roomProfile = source.roomProfile;
        referenceLevelActive = source.referenceLevelActive;
        loudnessSignalLevel = source.loudnessSignalLevel;
        loudnessTargetLevel = source.loudnessTargetLevel;
        loudnessCalibratedLevel = source.loudnessCalibratedLevel;
        lowShelf = source.lowShelf;
        highShelf = source.highShelf;
        description = source.description;
    }
    else
    {
        // This runs after the copying above and wins over it: `videoDelay` and `delayCompensation`
        // end at 0 and 2, whatever the source held. Crossover, bass extension, volume presets and
        // the output settings stay as copied.
        resetCalibration();
    }

    // The members keep their order, and the flag goes along so that each model is copied by the
    // same choice as the record.
    for (const auto& member : source.members)
        members.push_back (ModelFactory::copy (*member, withCalibration));
}

GroupRecord::~GroupRecord() = default;

Z120ConnectorSettings GroupRecord::defaultConnector()
{
    Z120ConnectorSettings settings;
    settings.out = "NONE";
    return settings;
}

FilterBand GroupRecord::flatShelf (const juce::String& type, double frequency)
{
    // With a gain of 0 dB the shelf changes nothing; the frequency only sets where it will act
    // once a gain is given.
    FilterBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = 0.0;
    band.q = 0.5;
    return band;
}

void GroupRecord::resetCalibration()
{
    // Changes the record alone: no member is told, so models that already exist keep their own
    // values.
    subwooferBypass = false;
    videoDelay = 0;
    groupName = "Group";
    calibrationStatus = calibrationText = kNotCalibrated;
    description = "-";
    roomProfileMidRange = roomProfileStrength = roomProfile = 0;
    referenceLevelActive = false;
    loudnessSignalLevel = -23;
    loudnessTargetLevel = 73;
    loudnessCalibratedLevel = -120.0f;
    delayCompensation = 2;
    lowShelf = flatShelf ("LOWSHELF", 100.0);
    highShelf = flatShelf ("HISHELF", 1000.0);
}

// ---- members ----

bool GroupRecord::addMember (const NodeRecord& node)
{
    // The factory sets the engine, the unique id and "Group_ON" (false for UnKnowDevice).
    members.push_back (ModelFactory::createForModelCode (node.modelCode(), engine, node.uniqueId()));
    // The list holds pointers, so this reference goes to the model itself and not to a slot of the
    // list. Nothing looks for an earlier member with the same id: a node added twice makes two
    // members.
    DeviceModel& model = *members.back();

    // The catalogue decides by model code how the four channel numbers are filled: the node's own
    // input in the first place, fixed numbers, or no call at all, which leaves the model as the
    // factory made it.
    switch (ModelCatalogue::memberChannelsFor (node.modelCode()))
    {
        case ModelCatalogue::MemberChannels::NodeChannel: model.setAesEbuChannels (node.teInput(), 0, 0, 0, true, false); break;
        case ModelCatalogue::MemberChannels::Zero:        model.setAesEbuChannels (0, 0, 0, 0, true, false); break;
        case ModelCatalogue::MemberChannels::Three:       model.setAesEbuChannels (3, 0, 0, 0, true, false); break;
        case ModelCatalogue::MemberChannels::AllThree:    model.setAesEbuChannels (3, 3, 3, 3, true, false); break;
        case ModelCatalogue::MemberChannels::None:        break;
    }

    // A new member starts with neutral time of flight and sensitivity but takes the group's
    // present delay compensation, so it matches members that got theirs through
    // setDelayCompensation.
    model.setTimeOfFlightCompensation (0.0, false);
    model.setLevelSensitivity (0.0, false);
    model.setGroupDelayCompensation (delayCompensation, false);
    return true;
}

void GroupRecord::backupMembers()
{
    // A member that is off is not backed up, so any backup it has stays as old as it was.
    for (auto& member : members)
        if (member->getGroupOn())
            member->backupSettings();
}

// ---- texts and values ----

void GroupRecord::setCalibrationTexts (const juce::String& status, const juce::String& text)
{
    calibrationStatus = status;
    calibrationText = text;
}

void GroupRecord::getCalibrationTexts (juce::String& status, juce::String& text) const
{
    status = calibrationStatus;
    text = calibrationText;
}

void GroupRecord::setPresetLevel (int which, float dB)
{
    // Any number but 1 and 2 is ignored here, and getPresetLevel answers it with -50.
    if (which == 1)
        volumePreset1 = dB;
    else if (which == 2)
        volumePreset2 = dB;
}

float GroupRecord::getPresetLevel (int which) const
{
    if (which == 1)
        return volumePreset1;
    if (which == 2)
        return volumePreset2;
    return -50.0f;
}

void GroupRecord::setLoudness (int signal, int target, float calibrated)
{
    loudnessSignalLevel = signal;
    loudnessTargetLevel = target;
    loudnessCalibratedLevel = calibrated;
}

void GroupRecord::getLoudness (int& signal, int& target, float& calibrated) const
{
    signal = loudnessSignalLevel;
    target = loudnessTargetLevel;
    calibrated = loudnessCalibratedLevel;
}

void GroupRecord::getBassExtensionRange (int& mode, int& min, int& max) const
{
    mode = bassExtensionMode;
    min = bassExtensionXoMin;
    max = bassExtensionXoMax;
}

void GroupRecord::getCrossover (int& value, bool& globalMode) const
{
    // With the global mode off this is still the last value set while it was on, so callers should
    // look at both.
    value = crossover;
    globalMode = crossoverGlobalMode;
}

// ---- group-wide operations ----

int GroupRecord::inputType() const
{
    // Only a stored 4 is looked into further; any other type is the answer as it stands.
    if (groupAudio != 4)
        return groupAudio;
    for (const auto& member : members)
        if (member->getGroupOn() && (member->getInputMode() & 0x03) != 0)
            return 1;
    return 4;
}

int GroupRecord::checkedRoomProfile()
{
    // This getter also writes: profile 0 with strength -1 becomes 6 and remains 6 in later calls,
    // even if the strength rises again. Strength 0 leaves profile 0 alone.
    if (roomProfile == 0 && roomProfileStrength < 0)
        roomProfile = 6;
    return roomProfile;
}

void GroupRecord::setRoomResponse (int preset)
{
    struct Curve
    {
        int preset;
        double highGain;       // dB
        double highFrequency;  // Hz; 0 keeps it
    };
    // Preset 0 flattens both shelves but keeps the high shelf's frequency: after preset 4 (-14 dB
    // at 8000 Hz) it leaves 0 dB at 8000 Hz.
    static const Curve curves[] = {
        { 0, 0.0, 0.0 }, { 1, -2.0, 6000.0 }, { 2, -4.0, 6000.0 }, { 3, 3.0, 6000.0 }, { 4, -14.0, 8000.0 },
    };

    // The number is stored even when the table lacks it. For 6, say, no curve matches, and the
    // shelves as they stand are sent to the members again.
    roomProfile = preset;
    for (const auto& curve : curves)
    {
        if (curve.preset != preset)
            continue;
        lowShelf.gain = 0.0;
        highShelf.gain = curve.highGain;
        if (curve.highFrequency > 0.0)
            highShelf.frequency = curve.highFrequency;
    }
    // Copies, because applyShelves takes references and assigns to these same two fields.
    const FilterBand low = lowShelf, high = highShelf;
    applyShelves (low, high);
}

void GroupRecord::applyShelves (const FilterBand& low, const FilterBand& high)
{
    // Stored for every caller, even when no member is on, so that the record and shelfList show
    // the new curve.
    lowShelf = low;
    highShelf = high;
    for (auto& member : members)
    {
        if (! member->getGroupOn())
            continue;
        // Frequency and gain are narrowed to single precision and passed by address; the same two
        // variables then serve the high shelf. The Q of the bands is not handed on, so it lives in
        // the record only.
        float frequency = hnet::toSingle (low.frequency), gain = hnet::toSingle (low.gain);
        member->setLowShelf (0, &frequency, &gain, false);
        frequency = hnet::toSingle (high.frequency);
        gain = hnet::toSingle (high.gain);
        member->setHighShelf (0, &frequency, &gain, false);
    }
}

void GroupRecord::setShelves (const FilterBand& low, const FilterBand& high)
{
    // Unlike applyShelves, this does not pass the two bands to the members: each active one
    // restores its settings and then sends them all. Restoring has to come first, or the settings
    // from before it would go out.
    lowShelf = low;
    highShelf = high;
    for (auto& member : members)
    {
        if (! member->getGroupOn())
            continue;
        member->restoreSettings();
        member->sendAllSettings();
    }
}

void GroupRecord::restoreProfileQuietly (int preset, const FilterBand& low, const FilterBand& high)
{
    // Takes the preset as given, without the curve table of setRoomResponse, and does the work of
    // setShelves without the sendAllSettings call.
    roomProfile = preset;
    lowShelf = low;
    highShelf = high;
    for (auto& member : members)
        if (member->getGroupOn())
            member->restoreSettings();
}

void GroupRecord::shelves (FilterBand& low, FilterBand& high) const
{
    low = lowShelf;
    high = highShelf;
}

std::vector<FilterBand> GroupRecord::shelfList() const
{
    // Low shelf first, then high. The coefficients are worked out on these copies, so the stored
    // bands are untouched and the method can be const.
    std::vector<FilterBand> list { lowShelf, highShelf };
    for (auto& band : list)
        band.calculateCoefficients();
    return list;
}

void GroupRecord::setDelayCompensation (int value)
{
    delayCompensation = value;
    for (auto& member : members)
        member->setGroupDelayCompensation (value, false);
}

void GroupRecord::setBassExtensionRange (int mode, int minIn, int maxIn)
{
    // Worked out wide: values read from a file may lie anywhere in the int range, where the
    // differences and the added 50 would overflow; a result past that range is held at its end.
    juce::int64 min = minIn;
    juce::int64 max = maxIn;
    juce::int64 newMax;
    // `max` itself is lowered too, so that the lower end below is measured from the capped value:
    // 230 to 300 becomes 200 to 250, since 250 - 230 is under 50.
    if (max > 250)
        newMax = max = 250;
    else
        newMax = max - min >= 50 ? max : min + 50;

    juce::int64 newMin;
    // A low start is raised without moving the upper end: 100 to 200 becomes 150 to 200.
    if (min < 150)
        newMin = 150;
    else if (max - min < 50)
        newMin = max - 50;
    else
        newMin = min;

    const auto toInt = [] (juce::int64 value) {
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
    };
    // Only the record changes; no member is told of the new range.
    bassExtensionMode = mode;
    bassExtensionXoMax = toInt (newMax);
    bassExtensionXoMin = toInt (newMin);
}

void GroupRecord::setCrossover (int value, bool globalMode)
{
    crossoverGlobalMode = globalMode;
    // Leaving the global mode keeps the last group value and every member's own frequency; only
    // entering or staying in it spreads `value`.
    if (! globalMode)
        return;
    crossover = value;
    for (auto& member : members)
    {
        // Starts at 0, so a member that reports no frequency is skipped, like one that reports 0:
        // the group value must not give a crossover to a member without one.
        int current = 0;
        member->getCrossoverFrequency (&current);
        if (current > 0)
            member->setCrossoverFrequency (value, false);
    }
}

void GroupRecord::setGroupSensitivity (float dB)
{
    groupSensitivity = dB;
    for (auto& member : members)
    {
        // The group's value goes in first. The member's own level is then set again to what it
        // already is, so that this call runs with the new group value in place.
        member->setGroupSensitivity (dB);
        member->setLevelSensitivity (member->getLevelSensitivity(), false);
    }
}

void GroupRecord::setVideoDelay (int ms)
{
    videoDelay = ms;
    for (auto& member : members)
        member->setVideoDelay (ms, false);
}

int GroupRecord::maxVideoDelay() const
{
    bool counted = false;
    int smallest = 0;
    for (const auto& member : members)
    {
        // Members that are off still count here; only the model class leaves one out.
        if (! limitsVideoDelay (*member))
            continue;
        const int headroom = member->getDelayHeadroom();
        // The first headroom counted replaces the starting 0, which would otherwise win every
        // comparison.
        smallest = counted ? std::min (smallest, headroom) : headroom;
        counted = true;
    }
    // One below the smallest headroom: 40 and 25 give 24. With no member counted, or a smallest
    // headroom of 1 or less, the answer is 10.
    return counted && smallest > 1 ? smallest - 1 : 10;
}

float GroupRecord::parseNumber (const juce::String& text)
{
    // Narrowed by the same function as the shelf values in applyShelves, so a number read from
    // text and one held as a double round alike.
    return hnet::toSingle (DeviceModel::parseLocaleFloat (text));
}
