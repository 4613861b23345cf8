/*
 * Exercises the behaviour that device models share, through ProbeModel: defaults, copying, the
 * online check, requests, user EQ bands and small conversions. Tests without traffic use a bare
 * model. The others start a simulated network with SimRig, hand its engine to the model and
 * compare the logged frames or the engine's address table. A model needs an engine, a unique id
 * and an address before it can be online, and isOnline is more than a query, since it clears an
 * address that no longer matches the table.
 */
#include "ProbeModel.h"
#include "devices/DeviceRecord.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using Frames = std::vector<std::string>;
// Serves both as the id of the simulated device and as the model's unique id, which is what makes
// the two match in the engine's table.
constexpr uint32_t kNodeId = 0x0A1B2C;
} // namespace

TEST (DeviceModel, NewModelDefaults)
{
    ProbeModel model;
    EXPECT_EQ (model.inputMode, 4);
    EXPECT_EQ (model.groupDelayCompensation, 2);
    EXPECT_EQ (model.calibrationLevel, -999.0);
    EXPECT_EQ (model.calibrationStatusFlag, -1);
    EXPECT_EQ (model.bassExtensionXO, 1);
    EXPECT_TRUE (model.groupOn);
    EXPECT_FALSE (model.bypass);
    EXPECT_EQ (model.address, 0);
    EXPECT_EQ (model.engine, nullptr);
    // The message buffer exists from construction, so a request can be stored before an engine is
    // set.
    EXPECT_NE (model.message, nullptr);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ (model.getAesEbuChannelByNumber (n), 0);

    const auto bands = model.getUserEqBands();
    // Stops the test if the size is wrong, since the loop below indexes 20 bands.
    ASSERT_EQ (bands.size(), 20u);
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        const auto& band = bands[(size_t) i];
        EXPECT_EQ (band.id, i + 1);
        EXPECT_EQ (band.type, "NOTCH");
        // The frequencies rise in steps of 100 with the index and not the id, so band 1 sits at 0
        // Hz and band 20 at 1900 Hz.
        EXPECT_EQ (band.frequency, i * 100.0);
        EXPECT_EQ (band.gain, -10.0);
        EXPECT_EQ (band.q, 10.0);
        EXPECT_EQ (band.sampleRate, 48000.0);

        // The copy's coefficients are overwritten with -1 before they are worked out again.
        // Without that step the comparison would pass even if calculateCoefficients did nothing,
        // because the copy starts with the band's own values.
        FilterBand expected = band;
        expected.b0 = expected.b1 = expected.b2 = expected.a0 = expected.a1 = expected.a2 = -1.0;
        expected.calculateCoefficients();
        EXPECT_EQ (band.b0, expected.b0);
        EXPECT_EQ (band.a1, expected.a1);
        EXPECT_EQ (band.a2, expected.a2);
    }
}

