/*
 * Checks a group's own values and the operations it passes on to its members. The value tests need
 * only a group; the GroupReach tests give it one recording member inside the group and one outside
 * and compare their call lists, which shows whom an operation reaches and in what order. The
 * GroupOnNetwork tests use real TwowayGen2 members and simulated devices, and follow a value from
 * the group through the member to the frames sent and the device's settings. Setup can leave
 * traces as well, so call lists or the frame log are cleared before the step under test.
 */
#include "GroupTestSupport.h"

#include "devices/TwowayGen2.h"
#include "sim/SimTwowayGen2.h"

#include <array>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using grouptest::addRecordingMember;
using grouptest::OpenGroupRecord;

namespace
{
using Calls = std::vector<std::string>;

// Fills in the four values that describe a shelf, always with q 0.5, and leaves the coefficients
// as a new FilterBand has them.
FilterBand shelf (const char* type, double frequency, double gain)
{
    FilterBand band;
    band.type = type;
    band.frequency = frequency;
    band.gain = gain;
    band.q = 0.5;
    return band;
}

// ---- values ----

TEST (GroupValues, DefaultsAndPlainSetters)
{
    OpenGroupRecord group;
    EXPECT_EQ (group.name(), "Group");
    EXPECT_EQ (group.connector.get().out, "NONE");
    EXPECT_EQ (group.connector.get().in, "USB_AUDIO");
    EXPECT_EQ (group.getPresetLevel (1), -40.0f);
    EXPECT_EQ (group.getPresetLevel (2), -50.0f);
    EXPECT_EQ (group.microphoneSerial(), "0");
    EXPECT_EQ (group.inputType(), 4);

    // The numbers 0, 3 and -1 read as preset 2, but writing through them changes neither preset.
    for (const int which : { 0, 3, -1 })
    {
        group.setPresetLevel (which, -10.0f);
        EXPECT_EQ (group.getPresetLevel (which), -50.0f) << which;
    }
    EXPECT_EQ (group.getPresetLevel (1), -40.0f) << "other numbers change no preset";
    EXPECT_EQ (group.getPresetLevel (2), -50.0f);

    // Blanks, tabs and line ends go at both ends; the space inside the name stays.
    group.setName ("  \tStudio A \r\n");
    EXPECT_EQ (group.name(), "Studio A");
}

TEST (GroupValues, BassExtensionRangeIsKeptInsideItsLimits)
{
    struct Row
    {
        int min, max, storedMin, storedMax;
    };
    // The limits 150 and 250 come first. If the gap is then below 50, the shortfall is taken off
    // the minimum and added to the maximum: 200 to 220 lacks 30 and becomes 170 to 250. In the
    // last row the gap is 100 - 2147483600, so the shortfall is 2147483550, the minimum becomes
    // 50, and the maximum stops at the largest int.
    const Row rows[] = {
        { 140, 320, 150, 250 }, { 200, 220, 170, 250 }, { 180, 200, 150, 230 },
        { 150, 200, 150, 200 }, { 160, 250, 160, 250 },
        // Read from a file: the differences and the added 50 are worked out without overflow.
        { std::numeric_limits<int>::min(), 200, 150, 200 },
        { 2147483600, 100, 50, std::numeric_limits<int>::max() },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.min) + ".." + std::to_string (row.max));
        OpenGroupRecord group;
        group.setBassExtensionRange (3, row.min, row.max);
        int mode = 0, min = 0, max = 0;
        group.getBassExtensionRange (mode, min, max);
        EXPECT_EQ (mode, 3);
        EXPECT_EQ (min, row.storedMin);
        EXPECT_EQ (max, row.storedMax);
    }
}

TEST (GroupValues, RoomProfileFallsBackToSixOnlyForProfileZeroWithNegativeStrength)
{
    struct Row
    {
        int profile, strength, expected;
    };
    for (const auto& row : { Row { 0, -1, 6 }, Row { 0, 0, 0 }, Row { 0, 2, 0 }, Row { 3, -1, 3 } })
    {
        OpenGroupRecord group;
        group.roomProfile = row.profile;
        group.roomProfileStrength = row.strength;
        EXPECT_EQ (group.checkedRoomProfile(), row.expected) << row.profile << " " << row.strength;
        EXPECT_EQ (group.getRoomProfile(), row.expected) << "the fallback is stored";
    }
}

