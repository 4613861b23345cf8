#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SetupModel;

// Runs the group switches that the reference controller's group key asks for on a thread of its
// own. The poll goes on meanwhile, so the controller's keys pressed during a switch's silence are
// read while it stands, as they are for a switch asked on the message thread.
//
// Only the user's last choice is run: one switch runs and at most one waits. A newer press
// replaces the waiting switch, and a press for the group the running switch takes the studio to
// needs none. A switch asked by another road, or a replaced setup, drops the waiting switch; the
// running one then no longer stands for the user's choice (it ends as it ends, or, handed out but
// not yet begun, never begins).
//
// The mutex is a leaf lock: the switch runs without it, and it may be taken under the node-list
// lock.
class GroupSwitchQueue
{
public:
    // A switch to group `group` (1-based) of the setup it was asked on, held by object.
    struct Ask
    {
        int group = 0;
        std::weak_ptr<SetupModel> setup;
    };
    using Switch = std::function<void (const Ask&)>;

    explicit GroupSwitchQueue (Switch switchGroup);
    ~GroupSwitchQueue() { stop(); }

    GroupSwitchQueue (const GroupSwitchQueue&) = delete;
    GroupSwitchQueue& operator= (const GroupSwitchQueue&) = delete;

    // The user's newest press. The thread starts with the first. Dropped once stopped.
    void ask (Ask press);
    // Drops the waiting switch and lets the running one give way.
    void drop();
    // Asked by the switch as it begins, under the node-list lock: false when it gave way after it
    // was handed out, and is then not to run.
    bool begin();
    // True while a switch runs or waits.
    bool busy() const;
    // Drops the waiting switch, lets the running one end (one not yet begun gives way) and joins
    // the thread. For good: later presses are dropped.
    void stop();

private:
    void runSwitches();
    static bool sameSwitch (const Ask& a, const Ask& b);

    const Switch runSwitch;
    mutable std::mutex mutex;
    std::condition_variable asked;
    std::optional<Ask> waiting;
    std::optional<Ask> running;
    bool runningBegun = false;
    bool runningGaveWay = false;
    bool stopped = false;
    std::thread worker;
};
