/*
 * Drives a USB adapter with poll replies written as hex text and checks how the key, knob and
 * microphone records in them change its state. A test hands the reply to pollWith and then reads
 * the adapter's fields or the fixture's message counters. The take operations consume what the
 * keys left behind, so the order of polls and takes is part of what is tested. Knob levels are
 * tenths of a dB, and the count of small knob moves outlives a single adapter, so tests that
 * depend on it bring it to a known state first. The last test runs polls and level commands on two
 * threads.
 */
#include "AdapterTestSupport.h"

#include <atomic>
#include <limits>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;

namespace
{
// One key code with the state expected after a single poll. The three numbers at the end are what
// the take operations return, and pending is the flag before any of them has run.
struct KeyRow
{
    int32_t code;
    bool knob;                 // a knob-attach record comes first
    const char* lastKey;       // "-": unchanged
    bool pending;
    int volumeStep, groupStep, muteRequest;
};

class RemoteKeys : public UsbAdapterFixture
{
protected:
    // Each row on a fresh adapter: one poll, then the three take operations.
    void expectKeyRows (const std::vector<KeyRow>& rows)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (testing::Message() << std::hex << "code 0x" << row.code << (row.knob ? " with knob" : ""));
            // The count must come out as exactly 1 and lastKey may have to be unchanged, so
            // nothing may be left over from the row before.
            connectFreshAdapter();
            ASSERT_TRUE (pollWith ((row.knob ? std::string ("30 ") : std::string()) + keyRecord (row.code)));
            EXPECT_EQ (adapter->lastKey.get(), row.lastKey);
            EXPECT_EQ (adapter->keyPending.load(), row.pending);
            // The code is counted even where it is not recognised, such as 0x80004, which leaves
            // lastKey and keyPending alone.
            EXPECT_EQ (adapter->keyCodeCount.load(), 1);
            EXPECT_EQ (adapter->takeVolumeStep(), row.volumeStep);
            EXPECT_EQ (adapter->takeGroupStep(), row.groupStep);
            EXPECT_EQ (adapter->takeMuteRequest(), row.muteRequest);
            EXPECT_FALSE (adapter->keyPending.load());
        }
    }
};

TEST_F (RemoteKeys, NewSchemeFromBuild3000)
{
    // 0x80000 to 0x80003 are volume codes while 0x80004 is no key. Adding 0x8000 turns the
    // direction round: 0x88000 lowers the volume and 0x108000 steps the group back, but 0x8000
    // alone is nothing. An attached knob turns volume codes into group steps, so 0x80002 gives
    // volume 1 without it and group 1 with it.
    const std::vector<KeyRow> rows = {
        { 0x80002, false, "Volume (+)", true, 1, 0, 0 },
        { 0x80000, false, "Volume (+)", true, 1, 0, 0 },
        { 0x80003, false, "Volume (+)", true, 1, 0, 0 },
        { 0x80002, true, "ChangeGroup (+)", true, 0, 1, 0 },
        { 0x88000, false, "Volume (-)", true, -1, 0, 0 },
        { 0x88000, true, "ChangeGroup (-)", true, 0, -1, 0 },
        { 0x100000, false, "ChangeGroup (+)", true, 0, 1, 0 },
        { 0x900000, true, "ChangeGroup (+)", true, 0, 1, 0 },
        { 0x108000, false, "ChangeGroup (-)", true, 0, -1, 0 },
        { 0x908000, false, "ChangeGroup (-)", true, 0, -1, 0 },
        { 0x68000, false, "Mute", true, 0, 0, 1 },
        { 0x60000, false, "Power", true, 0, 0, 0 },
        { 0x80004, false, "-", false, 0, 0, 0 },
        { 0x8000, false, "-", false, 0, 0, 0 },
        { -1, false, "-", false, 0, 0, 0 },
        { 0x800000, false, "-", false, 0, 0, 0 },
    };
    expectKeyRows (rows);
}

