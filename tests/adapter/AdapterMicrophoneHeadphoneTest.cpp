// The reference controller's microphone ("mic") and headphone ("hp") sections and their files.
#include "ReferenceControllerFixture.h"

#include <functional>
#include <limits>

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Texts = std::vector<std::string>;

namespace
{
// Loads an expected message. The trailing line break of the file is trimmed because it is not part
// of the message. A file that cannot be read gives an empty string, so the comparison fails
// instead of passing unnoticed.
std::string fixture (const char* name)
{
    return juce::File (TAV_FIXTURES_DIR).getChildFile ("adapter").getChildFile (name).loadFileAsString().trimEnd().toStdString();
}

// Turns a band into text so that records can be compared as strings and a mismatch is readable.
// The stream prints six significant digits, so smaller differences between numbers do not show.
std::string describe (const Z120Filter& b)
{
    std::ostringstream s;
    s << "[" << b.x << " " << b.owner << " " << b.type << " " << b.fc << " " << b.g << " " << b.q << "]";
    return s.str();
}

std::string describe (const Z120MicrophoneSettings& m)
{
    std::ostringstream s;
    s << "sn '" << m.sn << "' gain " << m.gaindb;
    for (const auto& band : m.filt)
        s << " " << describe (band);
    return s.str();
}

std::string describe (const Z120ChannelFilters& c)
{
    std::ostringstream s;
    s << "{" << c.id << " " << c.gaindb << " " << c.sr;
    for (const auto& band : c.bands)
        s << " " << describe (band);
    return s.str() + "}";
}

// Covers both channels with their bands, including values that are not sent to the controller, so
// the tests can tell what is stored from what is transmitted. Flags print as 1 or 0.
std::string describe (const Z120HeadphoneSettings& h)
{
    std::ostringstream s;
    s << "sn '" << h.sn << "' spl " << h.spl1vrms << " eqbp " << h.eqbp << " trim " << h.trim << " gains " << h.lGain << "/"
      << h.rGain << " mutes " << h.lMute << "/" << h.rMute << " L " << describe (h.left) << " R " << describe (h.right);
    return s.str();
}

// Starts from a default record and applies one change, so a test names just what differs. The
// record type cannot be deduced from a lambda and has to be given by the caller.
template <class Record>
Record with (std::function<void (Record&)> change)
{
    Record r;
    change (r);
    return r;
}

// Fixes the record type, so callers can pass a plain lambda, even one taking auto&.
Z120HeadphoneSettings headphone (std::function<void (Z120HeadphoneSettings&)> change)
{
    return with<Z120HeadphoneSettings> (std::move (change));
}

// A folder of files written by a test, gone afterwards.
struct FileFolder
{
    // The folder member is initialised before this body runs although it is declared last, so its
    // path is ready to be created here.
    FileFolder() { (void) folder.createDirectory(); }
    // Also runs when a failed ASSERT leaves the test early, so nothing written by the test stays
    // behind.
    ~FileFolder() { (void) folder.deleteRecursively(); }

