#include "support/UniqueTempFolder.h"
#include "hnet/Encoders.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "sim/SimCapture.h"
#include "support/SimRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

#include <sys/resource.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Fault = sim::SimCaptureStream::Fault;

constexpr uint32_t kNodeId = 0x10A001;
constexpr uint8_t kNodeAddress = 2;
constexpr int32_t kStartIndex = 10050;
constexpr int32_t kFailedIndex = 100000;
constexpr int kLeadInFrames = 5025; // 5000 silent, 24 marked, 1 silent

// Sample count after a good capture of `reports` data reports: two samples per channel-0 sample,
// the last 128 dropped when the file is written.
int32_t countAfter (int reports, int reportSize)
{
    return kStartIndex + 2 * reports * sim::SimCaptureStream::samplesPerReport (reportSize) - 128;
}

// An engine on a simulated network of one node at address 2, the adapter streaming what the
// test configures; pauses off, silent reads return at once, capture files in a fresh folder.
class CaptureRig
{
public:
    explicit CaptureRig (int reportSize) : rig (reportSize)
    {
        EXPECT_TRUE (rig.connect());
        net.setCaptureStream (stream);
        EXPECT_TRUE (rig.placeNode (kNodeId, kNodeAddress));
        folder = testsupport::makeUniqueTempFolder ("capture-test");
        EXPECT_TRUE (folder.isDirectory());
        engine.setCaptureFile (wav().getFullPathName());
    }

    ~CaptureRig() { folder.deleteRecursively(); }

    void configure (sim::SimCaptureStream::Settings settings) { stream->configure (settings); }

    // Sends the measurement request of a second-generation device to `address`.
    void measure (uint8_t address = kNodeAddress)
    {
        hnet::OperatingModeInputs inputs;
        inputs.measurement = true;
        hnet::encodeOperatingMode (message, address, inputs);
        (void) engine.exchange (message);
    }

    // Pings the node; true when its own acknowledgement came back and nothing was left waiting.
    ::testing::AssertionResult pingAnsweredWithNothingWaiting()
    {
        const size_t before = allReads().size();
        HNetMessage ping;
        hnet::encodeRequest (ping, kNodeAddress, HNetCommand::Ping);
        (void) engine.exchange (ping);
        const auto reads = allReads();
        const std::vector<int> pingReads (reads.begin() + (long) before, reads.end());
        if (sim::toHex (ping.rx.data.data(), 2) != "02 09")
            return ::testing::AssertionFailure() << "ping reply " << sim::toHex (ping.rx.data.data(), 2);
        // One read of the waiting input that found nothing, then the reply.
        if (pingReads != std::vector<int> { 0, 40 })
            return ::testing::AssertionFailure() << "ping reads " << ::testing::PrintToString (pingReads);
        return ::testing::AssertionSuccess();
    }

    juce::File wav() const { return folder.getChildFile ("room.wav"); }
    int32_t count() { return engine.getCaptureSampleCount(); }
    std::vector<int> allReads() { return rig.backend().readTimeouts (sim::kSimAdapterPath); }
    // The reads of the captures, without the zero-timeout reads of waiting input before each request.
    std::vector<int> timeouts()
    {
        std::vector<int> reads;
        for (const int t : allReads())
            if (t != 0)
                reads.push_back (t);
        return reads;
    }

    static std::vector<int16_t> samplesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        std::vector<int16_t> samples;
        const auto* b = static_cast<const uint8_t*> (bytes.getData());
        for (size_t i = 44; i + 1 < bytes.getSize(); i += 2)
            samples.push_back ((int16_t) (b[i] | (b[i + 1] << 8)));
        return samples;
    }

    testsupport::SimRig rig;
    testsupport::CapturedLog& log = rig.log();
    sim::SimNetwork& net = rig.network();
    hovHNetEngine& engine = rig.engine();
    std::shared_ptr<sim::SimCaptureStream> stream = std::make_shared<sim::SimCaptureStream>();
    juce::File folder;
    HNetMessage message;
};

// Read timeouts in runs: { timeout, how many reads }.
std::vector<int> reads (std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> all;
    for (const auto& [timeout, count] : runs)
        all.insert (all.end(), (size_t) count, timeout);
    return all;
}

sim::SimCaptureStream::Settings streamOf (int reports, Fault fault = Fault::None, int silenceAfter = 0)
{
    sim::SimCaptureStream::Settings s;
    s.dataReports = reports;
    s.fault = fault;
    s.silenceAfter = silenceAfter;
    return s;
}
} // namespace

