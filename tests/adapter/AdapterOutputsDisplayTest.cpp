// The reference controller's outputs ("aout", "dout"), user EQ ("ueq") with its graph bands,
// display ("ui") and sound dose ("dose").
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
// The describe overloads turn a record into text, so that one EXPECT_EQ compares many fields and a
// failure prints both sides. What is not written here is not compared: of the two channels, just
// one value of the first left band and one of the eighth right band stand for the rest.
std::string describe (const Z120OutputSettings& o)
{
    std::ostringstream s;
    s << "eqbp " << o.eqbp << " trim " << o.trim << " gains " << o.lGain << "/" << o.rGain << " mutes " << o.lMute << "/"
      << o.rMute << " spl " << o.referenceSpl << " L0 " << o.left.bands[0].fc << " R7 " << o.right.bands[7].g;
    return s.str();
}

// Covers bands 0 to 3. Later bands, owner, gaindb and sr are left out, so two records that differ
// there compare as equal.
std::string describe (const Z120UserEq& u)
{
    std::ostringstream s;
    s << "enabled " << u.enabled;
    for (int i = 0; i < 4; ++i)
    {
        const auto& b = u.channel.bands[(size_t) i];
        s << " [" << b.x << " " << b.type << " " << b.fc << " " << b.g << " " << b.q << "]";
    }
    return s.str();
}

std::string describe (const Z120UiSettings& u)
{
    std::ostringstream s;
    s << "ledBr " << u.ledBr << " screenSaverT " << u.screenSaverT << " ledSync " << u.ledSync;
    return s.str();
}

std::string describe (const Z120DoseSettings& d)
{
    std::ostringstream s;
    s << "dose " << d.dose << " stand " << d.stand << " weight " << d.weight;
    return s.str();
}

// A reference controller whose active group preset keeps copies of the per-group records.
class GroupRecordsFixture : public ReferenceControllerFixture
{
protected:
    // Empty optionals would mean no active group, so each copy is given a default record.
    // clearRecords comes last, so that a test starts without messages or calls from the set-up.
    void SetUp() override
    {
        ReferenceControllerFixture::SetUp();
        recorder->groupUserEq = Z120UserEq {};
        recorder->groupAnalogOut = Z120OutputSettings {};
        recorder->groupDigitalOut = Z120OutputSettings {};
        recorder->groupUi = Z120UiSettings {};
        clearRecords();
    }

    // An empty optional is how the recorder says that there is no group to copy to; the adapter
    // then keeps the record alone.
    void noActiveGroup()
    {
        recorder->groupUserEq.reset();
        recorder->groupAnalogOut.reset();
        recorder->groupDigitalOut.reset();
        recorder->groupUi.reset();
    }
};

// The two output sections are twins: each test row runs on both.
struct OutputSection
{
    const char* name;
    // Pointers to members let one loop body serve both sections. They are applied to
    // adapter.get(), as the standard smart pointers have no ->* operator.
    void (Adapter::*set) (Z120OutputSettings, bool);
    GuardedRecord<Z120OutputSettings> Adapter::*record;
    std::optional<Z120OutputSettings> RecordingController::*groupCopy;
    sim::SimOutputSection sim::SimReferenceController::*simulated;
};

const OutputSection kOutputSections[] = {
    { "aout", &Adapter::setAnalogOutLevels, &Adapter::aout, &RecordingController::groupAnalogOut, &sim::SimReferenceController::analogOut },
    { "dout", &Adapter::setDigitalOutLevels, &Adapter::dout, &RecordingController::groupDigitalOut, &sim::SimReferenceController::digitalOut },
};

// The result is compared as exact text, spaces included: "aout" and {"eqbp": true} give {"aout":
// {"eqbp": true}}.
std::string message (const std::string& section, const std::string& members)
{
    return "{\"" + section + "\": " + members + "}";
}
} // namespace

// Adds nothing to its base; the class gives the tests below a suite name of their own.
class OutputLevels : public GroupRecordsFixture
{
};

