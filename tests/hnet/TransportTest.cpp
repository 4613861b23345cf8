/*
 * Exercises the hovUSB transport with GoogleTest against a simulated HID stack, then checks the
 * simulation and the transport's shutdown. The fixture creates a backend, plugs in devices, hands
 * the backend to a transport and waits until the transport's own thread has connected. A request
 * is then built, finished and transferred, and the tests compare the output reports, read timeouts
 * and reply bytes with what the protocol demands. AckHandler plays the device and acknowledges
 * unless a test scripts its answer. The transport owns the backend while the fixture keeps a plain
 * pointer to it, so a new backend may be made only after the old transport is gone.
 */
#include "hnet/hovUSB.h"
#include "sim/SimHidBackend.h"
#include "support/CapturedLog.h"
#include "support/ScopedPauseScale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
constexpr const char* kPath65 = "sim/adapter65";
constexpr const char* kPath256 = "sim/adapter256";

const char* pathFor (int reportSize)
{
    return reportSize == 256 ? kPath256 : kPath65;
}

// Each byte carries its own leading space, so the result can be appended straight to a hex dump,
// and a count of 0 adds nothing at all.
std::string zeros (int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " 00";
    return text;
}

std::vector<uint8_t> filled (int count, uint8_t value)
{
    return std::vector<uint8_t> ((size_t) count, value);
}

