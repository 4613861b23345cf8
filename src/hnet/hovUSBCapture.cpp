/*
 * Records the samples an HID device streams after a measurement request, keeps them as two-channel
 * audio behind a fixed lead-in and writes them to a WAV file. A capture starts with begin, then
 * read picks a loop by report size; both loops take a first report, store the data reports after
 * it and end at a marker, on a failure or after silence. The write index is the state they share:
 * it tells where the next sample goes and how much of the buffer counts, and a reserved value in
 * it means the capture failed. The file and the levels are both made from the buffer up to that
 * index.
 */
#include "hovUSBCapture.h"

#include "HNetCommand.h"

#include "platform/Pause.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{
constexpr uint8_t kMeasurementMode = 0x05; // operating mode of a measurement request (byte 2)

// Positions count buffer entries with both channels interleaved, so the mark's 48 entries are 24
// frames, or 0.5 ms at 48 kHz.
constexpr int32_t kLeadInSilentSamples = 10000;
constexpr int32_t kLeadInMarkEnd = 10048;    // samples 10000..10047 hold the mark
constexpr int16_t kLeadInMark = 0x6FFF;
// Levels start right behind the mark. If it were included, even a silent capture would show a peak
// of 0x6FFF / 32767, about -1.2 dB.
constexpr int32_t kLevelFirstSample = 10048;
constexpr int32_t kDroppedTailSamples = 128;
constexpr double kFullScale = 32767.0;
constexpr double kNoLevelDb = -120.0;

constexpr int kFirstReportTimeoutMs = 40;
constexpr int kDataTimeout256Ms = 60;
constexpr int kDataTimeout65Ms = 20;
constexpr int kPauseAfterMarkerMs = 500;
constexpr int kSamplesPerReport256 = 128;
constexpr int kSamplesPerReport65 = 32;

constexpr uint8_t kMarkerBytes[] = { 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E, 0xF5, 0x55, 0xF5, 0x55 }; // report bytes 1..10
constexpr int kMarkerCountHigh = 13;
constexpr int kMarkerCountLow = 14;

constexpr int kSampleRate = 48000;
constexpr int kWavChannels = 2;
constexpr int kBitsPerSample = 16;
constexpr int kBytesPerFrame = kWavChannels * kBitsPerSample / 8;

void logCapture (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

// Byte 0 is left out of the comparison; all ten bytes after it must match, otherwise the report is
// stored as samples.
bool isEndMarker (const uint8_t* report)
{
    return std::memcmp (report + 1, kMarkerBytes, sizeof (kMarkerBytes)) == 0;
}

// The high byte comes first, unlike in the samples: 0x01 and 0x2C give 300 reports.
int32_t markerReportCount (const uint8_t* report)
{
    return (int32_t) ((report[kMarkerCountHigh] << 8) | report[kMarkerCountLow]);
}

// The reply frame of a capture's first report: bytes 1 .. end - 1, up to and including the
// first end flag after the status byte (byte 2).
void takeFirstReportFrame (const uint8_t* report, int end, HNetBuffer& rx)
{
    for (int i = 1; i < end && rx.position < rx.capacity; ++i)
    {
        rx.append (report[i]);
        if (i > 2 && report[i] == hnet::kEndFlag)
            break;
    }
    rx.length = rx.position;
}

void putLe16 (uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t) (value & 0xFF);
    at[1] = (uint8_t) ((value >> 8) & 0xFF);
}

void putLe32 (uint8_t* at, uint32_t value)
{
    putLe16 (at, value & 0xFFFF);
    putLe16 (at + 2, value >> 16);
}

// Writes the header and the first 2 * `frames` samples; false when any write fails.
bool writeWav (std::FILE* file, const int16_t* samples, int32_t frames)
{
    const uint32_t dataSize = (uint32_t) frames * kBytesPerFrame;
    uint8_t header[44];
    std::memcpy (header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36. For 48000
    // frames the data takes 192000 bytes and this field holds 192036.
    putLe32 (header + 4, dataSize + 36);
    std::memcpy (header + 8, "WAVEfmt ", 8);
    putLe32 (header + 16, 16);
    putLe16 (header + 20, 1);
    putLe16 (header + 22, kWavChannels);
    putLe32 (header + 24, kSampleRate);
    putLe32 (header + 28, kSampleRate * kBytesPerFrame);
    putLe16 (header + 32, kBytesPerFrame);
    putLe16 (header + 34, kBitsPerSample);
    std::memcpy (header + 36, "data", 4);
    putLe32 (header + 40, dataSize);
    if (std::fwrite (header, 1, sizeof (header), file) != sizeof (header))
        return false;

    // Samples go out in blocks of up to 2048, byte by byte through putLe16, so the file is
    // little-endian whatever the host's byte order.
    uint8_t chunk[4096];
    const int32_t total = frames * kWavChannels;
    for (int32_t at = 0; at < total;)
    {
        const int32_t n = std::min<int32_t> (total - at, (int32_t) sizeof (chunk) / 2);
        for (int32_t i = 0; i < n; ++i)
            putLe16 (chunk + 2 * i, (uint16_t) samples[at + i]);
        if (std::fwrite (chunk, 2, (size_t) n, file) != (size_t) n)
            return false;
        at += n;
    }
    return true;
}
} // namespace