TEST_F (OutputLevels, SendWhatDiffersAndStoreBothCopies)
{
    struct Row
    {
        const char* what;
        // Edits a default record. As the stored one is default too, what this touches is exactly
        // what differs.
        std::function<void (Z120OutputSettings&)> change;
        bool force;
        std::string members;   // "" nothing sent
    };
    // Unforced, the message holds the differing members alone; forced, it holds eqbp and all five
    // levels, changed or not. The last row changes two fields that count for storing but not for
    // sending.
    const Row rows[] = {
        { "only lMute", [] (auto& o) { o.lMute = true; }, false, R"({"levels": {"lMute": true}})" },
        { "forced default", [] (auto&) {}, true,
          R"({"eqbp": true, "levels": {"trim": 0.0, "lGain": 0.0, "rGain": 0.0, "lMute": false, "rMute": false}})" },
        { "eqbp and a gain", [] (auto& o) { o.eqbp = false; o.rGain = -1.5; }, false, R"({"eqbp": false, "levels": {"rGain": -1.5}})" },
        // The reference level and the channels are never sent.
        { "nothing changed", [] (auto& o) { o.referenceSpl = 85.0; o.left.bands[0].fc = 300.0; }, false, "" },
    };
    for (const auto& section : kOutputSections)
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (section.name) + ": " + row.what);
            (adapter.get()->*section.record).set ({});
            // Both copies and the simulated section go back to defaults for each row; otherwise
            // the row before would decide what differs.
            recorder.get()->*section.groupCopy = Z120OutputSettings {};
            controller->*section.simulated = {};
            clearRecords();

            Z120OutputSettings record;
            row.change (record);
            (adapter.get()->*section.set) (record, row.force);

            EXPECT_EQ (controller->messages, row.members.empty() ? Texts {} : Texts { message (section.name, row.members) });
            // Stored whole even when nothing was sent, as with the reference level of 85.
            EXPECT_EQ (describe ((adapter.get()->*section.record).get()), describe (record));
            EXPECT_EQ (describe ((recorder.get()->*section.groupCopy).value()), describe (record));
            const auto& held = controller->*section.simulated;
            EXPECT_EQ (held.lMute, record.lMute);
            EXPECT_EQ (held.eqbp, record.eqbp);
            EXPECT_EQ (held.rGain, record.rGain);
        }
}

TEST_F (OutputLevels, WithoutAnActiveGroupOrAtGenerationFiveOnlyTheAdapterKeepsTheRecord)
{
    noActiveGroup();
    Z120OutputSettings record;
    record.trim = -4.0;
    // The change still goes to the controller; no group copy is created for it.
    adapter->setAnalogOutLevels (record, false);
    EXPECT_EQ (controller->messages, (Texts { R"({"aout": {"levels": {"trim": -4.0}}})" }));
    EXPECT_EQ (adapter->aout.get().trim, -4.0);
    EXPECT_FALSE (recorder->groupAnalogOut.has_value());

    clearRecords();
    // At generation 5 even a forced change to -5 stays local: the adapter stores it and sends
    // nothing.
    adapter->generationCode = 5;
    record.trim = -5.0;
    adapter->setDigitalOutLevels (record, true);
    EXPECT_TRUE (controller->messages.empty());
    EXPECT_EQ (adapter->dout.get().trim, -5.0);
}

TEST_F (OutputLevels, ANumberThatIsNotFiniteIsNeitherSentNorStored)
{
    Z120OutputSettings record;
    record.lGain = std::numeric_limits<double>::quiet_NaN();
    // A valid change beside the NaN shows that the record is refused as a whole: if single fields
    // were skipped, lMute would be sent and stored.
    record.lMute = true;
    adapter->setAnalogOutLevels (record, false);
    EXPECT_TRUE (controller->messages.empty());
    EXPECT_FALSE (adapter->aout.get().lMute);
    EXPECT_FALSE (recorder->groupAnalogOut->lMute);
}

class UserEq : public GroupRecordsFixture
{
};