// ---- the stream and the file ----

TEST (Capture, HundredReportsOn256ByteDeviceGiveTheExactWavFile)
{
    CaptureRig r (256);
    r.configure (streamOf (100));
    r.measure();

    EXPECT_EQ (r.net.plainLog().back(), "02 05 05 80 00 00 00 00 16 00 01 90 00 02 DA");
    EXPECT_EQ (r.message.rx.data[1], 0x09); // the node's reply frame stays the exchange's reply
    EXPECT_EQ (r.count(), 35522);            // 35,650 stored, 128 dropped for the file

    juce::MemoryBlock bytes;
    ASSERT_TRUE (r.wav().loadFileAsData (bytes));
    ASSERT_EQ (bytes.getSize(), 44u + 71044u);
    EXPECT_EQ (sim::toHex (static_cast<const uint8_t*> (bytes.getData()), 44),
               "52 49 46 46 A8 15 01 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 02 00 "
               "80 BB 00 00 00 EE 02 00 04 00 10 00 64 61 74 61 84 15 01 00");

    const auto samples = CaptureRig::samplesOf (r.wav());
    ASSERT_EQ (samples.size(), 2u * 17761u);
    for (size_t frame = 0; frame < 17761; ++frame)
    {
        const int16_t left = samples[2 * frame];
        const int16_t right = samples[2 * frame + 1];
        int16_t expected = 0;
        if (frame >= 5000 && frame < 5024)
            expected = 0x6FFF;
        else if (frame >= (size_t) kLeadInFrames)
            expected = sim::SimCaptureStream::sampleAt ((int) frame - kLeadInFrames, 16384);
        ASSERT_EQ (left, expected) << "frame " << frame;
        ASSERT_EQ (right, frame >= 5000 && frame < 5024 ? 0x6FFF : 0) << "frame " << frame;
    }
}

TEST (Capture, WavFileReadsBackWithJuceAndSoxi)
{
    CaptureRig r (256);
    r.configure (streamOf (100));
    r.measure();
    const juce::String path = r.wav().getFullPathName();

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (r.wav()), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->lengthInSamples, 17761);
    juce::AudioBuffer<float> buffer (2, 17761);
    ASSERT_TRUE (reader->read (&buffer, 0, 17761, 0, true, true));
    EXPECT_NEAR (buffer.getSample (0, 5000), 0x6FFF / 32768.0, 1e-6);
    EXPECT_NEAR (buffer.getMagnitude (0, kLeadInFrames, 17761 - kLeadInFrames), 16384 / 32768.0, 1e-6);
    EXPECT_EQ (buffer.getMagnitude (1, kLeadInFrames, 17761 - kLeadInFrames), 0.0f);

    // sox must be installed (scripts/install-deps.sh): without it this fails rather than skips.
    struct Case { const char* option; const char* value; };
    const Case cases[] = { { "-r", "48000" }, { "-c", "2" }, { "-b", "16" }, { "-s", "17761" }, { "-e", "Signed Integer PCM" } };
    for (const auto& c : cases)
    {
        juce::ChildProcess soxi;
        ASSERT_TRUE (soxi.start (juce::StringArray { "soxi", c.option, path })) << "soxi is not installed";
        const juce::String output = soxi.readAllProcessOutput().trim();
        EXPECT_EQ (soxi.getExitCode(), 0u) << c.option;
        EXPECT_EQ (output, c.value) << c.option;
    }
}

TEST (Capture, BothDeviceSizesStoreSamplesFromByteZero)
{
    // 65-byte device: 32 samples a report, first report read with 40 ms, the rest with 20 ms.
    struct Case { int reportSize; int reports; int dataTimeout; };
    for (const Case c : { Case { 256, 3, 60 }, Case { 65, 7, 20 } })
    {
        CaptureRig r (c.reportSize);
        r.configure (streamOf (c.reports));
        r.measure();
        ASSERT_EQ (r.count(), countAfter (c.reports, c.reportSize)) << c.reportSize;

        const auto samples = CaptureRig::samplesOf (r.wav());
        const size_t frames = (size_t) r.count() / 2;
        ASSERT_EQ (samples.size(), 2 * frames);
        for (size_t frame = kLeadInFrames; frame < frames; ++frame)
            ASSERT_EQ (samples[2 * frame], sim::SimCaptureStream::sampleAt ((int) frame - kLeadInFrames, 16384))
                << c.reportSize << " frame " << frame;

        // First report, data reports, end marker: no read beyond it.
        std::vector<int> expected { 40 };
        expected.insert (expected.end(), (size_t) c.reports + 1, c.dataTimeout);
        EXPECT_EQ (r.timeouts(), expected) << c.reportSize;
    }
}