// The first vector is taken by value, so the caller's copy stays unchanged while the second is
// added to its end.
std::vector<uint8_t> concat (std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The device side for these tests: acknowledges every request that expects a reply, unless the
// test scripts the answer.
class AckHandler : public sim::SimFrameHandler
{
public:
    using Answer = std::function<void (const std::vector<uint8_t>& plain, sim::SimReplyOut& out)>;

    void onFrame (const std::vector<uint8_t>&, const std::vector<uint8_t>& plain, bool crcOk,
                  sim::SimReplyOut& out) override
    {
        // Counts over the handler's whole life. The fixture keeps one handler across reconnects,
        // so a check for 0 covers the earlier cases of a table as well.
        crcMismatches += crcOk ? 0 : 1;
        // A scripted answer replaces the default entirely, so a script that does nothing makes the
        // device silent. By default FF 03 stays unanswered, while FF FE and requests to other
        // addresses get 01 09. Both of the first two bytes are read, so a frame must have at least
        // two.
        if (answer)
            answer (plain, out);
        else if (! (plain[0] == 0xFF && plain[1] != 0xFE))
            out.replyFrame ({ 0x01, 0x09 });
    }

    Answer answer;
    int crcMismatches = 0;
};

// These texts must match the transport's log lines exactly, because the tests count their
// occurrences in the captured log. The ready text is also what the transport returns as its state.
constexpr const char* kTrying = "Trying to open USB connection.";
constexpr const char* kNotOpened = "USB connection could not be opened- will continue trying in the background.";
constexpr const char* kReady = "USB connection ready";
constexpr const char* kClosing = "Closing USB connection.";

// Holds one simulated stack and at most one transport at a time. A test either calls connectTo,
// which does everything up to a live connection, or calls plug and start itself to control the
// order in which devices appear.
class Transport : public ::testing::Test
{
protected:
    void SetUp() override { freshBackend(); }
    // Ends the transport while the backend it owns, the log capture and the switched-off pauses
    // still exist, since its thread may use them until it stops.
    void TearDown() override { transport.reset(); }

    void freshBackend()
    {
        // The old transport has to go first: it owns the old backend, and its thread may still be
        // calling it. The plain pointer is replaced right afterwards, so it never outlives its
        // object for long.
        transport.reset();
        owned = std::make_unique<sim::SimHidBackend>();
        backend = owned.get();
        // A read that finds no input returns immediately instead of waiting out its timeout. The
        // requested timeout is still recorded, so tests can check 300 ms reads without spending
        // 300 ms.
        backend->setSilentReadsReturnAtOnce (true);
    }

    // Uses the vendor and product ids that are also given to the transport, so its search finds
    // the device. May be called before start or while the transport's thread is already looking.
    void plug (int reportSize)
    {
        sim::SimHidBackend::DeviceSpec spec;
        spec.vendorId = ids.vendorId;
        spec.productId = reportSize == 256 ? ids.productId256 : ids.productId65;
        spec.path = pathFor (reportSize);
        spec.serialNumber = reportSize == 256 ? L"SN256" : L"SN65";
        spec.reportSize = reportSize;
        backend->plug (spec, handler);
    }

    // Moves the backend into the transport, which leaves owned empty, so freshBackend must run
    // before another start. The plain backend pointer remains usable for as long as the transport
    // lives.
    void start() { transport = std::make_unique<hovUSB> (std::move (owned), ids); }

    // Polls once a millisecond because the connection is made on another thread. The 30 seconds
    // only bound a failing run; a passing one returns as soon as the condition holds.
    static bool waitUntil (const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // One last check, for a condition that became true during the final sleep.
        return condition();
    }

    // A new simulated stack with one device of the given report size, and a transport connected to it.
    void connectTo (int reportSize)
    {
        freshBackend();
        // Drops the script of an earlier case, so a test that wants its own answers must set them
        // after this call. With no script the handler acknowledges again.
        handler->answer = nullptr;
        plug (reportSize);
        start();
        // ASSERT_TRUE returns only from this helper, which is why the helper returns void. On
        // failure the failure is recorded and the calling test goes on.
        ASSERT_TRUE (waitUntil ([this] { return transport->isConnected(); }));
    }

    void build (const std::vector<uint8_t>& bytes)
    {
        message.clear();
        for (auto b : bytes)
            message.tx.append (b);
        // The length already counts the three bytes that finishing adds: two CRC bytes and the end
        // flag 7E. For 01 08 the position is 2 and the length 5, which matches the finished frame
        // 01 08 4D C6 7E.
        message.tx.length = message.tx.position + 3;
    }

    // Builds, finishes and transfers a request as the given kind of exchange; returns the reply
    // bytes as read.
    std::string exchange (const std::string& builtHex, hnet::ExchangeKind kind = hnet::ExchangeKind::Reply)
    {
        build (sim::fromHex (builtHex));
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // macros. The outcome is kept in the fixture for tests that check more than the bytes.
        EXPECT_TRUE (finishRequestFrame (message.tx));
        outcome = transport->transfer (message, kind);
        return rxHex();
    }

    // The device answers every request with these input reports.
    void answerWith (const std::vector<std::vector<uint8_t>>& reports)
    {
        // The reports are captured by value, since the handler keeps the script after the caller's
        // argument may be gone. An empty list gives a silent device.
        handler->answer = [reports] (const std::vector<uint8_t>&, sim::SimReplyOut& out) {
            for (const auto& r : reports)
                out.pushReport (r);
        };
    }

    // Only the first rx.length bytes count. What lies behind them in the buffer may come from an
    // earlier exchange.
    std::string rxHex() const { return sim::toHex (message.rx.data.data(), (size_t) message.rx.length); }

    // The reads that looked for replies: those after each request's zero-timeout reads of waiting input.
    std::vector<int> replyReads (const std::string& path) const
    {
        std::vector<int> reads;
        // Timeout 0 marks the reads that empty the input before a request, so leaving them out
        // keeps the reads made for the reply, in their order.
        for (const int timeout : backend->readTimeouts (path))
            if (timeout != 0)
                reads.push_back (timeout);
        return reads;
    }

    platform::UsbAdapterIds ids;
    // Pauses off and the log captured before a transport's thread starts, put back after it stopped.
    testsupport::ScopedPauseScale pauses;
    testsupport::CapturedLog log;
    std::shared_ptr<AckHandler> handler = std::make_shared<AckHandler>();
    std::unique_ptr<sim::SimHidBackend> owned;
    // Does not own the backend. It points at the object held by owned before start and by the
    // transport afterwards, and tests use it to plug, unplug and inspect devices while the
    // transport runs.
    sim::SimHidBackend* backend = nullptr;
    std::unique_ptr<hovUSB> transport;
    HNetMessage message;
    hnet::ExchangeOutcome outcome = hnet::ExchangeOutcome::NotSent;
};

// Plugs a device of the report size into the simulated HID stack at the path "p".
void plugAtP (sim::SimHidBackend& backend, int reportSize = 65, std::shared_ptr<sim::SimFrameHandler> handler = nullptr)
{
    sim::SimHidBackend::DeviceSpec spec;
    spec.path = "p";
    spec.reportSize = reportSize;
    backend.plug (spec, std::move (handler));
}

// Builds a request whose finished form is exactly `wireLength` bytes with no escapes.
void buildOfWireLength (HNetMessage& m, int wireLength)
{
    // The CRC depends on every byte, so varying one byte varies the CRC until no byte of the frame
    // needs an escape. An escape would make the wire form longer than asked, which the length
    // check rejects before the next value is tried.
    for (int tweak = 0; tweak < 256; ++tweak)
    {
        m.clear();
        m.tx.append (0x02);
        // Five bytes are fixed: address, command, two CRC bytes and the end flag. A wire length of
        // 5 leaves no payload, so the command byte is varied instead; a wire length of 63 gives 58
        // payload bytes, the last of them varied.
        const int payload = wireLength - 5;
        m.tx.append (payload == 0 ? (uint8_t) tweak : 0x30);
        for (int i = 0; i < payload; ++i)
            m.tx.append (i + 1 == payload ? (uint8_t) tweak : (uint8_t) (0x20 + i % 0x40));
        m.tx.length = m.tx.position + 3;
        if (finishRequestFrame (m.tx) && m.tx.wireLength == wireLength)
            return;
    }
    // FAIL returns from the function, so the helper must return void, and the caller continues
    // with the last frame that was tried.
    FAIL() << "no unescaped frame of " << wireLength << " bytes";
}
} // namespace

