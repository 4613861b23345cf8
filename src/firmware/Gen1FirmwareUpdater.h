#pragma once

#include "Gen1FlashContext.h"
#include "Gen1HexImage.h"
#include "hnet/HNetFrame.h"
#include "node/FirmwareUpdaterSeam.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One first-generation loudspeaker's updater. It answers the state check (never an update),
// finds the image of the device's chain and flashes the device directly through the memory
// requests: the firmware handler, then the microcontroller program, a restart on it, the DSP
// part, the confirmation, the serial text and the stored settings read before and written back.
//
// A run blocks its (worker) thread. It stops, failed, at a stop request of the thread or the
// window: between two requests or in a pause, never inside an exchange.
class Gen1FirmwareUpdater : public Gen1UpdaterSeam
{
public:
    static constexpr int kStoredSettingsBytes = 2048;
    static constexpr int kMaxWaitPasses = 200;   // step 9 gives up after this many passes (60 s)

    // Runs read the flash context from the slot (which outlives the updater); without a slot or
    // a context in it, no flash starts.
    explicit Gen1FirmwareUpdater (const firmware::Gen1FlashContextSlot* contextSlot = nullptr);
    ~Gen1FirmwareUpdater() override;

    int getUpdateState (const juce::String& versionText, juce::String& statusText) override;
    bool lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName) override;

    void setEngine (hovHNetEngine* hnetEngine) override { engine = hnetEngine; }
    void setWindow (platform::ProgressReporter* progressWindow) override { window = progressWindow; }
    void setNode (NodeRecord* nodeToFlash) override { node = nodeToFlash; }
    void clearFailed() override { failed.store (false); }
    void fillStoredSettings() override { storedSettings.fill (0xFF); }
    [[nodiscard]] bool openImageStream (const juce::String& imageName) override;
    [[nodiscard]] bool loadImage() override;
    // Keeps the text's bytes up to the first NUL, at most 749 of them.
    void setSerialText (const juce::String& text) override;
    void run() override;
    bool hasFailed() const override { return failed.load(); }

    // ---- the steps of a run; each sets the failure flag and answers false when it fails ----
    [[nodiscard]] bool eraseHandlerSector();
    // All 11 blocks are written and compared; a difference only sets the failure flag.
    [[nodiscard]] bool writeHandlerBlock();
    // Also writes the backup file; a backup that cannot be written is ignored.
    [[nodiscard]] bool readStoredSettings();
    [[nodiscard]] bool initWriting();
    [[nodiscard]] bool eraseFlash();
    [[nodiscard]] bool writeMicroFlash();
    [[nodiscard]] bool writeDspFlash();
    [[nodiscard]] bool confirmUpdate();
    [[nodiscard]] bool writeSerialText();
    [[nodiscard]] bool writeStoredSettings();

    // The text of the latest step (the worker's; read it after the run).
    juce::String statusText() const { return statusText_; }
    // The image as loaded (device addresses 0x0000 to 0x7FFF).
    const firmware::Gen1MemoryImage& memoryImage() const { return image; }

private:
    enum class BusyFlag
    {
        kept,
        cleared
    };

    // ---- run phases ----
    [[nodiscard]] bool updateHandlerAndSaveSettings();
    [[nodiscard]] bool flashMicroPhase();
    void dropAddress();
    [[nodiscard]] bool waitForNodeBack();
    [[nodiscard]] bool flashDspPhase();
    void confirmAndFinish();
    [[nodiscard]] bool restoreStoredSettings();
    void nodeNotFound();
    // Ends the run as failed (answers false); a stop request always clears the busy flag.
    bool endFailed (BusyFlag busyFlag);
    // Sets the failure flag; answers false.
    bool fail();
    void setAdapterBusy (bool busy);

    // ---- requests ----
    // Sends the built request unless a stop was asked for; true when it was acknowledged.
    [[nodiscard]] bool exchangeAcknowledged();
    // Sends the built request whose reply is not looked at; false when it was not sent (a stop
    // request, or the link down), which is logged with the request's name.
    [[nodiscard]] bool sendUnchecked (const char* request);
    void broadcastCommand4();
    [[nodiscard]] bool writeMemory (uint32_t memoryAddress, const uint8_t* bytes, int count);
    [[nodiscard]] bool writeByte (uint32_t memoryAddress, uint8_t value);
    [[nodiscard]] bool eraseSector (uint32_t sectorAddress);
    // Reads `count` bytes into `into`, or only checks the acknowledgement when `into` is null.
    [[nodiscard]] bool readMemory (uint32_t memoryAddress, int count, uint8_t* into);
    // Writes the 308 program blocks to 0x4000 on from the image at `imageStart`.
    [[nodiscard]] bool writeProgramBlocks (uint32_t imageStart);
    uint8_t nodeAddress() const;
    bool hasAddress() const;
    void writeBackupFile();

    // ---- reporting and stopping ----
    bool stopRequested();
    [[nodiscard]] bool pauseUnlessStopped (int milliseconds);
    // The step text becomes the status and is logged; `shown` also puts it in the window.
    void setStep (const juce::String& text, bool shown);
    void showInWindow (const juce::String& text);
    void report (double progress);

    const firmware::Gen1FlashContextSlot* const contextSlot;
    std::optional<firmware::Gen1FlashContext> context;   // copied from the slot when a run starts

    juce::String statusText_;
    NodeRecord* node = nullptr;
    bool restoreSettings = true;
    std::atomic<bool> failed { false };
    bool stopped = false;
    std::unique_ptr<HNetMessage> hnetMessage;
    hovHNetEngine* engine = nullptr;
    platform::ProgressReporter* window = nullptr;
    std::unique_ptr<juce::MemoryInputStream> imageStream;
    std::string serialText;
    firmware::Gen1MemoryImage image {};
    std::array<uint8_t, kStoredSettingsBytes> storedSettings {};
    bool storedSettingsValid = false;
};