TEST (GroupValues, ParseNumberTakesCommaOrPoint)
{
    // Leading blanks and text after the number are skipped, so " -3.25dB" gives -3.25; text
    // without a number gives 0. "1e999" is too large for a double.
    const std::pair<const char*, float> rows[] = {
        { "1,5", 1.5f }, { " -3.25dB", -3.25f }, { "x", 0.0f }, { "", 0.0f }, { "12.5", 12.5f }, { "0.1", 0.1f },
        { "1e999", 0.0f }, { "nan", 0.0f },   // a number that is not finite reads 0
    };
    for (const auto& [input, expected] : rows)
        EXPECT_EQ (GroupRecord::parseNumber (input), expected) << '"' << input << '"';
}

// ---- which members each operation reaches ----

class GroupReach : public ::testing::Test
{
protected:
    // Must stand before the two references: members are initialised in the order of declaration,
    // and their initialisers already add to this group.
    OpenGroupRecord group;
    RecordingModel& inside = addRecordingMember (group, "TwowayGen2", true);
    RecordingModel& outside = addRecordingMember (group, "SubwooferGen2", false);

    void clearCalls()
    {
        inside.calls.clear();
        outside.calls.clear();
    }
};

TEST_F (GroupReach, RoomResponsePresetsSetTheShelves)
{
    struct Row
    {
        int preset;
        const char* shelves;   // low shelf, then high shelf, as the group stores them
        Calls memberCalls;
    };
    // In order: each preset starts from the shelves the one before left.
    const Row rows[] = {
        { 1, "LOWSHELF 100 0 | HISHELF 6000 -2", { "setLowShelf(0,100,0,0)", "setHighShelf(0,6000,-2,0)" } },
        { 2, "LOWSHELF 100 0 | HISHELF 6000 -4", { "setLowShelf(0,100,0,0)", "setHighShelf(0,6000,-4,0)" } },
        { 3, "LOWSHELF 100 0 | HISHELF 6000 3", { "setLowShelf(0,100,0,0)", "setHighShelf(0,6000,3,0)" } },
        { 4, "LOWSHELF 100 0 | HISHELF 8000 -14", { "setLowShelf(0,100,0,0)", "setHighShelf(0,8000,-14,0)" } },
        { 0, "LOWSHELF 100 0 | HISHELF 8000 0", { "setLowShelf(0,100,0,0)", "setHighShelf(0,8000,0,0)" } },
        { 7, "LOWSHELF 100 0 | HISHELF 8000 0", { "setLowShelf(0,100,0,0)", "setHighShelf(0,8000,0,0)" } },
    };
    // Preset 0 follows preset 4 here, so it clears the gain of -14 dB but leaves the frequency at
    // 8000 Hz. Both shelves are sent each time, the low one first, even where only one has
    // changed.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.preset);
        clearCalls();
        group.setRoomResponse (row.preset);
        EXPECT_EQ (group.getRoomProfile(), row.preset);
        FilterBand low, high;
        group.shelves (low, high);
        const auto text = low.type + " " + juce::String (low.frequency) + " " + juce::String (low.gain) + " | "
                          + high.type + " " + juce::String (high.frequency) + " " + juce::String (high.gain);
        EXPECT_EQ (text, row.shelves);
        EXPECT_EQ (inside.calls, row.memberCalls);
        EXPECT_TRUE (outside.calls.empty());
    }

    // An unknown preset keeps gains it did not set itself.
    group.applyShelves (shelf ("LOWSHELF", 120.0, 2.0), shelf ("HISHELF", 5000.0, -1.0));
    clearCalls();
    group.setRoomResponse (9);
    EXPECT_EQ (inside.calls, (Calls { "setLowShelf(0,120,2,0)", "setHighShelf(0,5000,-1,0)" }));
}