    // The path may name subfolders, such as "X_LL/AB56.json"; the parent is created first because
    // writing the file needs it. The file is returned so that it can be passed straight to a
    // loader.
    juce::File write (const juce::String& path, const juce::String& text)
    {
        auto file = folder.getChildFile (path);
        (void) file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // Picks a name that is not in use yet, so leftovers of another run cannot mix with the files
    // of this one. Choosing the name does not create the folder; the constructor does.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tav-settings-files", "");
};

class MicrophoneSection : public ReferenceControllerFixture
{
};

TEST_F (MicrophoneSection, SetSendsEveryKeyWithNotchBandsAtTheirPositionsAndStoresTheRecord)
{
    Z120MicrophoneSettings record;
    record.sn = "123456";
    adapter->setMicrophone (record);
    // Compares the whole text, so a missing key, another key order or a different number format
    // fails as well.
    EXPECT_EQ (controller->messages, (Texts { fixture ("mic_default_set.txt") }));
    EXPECT_EQ (controller->microphone.sn, "123456");

    // A band is sent as a notch at its position without gain, whatever the record holds.
    record.filt[2].x = 7;
    record.filt[2].type = "SLOPE";
    record.filt[2].g = 4.0;
    record.filt[2].fc = 250.0;
    record.filt[2].q = 3.0;
    record.gaindb = -1.25;
    clearRecords();
    adapter->setMicrophone (record);
    // Stops the test before messages[0] is read if nothing was sent.
    ASSERT_EQ (controller->messages.size(), 1u);
    const auto& sent = controller->messages[0];
    // Band 2 was stored with x 7, type "SLOPE" and g 4.0, but goes out with x 2, "NOTCH" and g 0.
    // The frequency 250.0 and q 3.0 pass through unchanged.
    EXPECT_NE (sent.find (R"({"x": 2, "owner": "DEVICE", "type": "NOTCH", "fc": 250.0, "g": 0, "q": 3.0})"), std::string::npos) << sent;
    EXPECT_NE (sent.find (R"("gaindb": -1.25)"), std::string::npos) << sent;
    EXPECT_EQ (describe (adapter->microphoneSettings()), describe (record)) << "stored as passed in";
}

TEST_F (AdapterFixture, AMicrophoneRecordForAUsbAdapterIsStoredAndNotSent)
{
    addUsbAdapter (5);
    auto adapter = onlineAdapter();
    Z120MicrophoneSettings record;
    record.sn = "654321";
    adapter->setMicrophone (record);
    EXPECT_TRUE (frames().empty());
    EXPECT_EQ (adapter->microphoneSettings().sn, "654321");
}

TEST_F (MicrophoneSection, QueryReadsOnlyTheSerialNumber)
{
    struct Row
    {
        const char* what;
        std::string reply;
        bool busy;
        bool result;
        juce::String storedAfter;
        Texts asked;
    };
    // The result tells whether the stored serial changed from "77". A "mic" that is present but
    // has no serial, even the plain number 5, empties it and counts as a change. A missing "mic"
    // or broken JSON is a failure and keeps it. A whole number is taken as text, and a busy
    // adapter does not ask at all.
    const Row rows[] = {
        { "\"mic\" without \"sn\"", R"({"mic":{"filt":{}}})", false, true, "", { "mic" } },
        { "the same serial", R"({"mic":{"sn":"77"}})", false, false, "77", { "mic" } },
        { "a new serial", R"({"mic":{"sn":"M-9","filt":{"gaindb":5}}})", false, true, "M-9", { "mic" } },
        { "a whole number", R"({"mic":{"sn":102030}})", false, true, "102030", { "mic" } },
        { "\"mic\" no object", R"({"mic":5})", false, true, "", { "mic" } },
        { "no \"mic\"", R"({"hp":{"sn":"1"}})", false, false, "77", { "mic" } },
        { "no JSON", "{\"mic\":", false, false, "77", { "mic" } },
        { "busy", R"({"mic":{"sn":"1"}})", true, false, "77", {} },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto stored = adapter->microphoneSettings();
        stored.sn = "77";
        // Differs from the gain of 5 in the third reply, so a gain taken over from a reply would
        // show up.
        stored.gaindb = -2.0;
        adapter->mic.set (stored);
        controller->rawReplies["mic"] = row.reply;
        controller->queries.clear();
        adapter->busy.store (row.busy);

        EXPECT_EQ (adapter->queryMicrophone(), row.result);
        // Released right after the query, so that the checks and the next row start with an idle
        // adapter.
        adapter->busy.store (false);
        EXPECT_EQ (adapter->microphoneSettings().sn, row.storedAfter);
        EXPECT_EQ (adapter->microphoneSettings().gaindb, -2.0) << "the gain is never read back";
        EXPECT_EQ (controller->queries, row.asked);
    }
}

TEST_F (MicrophoneSection, ACalibrationFileOverlaysTheRecordAndIsSent)
{
    FileFolder files;
    Z120MicrophoneSettings before;
    before.sn = "111111";
    before.gaindb = -1.5;
    // Gives each of the six bands an owner, a position and values of its own. A band the file
    // replaces must lose all of them, while a band the file does not mention must keep them.
    for (int i = 0; i < 6; ++i)
    {
        before.filt[(size_t) i].x = 10 + i;
        before.filt[(size_t) i].fc = 1000.0 * (i + 1);
        before.filt[(size_t) i].g = 2.0;
        before.filt[(size_t) i].q = 3.0;
        before.filt[(size_t) i].owner = "USER";
    }
    // Leaves the owner at its default, so the expected record also requires a replaced band to
    // drop "USER".
    auto band = [] (int x, const char* type, double fc, double g, double q) {
        Z120Filter b;
        b.x = x;
        b.type = type;
        b.fc = fc;
        b.g = g;
        b.q = q;
        return b;
    };

    struct Row
    {
        const char* what;
        juce::String text;
        std::function<void (Z120MicrophoneSettings&)> expected;   // applied to `before`
    };
    // Each entry replaces the band at its index as a whole, and missing keys take defaults instead
    // of the previous values. In the first row {"fc":40} is entry 1 and becomes x 1, "NOTCH", fc
    // 40, g 0, q 1, while bands 4 and 5 stay as they were. An empty entry gives fc 20. In the last
    // row the "sos" directly under "mic" is ignored and the one inside "filt" counts.
    const Row rows[] = {
        { "four entries replace bands 0 to 3",
          R"({"mic":{"sn":"222222","filt":{"gaindb":0.5,"sos":[
              {"type":"SLOPE","x":9,"fc":31.5,"g":-1,"q":0.5},{"fc":40},{"x":3,"fc":50,"g":1.5},{"type":"NOTCH","fc":60,"q":4}]}}})",
          [&] (Z120MicrophoneSettings& m) {
              m.sn = "222222";
              m.gaindb = 0.5;
              m.filt[0] = band (9, "SLOPE", 31.5, -1.0, 0.5);
              m.filt[1] = band (1, "NOTCH", 40.0, 0.0, 1.0);
              m.filt[2] = band (3, "NOTCH", 50.0, 1.5, 1.0);
              m.filt[3] = band (3, "NOTCH", 60.0, 0.0, 4.0);
          } },
        { "no \"gaindb\" keeps the gain, no \"sn\" the serial", R"({"mic":{"filt":{"sos":[{}]}}})",
          [&] (Z120MicrophoneSettings& m) { m.filt[0] = band (0, "NOTCH", 20.0, 0.0, 1.0); } },
        { "a serial written as a number", R"({"mic":{"sn":333333}})", [] (Z120MicrophoneSettings& m) { m.sn = "333333"; } },
        { "entries past the sixth are ignored",
          R"({"mic":{"sos":[],"filt":{"sos":[{"fc":1},{"fc":2},{"fc":3},{"fc":4},{"fc":5},{"fc":6},{"fc":7},{"fc":8}]}}})",
          [&] (Z120MicrophoneSettings& m) {
              for (int i = 0; i < 6; ++i)
                  m.filt[(size_t) i] = band (i, "NOTCH", i + 1.0, 0.0, 1.0);
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each row starts from the same record, because the load in the previous row replaced the
        // stored one.
        adapter->mic.set (before);
        clearRecords();
        adapter->loadMicrophoneFile (files.write ("mic.json", row.text));

        auto expected = before;
        row.expected (expected);
        // The stored record keeps the type, position and gain from the file, although the message
        // checked below carries none of them.
        EXPECT_EQ (describe (adapter->microphoneSettings()), describe (expected));
        ASSERT_EQ (controller->messages.size(), 1u);
        // The message carries all six bands, as notches at their positions.
        const auto& sent = controller->messages[0];
        for (int i = 0; i < 6; ++i)
        {
            const auto& b = expected.filt[(size_t) i];
            // The position comes from the loop and not from b.x, and the gain is a fixed 0. The
            // other numbers use numberText() so that they are formatted like the message, for
            // example 1000.0.
            const auto bandText = "{\"x\": " + std::to_string (i) + ", \"owner\": \"DEVICE\", \"type\": \"NOTCH\", \"fc\": "
                                  + jsonsection::numberText (b.fc) + ", \"g\": 0, \"q\": " + jsonsection::numberText (b.q) + "}";
            EXPECT_NE (sent.find (bandText), std::string::npos) << bandText << " in " << sent;
        }
        EXPECT_NE (sent.find ("\"gaindb\": " + jsonsection::numberText (expected.gaindb)), std::string::npos) << sent;
    }
}

