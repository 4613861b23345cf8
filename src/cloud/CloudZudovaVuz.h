#pragma once

#include "CloudSessionJob.h"

#include <atomic>

class MainController;

// What the window that drives a cloud woofer-extension job hears from its client.
class CloudZudovaVuzOwner
{
public:
    virtual ~CloudZudovaVuzOwner() = default;
    // wext_cal_progress.txt was fetched anew; message thread, inside the client's progress
    // fetch, so it must not wait for the job's worker.
    virtual void readProgressFile() = 0;
};

// One cloud woofer-extension ("RiVoz") optimisation of the takes in the working folder: the
// session job with the woofer-extension values. The results are whatever the result archive
// holds, unpacked into the working folder.
class CloudZudovaVuz : public cloud::CloudSessionJob
{
public:
    static constexpr int kProgressPeriodMs = 2000;

    CloudZudovaVuz (CloudZudovaVuzOwner* owner, MainController& controller);

    juce::String RunCloudZudovaVuz() { return RunJob(); }

    CloudZudovaVuzOwner* const owner;
    juce::File configFile;   // wext_cal_config.txt, required for the upload

    JUCE_DECLARE_NON_COPYABLE (CloudZudovaVuz)
};

namespace cloud
{
// The client of the running woofer-extension job; set and cleared by the driver's worker, read
// by the completion handler only after the worker ended. Null between jobs.
extern std::atomic<CloudZudovaVuz*> cloudZudovaVuzInstance;
} // namespace cloud