TEST_F (Transport, SplitsFramesIntoReports)
{
    // One expected output report: its count byte, the slice of the wire bytes it carries and the
    // zeros that fill it up. Report id, count byte, slice and padding add up to the report size,
    // as in 1 + 1 + 5 + 58 = 65.
    struct Report { int countByte; int from; int frameBytes; int padding; };
    struct Case { int reportSize; int frameLength; std::vector<Report> reports; };
    // A report carries up to 63 frame bytes on the 65-byte device and 254 on the 256-byte one. The
    // last report adds 0x80 to its count. A frame of 130 bytes goes out as 63, 63 and 4, with the
    // counts 3F, 3F and 84, and the last report ends in 59 zeros.
    const Case cases[] = {
        { 65, 5, { { 0x85, 0, 5, 58 } } },
        { 65, 63, { { 0xBF, 0, 63, 0 } } },
        { 65, 64, { { 0x3F, 0, 63, 0 }, { 0x81, 63, 1, 62 } } },
        { 65, 130, { { 0x3F, 0, 63, 0 }, { 0x3F, 63, 63, 0 }, { 0x84, 126, 4, 59 } } },
        { 256, 300, { { 0xFE, 0, 254, 0 }, { 0xAE, 254, 46, 208 } } },
        { 256, 254, { { 0x7E, 0, 254, 0 } } },   // 254 + 0x80 wraps in the count byte
        { 256, 255, { { 0xFE, 0, 254, 0 }, { 0x81, 254, 1, 253 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.reportSize << "-byte device, " << c.frameLength << "-byte frame");
        connectTo (c.reportSize);
        buildOfWireLength (message, c.frameLength);
        (void) transport->transfer (message, hnet::ExchangeKind::Reply);

        const std::string path = pathFor (c.reportSize);
        const auto written = backend->writtenReports (path);
        ASSERT_EQ (written.size(), c.reports.size());
        for (size_t r = 0; r < written.size(); ++r)
        {
            const auto& e = c.reports[r];
            // The leading 00 is the report id, which is part of the written size but not of the
            // frame.
            const std::string expected = "00 " + sim::toHex ({ (uint8_t) e.countByte }) + " "
                                         + sim::toHex (message.tx.wire.data() + e.from, (size_t) e.frameBytes) + zeros (e.padding);
            EXPECT_EQ (sim::toHex (written[r]), expected) << "report " << r;
        }
        // The simulated device joins the slices again. Getting back exactly one frame, equal to
        // the wire bytes, shows that nothing was lost or doubled at the report borders.
        const auto frames = backend->receivedFrames (path);
        ASSERT_EQ (frames.size(), 1u);
        EXPECT_EQ (sim::toHex (frames[0]), sim::toHex (message.tx.wire.data(), (size_t) message.tx.wireLength));
        EXPECT_TRUE (backend->framingErrors (path).empty());
        EXPECT_EQ (handler->crcMismatches, 0);
        // After a successful transfer the status holds the size of one whole report, whatever the
        // length of the frame.
        EXPECT_EQ (message.tx.status, c.reportSize);
        // The handler's fixed reply comes from address 01 although the request went to 02, so the
        // transfer hands the bytes over without comparing addresses.
        EXPECT_EQ (rxHex(), "01 09 5D E7 7E");
    }
}

TEST_F (Transport, ShortFrameIsOneReportWithItsBytesAndZeros)
{
    connectTo (65);
    EXPECT_EQ (exchange ("01 08"), "01 09 5D E7 7E");
    const auto written = backend->writtenReports (kPath65);
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (sim::toHex (written[0]), "00 85 01 08 4D C6 7E" + zeros (58));
}

TEST_F (Transport, ReadsRepliesFromInputReports)
{
    struct Case
    {
        const char* what;
        int reportSize;
        std::vector<std::vector<uint8_t>> reports;
        std::string reply;
        size_t reads;
    };
    // Input reports have no report id in front: one count byte and then 64 bytes, against 63 in an
    // output report. The count 0x40 is 64, made of 01 09 and 62 filler bytes, and carries no 0x80
    // because more follows.
    const auto full65 = concat ({ 0x40, 0x01, 0x09 }, filled (62, 0x11));
    const auto full256 = concat ({ 0xFF, 0x01, 0x09 }, filled (253, 0x11));
    const Case cases[] = {
        { "65: end flag first byte of the second report", 65, { full65, { 0x81, 0x7E }, { 0x83, 0x02, 0x09, 0x7E } },
          "01 09 " + sim::toHex (filled (62, 0x11)) + " 7E", 2 },
        { "256: end flag first byte of the second report", 256, { full256, { 0x81, 0x7E }, { 0x83, 0x02, 0x09, 0x7E } },
          "01 09 " + sim::toHex (filled (253, 0x11)) + " 7E", 2 },
        { "65: count-0 reports skipped, count limits the bytes", 65,
          { { 0x00, 0xAA, 0xBB, 0xCC }, { 0x02, 0x01, 0x09, 0xEE, 0xEE }, { 0x00, 0x7E }, { 0x81, 0x7E } },
          "01 09 7E", 4 },
        { "256: count byte ignored, bytes to the first end flag", 256, { { 0x00, 0x01, 0x09, 0x33, 0x7E, 0x44 } },
          "01 09 33 7E", 1 },
        { "bytes after the end flag are ignored", 65, { { 0x86, 0x01, 0x09, 0x7E, 0x55, 0x66, 0x7E } }, "01 09 7E", 1 },
        { "silence before the end flag leaves what came", 65, { { 0x03, 0x01, 0x09, 0x22 } }, "01 09 22", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connectTo (c.reportSize);
        answerWith (c.reports);
        EXPECT_EQ (exchange ("01 08"), c.reply);
        // The number of reads shows where reading stopped. With the end flag in the second report
        // the third stays unread, giving 2. In the silence case one read brings data and a second
        // finds nothing, also giving 2.
        EXPECT_EQ (replyReads (pathFor (c.reportSize)).size(), c.reads);
    }
}

TEST_F (Transport, ReadTimeoutIs300MsForALongReplyElse40)
{
    using Kind = hnet::ExchangeKind;
    struct Case { const char* request; Kind kind; int timeout; };
    const Case cases[] = { { "05 15 01", Kind::LongReply, 300 }, { "05 08", Kind::Reply, 40 }, { "05 14 01", Kind::Reply, 40 } };
    connectTo (65);
    // A reply in two reports, so the timeout of every read shows.
    handler->answer = [] (const std::vector<uint8_t>&, sim::SimReplyOut& out) {
        out.pushReport (concat ({ 0x40, 0x05, 0x09 }, filled (62, 0x11)));
        out.pushReport ({ 0x81, 0x7E });
    };
    for (const auto& c : cases)
    {
        // All cases share one connection, so the timeouts recorded for the previous request have
        // to be removed first.
        backend->clearRecords();
        exchange (c.request, c.kind);
        EXPECT_EQ (replyReads (kPath65), std::vector<int> ({ c.timeout, c.timeout })) << c.request;
    }
    // An empty function, not nullptr: nullptr would bring back the default acknowledgement, while
    // this keeps the device silent. The first read that finds nothing then ends the exchange, so
    // only one timeout is recorded.
    handler->answer = [] (const std::vector<uint8_t>&, sim::SimReplyOut&) {};
    backend->clearRecords();
    EXPECT_EQ (exchange ("05 15 01", Kind::LongReply), "");
    EXPECT_EQ (replyReads (kPath65), std::vector<int> ({ 300 }));
}

TEST_F (Transport, CountZeroReportsAreSkippedUpToTheTimeoutInMilliseconds)
{
    // One count-0 report a 1 ms frame: a reply read skips at most as many as its timeout has ms.
    using Kind = hnet::ExchangeKind;
    struct Case { const char* request; Kind kind; int emptyReports; std::string reply; size_t reads; };
    // With a 40 ms timeout, 40 empty reports are skipped and read 41 brings the reply. With 41
    // empty ones, read 41 is empty too and the transfer gives up with no bytes, although the reply
    // is next in the queue. The long reply behaves the same way at 300.
    const Case cases[] = {
        { "05 08", Kind::Reply, 40, "05 09 7E", 41 },
        { "05 08", Kind::Reply, 41, "", 41 },
        { "05 15 01", Kind::LongReply, 300, "05 09 7E", 301 },
        { "05 15 01", Kind::LongReply, 301, "", 301 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.request << " after " << c.emptyReports << " count-0 reports");
        connectTo (65);
        handler->answer = [&c] (const std::vector<uint8_t>&, sim::SimReplyOut& out) {
            for (int i = 0; i < c.emptyReports; ++i)
                out.pushReport ({ 0x00 });
            out.pushReport ({ 0x83, 0x05, 0x09, 0x7E });
        };
        EXPECT_EQ (exchange (c.request, c.kind), c.reply);
        EXPECT_EQ (replyReads (kPath65).size(), c.reads);
    }
}

TEST_F (Transport, InputWaitingBeforeARequestIsDiscarded)
{
    // Reports that arrived before the request (a late reply, a stream's leftovers) are read with
    // timeout 0 and dropped, at most 5400 of them; then the request's own reply is read.
    struct Case { int reportSize; int stale; std::string reply; };
    const Case cases[] = {
        { 65, 1, "01 09 5D E7 7E" },
        { 256, 3, "01 09 5D E7 7E" },
        { 65, 5400, "01 09 5D E7 7E" },
        { 65, 5401, "07 0B 7E" }, // one more than is discarded: taken for the reply
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.reportSize << "-byte device, " << c.stale << " stale reports");
        connectTo (c.reportSize);
        for (int i = 0; i < c.stale; ++i)
            backend->queueInputReport (pathFor (c.reportSize), { 0x83, 0x07, 0x0B, 0x7E });
        EXPECT_EQ (exchange ("01 08"), c.reply);

        const auto reads = backend->readTimeouts (pathFor (c.reportSize));
        // Discarding ends with a read that finds nothing, so 1 stale report takes 2 reads. At 5400
        // the limit stops it before such a read, and 5401 stale reports also give 5400 reads,
        // leaving one behind.
        const size_t discards = (size_t) std::min (c.stale + 1, 5400);
        ASSERT_GT (reads.size(), discards);
        EXPECT_EQ (std::vector<int> (reads.begin(), reads.begin() + (long) discards), std::vector<int> (discards, 0));
        EXPECT_EQ (std::vector<int> (reads.begin() + (long) discards, reads.end()), std::vector<int> { 40 });
    }
}

TEST_F (Transport, OutcomeFollowsTheReplyStatus)
{
    using Outcome = hnet::ExchangeOutcome;
    struct Case { const char* what; std::vector<std::vector<uint8_t>> reports; Outcome outcome; };
    // The second reply byte decides: 09 acknowledges, 49 does so with more to come, and 0B or 00
    // count as refused. These replies carry no CRC and still get their outcome, so the transport
    // does not judge the CRC here. A lone address byte has no status and counts as no reply.
    const Case cases[] = {
        { "acknowledged", { { 0x83, 0x01, 0x09, 0x7E } }, Outcome::Acknowledged },
        { "more to follow", { { 0x84, 0x01, 0x49, 0x22, 0x7E } }, Outcome::AcknowledgedMore },
        { "refused", { { 0x83, 0x01, 0x0B, 0x7E } }, Outcome::Refused },
        { "status 0", { { 0x83, 0x01, 0x00, 0x7E } }, Outcome::Refused },
        { "nothing", {}, Outcome::NoReply },
        { "address byte only", { { 0x01, 0x01 } }, Outcome::NoReply },
    };
    connectTo (65);
    for (const auto& c : cases)
    {
        answerWith (c.reports);
        exchange ("01 08");
        EXPECT_EQ (outcome, c.outcome) << c.what;
    }

    backend->setWriteFailsFromNow (kPath65, true);
    // The transport prints to standard output when a write fails, so the text is caught to keep it
    // out of the test's own output.
    testing::internal::CaptureStdout();
    exchange ("01 08");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (outcome, Outcome::NotSent) << "failed write";
    EXPECT_EQ (exchange ("01 08"), "");
    EXPECT_EQ (outcome, Outcome::NotSent) << "closed";
}

TEST_F (Transport, ABroadcastWithoutReplyReadsNothing)
{
    // Which requests read a reply is the engine's choice (EngineTest); the transport follows the kind.
    connectTo (65);
    handler->answer = [] (const std::vector<uint8_t>& plain, sim::SimReplyOut& out) {
        out.replyFrame ({ 0x05, 0x09, 0x12, 0x34, 0x56 }); // answered even where nothing is read
        (void) plain;
    };
    EXPECT_EQ (exchange ("FF 03", hnet::ExchangeKind::NoReply), "");
    EXPECT_EQ (outcome, hnet::ExchangeOutcome::NoReply);
    // The status of one full report proves that the request was sent, so the empty result comes
    // from not reading, not from a failed write.
    EXPECT_EQ (message.tx.status, 65);
    EXPECT_TRUE (replyReads (kPath65).empty());

    // A new stack also removes the answer left unread by the first half. connectTo clears the
    // script, which is why it is set again below.
    connectTo (65);
    handler->answer = [] (const std::vector<uint8_t>&, sim::SimReplyOut& out) {
        out.replyFrame ({ 0x05, 0x09, 0x12, 0x34, 0x56 });
    };
    EXPECT_EQ (exchange ("FF FE"), "05 09 12 34 56 F1 BE 7E");
    EXPECT_EQ (replyReads (kPath65), std::vector<int> ({ 40 }));
    EXPECT_EQ (sim::toHex (backend->receivedFrames (kPath65).at (0)), "FF FE F2 D1 7E");
}

TEST_F (Transport, RetrySendsIdenticalWireBytes)
{
    connectTo (65);
    build ({ 0x10, 0x08 });
    // The request is built once but finished before each attempt. Finishing must therefore work
    // from the unescaped bytes: the CRC of 10 08 contains 7D, sent as 7D 5D, and escaping the wire
    // form again would change the second frame.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        ASSERT_TRUE (finishRequestFrame (message.tx));
        (void) transport->transfer (message, hnet::ExchangeKind::Reply);
    }
    const auto frames = backend->receivedFrames (kPath65);
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (sim::toHex (frames[0]), "10 08 7D 5D 84 7E");
    EXPECT_EQ (frames[1], frames[0]);
}

TEST_F (Transport, OpensThe256ByteDeviceWhenBothArePlugged)
{
    // Both devices are present before the thread starts, so its first attempt already has the
    // choice and the result does not depend on timing.
    plug (65);
    plug (256);
    start();
    ASSERT_TRUE (waitUntil ([this] { return transport->isConnected(); }));
    EXPECT_EQ (transport->getDeviceKind(), hovUSB::kDevice256);
    EXPECT_EQ (transport->getReportSize(), 256);
    EXPECT_EQ (backend->openCount (kPath256), 1);
    EXPECT_EQ (backend->openCount (kPath65), 0);
    EXPECT_EQ (log.count ("USB Device Found\n  type: 1209 4e01\n  path: sim/adapter256\n  serial_number: SN256"), 1);

    EXPECT_EQ (exchange ("01 08"), "01 09 5D E7 7E");
    EXPECT_EQ (backend->receivedFrames (kPath256).size(), 1u);
    EXPECT_TRUE (backend->writtenReports (kPath65).empty());
}

TEST_F (Transport, ReconnectLoopLogsOncePerSeries)
{
    start();
    // Counts searches to tell how far the background thread has come. Ten further enumerations
    // stand for about five attempts, enough to show that repeated failures do not repeat the log
    // lines.
    auto attemptsAfter = [this] (int enumerations) {
        return waitUntil ([this, enumerations] { return backend->enumerationCount() >= enumerations; });
    };
    ASSERT_TRUE (attemptsAfter (10)); // two enumerations per attempt
    EXPECT_FALSE (transport->isConnected());
    EXPECT_EQ (log.count (kTrying), 1);
    EXPECT_EQ (log.count (kNotOpened), 1);

    plug (65);
    // The connection shows before its log line is written.
    ASSERT_TRUE (waitUntil ([this] { return transport->isConnected() && log.count (kReady) > 0; }));
    EXPECT_EQ (log.count (kReady), 1);
    EXPECT_EQ (log.count (kTrying), 1);
    EXPECT_EQ (transport->getStateText(), kReady);

    // The adapter goes away: the next request's write fails and closes the device.
    backend->unplug (kPath65);
    exchange ("01 08");
    // A failed write leaves -1, which tells it apart from the 0 seen when a request is never sent
    // because no device is open.
    EXPECT_EQ (message.tx.status, -1);
    EXPECT_EQ (rxHex(), "");
    EXPECT_EQ (log.count (kClosing), 1);
    EXPECT_FALSE (transport->isConnected());

    // The count runs on over the backend's life, so the second series is measured from here. Both
    // messages then appear once more, because losing the connection starts a new series.
    const int before = backend->enumerationCount();
    ASSERT_TRUE (attemptsAfter (before + 10));
    EXPECT_EQ (log.count (kTrying), 2);
    EXPECT_EQ (log.count (kNotOpened), 2);

    plug (65);
    ASSERT_TRUE (waitUntil ([this] { return transport->isConnected(); }));
    EXPECT_EQ (backend->openCount (kPath65), 2);
    EXPECT_EQ (exchange ("01 08"), "01 09 5D E7 7E");

    transport.reset();
    // The first closing line came from the failed write and the second comes from destroying the
    // connected transport.
    EXPECT_EQ (log.count (kClosing), 2);
    EXPECT_EQ (log.count ("!! killing thread by force !!"), 0);
}

TEST_F (Transport, FailedLastReportWriteClosesAndTheThreadReopens)
{
    connectTo (65);
    backend->setWriteFailsFromNow (kPath65, true);
    testing::internal::CaptureStdout();
    exchange ("01 08");
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "Second < waiting...\nSecond Unable to write()\n");
    EXPECT_EQ (message.tx.status, -1);
    EXPECT_EQ (rxHex(), "");
    EXPECT_TRUE (replyReads (kPath65).empty());
    EXPECT_EQ (log.count (kClosing), 1);

    backend->setWriteFailsFromNow (kPath65, false);
    // The transport's own thread makes the second open; the test only lets writes succeed again.
    // Waiting for the count as well as the connection makes sure that it is the reopened device.
    ASSERT_TRUE (waitUntil ([this] { return backend->openCount (kPath65) == 2 && transport->isConnected(); }));
    EXPECT_EQ (exchange ("01 08"), "01 09 5D E7 7E");
}