TEST (Capture, LevelsOfTheCapture)
{
    // Mean: RMS over the channel-0 samples from 10048 (the lead-in's last silent one) on.
    const auto meanOf = [] (int peak, bool negativeOnly) {
        double sum = 0.0;
        for (int k = 0; k < 12736; ++k)
            sum += std::pow (sim::SimCaptureStream::sampleAt (k, peak, negativeOnly) / 32767.0, 2.0);
        return 20.0 * std::log10 (std::sqrt (sum / 12737.0));
    };
    struct Case { const char* what; int peak; bool negativeOnly; double peakDb; double meanDb; };
    const Case cases[] = {
        { "half scale", 16384, false, -6.0203, meanOf (16384, false) },
        { "full scale", 32767, false, 0.0, meanOf (32767, false) },
        { "only negative samples", 16384, true, -120.0, meanOf (16384, true) },
        { "silence", 0, false, -120.0, -120.0 },
    };
    for (const auto& c : cases)
    {
        CaptureRig r (256);
        auto settings = streamOf (100);
        settings.peak = c.peak;
        settings.negativeOnly = c.negativeOnly;
        r.configure (settings);
        r.measure();
        ASSERT_EQ (r.count(), 35522) << c.what;

        double peakDb = 1.0;
        double meanDb = 1.0;
        r.engine.getCaptureLevels (peakDb, meanDb);
        EXPECT_NEAR (peakDb, c.peakDb, 1e-4) << c.what;
        EXPECT_NEAR (meanDb, c.meanDb, 1e-9) << c.what;
        EXPECT_EQ (r.engine.getCaptureLevels(), peakDb) << c.what;
    }
    EXPECT_NEAR (meanOf (16384, false), -9.03, 0.01); // a sine's RMS is 3 dB under its peak
}

TEST (Capture, BroadcastCapturesOnBothSizes)
{
    // 256-byte: the first report is counted but not stored; 65-byte: it must acknowledge.
    for (const int size : { 256, 65 })
    {
        CaptureRig r (size);
        r.configure (streamOf (10));
        r.measure (0xFF);
        EXPECT_EQ (r.count(), countAfter (10, size)) << size;
        EXPECT_TRUE (r.wav().existsAsFile()) << size;
        EXPECT_EQ (CaptureRig::samplesOf (r.wav())[2 * kLeadInFrames + 2], sim::SimCaptureStream::sampleAt (1, 16384)) << size;
    }

    // A refusing first report: the 65-byte device refuses a broadcast too; the 256-byte device
    // takes it as the (unstored) first data report.
    struct Case { int size; int32_t count; bool file; };
    for (const Case c : { Case { 256, countAfter (10, 256), true }, Case { 65, kStartIndex, false } })
    {
        CaptureRig r (c.size);
        r.configure (streamOf (10, Fault::Refusal));
        r.measure (0xFF);
        EXPECT_EQ (r.count(), c.count) << c.size;
        EXPECT_EQ (r.wav().existsAsFile(), c.file) << c.size;
    }
}

TEST (Capture, OtherOperatingModesAreNoCapture)
{
    CaptureRig r (256);
    hnet::OperatingModeInputs inputs;
    inputs.pinkNoise = true;
    hnet::encodeOperatingMode (r.message, kNodeAddress, inputs);
    (void) r.engine.exchange (r.message);
    EXPECT_EQ (r.net.plainLog().back().substr (0, 8), "02 05 04");
    EXPECT_EQ (sim::toHex (r.message.rx.data.data(), 2), "02 09");
    EXPECT_EQ (r.stream->streamsSent(), 0);
    EXPECT_EQ (r.count(), kStartIndex);
    EXPECT_FALSE (r.wav().exists());
}

// ---- failures ----

