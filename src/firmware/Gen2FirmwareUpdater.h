#pragma once

#include "hnet/HNetFrame.h"
#include "node/FirmwareUpdaterSeam.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// One second-generation device's updater: answers the firmware state check and the image
// lookup, and sends an image to the device, which flashes it by itself after the last frame.
// The upload runs on the calling (worker) thread; a state check on the message thread may use
// the same updater meanwhile and touches only the two lookup texts.
class Gen2FirmwareUpdater : public Gen2UpdaterSeam
{
public:
    Gen2FirmwareUpdater();
    ~Gen2FirmwareUpdater() override;

    int getUpdateState (const juce::String& versionText, juce::String& statusText) override;
    [[nodiscard]] bool lookupImage (const juce::String& versionText, juce::String& imageName) override;
    bool isBusy() const override { return busy.load(); }
    [[nodiscard]] bool prepare (std::atomic<int>* address, const juce::String& imageName, hovHNetEngine* engine,
                                platform::ProgressReporter* window) override;
    // True whatever happens; runs the upload only when none runs on this updater.
    [[nodiscard]] bool start() override;

    // The result of the most recent lookup (copies: a check on the message thread may run
    // while an upload reads them).
    juce::String stateText() const;
    juce::String modelName() const;

    bool hasFailed() const override { return failed.load(); }
    // The text of the current step (the worker's; read it after the upload).
    juce::String statusText() const;

    // The checksum the init frame announces: the unsigned byte sum, modulo 2^32, of the whole
    // image, or of its first 200 bytes for the reference controller.
    uint32_t imageChecksum();

private:
    [[nodiscard]] bool openImageStream (const juce::String& name);
    void run();
    [[nodiscard]] bool sendInit();
    void upload();
    void sendManifest();
    void sendFirmwareData();

    bool isReferenceController() const;
    // Starts a frame [address 15 2F step] in the message.
    void beginFrame (uint8_t step);
    // Appends positions up to the budget: image bytes for the first `imageBytes`, zeros after
    // them; every 0x7D or 0x7E byte lowers the budget by one (the engine sends it as two bytes).
    // Returns the positions used.
    int fillPositions (int budget, int imageBytes);
    [[nodiscard]] bool exchangeFrame();
    // Waits, ending early at a stop request; true when the whole time passed and no stop came.
    [[nodiscard]] bool waitUnlessStopped (int milliseconds);
    // True once the worker thread or the window was asked to stop; the upload then ends as failed.
    bool stopRequested();
    // Every step's text is the status; most are also logged, alone or behind a tab.
    void setStatus (const juce::String& text, bool logBehindTab, bool logged = true);
    void report (double progress);
    void showStatus();

    std::atomic<bool> failed { false };
    mutable std::mutex textLock;   // leaf lock around the texts a check may read during an upload
    juce::String stateText_;
    juce::String modelName_;
    juce::String statusText_;
    juce::String imageName;
    std::unique_ptr<juce::MemoryInputStream> imageStream;
    std::unique_ptr<HNetMessage> message;
    hovHNetEngine* engine = nullptr;
    std::atomic<int>* deviceAddress = nullptr;
    std::atomic<bool> busy { false };
    platform::ProgressReporter* progressWindow = nullptr;
    bool stopped = false;   // the running upload saw a stop request (worker thread only)
};