TEST_F (MicrophoneSection, AFileThatCannotBeUsedChangesNothing)
{
    FileFolder files;
    Z120MicrophoneSettings before;
    before.sn = "111111";
    adapter->mic.set (before);
    // Yields a directory whose name ends in ".json", so the name alone looks like a usable file.
    const auto folder = files.write ("folder.json/inside.json", "{}").getParentDirectory();
    // The last file holds valid JSON with a serial, but the added spaces make it 18 bytes longer
    // than 1 MiB, so its size is the reason it is rejected. The array holds a proper "mic" object
    // too, but not at the top level.
    const juce::File files_[] = {
        files.folder.getChildFile ("missing.json"),
        folder,
        files.write ("bad.json", R"({"mic":{"sn":"2")"),
        files.write ("other.json", R"({"hp":{"sn":"2"}})"),
        files.write ("array.json", R"([{"mic":{"sn":"2"}}])"),
        files.write ("large.json", R"({"mic":{"sn":"2"}})" + juce::String::repeatedString (" ", 1024 * 1024)),
    };
    for (const auto& file : files_)
    {
        SCOPED_TRACE (file.getFileName());
        clearRecords();
        adapter->loadMicrophoneFile (file);
        EXPECT_TRUE (frames().empty());
        EXPECT_EQ (describe (adapter->microphoneSettings()), describe (before));
    }
}

