#pragma once

#include "SimDevice.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace sim
{
// The adapter's side of a measurement: after a request whose bytes 1 and 2 are 05 05 it streams
// the microphone samples as raw input reports, in place of an ordinary reply:
// - the first report: the node's reply frame (as routed). A broadcast has none: on the 256-byte
//   link its first report is an extra, empty data report; on the 65-byte link the adapter
//   acknowledges it ([01 09]);
// - data reports of a sine (48 samples a period) with a chosen peak, samples little-endian from
//   byte 0: 128 a report on the 256-byte link, 32 on the 65-byte link;
// - the end marker: bytes 1..10 05 00 00 00 00 7E F5 55 F5 55, bytes 13 (high) and 14 the number
//   of data reports sent (a broadcast's first report included).
// Timing faults come as reads that find no data (a late start, a pause) and as one failed read,
// each at a chosen place in the stream; any of them combines with the faults below.
// Thread-safe; the network calls `stream` under its own lock.
class SimCaptureStream
{
public:
    enum class Fault
    {
        None,
        Refusal,          // the first report carries `refusalStatus`; the stream follows all the same
        WrongCount,       // the marker counts one report more than were sent
        SilenceAfter,     // the stream stops after `silenceAfter` data reports: no marker
        LongerThanBuffer, // more data reports than the PC's 480,000-sample buffer holds, then the marker
        NoFirstReport     // nothing at all: no reply frame, no stream
    };

    struct Settings
    {
        int dataReports = 100;
        int peak = 16384;           // largest sample of the sine
        bool negativeOnly = false;  // every sample -|sine|: nothing above zero
        Fault fault = Fault::None;
        int silenceAfter = 0;       // SilenceAfter: data reports sent first
        uint8_t refusalStatus = kRefused;
        int lateStartReads = 0;     // silent reads before the first report after the reply frame
                                    // (a broadcast on the 256-byte link: before its first report)
        int pauseAfter = -1;        // data reports sent before a pause; -1 for none
        int pauseReads = 0;         // silent reads of that pause
        int failedReadAt = -1;      // data report (from 1) that one failed read comes before; -1 for none
    };

    static constexpr int kSamplesPerPeriod = 48;
    static constexpr int kPcBufferSamples = 480000;

    void configure (const Settings& settings);
    Settings settings() const;
    int streamsSent() const;

    static bool isMeasurementRequest (const SimRequest& request);
    // Appends the stream to `reply`, which holds what routing the request produced (the node's
    // reply frame, or nothing). An addressed request that nobody answered starts no stream.
    // Given `samples` (a room's microphone), the data reports carry them, as many reports as
    // they fill, in place of the sine; the faults apply as they do to the sine.
    void stream (const SimRequest& request, SimReply& reply, const std::vector<int16_t>* samples = nullptr);

    // The k-th sample of the stream (k from 0, over every data report that is not a broadcast's first).
    static int16_t sampleAt (int k, int peak, bool negativeOnly = false);
    static int samplesPerReport (int reportSize) { return reportSize == 256 ? 128 : 32; }
    // Data reports that LongerThanBuffer sends on a link of this report size.
    static int overlongReportCount (int reportSize);
    static std::vector<uint8_t> endMarker (int reportSize, int reportCount);

private:
    mutable std::mutex lock;
    Settings current;
    int streams = 0;
};
} // namespace sim