TEST_F (RemoteKeys, OldSchemeBelowBuild3000)
{
    for (const auto* software : { "1.2.0.2999", "1.2.0", "" })
    {
        SCOPED_TRACE (software);
        useVersion (usbAdapterVersion (software));
        // In these rows the sign gives the direction: 7 and 0x80002 both give one step up, -1 and
        // -0x800000 one step down. Zero still raises keyPending but names no key and gives no
        // step.
        const std::vector<KeyRow> rows = {
            { -1, false, "Volume (-)", true, -1, 0, 0 },
            { -0x800000, false, "Volume (-)", true, -1, 0, 0 },
            { 7, false, "Volume (+)", true, 1, 0, 0 },
            { 0x80002, false, "Volume (+)", true, 1, 0, 0 },
            { -1, true, "ChangeGroup (-)", true, 0, -1, 0 },
            { 1, true, "ChangeGroup (+)", true, 0, 1, 0 },
            { 0, false, "-", true, 0, 0, 0 },
        };
        expectKeyRows (rows);
    }
}

TEST_F (RemoteKeys, MuteTogglesWithEachPress)
{
    ASSERT_TRUE (pollWith (keyRecord (0x68000)));
    EXPECT_EQ (adapter->lastKey.get(), "Mute");
    EXPECT_EQ (adapter->muteRequest.load(), 1);
    // Nothing is taken between the presses, so the second one flips the waiting request from 1
    // back to 0, and the name follows the new request.
    ASSERT_TRUE (pollWith (keyRecord (0x68000)));
    EXPECT_EQ (adapter->lastKey.get(), "UnMute");
    EXPECT_EQ (adapter->muteRequest.load(), 0);
}

TEST_F (RemoteKeys, HeldVolumeKeyAcceleratesOverPolls)
{
    // Taking the step does not end the run, so the size depends on how many polls in a row carried
    // the key: press 1 gives 1, press 2 gives 0, presses 3 to 7 give 2, 8 to 12 give 10, then 20.
    // The code is a volume-down key, hence the minus sign in the check.
    const int expected[] = { 1, 0, 2, 2, 2, 2, 2, 10, 10, 10, 10, 10, 20, 20 };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        ASSERT_TRUE (pollWith (keyRecord (0x88000)));
        EXPECT_EQ (adapter->takeVolumeStep(), -expected[i]) << "press " << i + 1;
    }

    // A poll without a key after the take ends the run.
    ASSERT_TRUE (pollWith (""));
    EXPECT_EQ (adapter->volumeKeyRepeats.load(), 0);
    ASSERT_TRUE (pollWith (keyRecord (0x80001)));
    EXPECT_EQ (adapter->takeVolumeStep(), 1);
}

TEST_F (RemoteKeys, VolumeKeyCancelsAMuteRequestAndStartsAfresh)
{
    // Two volume presses would give step 0; the mute between them restarts the count.
    ASSERT_TRUE (pollWith (keyRecord (0x80000) + keyRecord (0x68000) + keyRecord (0x80000)));
    EXPECT_EQ (adapter->muteRequest.load(), 0);
    EXPECT_EQ (adapter->lastKey.get(), "Volume (+)");
    EXPECT_EQ (adapter->takeVolumeStep(), 1);
    EXPECT_EQ (adapter->takeMuteRequest(), 0);
}

TEST_F (RemoteKeys, OldSchemeEndCodeStopsTheParse)
{
    useVersion (usbAdapterVersion ("1.2.0.2704"));
    ASSERT_TRUE (pollWith (keyRecord (-1)));
    ASSERT_EQ (adapter->volumeStep.load(), -1);

    // 0x800000 is itself counted, which makes 2 with the -1 of the first poll. Had the parse gone
    // on, the count would be 3, the level -500, the attach count 1 and the last key a volume-up.
    ASSERT_TRUE (pollWith (keyRecord (0x800000) + knobRecord (-500) + "30 " + keyRecord (5)));
    EXPECT_EQ (adapter->keyCodeCount.load(), 2) << "the records after the end code are not read";
    EXPECT_EQ (adapter->potentiometerLevel.load(), -1400);
    EXPECT_EQ (adapter->wiredPotentiometerCount.load(), 0);
    EXPECT_EQ (adapter->lastKey.get(), "Volume (-)");
    EXPECT_EQ (adapter->volumeStep.load(), -1) << "the step is not recomputed";
}