TEST_F (UserEq, SendsEnabledThenTheBandsThatDiffer)
{
    struct Row
    {
        const char* what;
        std::function<void (Z120UserEq&)> change;
        bool force;
        std::string members;
    };
    // One differing field sends its whole band, so a new q on band 1 goes out with x, owner, type,
    // fc and g. Bands 2 and 3 go as SLOPE without fc or q: a changed fc on band 3 still triggers
    // the band, but the message carries just its g.
    const Row rows[] = {
        { "only band 1's q", [] (auto& u) { u.channel.bands[1].q = 2.5; }, false,
          R"({"filt": [{"id": "M", "sos": [{"x": 1, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": 0.0, "q": 2.5}]}]})" },
        { "only enabled", [] (auto& u) { u.enabled = true; }, false, R"({"enabled": true})" },
        { "forced default", [] (auto&) {}, true,
          R"({"enabled": false, "filt": [{"id": "M", "sos": [)"
          R"({"x": 0, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": 0.0, "q": 1.0}, )"
          R"({"x": 1, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": 0.0, "q": 1.0}, )"
          R"({"x": 2, "owner": "DEVICE", "type": "SLOPE", "g": 0.0}, {"x": 3, "owner": "DEVICE", "type": "SLOPE", "g": 0.0}]}]})" },
        { "band 3's fc alone", [] (auto& u) { u.channel.bands[3].fc = 9000.0; }, false,
          R"({"filt": [{"id": "M", "sos": [{"x": 3, "owner": "DEVICE", "type": "SLOPE", "g": 0.0}]}]})" },
        // Owner and type are the protocol's whatever the record says; bands past 3 never go.
        { "a peaking band's gain, odd type, band 5", [] (auto& u) {
              u.channel.bands[0].g = -3.0;
              u.channel.bands[0].type = "SLOPE";
              u.channel.bands[0].owner = "USER";
              u.channel.bands[5].g = 4.0;
          }, false,
          R"({"filt": [{"id": "M", "sos": [{"x": 0, "owner": "DEVICE", "type": "NOTCH", "fc": 20.0, "g": -3.0, "q": 1.0}]}]})" },
        { "nothing changed", [] (auto& u) { u.channel.gaindb = 2.0; u.channel.sr = 44100; }, false, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->ueq.set ({});
        recorder->groupUserEq = Z120UserEq {};
        clearRecords();

        Z120UserEq record;
        row.change (record);
        adapter->setUserEq (record, row.force);

        EXPECT_EQ (controller->messages, row.members.empty() ? Texts {} : Texts { message ("ueq", row.members) });
        // The record is kept as it was given: the odd-type row stores SLOPE for band 0 although
        // NOTCH was sent.
        EXPECT_EQ (describe (adapter->ueq.get()), describe (record));
        EXPECT_EQ (describe (recorder->groupUserEq.value()), describe (record));
    }
}

TEST_F (UserEq, TheSimulatedControllerTakesBandsByNumber)
{
    Z120UserEq record;
    record.enabled = true;
    record.channel.bands[1].fc = 2000.0;
    record.channel.bands[1].g = -4.0;
    record.channel.bands[3].g = 3.0;
    // Bands 1 and 3 arrive as the first and second entries of "sos". Placed by position they would
    // land in bands 0 and 1; the simulator goes by "x" instead.
    adapter->setUserEq (record, false);
    EXPECT_TRUE (controller->userEq.enabled);
    EXPECT_EQ (controller->userEq.bands[1].fc, 2000.0);
    EXPECT_EQ (controller->userEq.bands[1].g, -4.0);
    EXPECT_EQ (controller->userEq.bands[3].g, 3.0);
    EXPECT_EQ (controller->userEq.bands[0].g, 0.0) << "band 0 was not sent";
}

