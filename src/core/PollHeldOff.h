#pragma once

#include <atomic>

// Clears the controller's poll flag for as long as it lives and sets it again afterwards: the
// poll waits without anyone holding the node-list lock across a long operation.
class PollHeldOff
{
public:
    explicit PollHeldOff (std::atomic<bool>& pollAllowed) : flag (pollAllowed) { flag.store (false); }
    ~PollHeldOff() { flag.store (true); }
    PollHeldOff (const PollHeldOff&) = delete;
    PollHeldOff& operator= (const PollHeldOff&) = delete;

private:
    std::atomic<bool>& flag;
};