// Which fields a group copy takes from its source, with and without the calibration.
TEST (DeviceModel, CopyRules)
{
    // The source gets values that differ from a new model's defaults, so each row below can tell a
    // copied field from one that was reset.
    ProbeModel source;
    // A made-up address is enough because this test just compares the pointer as a number: 0x1000
    // is the 4096 expected in the table.
    source.engine = reinterpret_cast<hovHNetEngine*> (0x1000);
    source.uniqueId = 52733;
    source.groupOn = false;
    source.inputMode = 2;
    for (int i = 0; i < 8; ++i)
        source.aesEbuChannel[(size_t) i] = i + 1;
    source.groupDelayCompensation = 1;
    source.wooferSystemSerial = "4711";
    source.calibrationGroupId = 3;
    source.subwooferGroupId = 5;
    source.levelSensitivity = -4.5;
    source.calibrationLevel = 82.0;
    source.timeOfFlight = 3.25;
    source.videoDelay = 20.0;
    source.groupSensitivity = -2.0f;
    source.calibrationStatusFlag = 3;
    source.address = 17;
    source.modelCode = "V830A";
    source.serialText = "TE_Cha1";
    source.rateFlatness = 0.5f;
    source.rateCorrelated = 0.75f;
    source.bypass = true;
    source.bassExtensionXO = 60;

    using Get = std::function<std::string (ProbeModel&)>;
    // Sends each numeric field through formatDecimal, so that ints, floats and doubles can share
    // one table of texts: 82.0 becomes "82" and -4.5 stays "-4.5".
    auto num = [] (auto getter) { return Get ([getter] (ProbeModel& m) { return devicerecord::formatDecimal ((double) getter (m)).toStdString(); }); };
    struct Row
    {
        const char* field;
        Get get;
        std::string withCalibration, withoutCalibration;
    };
    // The rows fall into three groups. From engine to subwooferGroupId both copies take the
    // source's value. From levelSensitivity to calibrationStatusFlag it is taken with the
    // calibration and reset without it. From address on, neither copy takes it: the address goes
    // from 17 to 0, and the band list is empty where a new model has 20. The two channel selectors
    // are packed into one number, 1 * 10 + 8 = 18.
    const Row rows[] = {
        { "engine", [] (ProbeModel& m) { return std::to_string ((uintptr_t) m.engine); }, "4096", "4096" },
        { "uniqueId", num ([] (ProbeModel& m) { return (juce::int64) m.uniqueId; }), "52733", "52733" },
        { "groupOn", num ([] (ProbeModel& m) { return (int) m.groupOn; }), "0", "0" },
        { "inputMode", num ([] (ProbeModel& m) { return m.inputMode; }), "2", "2" },
        { "aesEbuChannel 1 and 8", num ([] (ProbeModel& m) { return m.aesEbuChannel[0] * 10 + m.aesEbuChannel[7]; }), "18", "18" },
        { "groupDelayCompensation", num ([] (ProbeModel& m) { return m.groupDelayCompensation; }), "1", "1" },
        { "wooferSystemSerial", [] (ProbeModel& m) { return m.wooferSystemSerial.toStdString(); }, "4711", "4711" },
        { "calibrationGroupId", num ([] (ProbeModel& m) { return m.calibrationGroupId; }), "3", "3" },
        { "subwooferGroupId", num ([] (ProbeModel& m) { return m.subwooferGroupId; }), "5", "5" },
        { "levelSensitivity", num ([] (ProbeModel& m) { return m.levelSensitivity; }), "-4.5", "0" },
        { "calibrationLevel", num ([] (ProbeModel& m) { return m.calibrationLevel; }), "82", "-999" },
        { "timeOfFlight", num ([] (ProbeModel& m) { return m.timeOfFlight; }), "3.25", "0" },
        { "videoDelay", num ([] (ProbeModel& m) { return m.videoDelay; }), "20", "0" },
        { "groupSensitivity", num ([] (ProbeModel& m) { return (double) m.groupSensitivity; }), "-2", "0" },
        { "calibrationStatusFlag", num ([] (ProbeModel& m) { return m.calibrationStatusFlag; }), "3", "-1" },
        { "address", num ([] (ProbeModel& m) { return m.address; }), "0", "0" },
        { "modelCode", [] (ProbeModel& m) { return m.modelCode.toStdString(); }, "", "" },
        { "serialText", [] (ProbeModel& m) { return m.serialText.toStdString(); }, "", "" },
        { "rateFlatness", num ([] (ProbeModel& m) { return (double) m.rateFlatness; }), "-1", "-1" },
        { "rateCorrelated", num ([] (ProbeModel& m) { return (double) m.rateCorrelated; }), "-1", "-1" },
        { "bypass", num ([] (ProbeModel& m) { return (int) m.bypass; }), "0", "0" },
        { "bassExtensionXO", num ([] (ProbeModel& m) { return m.bassExtensionXO; }), "1", "1" },
        { "userEqBands", num ([] (ProbeModel& m) { return (int) m.userEqBands.size(); }), "0", "0" },
    };

    ProbeModel withCalibration (source, true);
    ProbeModel withoutCalibration (source, false);
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.get (withCalibration), row.withCalibration) << row.field << " with calibration";
        EXPECT_EQ (row.get (withoutCalibration), row.withoutCalibration) << row.field << " without calibration";
    }
    EXPECT_NE (withCalibration.message, nullptr);
    // Each model needs its own buffer, or a request stored in the copy would overwrite one stored
    // in the source.
    EXPECT_NE (withCalibration.message.get(), source.message.get());
    // The field holds -999 in this copy, as the table shows, but the getter reports 0.
    EXPECT_EQ (withoutCalibration.getCalibrationLevel(), 0.0);
}