TEST_F (GroupReach, ShelvesAreNarrowedToSinglePrecisionAndListedWithCoefficients)
{
    // Floats near 100 are about 7.6e-6 apart, so the added 1e-7 is lost, while 1e300 is beyond the
    // range of float and becomes infinite.
    group.applyShelves (shelf ("LOWSHELF", 100.0000001, -3.0000001), shelf ("HISHELF", 7000.0, 1e300));
    EXPECT_EQ (inside.calls, (Calls { "setLowShelf(0,100,-3,0)", "setHighShelf(0,7000,inf,0)" }));

    group.applyShelves (shelf ("LOWSHELF", 200.0, 6.0), shelf ("HISHELF", 4000.0, 0.0));
    const auto list = group.shelfList();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].type, "LOWSHELF");
    EXPECT_EQ (list[1].type, "HISHELF");
    // 20 Hz lies far below the shelf's 200 Hz, where nearly the full 6 dB applies.
    EXPECT_GT (list[0].getMagnitudeDb (20.0f), 5.5f) << "the low shelf's coefficients are computed";
    EXPECT_NEAR (list[1].getMagnitudeDb (10000.0f), 0.0f, 1e-3f) << "a 0 dB shelf is flat";
}

TEST_F (GroupReach, BackupAndSetShelvesOnlyForMembersInTheGroup)
{
    // The backup has to come first, as restoreSettings() brings it back. setShelves() calls no
    // shelf setter on the member: the list shows only the restore and then the full resend.
    group.backupMembers();
    group.setShelves (shelf ("LOWSHELF", 100.0, 0.0), shelf ("HISHELF", 1000.0, 0.0));
    EXPECT_EQ (inside.calls, (Calls { "backupSettings()", "restoreSettings()", "sendAllSettings()" }));
    EXPECT_TRUE (outside.calls.empty());
}

TEST_F (GroupReach, DelaysAndSensitivityReachEveryMember)
{
    // These are the members' own levels, and they must come back unchanged in the calls below: a
    // new group sensitivity is stored in the member, and its own level is then set again to apply
    // it.
    inside.setLevelSensitivity (-4.0, false);
    outside.setLevelSensitivity (2.0, false);
    clearCalls();

    group.setDelayCompensation (3);
    group.setVideoDelay (6);
    group.setGroupSensitivity (-1.5f);

    EXPECT_EQ (inside.calls, (Calls { "setGroupDelayCompensation(3,0)", "setVideoDelay(6,0)", "setLevelSensitivity(-4,0)" }));
    EXPECT_EQ (outside.calls, (Calls { "setGroupDelayCompensation(3,0)", "setVideoDelay(6,0)", "setLevelSensitivity(2,0)" }));
    EXPECT_EQ (inside.getGroupSensitivity(), -1.5f);
    EXPECT_EQ (outside.getGroupSensitivity(), -1.5f);
    EXPECT_EQ (group.getGroupSensitivity(), -1.5f);
    EXPECT_EQ (group.getVideoDelay(), 6);
    int compensation = 0;
    group.getDelayCompensation (compensation);
    EXPECT_EQ (compensation, 3);
}

TEST_F (GroupReach, CrossoverOnlyInGlobalModeAndOnlyToMembersWithACrossover)
{
    // 0 marks a member without a crossover, while 1 already counts as a value.
    inside.crossover = 85;
    outside.crossover = 0;
    auto& fullBand = addRecordingMember (group, "ThreewayGen2", false);
    fullBand.crossover = 1;

    group.setCrossover (100, false);
    int value = 0;
    // Starts as the opposite of the expected answer, so a getter that writes nothing is noticed.
    bool global = true;
    group.getCrossover (value, global);
    EXPECT_EQ (value, 85) << "only the global mode changes";
    EXPECT_FALSE (global);
    EXPECT_TRUE (inside.calls.empty());
    EXPECT_TRUE (fullBand.calls.empty());

    group.setCrossover (1, true);
    group.getCrossover (value, global);
    EXPECT_EQ (value, 1);
    EXPECT_TRUE (global);
    EXPECT_EQ (inside.calls, (Calls { "setCrossoverFrequency(1,0)" }));
    EXPECT_EQ (fullBand.calls, (Calls { "setCrossoverFrequency(1,0)" })) << "in the group or not";
    EXPECT_TRUE (outside.calls.empty()) << "a crossover value of 0 is left alone";
}