TEST_F (RemoteKeys, EventsComeOnceWithThePollNotWithTheParsesProbe)
{
    ASSERT_TRUE (pollWith (keyRecord (0x60000)));
    EXPECT_EQ (frames(), std::vector<std::string> ({ "01 08", "01 08" })) << "the poll's ping and the parse's probe";
    EXPECT_EQ (adapter->keyCodeCount.load(), 1);
    ASSERT_TRUE (pollWith (""));
    EXPECT_EQ (adapter->keyCodeCount.load(), 1);
}

TEST_F (RemoteKeys, UnknownTagsAreSkippedWithTheirValues)
{
    // 0x41 carries four bytes (one of them 0xDC, not a key); 0x20 carries none.
    ASSERT_TRUE (pollWith ("41 DC 00 08 00 20 " + keyRecord (0x80000)));
    // Taking the 0xDC inside the value for a tag would count a second key, and giving 0x20 a value
    // would swallow the start of the real record.
    EXPECT_EQ (adapter->keyCodeCount.load(), 1);
    EXPECT_EQ (adapter->takeVolumeStep(), 1);
}

// ---- knob ----

class Knob : public UsbAdapterFixture
{
protected:
    // The small-change counter is shared by the whole program: a move of over 1 dB resets it.
    void resetSmallMoves (int32_t toTenths)
    {
        // Going 20 dB above the target and back makes the last move a large one whatever the level
        // was before. The messages these two polls cause are then cleared, so a test counts from
        // zero.
        ASSERT_TRUE (pollWith (knobRecord (toTenths + 200)));
        ASSERT_TRUE (pollWith (knobRecord (toTenths)));
        knobMessages.count = 0;
    }
};

TEST_F (Knob, EachNewLevelFiresOnce)
{
    for (const int32_t level : { -100, -105, -102 })
        ASSERT_TRUE (pollWith (knobRecord (level)));
    EXPECT_EQ (knobMessages.count, 3);
    EXPECT_EQ (adapter->potentiometerLevel.load(), -102);

    ASSERT_TRUE (pollWith (knobRecord (-102)));
    EXPECT_EQ (knobMessages.count, 3) << "the same level fires nothing";
}

TEST_F (Knob, AfterManySmallMovesOnlyARealMoveIsTaken)
{
    resetSmallMoves (-300);
    int level = -300;
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE (pollWith (knobRecord (++level)));
    EXPECT_EQ (knobMessages.count, 21);
    EXPECT_EQ (adapter->potentiometerLevel.load(), -279);

    // Ignored reports do not move the stored level, so each distance is measured from -279: -274
    // is 5 tenths away, -269 is 10 and -264 is 15. Measured from the previous report, -264 would
    // be a small move and be ignored too.
    ASSERT_TRUE (pollWith (knobRecord (-274)));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -279) << "0.5 dB after 21 small moves is ignored";
    EXPECT_EQ (knobMessages.count, 21);
    ASSERT_TRUE (pollWith (knobRecord (-269)));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -279) << "exactly 1 dB is ignored too";

    ASSERT_TRUE (pollWith (knobRecord (-264)));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -264) << "1.5 dB is taken";
    ASSERT_TRUE (pollWith (knobRecord (-259)));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -259) << "and the counter starts again";
    EXPECT_EQ (knobMessages.count, 23);
}

TEST_F (Knob, ExactlyOneDbNeitherCountsNorResets)
{
    resetSmallMoves (-300);
    int level = -300;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (pollWith (knobRecord (++level)));
    // The 20 small moves end at -280 and the five 1 dB moves at -230. If those counted, -229 would
    // be refused; if they reset the counter, -228 would be taken. So a small move is taken with
    // the counter at 20 and refused at 21.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (pollWith (knobRecord (level += 10)));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -230) << "20 small moves are not yet too many";
    ASSERT_TRUE (pollWith (knobRecord (++level)));
    ASSERT_TRUE (pollWith (knobRecord (level + 1)));
    EXPECT_EQ (adapter->potentiometerLevel.load(), level) << "the 21st small move counted, the 22nd is ignored";
}