class HeadphoneSection : public ReferenceControllerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already uses the recorder.
        ReferenceControllerFixture::SetUp();
        // Gives the recorder a group record to hand out; the last headphone test removes it again.
        recorder->groupHeadphone = Z120HeadphoneSettings {};
    }

    // Falls back to a default record when the group has none, so a comparison fails with readable
    // text instead of reading an empty optional.
    Z120HeadphoneSettings groupCopy() { return recorder->groupHeadphone.value_or (Z120HeadphoneSettings {}); }

    // Both copies hold the record.
    void store (const Z120HeadphoneSettings& record)
    {
        // Written directly into both places, so no message is sent and a test starts with two
        // equal copies.
        adapter->hp.set (record);
        recorder->groupHeadphone = record;
    }

    // The record of the forced-set fixture.
    static Z120HeadphoneSettings distinctRecord()
    {
        // The values differ from side to side: the gains are -1.5 and -2.5, one mute is set, and
        // the changed bands are 0 on the left and 5 on the right. A mix-up of sides or bands
        // therefore shows in the message.
        return headphone ([] (auto& h) {
            h.sn = "AB56_VR";
            h.eqbp = false;
            h.spl1vrms = 110.5;
            h.trim = -3.0;
            h.lGain = -1.5;
            h.rGain = -2.5;
            h.lMute = true;
            h.left.gaindb = -1.0;
            h.left.bands[0].fc = 1000.0;
            h.left.bands[0].g = -3.5;
            h.left.bands[0].q = 2.0;
            h.left.bands[6].g = 9.0;   // never sent
            h.left.sr = 44100;         // never sent
            h.right.bands[5].type = "SLOPE";
            h.right.bands[5].fc = 8000.0;
            h.right.bands[5].g = 1.25;
            h.right.bands[5].q = 0.7;
        });
    }
};

