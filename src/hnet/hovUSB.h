#pragma once

#include "HNetFrame.h"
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

    bool openDevice();
    void closeDevice();
    bool isConnected() const { return connected.load(); }

    // Writes the finished request of the message and reads its reply (or runs a capture).
    void transfer (HNetMessage& message);
    void writeFrameAndRead (HNetMessage& message);
    void readReply (HNetMessage& message);

    // Measurement capture.
    bool isCaptureRequest (HNetMessage& message);
    bool readCapture (HNetMessage& message);
    void writeCaptureWav();
    double getCaptureLevels();
    void getCaptureLevels (double& peakDb, double& meanDb);
    int32_t getCaptureSampleCount() const;
    void setCaptureFile (const juce::String& path);
    // A capture fails once its stream has been silent this long: the sum of the timeouts of the
    // empty reads since its last report. Not scaled by the pause scale.
    static constexpr int kCaptureSilenceLimitMs = 10000;
    // A stream that runs this many reports past the sample buffer's end without its marker fails.
    static constexpr int kCaptureReportsPastBuffer = 5400;
    // Reports read and dropped at most: leftovers of an ended capture, stale input before a request.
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
    static constexpr int kMemoryReplyTimeoutMs = 300;
    static constexpr uint8_t kMemoryCommand = 0x15;

    static constexpr const char* kStateReady = "USB connection ready";
    static constexpr const char* kStateNotOpened = "USB connection could not be opened";

private:
    // Takes one enumeration entry of the given product id; sets kind and report size for
    // every entry of that id. Returns the path to open, or an empty text.
    std::string findDevice (uint16_t productId, int kind, int size);
    void setStateText (const juce::String& text);
    int writeReport (const uint8_t* frameBytes, int count, uint8_t countByte);
    int replyTimeoutFor (const HNetBuffer& request) const;
    // Drops the input reports already waiting (reads with timeout 0), so a late reply or a
    // leftover stream report is not taken for the answer to the next request.
    void discardWaitingInput();

    // Capture (kept together; implemented in hovUSBCapture.cpp).
    void setCaptureDefaults();
    bool readCapture256 (HNetMessage& message, bool broadcast);
    bool readCapture65 (HNetMessage& message, bool broadcast);
    // Reads one report into the input buffer: bytes read, 0 on a timeout, -1 on a failed read.
    // An empty read adds its timeout to `silentMs`; a report sets it back to 0.
    int readCaptureReport (int timeoutMs, int& silentMs);
    // Stores a data report and counts it; false once the stream has run too far past the buffer.
    bool takeDataReport (int sampleCount);
    // A capture that ended other than at its marker: the rest of the stream is read and dropped
    // (until a read finds nothing), so it cannot pass for later replies.
    void drainStream (int timeoutMs);
    // Stores a data report's samples (little-endian from byte 0) as channel 0 with 0 for
    // channel 1; once the buffer is full nothing more is stored and the capture counts as overflowed.
    void storeSamples (int sampleCount);
    // The end marker was read: the file is written, then, after `pauseMs`, the marker's report
    // count is compared with `expectedReports`. True for a complete, good capture.
    bool endAtMarker (int32_t expectedReports, int pauseMs);
    // The stream fell silent after data: what came is written; an overflowed capture still fails.
    bool endAfterSilence();
    // Drops the last 128 samples and writes the file; false, with the capture failed, when no
    // file could be written.
    bool writeCaptureFile();
    void failCapture();

    struct CaptureState
    {
        static constexpr int32_t kBufferSamples = 480000;
        static constexpr int32_t kStartIndex = 10050;
        static constexpr int32_t kChannels = 2;
        static constexpr int32_t kFailedIndex = 100000;  // fails the measurement's length test

        // Allocated once with the transport; nothing is allocated while a capture runs.
        std::unique_ptr<int16_t[]> samples { new int16_t[kBufferSamples] };
        std::atomic<int32_t> writeIndex { kStartIndex };   // read after the exchange without a lock
        int32_t dataReportCounter = 0;                      // data reports of the running capture
        bool overflowed = false;                            // storing reached the buffer's end
        int32_t reportsPastBuffer = 0;                      // data reports that found the buffer full
        mutable std::mutex fileLock;     // guards filePath: it is set from other threads
        juce::String filePath;
    };

    std::unique_ptr<platform::HidBackend> backend;
    platform::UsbAdapterIds ids;
    std::unique_ptr<platform::HidDevice> device;   // written by the open thread only while not connected
    std::atomic<int> deviceKind { kDeviceNone };
    std::atomic<int> reportSize { 65 };
    std::atomic<bool> connected { false };
    bool backendInitialised = false;               // open mutex

    std::mutex transferMutex;   // one request and its reply
    std::mutex openMutex;       // one open attempt
    mutable std::mutex stateTextLock;
    juce::String stateText;

    uint8_t outputReport[kMaxReportSize] {};
    uint8_t inputReport[kMaxReportSize] {};

    CaptureState capture;

    JUCE_DECLARE_NON_COPYABLE (hovUSB)
};