hovUSBCapture::hovUSBCapture()
{
    std::fill (samples.get(), samples.get() + kBufferSamples, (int16_t) 0);
    // The lead-in is written only here and begin does not restore it, so kStartIndex must not lie
    // below kLeadInMarkEnd, or the first samples stored would overwrite the mark.
    std::fill (samples.get() + kLeadInSilentSamples, samples.get() + kLeadInMarkEnd, kLeadInMark);
}

bool hovUSBCapture::isMeasurementRequest (const HNetBuffer& request)
{
    return request.data[1] == toByte (HNetCommand::OperatingMode) && request.data[2] == kMeasurementMode;
}

// Needed before each capture because read resets only the report counter: without it new samples
// would be appended to the last capture and its overflow state would carry over. Old samples stay
// in the buffer, but the index keeps them out of the file and the levels.
void hovUSBCapture::begin()
{
    writeIndex.store (kStartIndex);
    dataReportCounter = 0;
    overflowed = false;
    reportsPastBuffer = 0;
}

// The device is borrowed for this call only, so the pointer is cleared before returning. The size
// is capped at kMaxReportSize, and anything smaller than that goes to the 65-byte loop.
hovUSBCapture::Result hovUSBCapture::read (platform::HidDevice& hidDevice, int size, HNetMessage& message)
{
    dataReportCounter = 0;
    message.rx.clear();
    device = &hidDevice;
    reportSize = std::min (size, kMaxReportSize);
    const bool broadcast = message.tx.data[0] == hnet::kBroadcast;
    const Result result = reportSize == kMaxReportSize ? read256 (message, broadcast) : read65 (message, broadcast);
    device = nullptr;
    return result;
}

// silentMs adds up the timeouts of successive empty reads, and any report sets it back to 0. A
// failed read leaves it unchanged, so callers must test for a negative result themselves.
int hovUSBCapture::readReport (int timeoutMs, int& silentMs)
{
    const int got = device->readTimeout (inputReport, (size_t) reportSize, timeoutMs);
    if (got == 0)
        silentMs += timeoutMs;
    else if (got > 0)
    {
        silentMs = 0;
        // A short read leaves no stale bytes of the previous report behind.
        std::memset (inputReport + got, 0, sizeof (inputReport) - (size_t) got);
    }
    return got;
}

// Reads on until the device pauses for one timeout, so that the rest of a stream is not taken for
// the answer to a later request. It overwrites inputReport, so anything needed from the last
// report must be taken before the call.
void hovUSBCapture::drainStream (int timeoutMs)
{
    int silentMs = 0;
    for (int drained = 0; drained < kMaxDrainedReports; ++drained)
        if (readReport (timeoutMs, silentMs) <= 0)
            break;
}

// The report that fills the buffer only sets overflowed; the ones after it are counted here.
// Reading goes on for a limited number of them, which gives the stream a chance to reach its
// marker, and then false tells the loop to give up.
bool hovUSBCapture::takeDataReport (int sampleCount)
{
    if (overflowed)
        ++reportsPastBuffer;
    ++dataReportCounter;
    storeSamples (sampleCount);
    return reportsPastBuffer < kReportsPastBuffer;
}

// Ends a capture whose stream started but stopped other than at its marker.
hovUSBCapture::Result hovUSBCapture::failAndDrain (int dataTimeoutMs)
{
    failCapture();
    drainStream (dataTimeoutMs);
    return Result { hnet::ExchangeOutcome::Acknowledged, false };
}

