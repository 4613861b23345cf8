/*
 * Builds the adapter's answer to a measurement request by adding to the SimReply that routing has
 * already filled. stream() takes one snapshot of the settings, settles the reply frame or first
 * report, then queues the data reports with their timing faults, and last the end marker. The
 * mutex guards the settings and the stream counter, so configure() affects a later stream rather
 * than one being built.
 */
#include "SimCapture.h"

#include <cmath>
#include <cstdlib>

namespace sim
{
namespace
{
constexpr uint8_t kMeasurement = 0x05;
constexpr uint8_t kMarkerBytes[] = { 0x05, 0x00, 0x00, 0x00, 0x00, 0x7E, 0xF5, 0x55, 0xF5, 0x55 };
constexpr double kPi = 3.14159265358979323846;
} // namespace

void SimCaptureStream::configure (const Settings& settings)
{
    std::lock_guard<std::mutex> guard (lock);
    current = settings;
}

SimCaptureStream::Settings SimCaptureStream::settings() const
{
    std::lock_guard<std::mutex> guard (lock);
    return current;
}

int SimCaptureStream::streamsSent() const
{
    std::lock_guard<std::mutex> guard (lock);
    return streams;
}

bool SimCaptureStream::isMeasurementRequest (const SimRequest& request)
{
    return request.byte (1) == kOperatingMode && request.byte (2) == kMeasurement;
}

int16_t SimCaptureStream::sampleAt (int k, int peak, bool negativeOnly)
{
    // Reducing k first makes the periods identical however long the stream runs. With a peak of
    // 16384, k = 12 gives 16384 and k = 36 gives -16384.
    const long sample = std::lround (peak * std::sin (2.0 * kPi * (k % kSamplesPerPeriod) / kSamplesPerPeriod));
    return (int16_t) (negativeOnly ? -std::labs (sample) : sample);
}

// On the 256-byte link 240,000 samples fill 1875 reports, so the result is 1885; on the 65-byte
// link it is 7500 + 10 = 7510.
int SimCaptureStream::overlongReportCount (int reportSize)
{
    // Channel-0 samples the buffer can take from its start index, plus some reports.
    return (kPcBufferSamples / 2) / samplesPerReport (reportSize) + 10;
}

std::vector<uint8_t> SimCaptureStream::endMarker (int reportSize, int reportCount)
{
    std::vector<uint8_t> marker ((size_t) reportSize, 0);
    for (size_t i = 0; i < sizeof (kMarkerBytes); ++i)
        marker[1 + i] = kMarkerBytes[i];
    // High byte first, unlike the samples: 300 reports become 01 2C. The report must hold at least
    // 15 bytes.
    marker[13] = (uint8_t) ((reportCount >> 8) & 0xFF);
    marker[14] = (uint8_t) (reportCount & 0xFF);
    return marker;
}

void SimCaptureStream::stream (const SimRequest& request, SimReply& reply, const std::vector<int16_t>* samples)
{
    if (! isMeasurementRequest (request))
        return;
    const Settings s = settings();
    const int size = reply.reportSize;
    const bool broadcast = request.isBroadcast();

    if (s.fault == Fault::NoFirstReport)
    {
        reply.clear();
        return;
    }
    if (! broadcast && reply.empty())
        return;
    {
        // Counting starts here, so a request left unanswered or silenced by NoFirstReport adds
        // nothing.
        std::lock_guard<std::mutex> guard (lock);
        ++streams;
    }

    // A 256-byte broadcast's stream starts with its first report; everything else with the reply frame.
    const bool firstReportIsStream = broadcast && size == 256 && s.fault != Fault::Refusal;
    if (firstReportIsStream)
        reply.silences (s.lateStartReads);
    if (s.fault == Fault::Refusal)
    {
        // The node's own reply is dropped so that the refusal takes its place.
        reply.clear();
        reply.frame (broadcast ? kAdapterAddress : request.address(), s.refusalStatus);
    }
    else if (firstReportIsStream)
    {
        reply.report (std::vector<uint8_t> ((size_t) size, 0));
    }
    else if (broadcast)
        reply.frame (kAdapterAddress, kAck);
    if (! firstReportIsStream)
        reply.silences (s.lateStartReads);

    const int perReport = samplesPerReport (size);
    // Rounds up: 300 samples at 128 a report need 3 reports, and the last one ends in 84 zero
    // samples.
    const int sourceReports = samples != nullptr ? (int) ((samples->size() + (size_t) perReport - 1) / (size_t) perReport)
                                                 : s.dataReports;
    int reports = s.fault == Fault::LongerThanBuffer ? overlongReportCount (size) : sourceReports;
    if (s.fault == Fault::SilenceAfter)
        reports = std::min (reports, s.silenceAfter);

    int k = 0;
    for (int r = 0; r < reports; ++r)
    {
        if (r == s.pauseAfter)
            reply.silences (s.pauseReads);
        if (r + 1 == s.failedReadAt)
            reply.failedRead();
        std::vector<uint8_t> data ((size_t) size, 0);
        for (int i = 0; i < perReport; ++i)
        {
            const int16_t value = samples == nullptr ? sampleAt (k, s.peak, s.negativeOnly)
                                                     : (size_t) k < samples->size() ? (*samples)[(size_t) k] : int16_t (0);
            ++k;
            // Unsigned, so that the shift below yields the plain high byte of a negative value: -2
            // is sent as FE FF.
            const auto sample = (uint16_t) value;
            data[(size_t) (2 * i)] = (uint8_t) (sample & 0xFF);
            data[(size_t) (2 * i + 1)] = (uint8_t) (sample >> 8);
        }
        reply.report (std::move (data));
    }

    // The loop pauses only ahead of a report, so a pause after the last one is added here, before
    // the marker.
    if (reports == s.pauseAfter)
        reply.silences (s.pauseReads);
    if (s.fault == Fault::SilenceAfter)
        return;
    // A broadcast's first report counts as a data report, whatever it carries.
    const int counted = reports + (broadcast ? 1 : 0) + (s.fault == Fault::WrongCount ? 1 : 0);
    reply.report (endMarker (size, counted));
}
} // namespace sim