// With no engine there is no table to compare with, so the check answers false and leaves the
// address at 5. This differs from a failed comparison, which sets the address to 0.
TEST (DeviceModel, IsOnlineWithoutEngineOrAddressKeepsTheAddress)
{
    ProbeModel model;
    model.address = 5;
    EXPECT_FALSE (model.isOnline());
    EXPECT_EQ (model.address, 5);

    testsupport::SimRig rig;
    model.engine = &rig.engine();
    model.address = 0;
    EXPECT_FALSE (model.isOnline());
    EXPECT_EQ (model.address, 0);
}

// The model goes offline when the network's table no longer holds its device.
TEST (DeviceModel, IsOnlineFollowsTheEnginesTable)
{
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.startWithDevice (kNodeId, "V830A"));
    auto& net = rig.network();
    auto& engine = rig.engine();
    const int nodeAddress = engine.findAddress (kNodeId);
    // Address 0 stands for "not found", so the test cannot go on with it.
    ASSERT_NE (nodeAddress, 0);

    ProbeModel model;
    // Engine, id and address are all set before the first check, because a check that finds a
    // mismatch would clear the address again.
    model.setEngine (&engine);
    model.setUniqueId (kNodeId);
    model.setAddress (nodeAddress);
    EXPECT_TRUE (model.isOnline());
    EXPECT_EQ (model.address, nodeAddress);

    // Only the low 32 bits of the unique id are compared with the table.
    model.setUniqueId ((int64_t) kNodeId + (int64_t (1) << 32));
    EXPECT_TRUE (model.isOnline());
    model.setUniqueId (kNodeId);

    net.leave (kNodeId);
    // The check compares against the engine's table, so the engine has to ping and notice the
    // departure before the model can see it.
    ASSERT_TRUE (engine.pingAll());
    EXPECT_FALSE (model.isOnline());
    // The failed check has reset the address, and this is why the model stays offline after the
    // device returns.
    EXPECT_EQ (model.address, 0);

    // Once offline it stays so, even when the device is back, until its owner sets the address.
    net.rejoin (kNodeId);
    ASSERT_TRUE (engine.discover());
    // The address is looked up again after discovery, since the old one need not be valid for a
    // device that has rejoined.
    const int newAddress = engine.findAddress (kNodeId);
    ASSERT_NE (newAddress, 0);
    EXPECT_FALSE (model.isOnline());
    model.setAddress (newAddress);
    EXPECT_TRUE (model.isOnline());

    // Another device's id at the address, or an address beyond the table, is offline too.
    engine.setUniqueId (newAddress, kNodeId + 1);
    // The table now holds another id at this address, so the comparison fails and the address is
    // cleared once more.
    EXPECT_FALSE (model.isOnline());
    EXPECT_EQ (model.address, 0);
    // An address past the end of the table must be treated as a mismatch, with the same reset to
    // 0.
    model.setAddress (300);
    EXPECT_FALSE (model.isOnline());
    EXPECT_EQ (model.address, 0);
}

TEST (DeviceModel, SendActivationSendsControlThenDelayControl)
{
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.startWithDevice (kNodeId, "U730A"));
    auto& net = rig.network();

    ProbeModel model;
    model.setEngine (&rig.engine());
    model.setUniqueId (kNodeId);

    // Clears what was logged while the rig started, so the comparisons below see just the model's
    // own frames.
    net.clearLog();
    // Without an address the call must fail before anything is sent, which the empty log on the
    // next line confirms.
    EXPECT_FALSE (model.sendActivation());   // no address yet
    EXPECT_EQ (net.plainLog(), Frames {});

    model.setAddress (rig.engine().findAddress (kNodeId));
    EXPECT_TRUE (model.sendActivation());
    // Each frame begins with the device address and the command byte, here 0x17 followed by 0x10.
    // The log comparison fixes the order as well as the contents.
    EXPECT_EQ (net.plainLog(), (Frames { "02 17 01", "02 10 02 81 00 00 03" }));

    // Neither reply is read: a device that does not answer still counts as activated.
    net.clearLog();
    // Both commands are silenced, so the second frame must go out although the first got no
    // answer.
    net.setFault (kNodeId, 0x17, sim::SimFault::silence());
    net.setFault (kNodeId, 0x10, sim::SimFault::silence());
    EXPECT_TRUE (model.sendActivation());
    EXPECT_EQ (net.plainLog(), (Frames { "02 17 01", "02 10 02 81 00 00 03" }));
}