hovUSBCapture::Result hovUSBCapture::read256 (HNetMessage& message, bool broadcast)
{
    using hnet::ExchangeOutcome;
    HNetBuffer& rx = message.rx;
    int silentMs = 0;

    int got = 0;
    if (broadcast)
    {
        // No reply frame: the first report is read as a data report, however late it starts.
        do
            got = readReport (kDataTimeout256Ms, silentMs);
        while (got == 0 && silentMs < kSilenceLimitMs);
        if (got <= 0)
        {
            failCapture();
            drainStream (kDataTimeout256Ms);
            return { ExchangeOutcome::NoReply, false };
        }
        // This report is counted but its samples are not stored. The count has to include it to
        // agree with the one in the end marker.
        ++dataReportCounter;
    }
    else
    {
        // No first report, or a refusal: the request failed and nothing was captured.
        got = readReport (kFirstReportTimeoutMs, silentMs);
        if (got <= 0 || inputReport[2] != hnet::kAck)
        {
            drainStream (kDataTimeout256Ms);
            return { got <= 0 ? ExchangeOutcome::NoReply : ExchangeOutcome::Refused, false };
        }
    }
    takeFirstReportFrame (inputReport, got, rx);

    for (;;)
    {
        // Until a report has been counted, timeouts of 60 ms add up to the silence limit. After
        // that two in a row, 120 ms, end the capture without a marker, so there is no sent count
        // to compare.
        got = readReport (kDataTimeout256Ms, silentMs);
        // After data, a timed-out read is repeated once; a second timeout ends a complete capture.
        if (got == 0 && dataReportCounter > 0)
        {
            got = readReport (kDataTimeout256Ms, silentMs);
            if (got == 0)
                return { ExchangeOutcome::Acknowledged, endAfterSilence() };
        }
        if (got < 0)
            return failAndDrain (kDataTimeout256Ms);
        if (got == 0)
        {
            if (silentMs >= kSilenceLimitMs)
                return failAndDrain (kDataTimeout256Ms);
            continue;
        }
        if (isEndMarker (inputReport))
            return { ExchangeOutcome::Acknowledged, endAtMarker (dataReportCounter, kPauseAfterMarkerMs) };
        if (! takeDataReport (kSamplesPerReport256))
            return failAndDrain (kDataTimeout256Ms);
    }
}

hovUSBCapture::Result hovUSBCapture::read65 (HNetMessage& message, bool broadcast)
{
    using hnet::ExchangeOutcome;
    HNetBuffer& rx = message.rx;
    int silentMs = 0;

    // No first report, or a refusal (a broadcast's too): the request failed, nothing was captured.
    const int first = readReport (kFirstReportTimeoutMs, silentMs);
    if (first <= 0 || inputReport[2] != hnet::kAck)
    {
        drainStream (kDataTimeout65Ms);
        return { first <= 0 ? ExchangeOutcome::NoReply : ExchangeOutcome::Refused, false };
    }
    // The low seven bits of byte 0 count the frame bytes: a count of 5 gives an end of 6, so bytes
    // 1 to 5 are copied.
    takeFirstReportFrame (inputReport, std::min (reportSize, (inputReport[0] & 0x7F) + 1), rx);

    // Pauses are read through; only the silence limit, a failed read or the length ends early.
    for (;;)
    {
        const int got = readReport (kDataTimeout65Ms, silentMs);
        if (got < 0)
            return failAndDrain (kDataTimeout65Ms);
        if (got == 0)
        {
            if (silentMs >= kSilenceLimitMs)
                return failAndDrain (kDataTimeout65Ms);
            continue;
        }
        // This loop never counted the first report, so for a broadcast it is added here; read256
        // counts it when it arrives.
        if (isEndMarker (inputReport))
            return { ExchangeOutcome::Acknowledged, endAtMarker (dataReportCounter + (broadcast ? 1 : 0), 0) };
        if (! takeDataReport (kSamplesPerReport65))
            return failAndDrain (kDataTimeout65Ms);
    }
}

// Samples start at byte 0 of the report, low byte first: 0x34 0x12 becomes 0x1234. Each one fills
// the first channel of a frame and the second is set to 0. When no whole frame fits, the rest of
// the report is dropped and overflowed is set.
void hovUSBCapture::storeSamples (int sampleCount)
{
    int16_t* stored = samples.get();
    int32_t index = writeIndex.load();
    for (int i = 0; i < sampleCount; ++i)
    {
        if (index + kChannels > kBufferSamples)
        {
            overflowed = true;
            break;
        }
        stored[index] = (int16_t) (inputReport[2 * i] | (inputReport[2 * i + 1] << 8));
        stored[index + 1] = 0;
        index += kChannels;
    }
    writeIndex.store (index);
}