TEST_F (HeadphoneSection, QueryTakesAFreshRecord)
{
    // Both channels get a band gain that is not the default, so the tests can see whether a reply
    // without bands resets them.
    const auto stored = headphone ([] (auto& h) {
        h.sn = "X1";
        h.eqbp = false;
        h.left.bands[0].g = 5.0;
        h.right.bands[0].g = 6.0;
    });
    struct Row
    {
        const char* what;
        std::string reply;
        bool result;
        std::function<void (Z120HeadphoneSettings&)> expected;   // applied to `stored`
    };
    // The stored record is replaced, not merged, so keys missing from the reply go back to
    // defaults. When just the channels fall back this way, as in the second and third rows, the
    // result is still false. In the fourth row "rMute":1 reads as true, and the empty first entry
    // of "R" leaves band 0 at its defaults while the second sets band 1.
    const Row rows[] = {
        { "no \"eqbp\" reads true, no \"sn\" empty, no \"filt\" the default channels", R"({"hp":{}})", true,
          [] (auto& h) { h = Z120HeadphoneSettings {}; } },
        { "no \"filt\": the default channels, no change for them", R"({"hp":{"sn":"X1","eqbp":false}})", false,
          [] (auto& h) {
              h.left = Z120HeadphoneSettings {}.left;
              h.right = Z120HeadphoneSettings {}.right;
          } },
        { "an empty \"filt\": the default channels", R"({"hp":{"sn":"X1","eqbp":false,"filt":[]}})", false,
          [] (auto& h) {
              h.left = Z120HeadphoneSettings {}.left;
              h.right = Z120HeadphoneSettings {}.right;
          } },
        { "levels and both channels",
          R"({"hp":{"sn":"X1","eqbp":false,"spl1vrms":99.5,"levels":{"trim":-6,"lGain":-1,"rGain":-2,"lMute":true,"rMute":1},
              "filt":[{"id":"L","gaindb":-2,"sr":44100,"sos":[{"x":0,"owner":"DEVICE","type":"NOTCH","fc":100,"g":-3,"q":2}]},
                      {"id":"R","sos":[{},{"fc":200,"g":4}]}]}})",
          true,
          [] (auto& h) {
              h.spl1vrms = 99.5;
              h.trim = -6.0;
              h.lGain = -1.0;
              h.rGain = -2.0;
              h.lMute = true;
              h.rMute = true;
              h.left = Z120HeadphoneSettings {}.left;
              h.left.gaindb = -2.0;
              h.left.sr = 44100;
              h.left.bands[0].fc = 100.0;
              h.left.bands[0].g = -3.0;
              h.left.bands[0].q = 2.0;
              h.right = Z120HeadphoneSettings {}.right;
              h.right.bands[1].fc = 200.0;
              h.right.bands[1].g = 4.0;
          } },
        { "a serial written as a number", R"({"hp":{"sn":4711,"eqbp":false}})", true,
          [] (auto& h) {
              h.sn = "4711";
              h.left = Z120HeadphoneSettings {}.left;
              h.right = Z120HeadphoneSettings {}.right;
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Both copies are restored for each row, because a successful query overwrites them.
        store (stored);
        controller->rawReplies["hp"] = row.reply;
        EXPECT_EQ (adapter->queryHeadphone(), row.result);
        auto expected = stored;
        row.expected (expected);
        EXPECT_EQ (describe (adapter->hp.get()), describe (expected));
        EXPECT_EQ (describe (groupCopy()), describe (expected)) << "the group's copy follows";
    }
}

TEST_F (HeadphoneSection, AFailedQueryChangesNeitherCopy)
{
    const auto stored = distinctRecord();
    // Differs from the adapter's record, so a failed query that still copied one over the other
    // would be noticed.
    const auto groupOwn = headphone ([] (auto& h) { h.sn = "group"; });
    for (const bool busy : { false, true })
    {
        SCOPED_TRACE (busy ? "busy" : "no \"hp\"");
        adapter->hp.set (stored);
        recorder->groupHeadphone = groupOwn;
        controller->rawReplies["hp"] = R"({"mic":{"sn":"1"}})";
        controller->queries.clear();
        adapter->busy.store (busy);
        EXPECT_FALSE (adapter->queryHeadphone());
        adapter->busy.store (false);
        EXPECT_EQ (describe (adapter->hp.get()), describe (stored));
        EXPECT_EQ (describe (groupCopy()), describe (groupOwn));
        // The idle adapter did ask and got a reply without "hp"; the busy one must not have asked
        // at all.
        EXPECT_EQ (controller->queries.empty(), busy);
    }
}

