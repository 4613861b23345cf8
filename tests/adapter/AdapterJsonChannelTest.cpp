/*
 * Checks the JSON channel between an adapter and a simulated reference controller, down to the
 * frames sent. A query goes out as a 01 70 81 frame, further parts of its reply are fetched with
 * 01 70 82, and a set message travels as 01 70 00 frames carrying 220 bytes of text each. The
 * tests shape the simulator's chunk sizes, empty chunks, refusals and silences, then compare the
 * frames, the collected text and the online flag. A failed query leaves the caller's text and the
 * online flag alone, while a refused set chunk ends the message and takes the adapter offline.
 */
#include "AdapterTestSupport.h"

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Frames = std::vector<std::string>;
using Texts = std::vector<std::string>;

namespace
{
constexpr uint8_t kJsonText = 0x70;
const juce::String kVolumeQuery = R"({"query":["vol"]})";

class JsonChannel : public AdapterFixture
{
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        controller = &addReferenceController();
        adapter = onlineAdapter();
    }

    size_t countFrames (const std::string& prefix)
    {
        const auto sent = frames();
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test that does not scan the whole frame.
        return (size_t) std::count_if (sent.begin(), sent.end(), [&] (const std::string& f) { return f.rfind (prefix, 0) == 0; });
    }

    // Borrowed from the reference that addReferenceController() returns, so it is not deleted
    // here, unlike the adapter below.
    sim::SimReferenceController* controller = nullptr;
    std::unique_ptr<Adapter> adapter;
};

// The plain bytes of one set chunk: 01 70 00, then 220 bytes of text and zeros.
std::string setChunkHex (const std::string& text, size_t position)
{
    std::vector<uint8_t> bytes { 0x01, 0x70, 0x00 };
    // Positions past the end of the text give zeros. For 220 characters and position 220 the whole
    // chunk is zeros, which is the closing chunk expected for such a text.
    for (size_t i = 0; i < 220; ++i)
        bytes.push_back (position + i < text.size() ? (uint8_t) text[position + i] : 0);
    return sim::toHex (bytes);
}

std::string lettersOf (size_t count)
{
    std::string text;
    // The alphabet repeats every 26 letters, which does not divide 220, so the second chunk starts
    // with "m" (220 % 26 = 12). A repeated or swapped chunk therefore shows up.
    for (size_t i = 0; i < count; ++i)
        text += (char) ('a' + i % 26);
    return text;
}

// A reply of exactly `size` bytes: {"vol":{"pad":"xxx..."}}.
std::string replyOfSize (size_t size)
{
    const std::string head = R"({"vol":{"pad":")", tail = R"("}})";
    // Head and tail take 15 and 3 bytes, so 7999 gets 7981 fill characters. A size below 18 would
    // wrap around in the unsigned subtraction.
    return head + std::string (size - head.size() - tail.size(), 'x') + tail;
}

// ---- queries ----

TEST_F (JsonChannel, TheVolumeQueryGoesOutAsOneFrame)
{
    juce::String reply;
    ASSERT_TRUE (adapter->sendRequest (kVolumeQuery, reply));
    EXPECT_EQ (reply.toStdString(), controller->sectionText ("vol"));

    const auto log = network().log();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].plainHex(), "01 70 81 7B 22 71 75 65 72 79 22 3A 5B 22 76 6F 6C 22 5D 7D");
    // The closing brace is 0x7D, the escape byte itself, so it goes out as 7D 5D (0x7D ^ 0x20 =
    // 0x5D). The bracket 0x5D before it needs no escape.
    const std::string escaped = "01 70 81 7B 22 71 75 65 72 79 22 3A 5B 22 76 6F 6C 22 5D 7D 5D ";
    EXPECT_EQ (log[0].wireHex().rfind (escaped, 0), 0u) << log[0].wireHex();
    EXPECT_EQ (log[0].wire.back(), 0x7E);
    EXPECT_TRUE (log[0].crcOk);
    // The plain part is 3 leading bytes and 17 characters, so 20 + 3 = 23. The extra byte from
    // escaping is not counted.
    EXPECT_EQ (log[0].plain.size() + 3, 23u) << "frame length: 17 characters + 6";
}