TEST (Capture, RefusedRequestWritesNoFile)
{
    // The rest of the stream is drained: data, marker, then the read that found nothing.
    struct Case { int size; std::vector<int> reads; };
    for (const Case& c : { Case { 256, reads ({ { 40, 1 }, { 60, 22 } }) }, Case { 65, reads ({ { 40, 1 }, { 20, 22 } }) } })
    {
        CaptureRig r (c.size);
        r.configure (streamOf (20, Fault::Refusal));
        r.measure();
        EXPECT_EQ (r.count(), kStartIndex) << c.size;
        EXPECT_FALSE (r.wav().exists()) << c.size;
        EXPECT_EQ (r.message.rx.length, 0) << c.size; // a refusal's frame is not taken as the reply
        EXPECT_EQ (r.timeouts(), c.reads) << c.size;
    }

    // Draining stops after 5400 reports even when the stream goes on.
    CaptureRig endless (65);
    endless.configure (streamOf (6000, Fault::Refusal));
    endless.measure();
    EXPECT_EQ (endless.count(), kStartIndex);
    EXPECT_EQ (endless.timeouts().size(), 1u + 5400u);
}

TEST (Capture, CountMismatchKeepsTheFileAndFails)
{
    for (const int size : { 256, 65 })
    {
        CaptureRig r (size);
        r.configure (streamOf (20, Fault::WrongCount));
        r.measure();
        EXPECT_EQ (r.count(), kFailedIndex) << size;
        EXPECT_TRUE (r.wav().existsAsFile()) << size;
        EXPECT_EQ (r.wav().getSize(), 44 + 2 * (countAfter (20, size))) << size;
    }
}

TEST (Capture, NoFirstReportCountsAsARefusal)
{
    struct Case { int size; std::vector<int> reads; };
    for (const Case& c : { Case { 256, { 40, 60 } }, Case { 65, { 40, 20 } } })
    {
        CaptureRig r (c.size);
        r.configure (streamOf (20, Fault::NoFirstReport));
        r.measure();
        EXPECT_EQ (r.count(), kStartIndex) << c.size;
        EXPECT_FALSE (r.wav().exists()) << c.size;
        EXPECT_EQ (r.timeouts(), c.reads) << c.size;
    }
}

TEST (Capture, BroadcastWhoseStreamNeverStartsFailsAfterTenSeconds)
{
    // The 256-byte broadcast's first report is data, waited for in 60 ms reads: 167 of them make
    // 10.02 s of silence, then one more read finds the stream still empty.
    CaptureRig r (256);
    r.configure (streamOf (20, Fault::NoFirstReport));
    r.measure (0xFF);
    EXPECT_EQ (r.count(), kFailedIndex);
    EXPECT_FALSE (r.wav().exists());
    EXPECT_EQ (r.timeouts(), reads ({ { 60, 168 } }));
    EXPECT_TRUE (r.pingAnsweredWithNothingWaiting());
}

TEST (Capture, SilenceAfterDataEndsACompleteCaptureOn256ByteDevice)
{
    // A timed-out read is repeated once, then the capture ends with what came.
    CaptureRig r (256);
    r.configure (streamOf (30, Fault::SilenceAfter, 12));
    r.measure();
    EXPECT_EQ (r.count(), countAfter (12, 256));
    EXPECT_TRUE (r.wav().existsAsFile());
    EXPECT_EQ (r.timeouts(), reads ({ { 40, 1 }, { 60, 12 }, { 60, 2 } }));
}

TEST (Capture, LateAndPausedStreamsAreWaitedFor)
{
    // Silence is counted in the timeouts of the empty reads: up to 9.98 s it is waited through.
    struct Case { const char* what; int size; uint8_t address; int lateStart; int pauseAfter; int pauseReads; };
    const Case cases[] = {
        { "256 broadcast starting 2 s late", 256, 0xFF, 34, -1, 0 },
        { "256 first data report after 9.96 s", 256, kNodeAddress, 166, -1, 0 },
        { "65 first data report after 9.98 s", 65, kNodeAddress, 499, -1, 0 },
        { "65 pausing 3 s after data", 65, kNodeAddress, 0, 5, 150 },
        { "65 pausing 9.98 s after data", 65, kNodeAddress, 0, 5, 499 },
        { "65 broadcast pausing 3 s after data", 65, 0xFF, 0, 5, 150 },
    };
    for (const auto& c : cases)
    {
        CaptureRig r (c.size);
        auto settings = streamOf (10);
        settings.lateStartReads = c.lateStart;
        settings.pauseAfter = c.pauseAfter;
        settings.pauseReads = c.pauseReads;
        r.configure (settings);
        r.measure (c.address);
        EXPECT_EQ (r.count(), countAfter (10, c.size)) << c.what;
        EXPECT_TRUE (r.wav().existsAsFile()) << c.what;
        EXPECT_TRUE (r.pingAnsweredWithNothingWaiting()) << c.what;
    }
}

