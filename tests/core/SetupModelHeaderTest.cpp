/*
 * Checks SetupModel's plain values, its knob reader and what outlives it. The value tests read the
 * defaults of a new setup, push numbers outside the allowed range at it and follow the volume
 * level on to an attached Adapter. The knob test switches the reader on and off and counts this
 * process's threads in /proc to see that one runs or none. The lifetime tests work with copies of
 * the node list, which share their records with the setup.
 */
#include "SetupTestSupport.h"

#include "adapter/Adapter.h"
#include "knob/hovPowerMateUSB.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
using setuptest::OpenSetupModel;

namespace
{
TEST (SetupHeader, DefaultsOfANewSetup)
{
    NodeListLock lock;
    OpenSetupModel setup { lock };
    EXPECT_EQ (setup.adapterSwVersion, "-");
    EXPECT_EQ (setup.theme, "DARK");
    EXPECT_EQ (setup.layoutStyle, "Stereo");
    EXPECT_EQ (setup.gridSize, 7);
    EXPECT_EQ (setup.startupLevel, -60.0f);
    EXPECT_TRUE (setup.startupLevelEnabled);
    EXPECT_EQ (setup.getVolumeLevel(), -60.0f);
    EXPECT_EQ (setup.getMaxLevelLimit(), 0.0f);
    EXPECT_EQ (setup.micReferenceLevel, 70);
    EXPECT_EQ (setup.systemPowerStatus, 1);
    EXPECT_EQ (setup.ledDisable, 100);
    EXPECT_EQ (setup.getInputMode(), 3);
    EXPECT_TRUE (setup.automaticPowerUp);
    EXPECT_TRUE (setup.rfRemoteEnabled);
    EXPECT_EQ (setup.roomWidth, 3.0);
    EXPECT_EQ (setup.roomLength, 4.0);
    EXPECT_EQ (setup.roomHeight, 2.5);
    EXPECT_EQ (setup.groupCount(), 0);
    EXPECT_EQ (setup.getActiveGroupIndex(), 0);
    EXPECT_FALSE (setup.isPowerMateEnabled());
    EXPECT_EQ (setup.getPowerMate(), nullptr);
}

TEST (SetupHeader, SettersClampAndTruncate)
{
    NodeListLock lock;
    OpenSetupModel setup { lock };

    // The limit is kept within -60 to 0: 3 becomes 0 and -75 becomes -60, while -12.5 and both
    // ends pass unchanged.
    const struct { float in, stored; } levels[] { { 3.0f, 0.0f }, { -75.0f, -60.0f }, { -12.5f, -12.5f },
                                                  { 0.0f, 0.0f }, { -60.0f, -60.0f } };
    for (const auto& c : levels)
    {
        setup.setMaxLevelLimit (c.in);
        EXPECT_EQ (setup.getMaxLevelLimit(), c.stored) << c.in;
    }
    // Sets a value inside the range first, so that ignoring the NaN can be told from clamping it
    // to an end.
    setup.setMaxLevelLimit (-12.0f);
    setup.setMaxLevelLimit (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (setup.getMaxLevelLimit(), -12.0f) << "a level that is not a number is ignored";

    setup.setInputMode (1);
    setup.setInputMode (7);
    EXPECT_EQ (setup.getInputMode(), 1) << "7 ignored";
    setup.setInputMode (-1);
    EXPECT_EQ (setup.getInputMode(), 1) << "-1 ignored";
    // Written past the setter, so the getter has to deal with an out-of-range mode itself; it
    // answers 3.
    setup.inputMode = 4;   // as a setup file may give it
    EXPECT_EQ (setup.getInputMode(), 3);
    setup.setInputMode (0);
    EXPECT_EQ (setup.getInputMode(), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Fractions are cut towards zero. NaN and values outside int are listed because a plain cast
    // of them is undefined behaviour in C++; expected are 0 for NaN and the nearest int limit.
    const struct { float in; int stored; } truncated[] { { 2.9f, 2 }, { -2.9f, -2 }, { nan, 0 },
                                                         { 1e20f, std::numeric_limits<int>::max() },
                                                         { -inf, std::numeric_limits<int>::min() } };
    for (const auto& c : truncated)
    {
        SCOPED_TRACE (c.in);
        setup.setZpsDelay (c.in);
        setup.setZpsSensitivity (c.in);
        EXPECT_EQ (setup.zpsDelay, c.stored);
        EXPECT_EQ (setup.zpsSensitivity, c.stored);
        // The largest int has no exact float, so the cast rounds the expected value to 2147483648.
        EXPECT_EQ (setup.getZpsDelay(), (float) c.stored);
    }
}

TEST (SetupHeader, VolumeLevelReachesTheReferenceControllersVolumeRecord)
{
    NodeListLock lock;
    OpenSetupModel setup { lock };
    Adapter adapter;
    // The record is a copy that takes effect when it is set back as a whole, which is why a level
    // change could wipe out max.
    auto record = adapter.volumeSettings();
    record.max = -6.0;
    adapter.vol.set (record);
    setup.setAdapter (&adapter);

    setup.setVolumeLevel (-23.5f);

    EXPECT_EQ (setup.getVolumeLevel(), -23.5f);
    EXPECT_EQ (adapter.volumeSettings().level, -23.5);
    EXPECT_EQ (adapter.volumeSettings().max, -6.0) << "only the level is replaced";
}

// Threads of this process named "PowermateUSB".
int powerMateThreads()
{
    int count = 0;
    // Linux lists each thread as a folder here, with its name in comm. If a thread ends before its
    // comm is read, the name stays empty and isn't counted.
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string name;
        std::getline (comm, name);
        count += name == "PowermateUSB" ? 1 : 0;
    }
    return count;
}

// The count once it settles: a thread names itself after it starts and leaves the task list
// shortly after it ends.
bool powerMateThreadsBecome (int wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (powerMateThreads() != wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // Counts once more after the loop, so running into the time limit gives false unless the count
    // has just arrived.
    return powerMateThreads() == wanted;
}

TEST (SetupKnob, EnablingTwiceKeepsOneReaderAndDisablingOrDestroyingEndsIt)
{
    ASSERT_TRUE (powerMateThreadsBecome (0));
    NodeListLock lock;
    {
        OpenSetupModel setup { lock };
        EXPECT_EQ (setup.setPowerMateEnabled (true), nullptr);
        hovPowerMateUSB* first = setup.getPowerMate();
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (setup.setPowerMateEnabled (true), nullptr);
        EXPECT_EQ (setup.getPowerMate(), first) << "the reader is kept";
        EXPECT_TRUE (setup.isPowerMateEnabled());
        EXPECT_TRUE (powerMateThreadsBecome (1));

        // The returned owner is a temporary, so the reader is deleted at the end of this statement
        // and first is no longer valid.
        EXPECT_EQ (setup.setPowerMateEnabled (false).get(), first) << "handed back to be deleted";
        EXPECT_EQ (setup.getPowerMate(), nullptr);
        EXPECT_FALSE (setup.isPowerMateEnabled());
        EXPECT_TRUE (powerMateThreadsBecome (0));

        // Started again and left running, so that the setup's end at the closing brace has a
        // reader to stop.
        setup.createPowerMate();
        EXPECT_TRUE (powerMateThreadsBecome (1));
    }
    EXPECT_TRUE (powerMateThreadsBecome (0)) << "the destructor ends it";
}

// ---- lifetimes ----

class SetupLifetime : public setuptest::SetupFixture
{
};

TEST_F (SetupLifetime, NodeListCopyOutlivesTheSetupWithoutModels)
{
    // Declared outside the block so that the shared records survive the setup, whose group
    // members, and with them the models, go away.
    std::vector<std::shared_ptr<NodeRecord>> copy;
    {
        NodeListLock lock;
        OpenSetupModel replaced { lock };
        replaced.setEngine (&engine());
        replaced.addGroup();
        ASSERT_TRUE (replaced.addNode (addAddressedDevice (0x720001, "V830A")));
        copy = replaced.copyNodeList();
        ASSERT_EQ (copy.size(), 1u);
        ASSERT_NE (copy[0]->model(), nullptr);
    }
    EXPECT_EQ (copy[0]->model(), nullptr) << "detached, not freed";
    EXPECT_EQ (copy[0]->uniqueId(), 0x720001);
    // The class name reads empty once the node has no model.
    EXPECT_EQ (copy[0]->className(), "");
}

TEST_F (SetupLifetime, LedStateReachesEveryNode)
{
    setup.addGroup();
    ASSERT_TRUE (setup.addNode (addAddressedDevice (0x720010, "V830A")));
    ASSERT_TRUE (setup.addNode (addAddressedDevice (0x720011, "T630A")));
    setup.setLedStateAll (1);
    EXPECT_EQ (setup.getLedState(), 1);
    for (const auto& each : setup.copyNodeList())
        EXPECT_EQ (each->ledsOff(), 1);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