TEST (GroupInputType, AutomaticFollowsTheMembersInTheGroup)
{
    struct Row
    {
        const char* what;
        int groupAudio;
        int insideInput;    // -1: no member in the group
        int outsideInput;
        int expected;
    };
    // 4 means automatic: a member in the group with input 1, 2 or 3 makes the answer 1, otherwise
    // it is 4. The group audio values 2 and 0 are returned as they are, whatever the members have.
    const Row rows[] = {
        { "no member in the group", 4, -1, 4, 4 },
        { "analog member", 4, 4, 4, 4 },
        { "AES/EBU 1", 4, 1, 4, 1 },
        { "AES/EBU 2", 4, 2, 4, 1 },
        { "AES/EBU 3", 4, 3, 4, 1 },
        { "only a member outside has one", 4, 4, 1, 4 },
        { "fixed input type", 2, 1, 1, 2 },
        { "fixed input type 0", 0, 4, 4, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        OpenGroupRecord group;
        group.setGroupAudio (row.groupAudio);
        if (row.insideInput >= 0)
            addRecordingMember (group, "TwowayGen2", true).setInputMode (row.insideInput, false, false, false, false);
        // Added for each row, so a group that also asked members outside would give 1 in the row
        // where only the outside input is 1.
        addRecordingMember (group, "TwowayGen2", false).setInputMode (row.outsideInput, false, false, false, false);
        EXPECT_EQ (group.inputType(), row.expected);
    }
}

TEST (GroupVideoDelay, MaximumFollowsTheSmallestHeadroomOfTheCountedClasses)
{
    struct Member
    {
        const char* className;
        int headroom;
    };
    struct Row
    {
        const char* what;
        std::vector<Member> members;
        int expected;
    };
    // The answer is one less than the smallest headroom, 8 giving 7 and 2 giving 1. Where that
    // leaves nothing, as with 1 or 0, or where no class counts, it is 10.
    const Row rows[] = {
        { "no member", {}, 10 },
        { "only excluded classes", { { "AesEbuDev", 3 }, { "AesEbuDevGen2", 2 }, { "UnKnowDevice", 4 } }, 10 },
        { "smallest headroom 1", { { "TwowayGen2", 1 }, { "SubwooferGen2", 30 } }, 10 },
        { "smallest headroom 0", { { "TwowayGen2", 0 } }, 10 },
        { "smallest headroom 8", { { "TwowayGen2", 20 }, { "ThreewayGen2", 8 } }, 7 },
        { "excluded classes do not count", { { "AesEbuDev", 2 }, { "TwowayGen2", 8 }, { "UnKnowDevice", 0 } }, 7 },
        { "headroom 2", { { "SubwooferGen1", 2 } }, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        OpenGroupRecord group;
        // Members are added outside the group and count all the same.
        for (const auto& member : row.members)
            addRecordingMember (group, member.className, false).delayHeadroom = member.headroom;
        EXPECT_EQ (group.maxVideoDelay(), row.expected);
    }
}

// ---- on the simulated network ----

class GroupOnNetwork : public nodetest::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        network().addAdapter (6);
        group.setEngine (&engine());
    }

    // A TwowayGen2 member online with a simulated V810A.
    TwowayGen2& addOnlineTwoway (uint32_t uniqueId, bool inGroup)
    {
        // The simulated device is created first, because the member needs its address: a new
        // member has address 0 and would send nothing.
        const int address = addAddressedDevice (uniqueId, "V810A");
        group.addMember (*grouptest::node ("V810A", uniqueId));
        auto& member = dynamic_cast<TwowayGen2&> (*group.getMembers().back());
        member.setAddress (address);
        member.setGroupOn (inGroup);
        return member;
    }

    // Settings held by the simulated device itself, which shows what arrived at the far end and
    // not just what was sent.
    sim::SimTwowayGen2Settings& settings (uint32_t uniqueId)
    {
        return dynamic_cast<sim::SimTwowayGen2&> (device (uniqueId)).settings;
    }

    std::string hex (int value) { return sim::toHex (std::vector<uint8_t> { (uint8_t) value }); }

    OpenGroupRecord group;
};