TEST (Capture, CapturesEndingEarlyLeaveNothingForTheNextRequest)
{
    // First report 40 ms, then 60 ms reads (256-byte device) or 20 ms reads (65-byte device).
    // Storing fills the buffer (samples 10050..479999, two a channel-0 sample) in data report 1836
    // (256-byte) or 7343 (65-byte); the 5400th report after that fails the capture.
    const auto silentAfterData = [] (int size) {
        auto s = streamOf (30);
        s.pauseAfter = size == 256 ? 0 : 12;
        s.pauseReads = size == 256 ? 167 : 500;
        return s;
    };
    const auto failedReadAt5 = [] {
        auto s = streamOf (30);
        s.failedReadAt = 5;
        return s;
    };
    struct Case { const char* what; int size; sim::SimCaptureStream::Settings stream; int32_t count; std::vector<int> reads; };
    const Case cases[] = {
        { "256 refused", 256, streamOf (20, Fault::Refusal), kStartIndex, reads ({ { 40, 1 }, { 60, 22 } }) },
        { "256 silent 10 s before data", 256, silentAfterData (256), kFailedIndex, reads ({ { 40, 1 }, { 60, 167 }, { 60, 32 } }) },
        { "256 failed read", 256, failedReadAt5(), kFailedIndex, reads ({ { 40, 1 }, { 60, 4 }, { 60, 1 }, { 60, 28 } }) },
        { "256 overlong without marker", 256, streamOf (7266, Fault::SilenceAfter, 7266), kFailedIndex,
          reads ({ { 40, 1 }, { 60, 7236 }, { 60, 31 } }) },
        { "65 refused", 65, streamOf (20, Fault::Refusal), kStartIndex, reads ({ { 40, 1 }, { 20, 22 } }) },
        { "65 silent 10 s after data", 65, silentAfterData (65), kFailedIndex,
          reads ({ { 40, 1 }, { 20, 12 }, { 20, 500 }, { 20, 20 } }) },
        { "65 failed read", 65, failedReadAt5(), kFailedIndex, reads ({ { 40, 1 }, { 20, 4 }, { 20, 1 }, { 20, 28 } }) },
        { "65 overlong without marker", 65, streamOf (12773, Fault::SilenceAfter, 12773), kFailedIndex,
          reads ({ { 40, 1 }, { 20, 12743 }, { 20, 31 } }) },
    };
    for (const auto& c : cases)
    {
        CaptureRig r (c.size);
        r.configure (c.stream);
        r.measure();
        EXPECT_EQ (r.count(), c.count) << c.what;
        EXPECT_FALSE (r.wav().exists()) << c.what;
        EXPECT_EQ (r.timeouts(), c.reads) << c.what;
        EXPECT_TRUE (r.pingAnsweredWithNothingWaiting()) << c.what;
    }
}

TEST (Capture, StreamLongerThanTheBufferStopsStoringAndFails)
{
    for (const int size : { 256, 65 })
    {
        CaptureRig r (size);
        r.configure (streamOf (0, Fault::LongerThanBuffer));
        r.measure();
        EXPECT_EQ (r.count(), kFailedIndex) << size;
        // The whole stream was read: data, then the marker.
        EXPECT_EQ (r.timeouts().size(), (size_t) sim::SimCaptureStream::overlongReportCount (size) + 2) << size;
        ASSERT_TRUE (r.wav().existsAsFile()) << size;
        EXPECT_EQ (r.wav().getSize(), 44 + 2 * (480000 - 128)) << size; // stored up to the buffer's end
    }

    // An overlong stream that falls silent instead of ending with its marker fails all the same:
    // on the 256-byte device the silence after data ends the capture and the file is written;
    // the 65-byte device reads through the silence until its limit, which writes no file.
    struct Case { int size; bool file; };
    for (const Case c : { Case { 256, true }, Case { 65, false } })
    {
        CaptureRig r (c.size);
        const int overlong = sim::SimCaptureStream::overlongReportCount (c.size);
        r.configure (streamOf (overlong, Fault::SilenceAfter, overlong));
        r.measure();
        EXPECT_EQ (r.count(), kFailedIndex) << c.size;
        EXPECT_EQ (r.wav().existsAsFile(), c.file) << c.size;
    }
}