TEST (DeviceModel, SetUserEqBandReplacesTheBandWithThatId)
{
    ProbeModel model;
    const auto before = model.getUserEqBands();

    // The coefficients are left uncalculated here, so the values checked below must have been
    // worked out by the model.
    FilterBand band;
    band.id = 3;
    band.type = "LOWSHELF";
    band.frequency = 250;
    band.gain = 4;
    band.q = 0.7;
    band.sampleRate = 48000;
    ASSERT_TRUE (model.setUserEqBand (band));

    const auto after = model.getUserEqBands();
    ASSERT_EQ (after.size(), before.size());
    // The expected result is calculated separately from the same settings. Id 3 belongs to index
    // 2, as ids start at 1.
    FilterBand expected = band;
    expected.calculateCoefficients();
    EXPECT_EQ (after[2].type, "LOWSHELF");
    EXPECT_EQ (after[2].frequency, 250.0);
    EXPECT_EQ (after[2].b0, expected.b0);
    // The coefficients are stored scaled so that a0 is 1.
    EXPECT_EQ (after[2].a0, 1.0);
    for (size_t i = 0; i < after.size(); ++i)
        if (i != 2)
        {
            EXPECT_EQ (after[i].frequency, before[i].frequency) << i;
        }

    // Ids outside 1..20 are refused and change nothing.
    for (int id : { 0, -1, 21, 1000 })
    {
        // Everything but the id is the same as in the accepted update, so the id alone explains
        // the refusal.
        band.id = id;
        EXPECT_FALSE (model.setUserEqBand (band)) << id;
    }
    // The first and last bands are the ones an id wrongly clamped into the range would overwrite.
    // They must still hold their default frequencies.
    EXPECT_EQ (model.getUserEqBands()[0].frequency, 0.0);
    EXPECT_EQ (model.getUserEqBands()[19].frequency, 1900.0);

    // A copy holds no bands: every update is refused.
    ProbeModel copy (model, true);
    // Id 1 is accepted by a new model, so it is refused here because the copy's list is empty.
    band.id = 1;
    EXPECT_FALSE (copy.setUserEqBand (band));
    EXPECT_TRUE (copy.getUserEqBands().empty());
}

