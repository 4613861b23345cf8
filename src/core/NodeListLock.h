#pragma once

#include <mutex>

// The controller's node-list lock: first in the program's lock order. Re-entrant, because the
// setup model's operations run both inside the poll pass that already holds it and on their
// own on the message thread, and they call one another. Every operation that changes or walks
// the node, group or member lists holds it for its whole run; nothing holding the adapter
// lock or a lock further down the order takes it.
class NodeListLock
{
public:
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    bool try_lock() { return mutex.try_lock(); }

private:
    std::recursive_mutex mutex;
};