TEST_F (JsonChannel, ChunksAreCollectedIntoOneText)
{
    struct Row
    {
        const char* what;
        size_t chunkSize;
        std::set<int> emptyChunks;
        size_t nextChunkFrames;
    };
    const std::string text = controller->sectionText ("vol");
    // Rounds up to the number of 7-byte chunks. The query frame itself brings the first chunk, so
    // that many chunks need one fetch less; two empty chunks add two, which gives sevens + 1 in
    // the table.
    const size_t sevens = (text.size() + 6) / 7;
    const Row rows[] = {
        { "one chunk", 200, {}, 0 },
        { "first chunk empty, then the text", 200, { 0 }, 1 },
        { "chunks of 7 bytes, two of them empty", 7, { 0, 3 }, sevens + 1 },
        { "one byte per chunk", 1, {}, text.size() - 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        network().clearLog();
        controller->chunkSize = row.chunkSize;
        controller->emptyChunks = row.emptyChunks;
        juce::String reply;
        ASSERT_TRUE (adapter->sendRequest (kVolumeQuery, reply));
        EXPECT_EQ (reply.toStdString(), text);
        EXPECT_EQ (countFrames ("01 70 81"), 1u);
        EXPECT_EQ (countFrames ("01 70 82"), row.nextChunkFrames);
        // The total leaves no room for a retry or a probe besides the query and its fetches.
        EXPECT_EQ (frames().size(), 1 + row.nextChunkFrames);
    }
}

TEST_F (JsonChannel, RepliesUpTo7999BytesFit)
{
    struct Row
    {
        size_t size;
        bool fits;
    };
    for (const auto& row : { Row { 7999, true }, Row { 8000, false }, Row { 9000, false } })
    {
        SCOPED_TRACE (row.size);
        controller->rawReplies["vol"] = replyOfSize (row.size);
        // A marker text: if a reply that is too long left part of itself behind, the comparison
        // below would show it.
        juce::String reply ("unchanged");
        EXPECT_EQ (adapter->sendRequest (kVolumeQuery, reply), row.fits);
        EXPECT_EQ (reply.toStdString(), row.fits ? replyOfSize (row.size) : "unchanged");
    }
}

TEST_F (JsonChannel, BytesThatAreNotUtf8AreReadAsLatin1)
{
    // 0xE9 opens a three-byte UTF-8 sequence, but a quote follows 0x80, so the text is not valid
    // UTF-8. Read as Latin-1, the two bytes become U+00E9 and U+0080, written as C3 A9 and C2 80
    // in the expected text.
    controller->rawReplies["vol"] = "{\"vol\":{\"sn\":\"A\xE9\x80\"}}";
    juce::String reply;
    ASSERT_TRUE (adapter->sendRequest (kVolumeQuery, reply));
    EXPECT_EQ (reply, juce::String::fromUTF8 ("{\"vol\":{\"sn\":\"A\xC3\xA9\xC2\x80\"}}"));
}

TEST_F (JsonChannel, OnlyTheFirstQueryFrameIsRetried)
{
    struct Row
    {
        const char* what;
        std::function<void()> fault;
        bool answered;
        Frames sent;
    };
    const std::string query = "01 70 81 7B 22 71 75 65 72 79 22 3A 5B 22 76 6F 6C 22 5D 7D";
    // The query frame gets two tries, so one refusal or silence is survived and two refusals are
    // not. A refused fetch ends the query at once, and the text collected up to then is dropped.
    const Row rows[] = {
        { "first try refused once", [this] { setFault (kJsonText, sim::SimFault::refusal (1)); }, true, { query, query } },
        { "first try refused twice", [this] { setFault (kJsonText, sim::SimFault::refusal (2)); }, false, { query, query } },
        { "first try unanswered", [this] { setFault (kJsonText, sim::SimFault::silence (1)); }, true, { query, query } },
        { "next chunk refused", [this] { controller->chunkSize = 10; controller->refusedReplyChunk = 1; }, false,
          { query, "01 70 82" } },
        { "last chunk refused", [this] { controller->chunkSize = 100; controller->refusedReplyChunk = 1; }, false,
          { query, "01 70 82" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        network().clearLog();
        network().clearFaults();
        controller->chunkSize = 200;
        controller->refusedReplyChunk = -1;
        // Runs after the resets above, because some faults set the chunk size and the refused
        // chunk themselves and would otherwise be undone.
        row.fault();
        juce::String reply ("unchanged");
        EXPECT_EQ (adapter->sendRequest (kVolumeQuery, reply), row.answered);
        EXPECT_EQ (frames(), row.sent);
        if (! row.answered)
        {
            EXPECT_EQ (reply, "unchanged");
        }
        EXPECT_TRUE (adapter->online.load()) << "a failed query leaves the adapter online";
    }
}

TEST_F (JsonChannel, AReplyThatNeverEndsIsGivenUp)
{
    // 7999 empty chunks and the text: 8000 frames, the most a reply may take.
    std::set<int> empties;
    for (int i = 0; i < 7999; ++i)
        empties.insert (i);
    controller->emptyChunks = empties;
    juce::String reply;
    EXPECT_TRUE (adapter->sendRequest (kVolumeQuery, reply));
    EXPECT_EQ (reply.toStdString(), controller->sectionText ("vol"));

    network().clearLog();
    // Chunks 0 to 7999 are now empty, so the text would need frame 8001. The adapter stops after
    // 8000 frames and reports failure.
    controller->emptyChunks.insert (7999);
    reply = "unchanged";
    EXPECT_FALSE (adapter->sendRequest (kVolumeQuery, reply));
    EXPECT_EQ (reply, "unchanged");
    EXPECT_EQ (frames().size(), 8000u);
}

TEST_F (JsonChannel, NothingGoesOutWhileBusy)
{
    adapter->busy = true;
    juce::String reply ("unchanged");
    EXPECT_FALSE (adapter->sendRequest (kVolumeQuery, reply));
    EXPECT_EQ (reply, "unchanged");
    // This call returns nothing to check, so the empty frame log at the end is what shows that the
    // command was dropped.
    adapter->sendCommand (R"({"vol": {"ref": 0.0}})");
    // Being offline does not lift the block. The next test shows that an offline adapter does
    // query when it is not busy, so the busy flag is what stops these three.
    adapter->online = false;
    EXPECT_FALSE (adapter->queryVolume());
    EXPECT_FALSE (adapter->queryAudio());
    EXPECT_FALSE (adapter->queryConnectors());
    EXPECT_TRUE (frames().empty());
    EXPECT_TRUE (controller->queries.empty());
}

TEST_F (JsonChannel, QueriesGoOutWhileOfflineWhenNotBusy)
{
    adapter->online = false;
    // The level is changed at the controller and not in the adapter, so the value read below must
    // have come over the channel.
    controller->turnLevel (-20);
    EXPECT_TRUE (adapter->queryVolume());
    EXPECT_EQ (adapter->volumeSettings().level, -20.0);
}

// ---- set messages ----

TEST_F (JsonChannel, SetMessagesGoOutIn220ByteChunks)
{
    struct Row
    {
        size_t characters;
        size_t chunks;
    };
    // The chunk count is characters / 220 + 1, so the text is followed by at least one zero: 219
    // fits in one chunk, while 220 needs a second made of zeros alone. An empty text still sends
    // one chunk.
    for (const auto& row : { Row { 0, 1 }, Row { 1, 1 }, Row { 219, 1 }, Row { 220, 2 }, Row { 221, 2 }, Row { 441, 3 } })
    {
        SCOPED_TRACE (row.characters);
        network().clearLog();
        controller->messages.clear();
        const std::string text = lettersOf (row.characters);
        adapter->sendCommand (juce::String (text));

        Frames expected;
        for (size_t i = 0; i < row.chunks; ++i)
            expected.push_back (setChunkHex (text, i * 220));
        EXPECT_EQ (frames(), expected);
        for (const auto& request : network().log())
            EXPECT_EQ (request.plain.size() + 3, 226u);
        EXPECT_EQ (controller->messages, Texts { text });
        EXPECT_TRUE (adapter->online.load());
    }
}

TEST_F (JsonChannel, EachCharacterGoesOutAsItsLowEightBits)
{
    adapter->sendCommand (juce::String (juce::CharPointer_UTF8 ("A\xC3\xA9\xC5\x81")));   // A, U+00E9, U+0141
    ASSERT_EQ (frames().size(), 1u);
    // Twenty characters cover seven bytes. U+0141 loses its high byte and arrives as 0x41, the
    // same as "A"; the 00 after it marks the end of the text.
    EXPECT_EQ (frames()[0].substr (0, 20), "01 70 00 41 E9 41 00");
}

// Only 0x09 acknowledges a set chunk: 0x49 ("more follows") is a refusal too.
TEST_F (JsonChannel, ARefusedChunkEndsTheMessageAndTakesTheAdapterOffline)
{
    for (const uint8_t status : { sim::kRefused, (uint8_t) 0x49 })
    {
        SCOPED_TRACE ((int) status);
        // The previous round left its adapter offline, so each status starts with a new one.
        adapter = onlineAdapter();
        // Counted from 0, this refuses the second of the three chunks that 441 characters need.
        controller->refusedSetChunk = 1;
        controller->refusalStatus = status;
        const std::string text = lettersOf (441);
        adapter->sendCommand (juce::String (text));

        const auto sent = frames();
        // Checks a lower bound, since the new probe may send more frames after its first one, and
        // guards the indexing below.
        ASSERT_GE (sent.size(), 3u);
        EXPECT_EQ (sent[0], setChunkHex (text, 0));
        EXPECT_EQ (sent[1], setChunkHex (text, 220));
        EXPECT_EQ (sent[2], "01 08") << "the adapter is probed again";
        EXPECT_EQ (countFrames ("01 70"), 2u) << "the third chunk is not sent";
        EXPECT_FALSE (adapter->online.load());
        EXPECT_TRUE (controller->messages.empty());
    }
}

TEST_F (JsonChannel, RefreshAsksTheSectionsInOrder)
{
    (void) adapter->refreshSettings();
    // The sections asked so far, in the order of the whole sequence, "vol" and "audio" first.
    const Texts order { "vol", "audio", "mic", "dose", "dev", "ui" };
    Texts expected;
    // Sections that were not asked are left out of the expected list, so a shorter sequence
    // passes. A section asked twice, out of order or not listed here still fails.
    for (const auto& section : order)
        if (std::find (controller->queries.begin(), controller->queries.end(), section) != controller->queries.end())
            expected.push_back (section);
    EXPECT_EQ (controller->queries, expected);
    ASSERT_GE (controller->queries.size(), 2u);
    EXPECT_EQ (Texts (controller->queries.begin(), controller->queries.begin() + 2), (Texts { "vol", "audio" }));
}

TEST_F (AdapterFixture, AUsbAdapterGetsNoSetMessage)
{
    addUsbAdapter (5);
    auto adapter = onlineAdapter();
    adapter->sendCommand (R"({"vol": {"ref": 0.0}})");
    EXPECT_TRUE (frames().empty());
}

TEST (SimReferenceControllerFactory, GenerationSixIsTheReferenceController)
{
    auto device = sim::makeSimDevice (sim::makeAdapterState (6), {});
    // The cast gives null for a device of another type, which tells the two generations apart.
    EXPECT_NE (dynamic_cast<sim::SimReferenceController*> (device.get()), nullptr);
    auto usb = sim::makeSimDevice (sim::makeAdapterState (5), {});
    EXPECT_EQ (dynamic_cast<sim::SimReferenceController*> (usb.get()), nullptr);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