TEST_F (UserEq, GraphBandsDrawThePeaksAndTheTiltFromTheGroupsCopy)
{
    struct Expected
    {
        const char* type;
        double frequency, gain, q;
    };
    // On a wrong size ASSERT_EQ leaves the lambda, not the test; that is enough to keep the loop
    // from indexing past the end.
    auto check = [] (const std::vector<FilterBand>& bands, const std::array<Expected, 4>& expected) {
        ASSERT_EQ (bands.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (bands[i].id, (int) i);
            EXPECT_EQ (bands[i].owner, "DEVICE");
            EXPECT_TRUE (bands[i].enabled);
            EXPECT_EQ (bands[i].sampleRate, 48000.0);
            EXPECT_EQ (bands[i].type, expected[i].type);
            EXPECT_EQ (bands[i].frequency, expected[i].frequency);
            EXPECT_EQ (bands[i].gain, expected[i].gain);
            EXPECT_EQ (bands[i].q, expected[i].q);
        }
    };

    const auto flat = adapter->userEqGraphBands();
    // The two slope bands are drawn as high shelves, one at 500 Hz with q 0.4 and one at 6000 Hz
    // with q 0.36.
    check (flat, { { { "NOTCH", 20.0, 0.0, 1.0 }, { "NOTCH", 20.0, 0.0, 1.0 }, { "HISHELF", 500.0, 0.0, 0.4 }, { "HISHELF", 6000.0, 0.0, 0.36 } } });
    for (const auto& band : flat)
        EXPECT_NEAR (band.getMagnitudeDb (1000.0f), 0.0, 1e-6);

    // The group's copy becomes the adapter's; nothing is sent.
    Z120UserEq group;
    group.channel.bands[0].fc = 1000.0;
    group.channel.bands[0].g = -6.0;
    group.channel.bands[0].q = 1.0;
    group.channel.bands[2].g = 2.0;
    // Band 3's own 6 dB and 7000 Hz do not appear in the expected graph: both shelves come out
    // with 2 dB, the same as band 2's gain, and the upper one stays at 6000 Hz.
    group.channel.bands[3].g = 6.0;
    group.channel.bands[3].fc = 7000.0;
    recorder->groupUserEq = group;
    clearRecords();
    const auto bands = adapter->userEqGraphBands();
    check (bands, { { { "NOTCH", 1000.0, -6.0, 1.0 }, { "NOTCH", 20.0, 0.0, 1.0 }, { "HISHELF", 500.0, 2.0, 0.4 }, { "HISHELF", 6000.0, 2.0, 0.36 } } });
    // A peaking filter reaches its full gain at its centre frequency, so band 0 alone reads -6 dB
    // at 1000 Hz.
    EXPECT_NEAR (bands[0].getMagnitudeDb (1000.0f), -6.0, 0.05);
    EXPECT_TRUE (controller->messages.empty());
    EXPECT_EQ (describe (adapter->ueq.get()), describe (group));

    // Without an active group the adapter's own record is drawn.
    noActiveGroup();
    auto own = group;
    // The call above has left the group's record in ueq, so a gain of 5 that the group lacks tells
    // the two apart.
    own.channel.bands[1].g = 5.0;
    adapter->ueq.set (own);
    EXPECT_EQ (adapter->userEqGraphBands()[1].gain, 5.0);
}

class DisplayAndDose : public GroupRecordsFixture
{
};