TEST_F (Transport, RequestsThatCouldNotBeFinishedAreNotSent)
{
    struct Case { const char* what; int payloadBytes; uint8_t fill; };
    // The first case has more bytes than the request buffer takes. The second fits while it is
    // built, but each 7E becomes two bytes on the wire, so 300 of them need 600 and exceed the
    // 512.
    const Case cases[] = {
        { "overflowed while building", 600, 0x11 },
        { "escaped form beyond 512 bytes", 300, 0x7E },
    };
    connectTo (65);
    for (const auto& c : cases)
    {
        message.clear();
        message.tx.append (0x02);
        message.tx.append (0x30);
        for (int i = 0; i < c.payloadBytes; ++i)
            message.tx.append (c.fill);
        message.tx.length = message.tx.position + 3;
        EXPECT_FALSE (finishRequestFrame (message.tx)) << c.what;

        std::fill (message.rx.data.data(), message.rx.data.data() + 8, (uint8_t) 0x09); // stale bytes
        message.rx.length = 8;
        (void) transport->transfer (message, hnet::ExchangeKind::Reply);
        EXPECT_TRUE (backend->writtenReports (kPath65).empty()) << c.what;
        EXPECT_EQ (message.rx.length, 0) << c.what;
        message.rx.position = 1;
        // Even an unsent request must empty the reply, so that a reader asking for the status byte
        // gets 0 and not the 09 of an earlier exchange, which would look like an acknowledgement.
        EXPECT_EQ (message.rx.readByte(), 0x00) << c.what;
    }
}