TEST_F (Knob, LevelsBelowMinus120AreOff)
{
    struct Row
    {
        int32_t sent, stored;
    };
    // -1200 is still kept as sent, while the lower levels are stored as -1300. The distance from
    // the starting level of -130 to INT32_MAX does not fit an int32, yet that level is stored too.
    const Row rows[] = {
        { -1250, -1300 }, { -1201, -1300 }, { -1200, -1200 }, { -130, -130 }, { INT32_MIN, -1300 }, { INT32_MAX, INT32_MAX },
    };
    for (const auto& row : rows)
    {
        // A row has to start from a level other than the one it sends, or the check would pass
        // without the report being taken.
        resetSmallMoves (row.sent == -130 ? -500 : -130);
        ASSERT_TRUE (pollWith (knobRecord (row.sent)));
        EXPECT_EQ (adapter->potentiometerLevel.load(), row.stored) << row.sent;
    }
}

TEST_F (Knob, RecordCutShortByTheReplyEndIsDropped)
{
    resetSmallMoves (-300);
    // The knob tag 0xDF needs four value bytes. Two follow it here and three in the next poll, and
    // no level is made up from such a part.
    ASSERT_TRUE (pollWith ("32 DF FF FF"));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -300);
    EXPECT_EQ (adapter->microphonePresent.load(), 1) << "the records before it count";
    ASSERT_TRUE (pollWith ("DF FF FF FF"));
    EXPECT_EQ (adapter->potentiometerLevel.load(), -300);
}

TEST_F (Knob, LevelInDbIsRoundedToHalfDb)
{
    struct Row
    {
        int tenths;
        float dB;
    };
    // The nearer half wins: -12.3 dB is 0.2 away from -12.5 and goes there, while -12.2 goes to
    // -12.0. A level above zero gives 0. Multiples of 0.5 are exact in a float, so EXPECT_EQ can
    // compare them.
    const Row rows[] = {
        { -123, -12.5f }, { -122, -12.0f }, { 20, 0.0f },     { -127, -12.5f }, { -128, -13.0f },
        { -1400, -140.0f }, { -5, -0.5f },  { -2, 0.0f },     { 0, 0.0f },
    };
    for (const auto& row : rows)
    {
        adapter->potentiometerLevel = row.tenths;
        EXPECT_EQ (adapter->potentiometerLevelDb(), row.dB) << row.tenths;
    }
}

TEST_F (Knob, AttachCountsToFourAndDetachClears)
{
    struct Step
    {
        const char* record;
        int count;
        bool notified;
        bool wired;
    };
    // The knob counts as wired only at the fourth attach record, and the count stops there. A
    // message goes out only when the count changes, so the fifth attach and the second detach are
    // silent.
    const Step steps[] = {
        { "30", 1, true, false }, { "30", 2, true, false }, { "30", 3, true, false }, { "30", 4, true, true },
        { "30", 4, false, true }, { "31", 0, true, false }, { "31", 0, false, false },
    };
    for (const auto& step : steps)
    {
        stateMessages.count = 0;
        ASSERT_TRUE (pollWith (step.record));
        EXPECT_EQ (adapter->wiredPotentiometerCount.load(), step.count);
        EXPECT_EQ (stateMessages.count, step.notified ? 1 : 0);
        EXPECT_EQ (adapter->hasWiredPotentiometer(), step.wired);
    }
    // Brings the count back to 4 within one reply; after the detach above, the check for busy
    // would be false anyway.
    ASSERT_TRUE (pollWith ("30 30 30 30"));
    adapter->busy = true;
    EXPECT_FALSE (adapter->hasWiredPotentiometer()) << "not while busy";
}

TEST_F (Knob, AttachedKnobHoldsBackTheVolumeStep)
{
    adapter->volumeStep = 4;
    ASSERT_TRUE (pollWith ("30"));
    // Set again after the poll so that the take itself has to drop the step. One attach record is
    // enough for that, although hasWiredPotentiometer needs four.
    adapter->volumeStep = 4;
    EXPECT_EQ (adapter->takeVolumeStep(), 0);
    EXPECT_EQ (adapter->volumeStep.load(), 0);
}

TEST_F (Knob, WithoutALinkNothingIsBroadcast)
{
    adapter->setControllerLink (nullptr);
    ASSERT_TRUE (pollWith ("30 32"));
    EXPECT_EQ (stateMessages.count, 0);
    EXPECT_EQ (adapter->wiredPotentiometerCount.load(), 1);
}