TEST (DeviceModel, PhaseToDelay)
{
    // The delay is the phase's share of one period: 90 degrees at 100 Hz is a quarter of 10 ms, or
    // 2.5 ms. A negative phase has 360 added, so -90 becomes 270 and gives 7.5 ms. A full 360 is
    // not folded to 0 and gives the whole period, 12.5 ms at 80 Hz. At 49 Hz the result is 0,
    // while 50 Hz is calculated normally.
    struct Case { int phase, hz; float ms; };
    const Case cases[] = { { 90, 100, 2.5f }, { -90, 100, 7.5f }, { 0, 100, 0.0f }, { 90, 49, 0.0f },
                           { -180, 49, 0.0f }, { 180, 50, 10.0f }, { 360, 80, 12.5f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ ((float) DeviceModel::phaseToDelayMs (c.phase, c.hz), c.ms) << c.phase << " deg at " << c.hz;
    // The result is a single-precision value.
    const double ms = DeviceModel::phaseToDelayMs (45, 70);
    // 45 degrees at 70 Hz is about 1.7857 ms, which has no exact binary form. A result kept in
    // double precision would therefore change in the round trip through float and fail here.
    EXPECT_EQ (ms, (double) (float) ms);
}

// A comma counts as the decimal separator, leading spaces and trailing text are ignored, and a
// text without a number gives 0 and no error.
TEST (DeviceModel, ParseLocaleFloat)
{
    EXPECT_EQ (DeviceModel::parseLocaleFloat ("1,5"), 1.5);
    EXPECT_EQ (DeviceModel::parseLocaleFloat (" -3.25dB"), -3.25);
    EXPECT_EQ (DeviceModel::parseLocaleFloat ("dB"), 0.0);
}

// Covers what a model answers for functions it does not provide: setters report false, texts are
// empty and numbers are 0. Code that handles mixed devices can then call them without knowing the
// type.
TEST (DeviceModel, BaseSlotsAnswerNeutrally)
{
    ProbeModel model;
    model.uniqueId = -42;
    EXPECT_EQ (model.getSerialText(), "-42");
    model.uniqueId = 52733;
    EXPECT_EQ (model.getSerialText(), "52733");

    // Starting from 7 shows that both outputs are really written with 0.
    int mode = 7, xo = 7;
    model.getBassExtension (&mode, &xo);
    EXPECT_EQ (mode, 0);
    EXPECT_EQ (xo, 0);
    EXPECT_FALSE (model.setBassExtensionMode (2, false));
    EXPECT_FALSE (model.setBassExtensionXO (60, false));
    EXPECT_FALSE (model.prepareWooferMeasurement (-20.0f, 0, true, true, false, true, false, false));
    EXPECT_EQ (model.getPhaseCalibratedWith(), "");
    model.setPhaseCalibratedWith ("123");
    EXPECT_EQ (model.getPhaseCalibratedWith(), "");
    // In contrast to the bass extension getter, this one returns false and leaves the output
    // alone, so the 9 must still be there at the end of the test.
    int value = 9;
    EXPECT_FALSE (model.getGroupDelayCompensation (&value));
    EXPECT_FALSE (model.setGroupDelayCompensation (1, false));
    // The refused setter must not have changed the stored default.
    EXPECT_EQ (model.groupDelayCompensation, 2);
    EXPECT_EQ (model.getOutputNumber(), 0);
    EXPECT_FALSE (model.setLevelCalibrationSignal (true));
    EXPECT_FALSE (model.setRatings (1.0f, 1.0f));
    EXPECT_TRUE (model.getFilterList().empty());
    EXPECT_EQ (value, 9);
}

TEST (DeviceModel, AesEbuSelectorsByNumber)
{
    ProbeModel model;
    // Distinct values in each place let a wrong index show. The four-channel setter then replaces
    // the first four and must leave 5 to 8 as they are. Numbers count from 1, and 0, 9 and -1 give
    // 0 instead of reading outside the array.
    model.aesEbuChannel = { 1, 2, 3, 4, 5, 6, 7, 8 };
    model.setAesEbuChannels4 (11, 12, 13, 14);
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 11 }, { 4, 14 }, { 5, 5 }, { 8, 8 }, { 9, 0 }, { -1, 0 } };
    for (const auto& [n, expected] : cases)
        EXPECT_EQ (model.getAesEbuChannelByNumber (n), expected) << n;
}

// Success of a request is a reply with status 0x09; a refusal or no reply is a failure.
TEST (DeviceModel, ExchangeMessageReportsTheAcknowledgement)
{
    testsupport::SimRig rig;
    ASSERT_TRUE (rig.startWithDevice (kNodeId, "V830A"));
    auto& net = rig.network();

    ProbeModel model;
    // Stores a request to address 2 with two data bytes. The data has to be appended between
    // beginRequest and endRequest. The model's own address is not set in this test, so the
    // destination comes from the stored message.
    auto storeRequest = [&] {
        hnet::beginRequest (*model.message, 2, HNetCommand::Memory);
        model.message->tx.append (0x33);
        model.message->tx.append (0x00);
        hnet::endRequest (*model.message);
    };
    storeRequest();
    EXPECT_FALSE (model.exchangeMessage());   // no engine

    model.setEngine (&rig.engine());
    // The first entry is a device without a fault, the one case in which the exchange succeeds.
    const std::pair<sim::SimFault, bool> cases[] = {
        { sim::SimFault {}, true },
        { sim::SimFault::refusal(), false },
        { sim::SimFault::refusal (-1, 0x49), false },
        { sim::SimFault::silence(), false },
    };
    for (const auto& [fault, acked] : cases)
    {
        // Removes the previous row's fault, so that each case runs with its own fault alone.
        net.clearFaults();
        net.setFault (kNodeId, 0x15, fault);
        net.clearLog();
        storeRequest();
        EXPECT_EQ (model.exchangeMessage(), acked) << (int) fault.kind;
        // The request appears in the log in the same form for each case, so a false result here
        // means that it was sent but not acknowledged, unlike the call without an engine above.
        EXPECT_EQ (net.plainLog(), Frames { "02 15 33 00" });
    }
}
} // namespace
} // namespace TAV_FILE_ID