TEST_F (GroupOnNetwork, GroupSensitivityReachesEveryMemberAndItsLevelWord)
{
    auto& inside = addOnlineTwoway (0x500001, true);
    auto& outside = addOnlineTwoway (0x500002, false);
    group.addMember (*grouptest::node ("Z999A", 0x500003));   // an unknown device, offline
    // The member's own -10 dB plus the group's 1.5 dB gives -8.5 dB, a factor of about 0.37584;
    // times 2^23 that is about 0x301B70, the word expected below.
    inside.setLevelSensitivity (-10.0, false);
    outside.setLevelSensitivity (-10.0, false);
    network().clearLog();

    group.setGroupSensitivity (1.5f);

    for (const auto& member : group.getMembers())
        EXPECT_EQ (member->getGroupSensitivity(), 1.5f) << member->getClassName();
    const int insideAddress = engine().findAddress (0x500001);
    const int outsideAddress = engine().findAddress (0x500002);
    // One frame for each online member, in member order; the unknown device is offline and adds
    // none.
    EXPECT_EQ (frames(), (std::vector<std::string> { hex (insideAddress) + " 10 01 00 30 1B 70",
                                                     hex (outsideAddress) + " 10 01 00 30 1B 70" }));
    EXPECT_EQ (settings (0x500001).levelWord, 0x301B70u);
    EXPECT_EQ (settings (0x500002).levelWord, 0x301B70u);
}

TEST_F (GroupOnNetwork, SetShelvesRestoresATrialAndResendsTheMembersInTheGroup)
{
    auto& inside = addOnlineTwoway (0x500011, true);
    auto& outside = addOnlineTwoway (0x500012, false);
    for (auto* member : { &inside, &outside })
        member->setLevelSensitivity (-6.0, false);
    const FilterBand flatLow = shelf ("LOWSHELF", 100.0, 0.0), flatHigh = shelf ("HISHELF", 1000.0, 0.0);
    // Puts the flat shelves into the members before the backup, so that they are what setShelves()
    // brings back.
    group.applyShelves (flatLow, flatHigh);

    group.backupMembers();
    group.applyShelves (shelf ("LOWSHELF", 150.0, 4.0), shelf ("HISHELF", 6000.0, -4.0));   // the trial
    float frequency = 0.0f, gain = 0.0f;
    inside.getHighShelf (0, &frequency, &gain);
    // If the trial had not reached the member, the flat shelves found later would prove nothing.
    ASSERT_EQ (gain, -4.0f);
    network().clearLog();

    group.setShelves (flatLow, flatHigh);

    FilterBand low, high;
    group.shelves (low, high);
    EXPECT_EQ (high.frequency, 1000.0);
    EXPECT_EQ (high.gain, 0.0);
    inside.getLowShelf (0, &frequency, &gain);
    EXPECT_EQ (gain, 0.0f);
    inside.getHighShelf (0, &frequency, &gain);
    EXPECT_EQ (frequency, 1000.0f);
    EXPECT_EQ (gain, 0.0f);

    // The member in the group gets its whole settings again, from [17 01] and the [FF 04]
    // broadcast to [3D 00 00]; the member outside gets nothing.
    const std::string insideAddress = hex (engine().findAddress (0x500011));
    const auto sent = frames();
    ASSERT_GE (sent.size(), 3u);
    EXPECT_EQ (sent[0], insideAddress + " 17 01");
    EXPECT_EQ (sent[1], "FF 04");
    for (size_t i = 2; i < sent.size(); ++i)
        EXPECT_EQ (sent[i].substr (0, 2), insideAddress) << sent[i];
    // -6 dB is a factor of about 0.50119; times 2^23 that is about 0x4026E6. No group sensitivity
    // is set in this test, so nothing is added to the level.
    EXPECT_NE (std::find (sent.begin(), sent.end(), insideAddress + " 10 01 00 40 26 E6"), sent.end())
        << "the level of -6 dB";
    EXPECT_EQ (sent.back(), insideAddress + " 3D 00 00");
    // A first coefficient of 1 with the rest 0 passes the signal through unchanged, as a 0 dB
    // shelf does.
    const std::array<float, 5> identity { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_EQ (settings (0x500011).bands[0], identity) << "low shelf 0 flat again";
    EXPECT_EQ (settings (0x500011).bands[2], identity) << "high shelf 0 flat again";
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