// ---- microphone ----

class Microphone : public UsbAdapterFixture
{
};

TEST_F (Microphone, LevelsAndDetach)
{
    // Values are big-endian and full scale is 2^31, so 0x40000000 is half of it: 20 log10 (0.5) =
    // -6.02, given as -6. The three records cause one message, for the attach.
    ASSERT_TRUE (pollWith ("32 DD 40 00 00 00 DE 7F FF FF FF"));
    EXPECT_EQ (stateMessages.count, 1);
    EXPECT_TRUE (adapter->isMicrophonePresent());
    EXPECT_EQ (adapter->microphoneRmsDb(), -6);
    EXPECT_EQ (adapter->microphonePeakDb(), 0);

    ASSERT_TRUE (pollWith ("32"));
    EXPECT_EQ (stateMessages.count, 1) << "already present";

    ASSERT_TRUE (pollWith ("33"));
    EXPECT_EQ (stateMessages.count, 2);
    EXPECT_FALSE (adapter->isMicrophonePresent());
    EXPECT_EQ (adapter->microphoneRmsRaw.load(), 0);
    // Raw 0 counts as 1, which keeps the logarithm finite: 20 log10 (1 / 2^31) = -186.6, cut to
    // -186.
    EXPECT_EQ (adapter->microphoneRmsDb(), -186);
    EXPECT_EQ (adapter->microphonePeakDb(), -186);

    ASSERT_TRUE (pollWith ("DD 80 00 00 00"));
    EXPECT_EQ (adapter->microphoneRmsDb(), -186) << "negative raw values count as 1";
}

TEST (MicrophoneOfTheReferenceController, ComesFromTheMonitorValues)
{
    Adapter adapter;
    adapter.generationCode = 6;
    // The raw value gives -6 and the monitor values -42 and -3, so each check shows which source
    // was used. The monitor values count once micPlugged is set, and their fractions are cut
    // toward zero.
    adapter.microphoneRmsRaw = 1 << 30;
    auto values = adapter.monitorValues();
    values.micRms = -42.9;
    values.micPeak = -3.5;
    values.micPlugged = false;
    adapter.mon.set (values);
    EXPECT_EQ (adapter.microphoneRmsDb(), -6) << "unplugged: the raw value";
    EXPECT_FALSE (adapter.isMicrophonePresent());

    values.micPlugged = true;
    adapter.mon.set (values);
    EXPECT_EQ (adapter.microphoneRmsDb(), -42);
    EXPECT_EQ (adapter.microphonePeakDb(), -3);
    EXPECT_TRUE (adapter.isMicrophonePresent());
    adapter.online = false;
    EXPECT_FALSE (adapter.isMicrophonePresent());

    // Converting a NaN to int is undefined in C++, so the getter has to answer it with a fixed
    // value, here 0.
    values.micRms = std::numeric_limits<double>::quiet_NaN();
    adapter.mon.set (values);
    EXPECT_EQ (adapter.microphoneRmsDb(), 0) << "a broken value gives the stated word";
}

// ---- the frames pair shared by two threads ----

TEST_F (RemoteKeys, PollAndLevelCommandsDoNotMixTheirFrames)
{
    std::atomic<int> failedLevels { 0 };
    std::thread levels ([&] {
        for (int i = 0; i < 200; ++i)
            if (! adapter->setStartLevel (-60.0f))
                ++failedLevels;
    });
    int failedPolls = 0;
    for (int i = 0; i < 200; ++i)
        if (! adapter->poll())
            ++failedPolls;
    levels.join();

    EXPECT_EQ (failedLevels.load(), 0);
    EXPECT_EQ (failedPolls, 0);
    // A frame of one thread mixed into the other's would show up as some other string. The order
    // is not checked, since the threads may interleave in any way. 0xC4 is -60 as a signed byte.
    for (const auto& request : frames())
        EXPECT_TRUE (request == "01 08" || request == "01 10 01 05 00 20 C4" || request == "01 33 00") << request;
    EXPECT_EQ (usb->storeCount, 200);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