// The reply buffer holds 512 bytes: a frame whose end flag is not among them is no reply, and
// the rest of it is read up to its end flag, so the next request gets its own reply.
TEST_F (Transport, AReplyFrameMustEndWithin512Bytes)
{
    using Outcome = hnet::ExchangeOutcome;
    const std::vector<uint8_t> head { 0x01, 0x09 };
    struct Case
    {
        const char* what;
        int reportSize;
        std::vector<std::vector<uint8_t>> reports;
        Outcome outcome;
        int length;
        size_t replyReads;
    };
    // Each of these reports holds 255 frame bytes, so two make 510. A third with 11 7E puts the
    // end flag at byte 512, the last that fits, while 11 11 7E puts it at 513.
    const auto full256 = concat (std::vector<uint8_t> { 0xFF }, concat (head, filled (253, 0x11)));
    const auto more256 = concat ({ 0xFF }, filled (255, 0x11));
    const auto full65 = concat ({ 0x3F }, filled (63, 0x11));
    // Nine reports of 63 bytes give 567 bytes before the end flag, which comes alone in the tenth.
    // The 512 bytes are used up within the ninth report, yet the tenth is still read to finish the
    // frame.
    std::vector<std::vector<uint8_t>> frameOf567On65 { concat ({ 0x3F }, concat (head, filled (61, 0x11))) };
    for (int i = 0; i < 8; ++i)
        frameOf567On65.push_back (full65);
    frameOf567On65.push_back ({ 0x81, 0x7E });
    const Case cases[] = {
        { "end flag as byte 512", 256, { full256, more256, { 0x82, 0x11, 0x7E } }, Outcome::Acknowledged, 512, 3 },
        { "end flag as byte 513, in the same report", 256, { full256, more256, { 0x83, 0x11, 0x11, 0x7E } },
          Outcome::ReplyTooLong, 0, 3 },
        { "end flag in the next report", 256, { full256, more256, more256, { 0x81, 0x7E } }, Outcome::ReplyTooLong, 0, 4 },
        { "567 bytes on the 65-byte device", 65, frameOf567On65, Outcome::ReplyTooLong, 0, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connectTo (c.reportSize);
        answerWith (c.reports);
        exchange ("01 08");
        EXPECT_EQ (outcome, c.outcome);
        EXPECT_EQ (message.rx.length, c.length);
        EXPECT_EQ (replyReads (pathFor (c.reportSize)).size(), c.replyReads) << "read up to the end flag";

        handler->answer = nullptr;
        // Had part of the long frame been left unread, it could be mistaken for this reply. The
        // normal answer shows that the exchange starts at a frame border.
        EXPECT_EQ (exchange ("01 08"), "01 09 5D E7 7E");
        EXPECT_EQ (outcome, Outcome::Acknowledged);
    }
}

TEST_F (Transport, MeasurementRequestsAreCaptureRequests)
{
    struct Case { const char* request; bool capture; };
    // The second and third bytes must both be 05, while the address does not matter: FF and 02
    // both qualify. Neither 05 04 nor 06 05 does.
    const Case cases[] = { { "FF 05 05 01", true }, { "02 05 05", true }, { "02 05 04 01", false }, { "02 06 05", false } };
    connectTo (65);
    for (const auto& c : cases)
    {
        build (sim::fromHex (c.request));
        message.rx.length = 3;
        EXPECT_EQ (transport->isCaptureRequest (message), c.capture) << c.request;
        // The question itself empties the reply, also when the answer is no, so a caller must not
        // ask while it still needs the received bytes.
        EXPECT_EQ (message.rx.length, 0) << c.request;
    }
    EXPECT_EQ (transport->getCaptureSampleCount(), 10050);
}

TEST_F (Transport, NothingIsSentWhileNotConnected)
{
    start();
    EXPECT_EQ (exchange ("01 08"), "");
    EXPECT_FALSE (transport->isConnected());
    // The status is 0, not -1: no write was tried, so none failed.
    EXPECT_EQ (message.tx.status, 0);
}

// The simulated device's own checks of the output reports it is given.
TEST (SimHidBackend, RecordsFramingErrors)
{
    // garbled: frames handed on as failing their check (a badly escaped one), which nobody answers
    struct Case { const char* what; int reportSize; std::vector<std::string> reports; size_t frames; size_t errors; int garbled = 0; };
    // The columns count frames passed on, errors noted and frames whose check failed. A bad report
    // layout yields an error and no frame. A bad escape inside a well-formed report yields both a
    // frame and an error, and the handler sees it as failing its check.
    const Case cases[] = {
        { "one good report", 65, { "00 85 01 08 4D C6 7E" }, 1, 0 },
        { "short report", 65, { "00 85 01 08 4D C6 7E" }, 0, 1 },
        { "wrong continuation count", 65, { "00 10 01 08" }, 0, 1 },
        { "last count 0", 65, { "00 80" }, 0, 1 },
        { "bytes in the padding", 65, { "00 85 01 08 4D C6 7E 00 01" }, 0, 1 },
        { "frame without end flag", 65, { "00 85 01 08 4D C6 7F" }, 0, 1 },
        { "escaped CRC byte", 65, { "00 86 10 08 7D 5D 84 7E" }, 1, 0 },
        { "end flag not escaped", 65, { "00 86 01 20 7E 51 70 7E" }, 1, 1, 1 },
        { "escape of a byte that needs none", 65, { "00 87 01 20 7D 11 E8 5B 7E" }, 1, 1, 1 },
        { "escape right before the end flag", 65, { "00 85 01 20 33 7D 7E" }, 1, 1, 1 },
        { "report id not 0", 256, { "01 85 01 08 4D C6 7E" }, 0, 1 },
    };
    for (const auto& c : cases)
    {
        sim::SimHidBackend backend;
        auto handler = std::make_shared<AckHandler>();
        plugAtP (backend, c.reportSize, handler);
        auto device = backend.openPath ("p");
        ASSERT_NE (device, nullptr);
        for (const auto& hex : c.reports)
        {
            auto report = sim::fromHex (hex);
            // Hex texts are padded with zeros to the report size, except in the case that tests a
            // short write. That case uses the same bytes as the good report, so only the size
            // differs.
            if (std::string (c.what) != "short report")
                report.resize ((size_t) c.reportSize, 0);
            (void) device->write (report.data(), report.size());
        }
        EXPECT_EQ (backend.receivedFrames ("p").size(), c.frames) << c.what;
        EXPECT_EQ (backend.framingErrors ("p").size(), c.errors) << c.what;
        EXPECT_EQ (handler->crcMismatches, c.garbled) << c.what;
    }
}

TEST (SimHidBackend, UnpluggedDeviceFailsWritesAndReads)
{
    sim::SimHidBackend backend;
    plugAtP (backend);
    auto device = backend.openPath ("p");
    ASSERT_NE (device, nullptr);
    // The handle opened earlier stays valid as an object after the unplug, but its calls return
    // -1. That differs from the 0 of a read that merely found no input.
    backend.unplug ("p");
    std::vector<uint8_t> report (65, 0);
    EXPECT_EQ (device->write (report.data(), report.size()), -1);
    EXPECT_EQ (device->readTimeout (report.data(), report.size(), 10), -1);
    EXPECT_EQ (backend.openPath ("p"), nullptr);
    EXPECT_TRUE (backend.enumerate (0, 0).empty());
}

TEST (SimHidBackend, ReadWaitsForInputUnlessToldToReturnAtOnce)
{
    sim::SimHidBackend backend;
    plugAtP (backend);
    auto device = backend.openPath ("p");
    ASSERT_NE (device, nullptr);
    std::vector<uint8_t> report (65, 0);

    EXPECT_EQ (device->readTimeout (report.data(), report.size(), 1), 0);

    // The delay lets the read begin first, so input has to wake a waiting reader. The thread uses
    // the local backend by reference and must be joined before the test ends.
    std::thread late ([&backend] {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        backend.queueInputReport ("p", { 0x83, 0x01, 0x09, 0x7E });
    });
    // The result is the full report size although only four bytes were queued, so the meaningful
    // length comes from the count byte, not from the return value.
    EXPECT_EQ (device->readTimeout (report.data(), report.size(), 5000), 65);
    late.join();
    EXPECT_EQ (sim::toHex (report.data(), 4), "83 01 09 7E");

    backend.setSilentReadsReturnAtOnce (true);
    EXPECT_EQ (device->readTimeout (report.data(), report.size(), 60000), 0);
    EXPECT_EQ (backend.readTimeouts ("p"), std::vector<int> ({ 1, 5000, 60000 }));
}

// The link carries one report per latency period, and a reader sleeps once per reply report:
// a request's report is owed, not slept, by its writer; the next report waits for it.
TEST (SimHidBackend, AWrittenReportIsOwedAndPaidByTheNextReport)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kLatency = std::chrono::milliseconds (100);
    sim::SimHidBackend backend;
    plugAtP (backend, 65, std::make_shared<AckHandler>());
    backend.setLatencyMicros ((int) std::chrono::duration_cast<std::chrono::microseconds> (kLatency).count());
    auto device = backend.openPath ("p");
    ASSERT_NE (device, nullptr);
    auto request = sim::fromHex ("00 85 01 08 4D C6 7E");
    request.resize (65, 0);
    std::vector<uint8_t> reply (65, 0);

    // Taken before the write, so the read below must end at least 200 ms later: 100 ms owed for
    // the request and 100 ms for its reply. The write alone has to return in less than 100 ms.
    const auto start = Clock::now();
    ASSERT_EQ (device->write (request.data(), request.size()), 65);
    EXPECT_LT (Clock::now() - start, kLatency) << "the writer slept its own report";
    ASSERT_EQ (device->readTimeout (reply.data(), reply.size(), 5000), 65);
    EXPECT_GE (Clock::now() - start, 2 * kLatency) << "the request and its reply take a period each";
    EXPECT_EQ (sim::toHex (reply.data(), 3), "85 01 09");

    const auto secondStart = Clock::now();
    ASSERT_EQ (device->write (request.data(), request.size()), 65);
    // The first write only leaves its period owing, so the second has to wait it out before its
    // own report can go, which makes the pair take at least 100 ms.
    ASSERT_EQ (device->write (request.data(), request.size()), 65);
    EXPECT_GE (Clock::now() - secondStart, kLatency) << "a report went out before the one written before it";
}

