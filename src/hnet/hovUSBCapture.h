#pragma once

#include "HNetExchange.h"
#include "HNetFrame.h"
#include "platform/HidBackend.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Measurement capture: after a measurement request the adapter streams the microphone samples
// in place of a reply. They are collected into the sample buffer and written as a 48 kHz, 16-bit,
// two-channel WAV file. Runs inside the transport's exchange, under its transfer mutex; the file
// path may be set and the results read from other threads.
class hovUSBCapture
{
public:
    hovUSBCapture();

    // A request whose command is the operating mode and whose mode is the measurement.
    static bool isMeasurementRequest (const HNetBuffer& request);

    // A new capture: stores from the start index again.
    void begin();

    struct Result
    {
        hnet::ExchangeOutcome outcome; // of the request: its first report refused, absent or taken
        bool captured;                 // a complete capture was stored and written
    };
    // Reads the stream of the request in `message` (its written request in tx, the reply frame
    // into rx) from the open device; the reader follows the report size (256 or 65).
    [[nodiscard]] Result read (platform::HidDevice& device, int reportSize, HNetMessage& message);

    void writeCaptureWav();
    double getCaptureLevels();
    void getCaptureLevels (double& peakDb, double& meanDb);
    int32_t getCaptureSampleCount() const;
    void setCaptureFile (const juce::String& path);

    // A capture fails once its stream has been silent this long: the sum of the timeouts of the
    // empty reads since its last report. Not scaled by the pause scale.
    static constexpr int kSilenceLimitMs = 10000;
    // A stream that runs this many reports past the sample buffer's end without its marker fails.
    static constexpr int kReportsPastBuffer = 5400;
    // Reports of an ended stream read and dropped at most.
    static constexpr int kMaxDrainedReports = 5400;

    static constexpr int32_t kBufferSamples = 480000;
    static constexpr int32_t kStartIndex = 10050;
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kFailedIndex = 100000;  // fails the measurement's length test

private:
    [[nodiscard]] Result read256 (HNetMessage& message, bool broadcast);
    [[nodiscard]] Result read65 (HNetMessage& message, bool broadcast);
    // Reads one report into the input buffer: bytes read, 0 on a timeout, -1 on a failed read.
    // An empty read adds its timeout to `silentMs`; a report sets it back to 0.
    [[nodiscard]] int readReport (int timeoutMs, int& silentMs);
    // Stores a data report and counts it; false once the stream has run too far past the buffer.
    [[nodiscard]] bool takeDataReport (int sampleCount);
    // A capture that ended other than at its marker: the rest of the stream is read and dropped
    // (until a read finds nothing), so it cannot pass for later replies.
    void drainStream (int timeoutMs);
    Result failAndDrain (int dataTimeoutMs);
    // Stores a data report's samples (little-endian from byte 0) as channel 0 with 0 for
    // channel 1; once the buffer is full nothing more is stored and the capture counts as overflowed.
    void storeSamples (int sampleCount);
    // The end marker was read: the file is written, then, after `pauseMs`, the marker's report
    // count is compared with `expectedReports`. True for a complete, good capture.
    [[nodiscard]] bool endAtMarker (int32_t expectedReports, int pauseMs);
    // The stream fell silent after data: what came is written; an overflowed capture still fails.
    [[nodiscard]] bool endAfterSilence();
    // Drops the last 128 samples and writes the file; false, with the capture failed, when no
    // file could be written.
    [[nodiscard]] bool writeCaptureFile();
    void failCapture();

    static constexpr int kMaxReportSize = 256;

    // Allocated once; nothing is allocated while a capture runs.
    std::unique_ptr<int16_t[]> samples { new int16_t[kBufferSamples] };
    std::atomic<int32_t> writeIndex { kStartIndex };   // read after the exchange without a lock
    int32_t dataReportCounter = 0;                      // data reports of the running capture
    bool overflowed = false;                            // storing reached the buffer's end
    int32_t reportsPastBuffer = 0;                      // data reports that found the buffer full
    mutable std::mutex fileLock;                        // guards filePath: it is set from other threads
    juce::String filePath;

    // The device and report size of the running capture.
    platform::HidDevice* device = nullptr;
    int reportSize = 65;
    uint8_t inputReport[kMaxReportSize] {};

    JUCE_DECLARE_NON_COPYABLE (hovUSBCapture)
};
