#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace apptest
{
// The cloud stand-in program running as the launch script runs it: in a folder of its own, its
// standard input a pipe this object holds (closing it ends the stand-in), up once it printed its
// ready line and wrote "cloud.json" and "account.json" there. Stopped when the object goes.
class CloudStandInProcess
{
public:
    CloudStandInProcess (const juce::File& program, const juce::File& folder);
    ~CloudStandInProcess();

    // True once the stand-in is ready; false when it did not start or ended early.
    bool isReady() const { return ready; }
    // The host settings for the program's --cloud option.
    juce::File cloudSettings() const { return folder.getChildFile ("cloud.json"); }
    // The account it serves, as it wrote it.
    juce::String emailAddress() const;
    juce::String password() const;

    CloudStandInProcess (const CloudStandInProcess&) = delete;
    CloudStandInProcess& operator= (const CloudStandInProcess&) = delete;

private:
    bool waitForReadyLine (int outputFd);
    juce::var account() const;

    const juce::File folder;
    pid_t pid = -1;
    int inputFd = -1;
    bool ready = false;
};
} // namespace apptest