TEST_F (HeadphoneSection, SetSendsWhatDiffersAndStoresBothCopies)
{
    struct Row
    {
        const char* what;
        Z120HeadphoneSettings record;
        bool force;
        Texts sent;
    };
    // Without force, just the values that differ are sent, and level values are nested under
    // "levels". A changed band sends nothing by itself, yet the record is still stored, so getting
    // bands to the controller takes a forced set.
    const Row rows[] = {
        { "only rGain", headphone ([] (auto& h) { h.rGain = -2.5; }), false, { R"({"hp": {"levels": {"rGain": -2.5}}})" } },
        { "nothing that is sent unforced", headphone ([] (auto& h) { h.left.bands[0].g = 3.0; }), false, {} },
        { "serial, sensitivity and a mute", headphone ([] (auto& h) { h.sn = "S1_LL"; h.spl1vrms = 100.0; h.lMute = true; }), false,
          { R"({"hp": {"sn": "S1_LL", "spl1vrms": 100.0, "levels": {"lMute": true}}})" } },
        { "forced", distinctRecord(), true, { fixture ("hp_forced_set.txt") } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        store ({});
        // The group's copy gets another serial than the adapter's own record. If the differences
        // were taken against the group, the first row would also send an empty "sn".
        recorder->groupHeadphone = headphone ([] (auto& h) { h.sn = "group"; });
        clearRecords();
        adapter->setHeadphone (row.record, row.force);
        EXPECT_EQ (controller->messages, row.sent);
        if (row.sent.empty())
        {
            EXPECT_TRUE (frames().empty());
        }
        // Both copies take the record as passed in, including the band gain of the second row that
        // was not sent.
        EXPECT_EQ (describe (adapter->hp.get()), describe (row.record));
        EXPECT_EQ (describe (groupCopy()), describe (row.record));
    }
}

TEST_F (HeadphoneSection, ClearingTheEqSendsFlatBandsAndAnEmptySerial)
{
    store (distinctRecord());
    clearRecords();
    // The braces pass a default record. Force is needed here because an unforced set does not send
    // bands, and the old filter would stay active in the controller.
    adapter->setHeadphone ({}, true);
    EXPECT_EQ (controller->messages, (Texts { fixture ("hp_default_forced_set.txt") }));
    EXPECT_EQ (adapter->currentGroupHeadphoneSettings().sn, "");
    // Checks the simulator's own state too, so the message was not just sent but also understood.
    EXPECT_EQ (controller->headphone.sn, "");
    EXPECT_EQ (controller->headphone.left.bands[0].g, 0.0);
}

TEST_F (HeadphoneSection, AForcedSetThenAQueryReportsNoChange)
{
    adapter->setHeadphone (distinctRecord(), true);
    // The stored record holds a gain in band 6 and a sample rate that were not sent, so the
    // controller cannot return them. That difference must not be reported as a change.
    EXPECT_FALSE (adapter->queryHeadphone());
    EXPECT_EQ (adapter->hp.get().left.bands[0].g, -3.5) << "the controller's bands read back";
    EXPECT_EQ (adapter->hp.get().right.bands[5].type, "SLOPE");
}

TEST_F (HeadphoneSection, ANumberThatIsNotFiniteIsNeitherSentNorStored)
{
    store ({});
    auto record = distinctRecord();
    // JSON has no way to write infinity. One such number in a single band holds back the whole
    // message, and the valid values beside it are not stored either.
    record.right.bands[1].q = std::numeric_limits<double>::infinity();
    clearRecords();
    adapter->setHeadphone (record, true);
    EXPECT_TRUE (controller->messages.empty());
    EXPECT_EQ (describe (adapter->hp.get()), describe (Z120HeadphoneSettings {}));
    EXPECT_EQ (describe (groupCopy()), describe (Z120HeadphoneSettings {}));
}

TEST_F (HeadphoneSection, AnEqFileOverlaysTheGroupsCopyAndIsSentForced)
{
    FileFolder files;
    const auto group = distinctRecord();
    auto band = [] (int x, const char* type, double fc, double g, double q) {
        Z120Filter b;
        b.x = x;
        b.type = type;
        b.fc = fc;
        b.g = g;
        b.q = q;
        return b;
    };
    // The first entry fills the left channel and the second the right, going by position: the ids
    // "HL" and none at all do not matter for this. A channel named in the file but lacking "id",
    // "gaindb" or "sr" gets an empty id and zeros, not the group's values.
    const juce::String twoChannels = R"({"hp":{"sn":"AB56","spl1vrms":98.25,"filt":[
        {"id":"HL","gaindb":-4.5,"sr":48000,"sos":[{"type":"NOTCH","x":1,"fc":60,"g":-2,"q":1.4},{"fc":120}]},
        {"sos":[{"type":"SLOPE","x":7,"fc":9000,"g":2.5,"q":0.8}]}]}})";
    struct Row
    {
        const char* what;
        juce::String path;
        juce::String text;
        std::function<void (Z120HeadphoneSettings&)> expected;   // applied to `group`
    };
    auto twoChannelRecord = [&] (const char* sn) {
        // The serial is captured by value because the parameter is gone when the inner function
        // runs; the band helper lives until the end of the test and can be captured by reference.
        return [&, sn] (Z120HeadphoneSettings& h) {
            h.sn = sn;
            h.spl1vrms = 98.25;
            h.left.id = "HL";
            h.left.gaindb = -4.5;
            h.left.sr = 48000;
            h.left.bands[0] = band (1, "NOTCH", 60.0, -2.0, 1.4);
            // An entry without "x" gets its index plus one here, so the second becomes 2. The
            // microphone file counts from 0 instead.
            h.left.bands[1] = band (2, "NOTCH", 120.0, 0.0, 1.0);
            h.right.id = "";
            h.right.gaindb = 0.0;
            h.right.sr = 0;
            h.right.bands[0] = band (7, "SLOPE", 9000.0, 2.5, 0.8);
        };
    };
    // A tag in the file name is added to the serial from the file: "AB56" in "AB56_VR.json" gives
    // "AB56_VR". A name with both tags takes "_LL", and the folder name is not looked at. Without
    // "sn" the group's serial stays as it is, with no second tag. Bands the file does not list
    // keep the group's values.
    const Row rows[] = {
        { "the tag of the name", "AB56_VR.json", twoChannels, twoChannelRecord ("AB56_VR") },
        { "\"_LL\" before \"_VR\"", "AB56_VR_LL.json", twoChannels, twoChannelRecord ("AB56_LL") },
        { "a folder's tag is not the file's", "X_LL/AB56.json", twoChannels, twoChannelRecord ("AB56") },
        { "no \"sn\": the group's serial", "AB56_VR.json", R"({"hp":{"spl1vrms":90}})", [] (auto& h) { h.spl1vrms = 90.0; } },
        { "one channel leaves the right", "eq.json", R"({"hp":{"filt":[{"id":"L","sos":[{"g":1}]}]}})",
          [&] (auto& h) {
              h.left.id = "L";
              h.left.gaindb = 0.0;
              h.left.sr = 0;
              h.left.bands[0] = band (1, "NOTCH", 20.0, 1.0, 1.0);
          } },
        { "entries past the eighth are ignored", "eq.json",
          R"({"hp":{"filt":[{"sos":[{},{},{},{},{},{},{},{},{"fc":1},{"fc":2}]}]}})",
          [&] (auto& h) {
              h.left.id = "";
              h.left.gaindb = 0.0;
              h.left.sr = 0;
              for (int i = 0; i < 8; ++i)
                  h.left.bands[(size_t) i] = band (i + 1, "NOTCH", 20.0, 0.0, 1.0);
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The adapter's own record is set to defaults while the group holds distinct values, such
        // as a trim of -3. The expected result keeps those, so the file must be laid over the
        // group's copy.
        adapter->hp.set ({});
        recorder->groupHeadphone = group;
        clearRecords();
        adapter->loadHeadphoneEqFile (files.write (row.path, row.text));

        auto expected = group;
        row.expected (expected);
        EXPECT_EQ (describe (adapter->hp.get()), describe (expected));
        EXPECT_EQ (describe (groupCopy()), describe (expected));
        ASSERT_EQ (controller->messages.size(), 1u);
        // Bands are left out of an unforced set, so finding "filt" in the message shows that the
        // set was forced.
        EXPECT_NE (controller->messages[0].find (R"("filt": [)"), std::string::npos) << "forced";
        EXPECT_EQ (controller->headphone.sn, expected.sn.toStdString());
    }
}

TEST_F (HeadphoneSection, AnEqFileThatCannotBeUsedChangesNothing)
{
    FileFolder files;
    const auto group = distinctRecord();
    // Covers a missing file, a directory with a file-like name, cut-off JSON and a file for the
    // other section.
    const juce::File unusable[] = {
        files.folder.getChildFile ("missing_VR.json"),
        files.write ("folder_VR.json/inside.json", "{}").getParentDirectory(),
        files.write ("bad_VR.json", R"({"hp":)"),
        files.write ("other_VR.json", R"({"mic":{"sn":"2"}})"),
    };
    for (const auto& file : unusable)
    {
        SCOPED_TRACE (file.getFileName());
        // Both copies are restored for each file, so a change made by one file cannot carry over
        // into the check of the next.
        store (group);
        clearRecords();
        adapter->loadHeadphoneEqFile (file);
        EXPECT_TRUE (frames().empty());
        EXPECT_EQ (describe (adapter->hp.get()), describe (group));
        EXPECT_EQ (describe (groupCopy()), describe (group));
    }
}

TEST_F (HeadphoneSection, WithoutAnActiveGroupTheAdaptersRecordStandsIn)
{
    FileFolder files;
    // An empty optional stands for having no active group.
    recorder->groupHeadphone.reset();
    adapter->hp.set (distinctRecord());
    EXPECT_EQ (describe (adapter->currentGroupHeadphoneSettings()), describe (distinctRecord()));

    clearRecords();
    adapter->loadHeadphoneEqFile (files.write ("CD78_LR.json", R"({"hp":{"sn":"CD78"}})"));
    auto expected = distinctRecord();
    // The serial comes from the file and its tag from the file name; all other values come from
    // the adapter's record, which serves as the base here.
    expected.sn = "CD78_LR";
    EXPECT_EQ (describe (adapter->hp.get()), describe (expected));
    EXPECT_EQ (controller->messages.size(), 1u);
}

TEST (JsonSectionWriter, ArraysOfObjects)
{
    jsonsection::Writer first;
    first.add ("x", 0);
    first.add ("fc", 20.0);
    jsonsection::Writer members;
    // An array of writers keeps its order. A writer without members becomes {}, and an empty array
    // becomes [] instead of dropping its key. The integer 0 is written without decimals, the
    // double 20.0 with one.
    members.add ("sos", std::vector<jsonsection::Writer> { first, jsonsection::Writer {} });
    members.add ("none", std::vector<jsonsection::Writer> {});
    EXPECT_EQ (members.messageText ("ueq").toStdString(), R"({"ueq": {"sos": [{"x": 0, "fc": 20.0}, {}], "none": []}})");
    EXPECT_FALSE (members.holdsNonFinite());

    jsonsection::Writer notFinite;
    notFinite.add ("g", std::numeric_limits<double>::quiet_NaN());
    jsonsection::Writer holding;
    // The number that is not finite sits inside an array element, so the check has to descend into
    // nested writers. Band values are nested in the same way.
    holding.add ("sos", std::vector<jsonsection::Writer> { notFinite });
    EXPECT_TRUE (holding.holdsNonFinite());
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
