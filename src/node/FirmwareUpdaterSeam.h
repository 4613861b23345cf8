#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class hovHNetEngine;
class NodeRecord;
namespace platform
{
class ProgressReporter;
}

// What a node record needs of the two firmware updaters. The firmware-update subsystem
// provides the real updaters through a FirmwareUpdaterFactory; the node only drives them.

// Flashes a first-generation loudspeaker. The node prepares it step by step (target, image,
// serial text) and then runs the whole sequence on the calling worker thread.
class Gen1UpdaterSeam
{
public:
    virtual ~Gen1UpdaterSeam() = default;

    // Always -1 with the status text "Up-to-date": first-generation devices are never offered
    // an update by the state check.
    virtual int getUpdateState (const juce::String& versionText, juce::String& statusText) = 0;
    // The first-generation version table: sets imageName only when an image matches.
    virtual bool lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName) = 0;

    virtual void setEngine (hovHNetEngine* engine) = 0;
    virtual void setWindow (platform::ProgressReporter* window) = 0;
    virtual void setNode (NodeRecord* node) = 0;
    virtual void clearFailed() = 0;
    // Fills the stored-settings buffer with 0xFF before a run.
    virtual void fillStoredSettings() = 0;
    // False when no embedded image of that name exists or it is empty.
    [[nodiscard]] virtual bool openImageStream (const juce::String& imageName) = 0;
    // Reads, descrambles and parses the opened image; false on failure.
    [[nodiscard]] virtual bool loadImage() = 0;
    // The text written back into the device at the end of the run.
    virtual void setSerialText (const juce::String& serialText) = 0;
    // The whole flash sequence; blocks the calling thread.
    virtual void run() = 0;
    // Whether the last run ended without a flashed device.
    virtual bool hasFailed() const = 0;
};

// Uploads an image to a second-generation device, which flashes itself.
class Gen2UpdaterSeam
{
public:
    virtual ~Gen2UpdaterSeam() = default;

    // 1 "Update available.", 0 "Up-to-date.", -1 any other outcome of the table lookup.
    virtual int getUpdateState (const juce::String& versionText, juce::String& statusText) = 0;
    // The second-generation version table: sets the image name and the updater's status text.
    [[nodiscard]] virtual bool lookupImage (const juce::String& versionText, juce::String& imageName) = 0;
    // True while an upload runs on this updater.
    virtual bool isBusy() const = 0;
    // Keeps the pointer to the device's address for the whole upload (the address is read
    // through it), the engine and the window, and opens the image; false when it cannot.
    [[nodiscard]] virtual bool prepare (std::atomic<int>* address, const juce::String& imageName, hovHNetEngine* engine,
                                        platform::ProgressReporter* window) = 0;
    // Runs the upload on the calling thread unless one is already running.
    [[nodiscard]] virtual bool start() = 0;
    // Whether the last upload ended before the device took the whole image.
    virtual bool hasFailed() const = 0;
};

// Creates the updaters a node owns. A factory may return null: the node then has no updater.
class FirmwareUpdaterFactory
{
public:
    virtual ~FirmwareUpdaterFactory() = default;
    virtual std::unique_ptr<Gen1UpdaterSeam> createGen1() = 0;
    virtual std::unique_ptr<Gen2UpdaterSeam> createGen2() = 0;

    // The factory new node records use; null until the firmware-update subsystem installs one.
    static FirmwareUpdaterFactory* installed();
    static void install (FirmwareUpdaterFactory* factory);
};
