// The queue of the switches the reference controller's group key asks for: only the user's last
// choice runs after the running switch, a choice by another road drops the waiting one, and a
// switch handed out but not yet begun gives way to a later choice.
#include "core/GroupSwitchQueue.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
using Ask = GroupSwitchQueue::Ask;
using Texts = std::vector<std::string>;
constexpr auto kPatience = std::chrono::seconds (30);

// Runs the queue's switches as the controller does: each asks begin() as it starts and runs only
// when it may. Notes each switch that began as its group and setup ("2A"); the next switch handed
// out can be held before it asks or once it began.
class Switches
{
public:
    enum class Hold
    {
        none,
        beforeBegin,
        afterBegin
    };

    ~Switches()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            closing = true;
        }
        changed.notify_all();
        queue.stop();
    }

    // "2A": group 2 of setup A; "drop": a choice by another road.
    void step (const std::string& text)
    {
        if (text == "drop")
        {
            queue.drop();
            return;
        }
        queue.ask ({ text[0] - '0', text[1] == 'A' ? setupA : setupB });
    }

    // The next switch handed out waits at `where` until letGo().
    void holdNext (Hold where)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        nextHold = where;
    }

    // Waits until a switch stands at its hold.
    ::testing::AssertionResult heldThere()
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (changed.wait_for (lock, kPatience, [this] { return holdsReached > holdsLetGo; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no switch came to its hold; began: " << ::testing::PrintToString (began);
    }

    // The first switch, to group 2 of setup A, held once it began.
    ::testing::AssertionResult firstSwitchHeld()
    {
        holdNext (Hold::afterBegin);
        step ("2A");
        return heldThere();
    }

    // Takes `steps`, lets every switch go and tells which began, in order.
    ::testing::AssertionResult takeThenEnd (const Texts& steps, const Texts& expectedToBegin)
    {
        for (const auto& text : steps)
            step (text);
        letGo();
        if (auto ended = allEnded(); ! ended)
            return ended;
        const Texts begun = beganSoFar();
        if (begun == expectedToBegin)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "began " << ::testing::PrintToString (begun);
    }

    void letGo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            holdsLetGo = holdsReached;
        }
        changed.notify_all();
    }

    ::testing::AssertionResult allEnded()
    {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (queue.busy())
        {
            if (std::chrono::steady_clock::now() > until)
                return ::testing::AssertionFailure() << "the switches did not end; began: " << ::testing::PrintToString (beganSoFar());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return ::testing::AssertionSuccess();
    }

    Texts beganSoFar()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return began;
    }

private:
    void run (const Ask& press)
    {
        Hold hold = Hold::none;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            hold = std::exchange (nextHold, Hold::none);
        }
        if (hold == Hold::beforeBegin)
            waitHere();
        if (! queue.begin())
            return;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            began.push_back (std::to_string (press.group) + (press.setup.lock() == setupA ? "A" : "B"));
        }
        if (hold == Hold::afterBegin)
            waitHere();
    }

    void waitHere()
    {
        std::unique_lock<std::mutex> lock (mutex);
        const int mine = ++holdsReached;
        changed.notify_all();
        changed.wait (lock, [this, mine] { return holdsLetGo >= mine || closing; });
    }

    NodeListLock nodeListLock;
    const std::shared_ptr<SetupModel> setupA = std::make_shared<SetupModel> (nodeListLock);
    const std::shared_ptr<SetupModel> setupB = std::make_shared<SetupModel> (nodeListLock);
    std::mutex mutex;
    std::condition_variable changed;
    Hold nextHold = Hold::none;
    int holdsReached = 0;
    int holdsLetGo = 0;
    bool closing = false;
    Texts began;

public:
    // Last: it goes first, while what its thread uses is still there.
    GroupSwitchQueue queue { [this] (const Ask& press) { run (press); } };
};

// Steps ("1A": a press for group 1 of setup A; "drop": a choice by another road) and the switches
// that began, in order.
struct Case
{
    const char* name;
    Texts steps;
    Texts began;
};

// The first switch, to group 2 of setup A, runs (held once it began) while the steps come.
TEST (GroupSwitchQueue, WhileASwitchRunsOnlyTheLastChoiceRunsAfterIt)
{
    const Case cases[] = {
        { "a press for another group", { "1A" }, { "2A", "1A" } },
        { "presses back and forth, the last for another group", { "1A", "2A", "1A" }, { "2A", "1A" } },
        { "the waiting switch's group pressed again", { "1A", "1A" }, { "2A", "1A" } },
        { "presses back and forth, the last for the running switch's group", { "1A", "2A", "1A", "2A" }, { "2A" } },
        { "the running switch's group pressed again", { "2A" }, { "2A" } },
        { "its number pressed on another setup", { "2B" }, { "2A", "2B" } },
        { "a press, then a choice by another road", { "1A", "drop" }, { "2A" } },
        { "a choice by another road, then a press", { "1A", "drop", "1A" }, { "2A", "1A" } },
        // The choice took the studio elsewhere: the running switch no longer goes where it wants.
        { "a choice by another road, then the running switch's group pressed", { "drop", "2A" }, { "2A", "2A" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Switches switches;
        ASSERT_TRUE (switches.firstSwitchHeld());
        EXPECT_TRUE (switches.takeThenEnd (c.steps, c.began));
    }
}

// The first switch (2A) has ended and the press that waited meanwhile (1A) is handed out: what
// comes before it begins decides whether it runs.
TEST (GroupSwitchQueue, ASwitchHandedOutButNotBegunGivesWayToALaterChoice)
{
    const Case cases[] = {
        { "nothing", {}, { "2A", "1A" } },
        { "a choice by another road", { "drop" }, { "2A" } },
        { "a press for another group", { "3A" }, { "2A", "3A" } },
        { "a press for its group", { "1A" }, { "2A", "1A" } },
        { "a press for its number on another setup", { "1B" }, { "2A", "1B" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Switches switches;
        ASSERT_TRUE (switches.firstSwitchHeld());
        switches.step ("1A");
        switches.holdNext (Switches::Hold::beforeBegin);
        switches.letGo();
        ASSERT_TRUE (switches.heldThere());
        EXPECT_TRUE (switches.takeThenEnd (c.steps, c.began));
    }
}
} // namespace
} // namespace TAV_FILE_ID
