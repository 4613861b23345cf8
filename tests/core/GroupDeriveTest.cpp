/*
 * Checks what a group record takes over when it is constructed from another one, with and without
 * calibration data. The first test fills a source through makeLivingRoom(), copies it once per
 * flag value and lets fieldRows() turn the copy into text, which is compared with one expected
 * column or the other. The second test does the same for the group's members, first with the real
 * device classes and then through the recording factory hook. The text() overloads give numbers,
 * flags, strings and filter bands one printable form, so a single loop can compare them.
 */
#include "GroupTestSupport.h"

#include "devices/TwowayGen2.h"

#include <cstdio>

namespace TAV_FILE_ID
{
namespace
{
using grouptest::OpenGroupRecord;

namespace
{
// Takes floats by promotion, but an int would fit this overload and the bool one equally well and
// not compile, hence the (double) casts in fieldRows().
std::string text (double value)
{
    char buffer[40];
    // %g drops trailing zeros and keeps six significant digits: -35.5f reads "-35.5" and 6000.0
    // reads "6000".
    std::snprintf (buffer, sizeof (buffer), "%g", value);
    return buffer;
}
std::string text (bool value) { return value ? "true" : "false"; }
std::string text (const juce::String& value) { return "\"" + value.toStdString() + "\""; }
std::string text (const FilterBand& band)
{
    return band.type.toStdString() + " " + text (band.frequency) + " Hz " + text (band.gain) + " dB q " + text (band.q);
}

// "Living room": preset 2 (a -4 dB tilt), 2 ms video delay, +1.5 dB, and every other field
// away from its default.
void makeLivingRoom (OpenGroupRecord& group)
{
    group.setName ("Living room");
    group.setRoomResponse (2);
    group.setVideoDelay (2);
    group.setGroupSensitivity (1.5f);
    group.setPresetLevel (1, -30.0f);
    group.setPresetLevel (2, -35.5f);
    group.subwooferBypass = true;
    // The value is stored only when the second argument is true, and that also turns the global
    // mode on. The mode is therefore switched off afterwards, directly in the field.
    group.setCrossover (100, true);
    group.crossoverGlobalMode = false;
    group.setBassExtensionRange (1, 160, 230);
    group.setDelayCompensation (5);
    group.setMicrophoneSerial ("M-123");
    group.setGroupAudio (2);
    group.setCloudCalibration (false);
    group.setSymmetricalEq (0);
    group.setCalibrationTexts ("Calibrated 1", "Calibrated 2");
    group.roomProfileMidRange = 3;
    // Profile 2 is set, so the negative strength stands; with profile 0, checkedRoomProfile()
    // would fall back to 6.
    group.roomProfileStrength = -2;
    group.setReferenceLevelActive (true);
    group.setLoudness (-20, 80, -12.5f);
    group.setDescription ("Front wall");
    group.setSessionId ("session-42");

    // The local is a copy, so a change reaches the group only through set(). The parts below
    // follow the same pattern of get, change and set.
    auto connector = group.connector.get();
    connector.in = "ANALOG";
    connector.out = "DIGITAL";
    connector.usbTrim = -4.0;
    group.connector.set (connector);
    auto headphone = group.headphone.get();
    headphone.sn = "HP-7";
    headphone.left.bands[3].g = -2.5;
    group.headphone.set (headphone);
    auto analog = group.analogOut.get();
    analog.trim = -6.0;
    group.analogOut.set (analog);
    auto digital = group.digitalOut.get();
    digital.rGain = -1.0;
    group.digitalOut.set (digital);
    auto userEq = group.userEq.get();
    userEq.enabled = true;
    userEq.channel.bands[2].g = 1.5;
    group.userEq.set (userEq);
    auto ui = group.ui.get();
    ui.ledBr = 40;
    group.ui.set (ui);
    group.headphoneImpedance = 250;
}

// One field of the copy: a name for the failure message, its text, and the text expected for each
// value of the flag.
struct FieldRow
{
    std::string field;
    std::string actual;
    std::string withoutCalibration;
    std::string withCalibration;
};

std::vector<FieldRow> fieldRows (const OpenGroupRecord& copy)
{
    juce::String status, calibration;
    copy.getCalibrationTexts (status, calibration);
    const auto connector = copy.connector.get();
    const auto headphone = copy.headphone.get();
    const auto userEq = copy.userEq.get();
    // The low shelf reads the same in both columns, because preset 2 leaves it at 100 Hz and 0 dB.
    // Only the high shelf, 1000 Hz and 0 dB against 6000 Hz and -4 dB, shows whether the shelves
    // were copied.
    return {
        // copied either way
        { "volumePreset1", text (copy.getPresetLevel (1)), "-30", "-30" },
        { "volumePreset2", text (copy.getPresetLevel (2)), "-35.5", "-35.5" },
        { "crossover", text ((double) copy.crossover), "100", "100" },
        { "crossoverGlobalMode", text (copy.crossoverGlobalMode), "false", "false" },
        { "bassExtension", text ((double) copy.bassExtensionMode) + " " + text ((double) copy.bassExtensionXoMin) + " "
                                + text ((double) copy.bassExtensionXoMax), "1 160 230", "1 160 230" },
        { "microphoneSerial", text (copy.microphoneSerial()), "\"M-123\"", "\"M-123\"" },
        { "groupAudio", text ((double) copy.groupAudio), "2", "2" },
        { "cloudCalibration", text (copy.isCloudCalibration()), "false", "false" },
        { "symmetricalEq", text ((double) copy.getSymmetricalEq()), "0", "0" },
        { "connector", text (connector.in) + text (connector.out) + text (connector.usbTrim),
          "\"ANALOG\"\"DIGITAL\"-4", "\"ANALOG\"\"DIGITAL\"-4" },
        { "headphone", text (headphone.sn) + text (headphone.left.bands[3].g), "\"HP-7\"-2.5", "\"HP-7\"-2.5" },
        { "analogOut.trim", text (copy.analogOut.get().trim), "-6", "-6" },
        { "digitalOut.rGain", text (copy.digitalOut.get().rGain), "-1", "-1" },
        { "userEq", text (userEq.enabled) + text (userEq.channel.bands[2].g), "true1.5", "true1.5" },
        { "ui.ledBr", text ((double) copy.ui.get().ledBr), "40", "40" },
        { "headphoneImpedance", text ((double) copy.headphoneImpedance), "250", "250" },
        // never copied
        { "groupSensitivity", text (copy.getGroupSensitivity()), "0", "0" },
        { "sessionId", text (copy.sessionId), "\"\"", "\"\"" },
        // only with calibration data
        { "name", text (copy.name()), "\"Group\"", "\"Living room\"" },
        { "videoDelay", text ((double) copy.getVideoDelay()), "0", "2" },
        { "delayCompensation", text ((double) copy.delayCompensation), "2", "5" },
        { "subwooferBypass", text (copy.subwooferBypass), "false", "true" },
        { "calibrationStatus", text (status), "\"Not calibrated!\"", "\"Calibrated 1\"" },
        { "calibrationText", text (calibration), "\"Not calibrated!\"", "\"Calibrated 2\"" },
        { "roomProfile", text ((double) copy.getRoomProfile()), "0", "2" },
        { "roomProfileMidRange", text ((double) copy.roomProfileMidRange), "0", "3" },
        { "roomProfileStrength", text ((double) copy.roomProfileStrength), "0", "-2" },
        { "referenceLevelActive", text (copy.isReferenceLevelActive()), "false", "true" },
        { "loudness", text ((double) copy.loudnessSignalLevel) + " " + text ((double) copy.loudnessTargetLevel) + " "
                          + text (copy.loudnessCalibratedLevel), "-23 73 -120", "-20 80 -12.5" },
        { "description", text (copy.description), "\"-\"", "\"Front wall\"" },
        { "lowShelf", text (copy.lowShelf), "LOWSHELF 100 Hz 0 dB q 0.5", "LOWSHELF 100 Hz 0 dB q 0.5" },
        { "highShelf", text (copy.highShelf), "HISHELF 1000 Hz 0 dB q 0.5", "HISHELF 6000 Hz -4 dB q 0.5" },
        { "engine", text (copy.getEngine() == nullptr), "true", "true" },
    };
}

TEST (GroupDerive, FieldsCopiedWithAndWithoutCalibration)
{
    OpenGroupRecord livingRoom;
    makeLivingRoom (livingRoom);
    testsupport::SimRig rig;
    // With an engine on the source, the engine row shows that the copy starts without one, rather
    // than that there was nothing to copy.
    livingRoom.setEngine (&rig.engine());

    for (const bool withCalibration : { false, true })
    {
        SCOPED_TRACE (withCalibration ? "with calibration" : "without calibration");
        const OpenGroupRecord copy (livingRoom, withCalibration);
        for (const auto& row : fieldRows (copy))
            EXPECT_EQ (row.actual, withCalibration ? row.withCalibration : row.withoutCalibration) << row.field;
    }
}

TEST (GroupDerive, MembersAreCopiedByClassWithTheSameFlag)
{
    OpenGroupRecord source;
    // A real TwowayGen2, so that the copy can be checked for its actual type; the other two
    // members are recording models with a class name given as text.
    auto twoway = std::make_unique<TwowayGen2>();
    twoway->setUniqueId (11);
    twoway->setLevelSensitivity (-3.0, false);
    source.members.push_back (std::move (twoway));
    grouptest::addRecordingMember (source, "ThreewayGen2", false).setUniqueId (12);
    grouptest::addRecordingMember (source, "MysteryBox").setUniqueId (13);
    // Comes after the members were added, because the group hands the value on to the members it
    // has at that moment.
    source.setGroupSensitivity (1.5f);

    struct Expected
    {
        const char* className;
        int64_t uniqueId;
        bool groupOn;
    };
    // Without the hook, ThreewayGen2 and MysteryBox both come out as UnKnowDevice, yet keep their
    // unique id and their place in or out of the group.
    const Expected plain[] = { { "TwowayGen2", 11, true }, { "UnKnowDevice", 12, false }, { "UnKnowDevice", 13, true } };

    for (const bool withCalibration : { false, true })
    {
        SCOPED_TRACE (withCalibration ? "with calibration" : "without calibration");
        const OpenGroupRecord copy (source, withCalibration);
        // Ends the test on failure, because the loop would index past a shorter list.
        ASSERT_EQ (copy.getMembers().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE (i);
            const auto& member = *copy.getMembers()[i];
            EXPECT_EQ (member.getClassName(), plain[i].className);
            EXPECT_EQ (member.getUniqueId(), plain[i].uniqueId);
            EXPECT_EQ (member.getGroupOn(), plain[i].groupOn);
            EXPECT_NE (&member, source.getMembers()[i].get());
            // The group's sensitivity is not copied, a member's copy of it only with calibration.
            EXPECT_EQ (member.getGroupSensitivity(), withCalibration ? 1.5f : 0.0f);
        }
        EXPECT_NE (dynamic_cast<TwowayGen2*> (copy.getMembers()[0].get()), nullptr);
        EXPECT_EQ (copy.getMembers()[0]->getLevelSensitivity(), withCalibration ? -3.0 : 0.0);
        EXPECT_EQ (copy.getGroupSensitivity(), 0.0f);
    }

    // Through the test hook every class, built or not, is asked for by its own name.
    RecordingModel::FactoryHook hook;
    // The hook is in force from here on. It was not for the copies above, which had to go through
    // the real factory.
    const OpenGroupRecord copy (source, true);
    ASSERT_EQ (copy.getMembers().size(), 3u);
    EXPECT_EQ (grouptest::recording (copy, 0).getClassName(), "TwowayGen2");
    EXPECT_EQ (grouptest::recording (copy, 1).getClassName(), "ThreewayGen2");
    // MysteryBox is no class the group knows, so it turns into UnKnowDevice even with the hook.
    EXPECT_EQ (grouptest::recording (copy, 2).getClassName(), "UnKnowDevice");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