// The marker's count is read from inputReport first, while the marker is still the last report.
// The file is written before the counts are compared, so a capture with lost reports leaves a file
// behind but is still marked failed.
bool hovUSBCapture::endAtMarker (int32_t expectedReports, int pauseMs)
{
    const int32_t sentReports = markerReportCount (inputReport);
    const bool written = writeCaptureFile();
    if (pauseMs > 0)
        platform::pause (pauseMs);
    if (! written)
        return false;
    if (sentReports != expectedReports || overflowed)
    {
        failCapture();
        return false;
    }
    return true;
}

bool hovUSBCapture::endAfterSilence()
{
    if (! writeCaptureFile())
        return false;
    if (overflowed)
    {
        failCapture();
        return false;
    }
    return true;
}

// Failure has no flag of its own. It replaces the write index, so getCaptureSampleCount returns
// the reserved value and the length of the capture is lost.
void hovUSBCapture::failCapture()
{
    writeIndex.store (kFailedIndex);
}

void hovUSBCapture::writeCaptureWav()
{
    (void) writeCaptureFile();   // a failed write marks the capture failed
}

bool hovUSBCapture::writeCaptureFile()
{
    // The shortened index is stored back, so the levels and the sample count match the file: 20000
    // becomes 19872. The lower bound keeps a very small or negative index from giving a negative
    // frame count.
    const int32_t index = std::max<int32_t> (0, writeIndex.load() - kDroppedTailSamples);
    writeIndex.store (index);
    const int32_t frames = index / kChannels;

    juce::String path;
    {
        // The path is copied so that the lock is not held during the slow file write.
        std::lock_guard<std::mutex> lock (fileLock);
        path = filePath;
    }
    if (path.isEmpty())
    {
        logCapture ("No capture file set: the capture was not written.");
        failCapture();
        return false;
    }

    const std::string name = path.toStdString();
    bool written = false;
    if (std::FILE* file = std::fopen (name.c_str(), "wb"))
    {
        written = writeWav (file, samples.get(), frames);
        // fclose stands first so that it runs even after a failed write. Its result counts because
        // buffered data may only reach the disk at that point.
        written = std::fclose (file) == 0 && written;
    }
    if (written)
        return true;

    // A part-written file would pass for a measurement; only a regular file is removed, never a device.
    std::error_code error;
    const bool removed = std::filesystem::is_regular_file (name, error) && std::filesystem::remove (name, error);
    logCapture ("Capture file could not be written" + juce::String (removed ? " and was removed: " : ": ") + path);
    failCapture();
    return false;
}

double hovUSBCapture::getCaptureLevels()
{
    double peakDb = kNoLevelDb;
    double meanDb = kNoLevelDb;
    getCaptureLevels (peakDb, meanDb);
    return peakDb;
}

void hovUSBCapture::getCaptureLevels (double& peakDb, double& meanDb)
{
    peakDb = kNoLevelDb;
    meanDb = kNoLevelDb;
    const int32_t end = std::min (writeIndex.load(), kBufferSamples);
    if (end <= kLevelFirstSample)
        return;

    // The check above guarantees at least one pass through the loop, so the division by count is
    // never by zero. Steps of kChannels from an even start stay on the channel that carries the
    // signal.
    const int16_t* stored = samples.get();
    int peak = stored[kLevelFirstSample];
    double sumOfSquares = 0.0;
    int32_t count = 0;
    for (int32_t i = kLevelFirstSample; i < end; i += kChannels)
    {
        const double value = stored[i] / kFullScale;
        peak = std::max (peak, (int) stored[i]);
        sumOfSquares += value * value;
        ++count;
    }

    // The logarithm needs a value above 0. The smallest peak, 1, gives about -90.3 dB, so only the
    // mean, which averaging can push below -120 dB, needs the lower limit.
    if (peak > 0)
        peakDb = 20.0 * std::log10 (peak / kFullScale);
    const double rms = std::sqrt (sumOfSquares / count);
    if (rms > 0.0)
        meanDb = std::max (kNoLevelDb, 20.0 * std::log10 (rms));
}

int32_t hovUSBCapture::getCaptureSampleCount() const
{
    return writeIndex.load();
}

// The path is read when a capture is written, so one set while a capture is running already
// applies to it.
void hovUSBCapture::setCaptureFile (const juce::String& path)
{
    std::lock_guard<std::mutex> lock (fileLock);
    filePath = path;
}
