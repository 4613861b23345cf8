/*
 * Lets a test follow a firmware update as a sequence of text entries without touching a device.
 * The factory logs each creation, builds the double, runs the test's configure function on it and
 * then gives ownership to the caller, keeping a plain pointer for the test. Both kinds of updater
 * write into the factory's one log, so their calls can be compared in order. Since the updaters
 * hold a reference to that log and count their own destruction in it, the factory must outlive
 * them.
 */
#pragma once

#include "node/FirmwareUpdaterSeam.h"
#include "node/NodeRecord.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Test doubles of the two updaters: they record every call into one shared log.
struct UpdaterLog
{
    std::vector<std::string> calls;
    // Equal values of created and deleted mean that no updater from the factory is still alive.
    int created = 0;
    int deleted = 0;
};

class RecordingGen1Updater : public Gen1UpdaterSeam
{
public:
    explicit RecordingGen1Updater (UpdaterLog& sharedLog) : log (sharedLog) {}
    ~RecordingGen1Updater() override { ++log.deleted; }

    juce::String imageFound;   // empty: the table has no image for the text
    bool imageOpens = true;
    bool imageLoads = true;

    int getUpdateState (const juce::String& versionText, juce::String& statusText) override
    {
        add ("getUpdateState [" + versionText + "]");
        statusText = "Up-to-date";
        return -1;
    }
    bool lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName) override
    {
        // Logged before imageName is overwritten, so the entry shows what the caller passed in,
        // not the image found.
        add ("lookupGen1FirmwareImage [" + versionText + "] " + imageName);
        if (imageFound.isEmpty())
            return false;
        // Reached only with an image set; on false the caller's imageName stays unchanged.
        imageName = imageFound;
        return true;
    }
    // A null pointer gets its own entry, which lets a test check that the engine was taken away
    // again.
    void setEngine (hovHNetEngine* engine) override { add (engine != nullptr ? "setEngine" : "setEngine null"); }
    void setWindow (platform::ProgressReporter* window) override { add (window != nullptr ? "setWindow" : "setWindow null"); }
    // The node is asked for its model code, so unlike the engine and the window it must not be
    // null.
    void setNode (NodeRecord* node) override { add ("setNode " + node->modelCode()); }
    void clearFailed() override { add ("clearFailed"); }
    void fillStoredSettings() override { add ("fillStoredSettings"); }
    bool openImageStream (const juce::String& imageName) override
    {
        add ("openImageStream " + imageName);
        return imageOpens;
    }
    bool loadImage() override
    {
        add ("loadImage");
        return imageLoads;
    }
    void setSerialText (const juce::String& serialText) override { add ("setSerialText " + serialText); }
    void run() override { add ("run"); }
    bool hasFailed() const override { return failed; }

    bool failed = false;   // what hasFailed answers after a run

private:
    void add (const juce::String& call) { log.calls.push_back (call.toStdString()); }
    UpdaterLog& log;
};

class RecordingGen2Updater : public Gen2UpdaterSeam
{
public:
    explicit RecordingGen2Updater (UpdaterLog& sharedLog) : log (sharedLog) {}
    ~RecordingGen2Updater() override { ++log.deleted; }

    juce::String stateText = "Up-to-date.";
    juce::String imageFound = "gen2_image.bin";   // empty: the table has no image for the text
    bool busy = false;
    bool prepares = true;
    std::atomic<int>* keptAddress = nullptr;

    int getUpdateState (const juce::String& versionText, juce::String& statusText) override
    {
        add ("getUpdateState [" + versionText + "]");
        statusText = stateText;
        // The comparison is exact, full stop included: "Update available." gives 1, "Up-to-date."
        // gives 0 and other text gives -1.
        return stateText == "Update available." ? 1 : stateText == "Up-to-date." ? 0 : -1;
    }
    bool lookupImage (const juce::String& versionText, juce::String& imageName) override
    {
        add ("lookupImage [" + versionText + "] " + imageName);
        if (imageFound.isEmpty())
            return false;
        imageName = imageFound;
        return true;
    }
    bool isBusy() const override
    {
        // Pushed directly because add is not const; the log is held by reference, so a const
        // method may still change it.
        log.calls.push_back ("isBusy");
        return busy;
    }
    bool prepare (std::atomic<int>* address, const juce::String& imageName, hovHNetEngine*, platform::ProgressReporter* window) override
    {
        // Keeps the pointer itself, so a test can later read or change the address the caller
        // shares. The entry holds the value at this moment: address 5 without a window gives
        // "prepare 5 gen2_image.bin no window".
        keptAddress = address;
        add ("prepare " + juce::String (address->load()) + " " + imageName + (window != nullptr ? " window" : " no window"));
        return prepares;
    }
    bool start() override
    {
        add ("start");
        return true;
    }
    bool hasFailed() const override { return failed; }

    bool failed = false;   // what hasFailed answers after an upload

private:
    void add (const juce::String& call) { log.calls.push_back (call.toStdString()); }
    UpdaterLog& log;
};

class RecordingFactory : public FirmwareUpdaterFactory
{
public:
    std::unique_ptr<Gen1UpdaterSeam> createGen1() override
    {
        ++log.created;
        log.calls.push_back ("createGen1");
        auto updater = std::make_unique<RecordingGen1Updater> (log);
        // Points to the newest updater only, and is left dangling once the owner destroys it.
        gen1 = updater.get();
        // Runs before the caller gets the updater, so the answers set here hold from its first
        // call.
        if (configureGen1)
            configureGen1 (*updater);
        return updater;
    }
    std::unique_ptr<Gen2UpdaterSeam> createGen2() override
    {
        ++log.created;
        log.calls.push_back ("createGen2");
        auto updater = std::make_unique<RecordingGen2Updater> (log);
        gen2 = updater.get();
        if (configureGen2)
            configureGen2 (*updater);
        return updater;
    }

    UpdaterLog log;
    RecordingGen1Updater* gen1 = nullptr;
    RecordingGen2Updater* gen2 = nullptr;
    std::function<void (RecordingGen1Updater&)> configureGen1;
    std::function<void (RecordingGen2Updater&)> configureGen2;
};