// ---- shutting down ----

namespace
{
// A backend whose one device takes longer to open than any time limit a shutdown could set.
class SlowOpeningBackend : public platform::HidBackend
{
public:
    // Lives apart from the backend and is shared with the test, because the transport destroys the
    // backend and the test reads the flags after that. They are atomic since the opening thread
    // sets them while the test polls.
    struct Seen
    {
        std::atomic<bool> openEntered { false };
        std::atomic<bool> openReturned { false };
    };

    explicit SlowOpeningBackend (std::shared_ptr<Seen> seenBy) : seen (std::move (seenBy)) {}

    bool init() override { return true; }
    void exit() override {}
    std::vector<platform::HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        // Answers any search with one device bearing the ids asked for, so the transport goes on
        // to open it whatever ids it was given.
        return { { vendorId, productId, "slow", L"SLOW" } };
    }
    std::unique_ptr<platform::HidDevice> openPath (const std::string&) override
    {
        seen->openEntered.store (true);
        // A real sleep that the pause scale set by the test does not shorten. The null returned
        // afterwards counts as a failed open, so no device is left to close.
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        seen->openReturned.store (true);
        return nullptr;
    }

private:
    std::shared_ptr<Seen> seen;
};
} // namespace

TEST (TransportShutdown, WaitsForAnOpenInProgressToReturn)
{
    testsupport::ScopedPauseScale pauses (0.0);
    testsupport::CapturedLog log;
    auto seen = std::make_shared<SlowOpeningBackend::Seen>();
    auto transport = std::make_unique<hovUSB> (std::make_unique<SlowOpeningBackend> (seen), platform::UsbAdapterIds {});
    // The transport may be destroyed only once its thread is inside openPath; earlier, the thread
    // could stop without ever opening and the test would show nothing.
    while (! seen->openEntered.load())
        std::this_thread::yield();

    // Must block until openPath has returned, up to 1.5 seconds. If it came back sooner, the flag
    // checked next would still be false and the thread would be using a backend already destroyed.
    transport.reset();
    EXPECT_TRUE (seen->openReturned.load()) << "the opening thread ended on its own, never killed";
}
} // namespace
} // namespace TAV_FILE_ID