TEST_F (DisplayAndDose, DisplaySetSendsWhatDiffersAndStoresBothCopies)
{
    struct Row
    {
        const char* what;
        // The fields stand in the order ledBr, screenSaverT, ledSync. An empty {} means the
        // defaults 100, 30 and false, which is why { 70, 30, false } sends ledBr alone.
        Z120UiSettings stored, record;
        bool force;
        std::string sent;
    };
    const Row rows[] = {
        { "only ledBr", {}, { 70, 30, false }, false, R"({"ui": {"ledBr": 70}})" },
        { "equal, unforced", { 40, 60, true }, { 40, 60, true }, false, "" },
        { "forced", { 40, 60, true }, { 40, 60, true }, true, R"({"ui": {"ledBr": 40, "ledSync": true, "screenSaverT": 60}})" },
        { "two fields", {}, { 100, 5, true }, false, R"({"ui": {"ledSync": true, "screenSaverT": 5}})" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->ui.set (row.stored);
        // The group's copy starts at defaults while the adapter's starts at the row's stored
        // record. What is sent follows from the adapter's: in the equal row nothing goes out,
        // though the group's copy differs and is still updated.
        recorder->groupUi = Z120UiSettings {};
        clearRecords();
        adapter->setUi (row.record, row.force);
        EXPECT_EQ (controller->messages, row.sent.empty() ? Texts {} : Texts { row.sent });
        EXPECT_EQ (describe (adapter->ui.get()), describe (row.record));
        EXPECT_EQ (describe (recorder->groupUi.value()), describe (row.record));
        // The simulator starts each row at defaults, not at the row's stored record. The members
        // sent are enough to make it equal to the new record, and with nothing sent it stays at
        // defaults; the reset at the end of the loop keeps this true for the next row.
        EXPECT_EQ (describe (Z120UiSettings { controller->ui.ledBr, controller->ui.screenSaverT, controller->ui.ledSync }),
                   describe (row.sent.empty() ? Z120UiSettings {} : row.record))
            << "the simulated controller holds what it was sent";
        controller->ui = {};
    }

    noActiveGroup();
    adapter->setUi ({ 55, 30, false }, false);
    EXPECT_EQ (adapter->ui.get().ledBr, 55);
    EXPECT_FALSE (recorder->groupUi.has_value()) << "no active group: the adapter only";
}

TEST_F (DisplayAndDose, DoseSetSendsAZeroDoseAlwaysAndNeverForcesAnUnchangedOne)
{
    struct Row
    {
        const char* what;
        Z120DoseSettings stored, record;
        bool force;
        std::string sent;
    };
    // A dose of 0 goes out even when 0 is already stored. An unchanged dose of 40 is left out even
    // when forced, while weight and stand are then sent regardless.
    const Row rows[] = {
        { "unchanged non-zero", { 40.0, "MODE1", "A" }, { 40.0, "MODE1", "A" }, false, "" },
        { "0 equal to the stored 0", {}, {}, false, R"({"dose": {"dose": 0.0}})" },
        { "forced, unchanged non-zero", { 40.0, "MODE1", "A" }, { 40.0, "MODE1", "A" }, true,
          R"({"dose": {"weight": "A", "stand": "MODE1"}})" },
        { "weighting changed", { 40.0, "MODE1", "A" }, { 40.0, "MODE1", "C" }, false, R"({"dose": {"weight": "C"}})" },
        { "a new dose", { 40.0, "MODE1", "A" }, { 12.5, "MODE2", "A" }, false, R"({"dose": {"dose": 12.5, "stand": "MODE2"}})" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        adapter->dose.set (row.stored);
        clearRecords();
        adapter->setDose (row.record, row.force);
        EXPECT_EQ (controller->messages, row.sent.empty() ? Texts {} : Texts { row.sent });
        EXPECT_EQ (describe (adapter->doseSettings()), describe (row.record));
    }
}

TEST_F (DisplayAndDose, AtGenerationFiveNothingIsSentAndTheRecordsAreStored)
{
    adapter->generationCode = 5;
    adapter->setUi ({ 20, 10, true }, true);
    // Both the force and the zero dose would otherwise cause a message; at generation 5 the record
    // is just stored.
    adapter->setDose ({ 0.0, "MODE2", "C" }, true);
    EXPECT_TRUE (controller->messages.empty());
    EXPECT_EQ (describe (adapter->ui.get()), describe (Z120UiSettings { 20, 10, true }));
    EXPECT_EQ (describe (recorder->groupUi.value()), describe (Z120UiSettings { 20, 10, true }));
    EXPECT_EQ (describe (adapter->doseSettings()), describe (Z120DoseSettings { 0.0, "MODE2", "C" }));
}

TEST_F (DisplayAndDose, QueriesStoreEachDifferingFieldAMissingKeyAsItsDefault)
{
    struct Row
    {
        const char* what;
        std::string reply;
        bool offline, busy;
        // True when the query changed a stored field, not when it got an answer: the same values,
        // a missing section and broken JSON all give false.
        bool result;
        Z120UiSettings ui;
        Texts asked;
    };
    const Z120UiSettings stored { 60, 120, true };
    // A missing key counts as its default: without screenSaverT the stored 120 becomes 30. Values
    // are converted, so the text "45" becomes 45, 90.7 is cut to 90 and 1 counts as true. An empty
    // section resets all three fields, while a reply without "ui" changes nothing.
    const Row uiRows[] = {
        { "the same", R"({"ui":{"ledBr":60,"screenSaverT":120,"ledSync":true}})", false, false, false, stored, { "ui" } },
        { "without screenSaverT", R"({"ui":{"ledBr":60,"ledSync":true}})", false, false, true, { 60, 30, true }, { "ui" } },
        { "a fraction and a text", R"({"ui":{"ledBr":"45","screenSaverT":90.7,"ledSync":1}})", false, false, true, { 45, 90, true }, { "ui" } },
        { "an empty section", R"({"ui":{}})", false, false, true, {}, { "ui" } },
        { "no ui", R"({"dose":{"dose":3}})", false, false, false, stored, { "ui" } },
        { "no JSON", R"({"ui":)", false, false, false, stored, { "ui" } },
        { "offline and busy", R"({"ui":{"ledBr":1}})", true, true, false, stored, {} },
    };
    for (const auto& row : uiRows)
    {
        SCOPED_TRACE (row.what);
        adapter->ui.set (stored);
        recorder->groupUi = stored;
        controller->rawReplies["ui"] = row.reply;
        controller->queries.clear();
        // The flags wrap just the query and are put back before the next row. In the row that
        // raises both, the controller is not asked at all, so its waiting ledBr of 1 is not
        // stored.
        adapter->online.store (! row.offline);
        adapter->busy.store (row.busy);
        EXPECT_EQ (adapter->queryUi(), row.result);
        adapter->busy.store (false);
        adapter->online.store (true);
        EXPECT_EQ (describe (adapter->ui.get()), describe (row.ui));
        EXPECT_EQ (describe (recorder->groupUi.value()), describe (stored)) << "the group preset is left alone";
        EXPECT_EQ (controller->queries, row.asked);
    }

    const Z120DoseSettings storedDose { 20.0, "MODE2", "C" };
    // The dose follows the same rules: a missing stand becomes MODE1 and counts as a change, while
    // an empty reply leaves the record as it was.
    const struct
    {
        const char* what;
        std::string reply;
        bool result;
        Z120DoseSettings dose;
    } doseRows[] = {
        { "the same", R"({"dose":{"dose":20,"stand":"MODE2","weight":"C"}})", false, storedDose },
        { "without stand", R"({"dose":{"dose":20,"weight":"C"}})", true, { 20.0, "MODE1", "C" } },
        { "a new dose", R"({"dose":{"dose":35.5,"stand":"MODE2","weight":"C"}})", true, { 35.5, "MODE2", "C" } },
        { "texts compare case-sensitively", R"({"dose":{"dose":20,"stand":"MODE2","weight":"c"}})", true, { 20.0, "MODE2", "c" } },
        { "empty reply", "", false, storedDose },
    };
    for (const auto& row : doseRows)
    {
        SCOPED_TRACE (row.what);
        adapter->dose.set (storedDose);
        controller->rawReplies["dose"] = row.reply;
        EXPECT_EQ (adapter->queryDose(), row.result);
        EXPECT_EQ (describe (adapter->doseSettings()), describe (row.dose));
    }
}

TEST_F (DisplayAndDose, TheSimulatedControllerAnswersWhatItHoldsAndResetsItsMeteredDose)
{
    // Written straight into the simulator, with no message, so that the queries have something new
    // to bring back.
    controller->ui = { 25, 300, true };
    controller->dose = { 80.0, "MODE2", "C" };
    EXPECT_TRUE (adapter->queryUi());
    EXPECT_EQ (describe (adapter->ui.get()), describe (Z120UiSettings { 25, 300, true }));
    EXPECT_TRUE (adapter->queryDose());
    EXPECT_EQ (describe (adapter->doseSettings()), describe (Z120DoseSettings { 80.0, "MODE2", "C" }));

    // The metered dose of 97 is held apart from the dose setting of 80. Sending a dose of 0 clears
    // both, and the adapter sees the meter's 0 at the next monitor poll.
    controller->monitor.dose = 97.0;
    // Starting from the stored record leaves stand and weight unchanged, so the dose is the one
    // field that differs.
    auto record = adapter->doseSettings();
    record.dose = 0.0;
    adapter->setDose (record, false);
    EXPECT_EQ (controller->dose.dose, 0.0);
    EXPECT_TRUE (adapter->queryMonitor());
    EXPECT_EQ (adapter->monitorValues().dose, 0.0);
}
} // namespace
} // namespace TAV_FILE_ID
