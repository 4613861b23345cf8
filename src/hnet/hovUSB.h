#pragma once

#include "HNetExchange.h"
#include "HNetFrame.h"
#include "hovUSBCapture.h"
#include "platform/HidBackend.h"
#include "platform/UsbAdapterIds.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

// The PC's end of the HNet link: one USB HID device (the network adapter or the reference
// controller). Its thread only opens the device and reopens it after a loss; transfers run
// synchronously on the caller's thread under the transfer mutex.
class hovUSB : public juce::Thread
{
public:
    explicit hovUSB (std::unique_ptr<platform::HidBackend> backend = platform::makeHidapiBackend(),
                     platform::UsbAdapterIds ids = {});
    ~hovUSB() override;

    void run() override;

    [[nodiscard]] bool openDevice();
    void closeDevice();
    bool isConnected() const { return connected.load(); }
    // Counts the opens of the device: a link that was lost and opened again has a new number.
    uint64_t connectionNumber() const { return connections.load(); }

    // Writes the finished request of the message and runs the exchange of the given kind: reads
    // its reply, runs a capture, or reads nothing. Does nothing while not connected.
    [[nodiscard]] hnet::ExchangeOutcome transfer (HNetMessage& message, hnet::ExchangeKind kind);
    [[nodiscard]] hnet::ExchangeOutcome writeFrameAndRead (HNetMessage& message, hnet::ExchangeKind kind);
    [[nodiscard]] hnet::ExchangeOutcome readReply (HNetMessage& message, int timeoutMs);

    // Measurement capture, run by the capture object beside the transport.
    bool isCaptureRequest (HNetMessage& message);
    // Starts a new, empty capture (waits for one under way to end): what is read afterwards is
    // no longer the last capture's.
    void forgetCapture();
    [[nodiscard]] bool readCapture (HNetMessage& message);
    void writeCaptureWav() { capture.writeCaptureWav(); }
    double getCaptureLevels() { return capture.getCaptureLevels(); }
    void getCaptureLevels (double& peakDb, double& meanDb) { capture.getCaptureLevels (peakDb, meanDb); }
    int32_t getCaptureSampleCount() const { return capture.getCaptureSampleCount(); }
    void setCaptureFile (const juce::String& path) { capture.setCaptureFile (path); }

    // Waiting input reports read and dropped before a request at most.
    static constexpr int kMaxDiscardedReports = 5400;

    int getDeviceKind() const { return deviceKind.load(); }
    int getReportSize() const { return reportSize.load(); }
    juce::String getStateText() const;

    static constexpr int kDeviceNone = 0;
    static constexpr int kDevice65 = 1;    // 65-byte reports
    static constexpr int kDevice256 = 2;   // 256-byte reports
    static constexpr int kMaxReportSize = 256;
    static constexpr int kRetryIntervalMs = 500;
    static constexpr int kReplyTimeoutMs = 40;
    static constexpr int kLongReplyTimeoutMs = 300;   // memory requests

    static constexpr const char* kStateReady = "USB connection ready";
    static constexpr const char* kStateNotOpened = "USB connection could not be opened";

private:
    // Takes one enumeration entry of the given product id; sets kind and report size for
    // every entry of that id. Returns the path to open, or an empty text.
    std::string findDevice (uint16_t productId, int kind, int size);
    void setStateText (const juce::String& text);
    [[nodiscard]] int writeReport (const uint8_t* frameBytes, int count, uint8_t countByte);
    // Drops the input reports already waiting (reads with timeout 0), so a late reply or a
    // leftover stream report is not taken for the answer to the next request.
    void discardWaitingInput();
    // One past the last frame byte of the input report just read (`got` bytes); 1 when it holds
    // none. The 65-byte device counts its frame bytes, the 256-byte device sends them to the end.
    int frameBytesEnd (int got) const;
    // Reads and drops the rest of a reply frame that overran the reply buffer, up to its end
    // flag, so that none of it is taken for the answer to the next request.
    void drainRestOfReply (int timeoutMs);

    std::unique_ptr<platform::HidBackend> backend;
    platform::UsbAdapterIds ids;
    std::unique_ptr<platform::HidDevice> device;   // written by the open thread only while not connected
    std::atomic<int> deviceKind { kDeviceNone };
    std::atomic<int> reportSize { 65 };
    std::atomic<bool> connected { false };
    std::atomic<uint64_t> connections { 0 };
    bool backendInitialised = false;               // open mutex

    std::mutex transferMutex;   // one request and its reply
    std::mutex openMutex;       // one open attempt
    mutable std::mutex stateTextLock;
    juce::String stateText;

    uint8_t outputReport[kMaxReportSize] {};
    uint8_t inputReport[kMaxReportSize] {};

    hovUSBCapture capture;

    JUCE_DECLARE_NON_COPYABLE (hovUSB)
};
