/*
 * Checks the AES/EBU interface models by comparing the exact frames they send, the values their
 * getters return and the text of their records. Frame tests run a model against a simulated
 * interface: they clear the log, make a call, then compare what was logged, so the order of those
 * steps matters. Stored state carries over between calls within a test, and several expectations
 * depend on it, since the LFE channel and input mode set earlier shape later routing frames.
 * Record and copy tests work on bare models without a simulator.
 */
#include "ModelOnSimRig.h"

#include "devices/AesEbuInterface.h"
#include "devices/ModelFactory.h"
#include "sim/SimAesEbuInterface.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace TAV_FILE_ID
{
namespace
{
using modeltest::Frames;
using modeltest::readRecordText;
using modeltest::recordText;

namespace
{
constexpr uint32_t kFourPairId = 0x30C001;
constexpr uint32_t kEightPairId = 0x30C002;

// Pairs the four-pair model with a simulated device of the matching model code. device() exposes
// the simulator's own settings, so a test can check what arrived as well as what was sent.
struct FourPairRig : modeltest::ModelOnSimRig<AesEbuDev>
{
    FourPairRig() : ModelOnSimRig (kFourPairId, "Z110A") {}
    sim::SimAesEbuInterfaceSettings& device() { return simulated<sim::SimAesEbuInterface>().settings; }
};

struct EightPairRig : modeltest::ModelOnSimRig<AesEbuDevGen2>
{
    EightPairRig() : ModelOnSimRig (kEightPairId, "Z130A") {}
    sim::SimAesEbuInterfaceSettings& device() { return simulated<sim::SimAesEbuInterface>().settings; }
};

// The two wide routing frames with nothing routed: after the command and the frame index, all the
// bytes are zero.
const char* const kClearedWide0 = "44 00 00 00 00 00 00 00 00 00 00";
const char* const kClearedWide1 = "44 01 00 00 00 00 00 00 00 00 00";
} // namespace

TEST (AesEbuInterface, NewModels)
{
    AesEbuDev four;
    AesEbuDevGen2 eight;
    EXPECT_EQ (four.getClassName(), "AesEbuDev");
    EXPECT_EQ (eight.getClassName(), "AesEbuDevGen2");
    // The casts give the braced list a single element type, as the two pointers have different
    // classes.
    for (DeviceModel* model : { (DeviceModel*) &four, (DeviceModel*) &eight })
    {
        EXPECT_EQ (model->getInputMode(), 3);
        EXPECT_FALSE (model->getGroupOn());
        EXPECT_EQ (model->getPhaseCalibratedWith(), "0");
        // The call reports success, yet the compensation still reads 0.
        EXPECT_TRUE (model->setTimeOfFlightCompensation (5.0, false));
        EXPECT_EQ (model->getTimeOfFlightCompensation(), 0.0);
        EXPECT_FALSE (model->isStoredSwitchOn());
        // Starts at a value the model would not plausibly return, which shows that getLatency
        // succeeds without writing to its argument.
        double latency = 7.0;
        EXPECT_TRUE (model->getLatency (&latency));
        EXPECT_EQ (latency, 7.0);
    }
    EXPECT_EQ (four.getLfeChannel(), 8);
    EXPECT_EQ (eight.getLfeChannel(), 16);
    // The factory places a discovered interface in its group.
    EXPECT_TRUE (ModelFactory::createForModelCode ("Z110B", nullptr, 9)->getGroupOn());
}

// Each selector covers two channels: 1 routes the first, 2 the second, 3 both, 0 neither. The last
// byte of frame 0 is the mask of routed channels without the LFE channel, which goes into frame 1
// instead. For selectors 1, 2, 3, 3 the bits are 01 + 08 + 30 + C0 = F9; with LFE on channel 8,
// bit 80 moves over, leaving 79 and 80.
TEST (AesEbuInterface, FourPairRouting)
{
    const struct
    {
        int lfe;
        int selectors[4];
        const char *first, *second;
    } rows[] {
        { 2, { 3, 3, 0, 0 }, "40 00 02 00 0D", "40 01 02 00 02" },
        { 0, { 3, 3, 0, 0 }, "40 00 02 00 0F", "40 01 02 00 00" },
        { 8, { 1, 2, 3, 3 }, "40 00 02 00 79", "40 01 02 00 80" },
        { 9, { 3, 3, 3, 3 }, "40 00 02 00 FF", "40 01 02 00 00" },   // no channel 9 on four pairs
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.first);
        FourPairRig r;
        ASSERT_TRUE (r.connected);
        // The LFE channel has to be stored before the routing call, because the routing frames are
        // built from it. The final false keeps this call from sending.
        r.model.setLfeSettings (row.lfe, 0, 0, 0, 0, false);
        r.clearLog();
        const int* c = row.selectors;
        r.model.setAesEbuChannels (c[0], c[1], c[2], c[3], true, false);
        EXPECT_EQ (r.frames(), r.to ({ row.first, row.second }));
        // Selector numbers start at 1, so number 2 is the second array element.
        EXPECT_EQ (r.model.getAesEbuChannel (2), c[1]);
    }
}

TEST (AesEbuInterface, EightPairRouting)
{
    EightPairRig r;
    ASSERT_TRUE (r.connected);
    r.model.setAesEbuChannels8 (3, 3, 3, 3, 3, 3, 3, 3, true, false);
    // Sixteen channels need a two-byte mask. The LFE channel is still the default 16, so its bit
    // 8000 leaves FFFF, giving 7FFF and 8000.
    EXPECT_EQ (r.frames(), r.to ({ "44 00 02 00 00 00 00 00 00 7F FF", "44 01 02 00 00 00 00 00 00 80 00" }));
    EXPECT_EQ (r.model.getAesEbuChannel (8), 3);
    // A number past the last pair reads as 0.
    EXPECT_EQ (r.model.getAesEbuChannel (9), 0);

    // The four-selector call is not this interface's.
    r.clearLog();
    r.model.setAesEbuChannels (1, 1, 1, 1, true, false);
    EXPECT_TRUE (r.frames().empty());
    EXPECT_EQ (r.model.getAesEbuChannel (1), 3);

    // noStore: the frames carry the stored selectors.
    r.model.setLfeSettings (3, 0, 0, 0, 0, false);
    r.clearLog();
    r.model.setAesEbuChannels8 (0, 0, 0, 0, 0, 0, 0, 0, true, true);
    // The stored selectors are still all 3, so the zeros passed have no effect: LFE channel 3 is
    // bit 0004, and FFFF without it is FFFB.
    EXPECT_EQ (r.frames(), r.to ({ "44 00 02 00 00 00 00 00 00 FF FB", "44 01 02 00 00 00 00 00 00 00 04" }));
    EXPECT_EQ (r.device().routingCommand, 0x44);
}

TEST (AesEbuInterface, InputModes)
{
    FourPairRig four;
    ASSERT_TRUE (four.connected);
    four.model.setInputMode (2, false, false, true, false);
    EXPECT_TRUE (four.frames().empty());
    EXPECT_EQ (four.model.getInputMode(), 2);
    // Outside mode 3 the selectors route nothing.
    four.model.setAesEbuChannels (3, 3, 3, 3, true, false);
    // In mode 3 these selectors with the default LFE channel 8 would give masks 7F and 80.
    EXPECT_EQ (four.frames(), four.to ({ "40 00 00 00 00", "40 01 00 00 00" }));

    // Unlike mode 2 above, these modes send the cleared routing themselves, unless the second
    // argument is set.
    for (const int mode : { 0, 4 })
    {
        SCOPED_TRACE (mode);
        four.clearLog();
        four.model.setInputMode (mode, false, false, true, false);
        EXPECT_EQ (four.frames(), four.to ({ "40 00 00 00 00", "40 01 00 00 00" }));
        four.clearLog();
        four.model.setInputMode (mode, true, false, true, false);
        EXPECT_TRUE (four.frames().empty()) << "flagA set";
    }

    EightPairRig eight;
    ASSERT_TRUE (eight.connected);
    // With the last argument true the frames go out for mode 0, but the stored mode stays 3.
    eight.model.setInputMode (0, false, false, true, true);
    EXPECT_EQ (eight.frames(), eight.to ({ kClearedWide0, kClearedWide1 }));
    EXPECT_EQ (eight.model.getInputMode(), 3);
}

// The LFE value holds two hex digits. Normally the low one is sent, so 0x35 gives 05 and 16 (0x10)
// gives 00; with b set the high one is sent in place, giving 30. The middle byte is 02 for a and
// 01 for b.
TEST (AesEbuInterface, BassManagementAndTheRest)
{
    const struct
    {
        int lfe, a, b;
        const char* frame;
    } rows[] { { 5, 0, 0, "11 00 05" }, { 0x35, 1, 0, "11 02 05" }, { 0x35, 0, 1, "11 01 30" }, { 16, 0, 0, "11 00 00" } };
    EightPairRig r;
    ASSERT_TRUE (r.connected);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.frame);
        r.clearLog();
        r.model.setLfeSettings (row.lfe, 90, row.a, row.b, 7, true);
        // The second frame is the same for every row; the crossover of 90 passed in is not kept
        // and reads back as 0.
        EXPECT_EQ (r.frames(), r.to ({ row.frame, "10 03 04 00 00 78" }));
        int channel = -1, crossover = -1, a = -1, b = -1, c = -1;
        r.model.getLfeSettings (&channel, &crossover, &a, &b, &c);
        EXPECT_EQ (channel, row.lfe);
        EXPECT_EQ (crossover, 0);
        EXPECT_EQ (a, row.a);
        EXPECT_EQ (b, row.b);
        EXPECT_EQ (c, 7);
    }

    // The whole resend: the stored routing, then the stored LFE settings.
    r.model.setLfeSettings (16, 0, 0, 0, 0, false);
    r.model.setAesEbuChannels8 (1, 0, 0, 0, 0, 0, 0, 2, false, false);
    r.clearLog();
    r.model.sendAllSettings();
    // Selector 1 on the first pair gives bit 0001. Selector 2 on the last pair is channel 16,
    // which is also the LFE channel, so its bit 8000 appears in the second frame.
    EXPECT_EQ (r.frames(), r.to ({ "44 00 02 00 00 00 00 00 00 00 01", "44 01 02 00 00 00 00 00 00 80 00", "11 00 00",
                                   "10 03 04 00 00 78" }));

    r.clearLog();
    EXPECT_TRUE (r.model.setAutoStandby (3, 1));
    EXPECT_TRUE (r.model.storeSettings());
    EXPECT_TRUE (r.model.storeWithLevelOffset (-3.0f));
    EXPECT_TRUE (r.model.factoryReset());
    EXPECT_TRUE (r.model.setOperatingMode (false, false, false, false, true, false, false, false, false, 0, 0));
    // One frame per call, in call order. Storing with a level offset sends the same frame as a
    // plain store, so the offset is not transmitted.
    EXPECT_EQ (r.frames(), r.to ({ "3A 01 00 00 00 03", "15 33 00", "15 33 00", "15 34 FF",
                                   "05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }));
    // Both store calls count; the factory reset does not.
    EXPECT_EQ (r.device().storeCount, 2);
    EXPECT_EQ (r.device().autoStandbyDelay, 3);

    // Neutral slots send nothing.
    r.clearLog();
    float f = 100, g = -3, q = 1;
    r.model.setNotch (0, &f, &g, &q, false);
    r.model.setLevelSensitivity (-6.0, false);
    r.model.setBypass (true);
    EXPECT_FALSE (r.model.setCrossoverFrequency (80, false));
    EXPECT_FALSE (r.model.prepareMeasurement (0.0f, 0, true, true, false));
    EXPECT_TRUE (r.frames().empty());
}

TEST (AesEbuInterface, Records)
{
    AesEbuDevGen2 eight;
    eight.setUniqueId (42);
    eight.setGroupOn (true);
    eight.setAesEbuChannels8 (1, 2, 3, 0, 1, 2, 3, 0, false, false);
    eight.setLfeSettings (4, 0, 0, 0, 0, false);
    const juce::String written = recordText (eight);
    // The record has one line per selector, eight here and four for the smaller model, and carries
    // no a, b or c of the LFE settings.
    EXPECT_EQ (written, "Class:AesEbuDevGen2\r\n----------------------------------------------\r\nSerial:42\r\nGroup_ON:1\r\n"
                        "Input:3\r\nInput1_AES_EBUChannel:1\r\nInput2_AES_EBUChannel:2\r\nInput3_AES_EBUChannel:3\r\n"
                        "Input4_AES_EBUChannel:0\r\nInput5_AES_EBUChannel:1\r\nInput6_AES_EBUChannel:2\r\n"
                        "Input7_AES_EBUChannel:3\r\nInput8_AES_EBUChannel:0\r\nLFE_Channel:4\r\nData_End:\r\n \r\n");

    AesEbuDevGen2 copy;
    ASSERT_TRUE (readRecordText (copy, written));
    EXPECT_EQ (recordText (copy), written);

    AesEbuDev four;
    EXPECT_EQ (recordText (four), "Class:AesEbuDev\r\n----------------------------------------------\r\nSerial:0\r\nGroup_ON:0\r\n"
                                "Input:3\r\nInput1_AES_EBUChannel:0\r\nInput2_AES_EBUChannel:0\r\nInput3_AES_EBUChannel:0\r\n"
                                "Input4_AES_EBUChannel:0\r\nLFE_Channel:8\r\nData_End:\r\n \r\n");
    // "yes" reads as on, and a selector line beyond the fourth pair is skipped without failing the
    // read.
    EXPECT_TRUE (readRecordText (four, "Group_ON:yes\r\nInput5_AES_EBUChannel:3\r\nInput2_AES_EBUChannel:2\r\nData_End:\r\n"));
    EXPECT_TRUE (four.getGroupOn());
    EXPECT_EQ (four.getAesEbuChannel (2), 2);
    EXPECT_EQ (four.getAesEbuChannel (5), 0);
    // Without the Data_End line the read reports failure, but the lines before the end have
    // already been applied.
    EXPECT_FALSE (readRecordText (four, "Group_ON:0\r\nLFE_Channel:3\r\n"));
    EXPECT_FALSE (four.getGroupOn());
    EXPECT_EQ (four.getLfeChannel(), 3);
}

TEST (AesEbuInterface, GroupCopyKeepsRoutingAndLfe)
{
    AesEbuDev source;
    source.setUniqueId (7);
    source.setGroupOn (true);
    source.setInputMode (0, false, false, false, false);
    source.setAesEbuChannels (2, 1, 0, 3, false, false);
    source.setLfeSettings (5, 0, 1, 0, 2, false);
    const auto copy = ModelFactory::copy (source, false);
    ASSERT_EQ (copy->getClassName(), "AesEbuDev");
    // Equal record text covers serial, group state, input mode, selectors and LFE channel; the
    // values missing from the record are read through the getter below.
    EXPECT_EQ (recordText (*copy), recordText (source));
    int channel = 0, crossover = 0, a = 0, b = 0, c = 0;
    copy->getLfeSettings (&channel, &crossover, &a, &b, &c);
    EXPECT_EQ (a, 1);
    EXPECT_EQ (c, 2);
}
} // namespace
} // namespace TAV_FILE_ID