TEST (Capture, FileThatCannotBeOpenedFailsTheCapture)
{
    // Paths relative to the rig's folder unless absolute; "" is the folder itself.
    struct Case { const char* what; const char* path; };
    const Case cases[] = { { "missing folder", "missing/room.wav" }, { "a folder", "" }, { "full device", "/dev/full" } };
    for (const auto& c : cases)
    {
        CaptureRig r (256);
        const juce::String path = juce::File::isAbsolutePath (c.path) ? juce::String (c.path)
                                                                      : r.folder.getChildFile (c.path).getFullPathName();
        r.engine.setCaptureFile (path);
        r.configure (streamOf (10));
        r.measure();
        EXPECT_EQ (r.count(), kFailedIndex) << c.what;
        EXPECT_TRUE (r.log.has ("Capture file could not be written: " + path)) << c.what;
        EXPECT_EQ (r.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
    }
    EXPECT_TRUE (juce::File ("/dev/full").exists()); // a device is never removed
}

TEST (Capture, PartWrittenFileIsRemoved)
{
    // A file size limit makes the writes fail part-way, as a full disk would.
    CaptureRig r (256);
    const juce::File old = r.folder.getChildFile ("old.wav");
    ASSERT_TRUE (old.replaceWithText ("an earlier measurement"));
    r.engine.setCaptureFile (old.getFullPathName());
    r.configure (streamOf (100));

    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    r.measure();
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (r.count(), kFailedIndex);
    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (r.log.has ("Capture file could not be written and was removed: " + old.getFullPathName()));
}

TEST (Capture, EmptyPathWritesNoFile)
{
    CaptureRig r (256);
    r.engine.setCaptureFile ({});
    r.configure (streamOf (10));
    r.measure();
    EXPECT_EQ (r.count(), kFailedIndex);
    EXPECT_TRUE (r.log.has ("No capture file set: the capture was not written."));
    EXPECT_EQ (r.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (Capture, NextCaptureStartsAfresh)
{
    CaptureRig r (256);
    r.configure (streamOf (20, Fault::WrongCount));
    r.measure();
    ASSERT_EQ (r.count(), kFailedIndex);
    r.configure (streamOf (20));
    r.measure();
    EXPECT_EQ (r.count(), countAfter (20, 256));
    double peakDb = 0;
    double meanDb = 0;
    r.engine.getCaptureLevels (peakDb, meanDb);
    EXPECT_NEAR (peakDb, -6.0203, 1e-3);
}

// A measurement request that never goes out (the link down, no address) leaves no capture behind:
// what is read afterwards is an empty capture, never the one before it.
TEST (Capture, ARequestThatIsNotSentLeavesNoCaptureToRead)
{
    for (const bool linkDown : { true, false })
    {
        SCOPED_TRACE (linkDown ? "the link down" : "no address");
        CaptureRig r (256);
        r.configure (streamOf (20));
        r.measure();
        ASSERT_EQ (r.count(), countAfter (20, 256));
        if (linkDown)
        {
            r.rig.backend().unplug (sim::kSimAdapterPath);
            EXPECT_FALSE (r.rig.engine().ping (kNodeAddress, 1));
            ASSERT_FALSE (r.engine.isUsbConnected());
        }
        r.net.clearLog();

        r.measure (linkDown ? kNodeAddress : 0);

        EXPECT_TRUE (r.net.plainLog().empty());
        EXPECT_EQ (r.count(), kStartIndex);
        double peakDb = 0;
        double meanDb = 0;
        r.engine.getCaptureLevels (peakDb, meanDb);
        EXPECT_EQ (peakDb, -120.0);
    }
}

TEST (Capture, CaptureWithoutSamplesHasNoLevel)
{
    // A broadcast whose first (unstored) report is all that comes: the file holds the lead-in only.
    CaptureRig r (256);
    r.configure (streamOf (20));
    r.measure();
    r.configure (streamOf (30, Fault::SilenceAfter, 0));
    r.measure (0xFF);
    EXPECT_EQ (r.count(), kStartIndex - 128);
    EXPECT_EQ (r.wav().getSize(), 44 + 2 * (kStartIndex - 128));
    double peakDb = 0;
    double meanDb = 0;
    r.engine.getCaptureLevels (peakDb, meanDb);
    EXPECT_EQ (peakDb, -120.0);
    EXPECT_EQ (meanDb, -120.0);
}
} // namespace
} // namespace TAV_FILE_ID
