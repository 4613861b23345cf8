#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <thread>

namespace platform
{
// One running instance of the program per user and settings folder. The lock is a socket name
// keyed by the user id and the folder; whoever holds it also listens on it, so a later launch
// of the same user on the same folder hands its command line over that channel instead of
// starting, while a launch on another folder (another HOME) runs as a program of its own. Only
// peers of the same user are believed, in both directions.
class UserInstanceLock
{
public:
    enum class Outcome
    {
        acquired,     // this process is the instance; it listens for later launches
        handedOver,   // another instance of this user runs and has the command line now
        unavailable   // neither (the name is held by someone else): start without a lock
    };

    // `name` distinguishes programs (and tests); the user id and `settingsFolder` (as its links
    // resolve when it exists) are added to it.
    UserInstanceLock (const juce::String& name, const juce::File& settingsFolder);
    // Stops listening and frees the name.
    ~UserInstanceLock();

    // Takes the lock, or hands `commandLine` to the instance holding it. `onHandOver` runs on
    // the lock's own thread with each later launch's command line while the lock is held.
    Outcome acquireOrHandOver (const juce::String& commandLine, std::function<void (const juce::String&)> onHandOver);

    UserInstanceLock (const UserInstanceLock&) = delete;
    UserInstanceLock& operator= (const UserInstanceLock&) = delete;

private:
    void listen();
    void serve (int client);

    juce::String socketName;
    std::function<void (const juce::String&)> handOver;
    int listenFd = -1;
    int wakeFds[2] = { -1, -1 };
    std::thread thread;
};
} // namespace platform
