#include "sim/SimNetworkJson.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
// The network file of the default studio behind 65-byte reports has the default studio's
// devices and its reference controller's measurement microphone ("102030", in a 40 dB room),
// so a calibration on it can measure.
TEST (SimNetworkFiles, TheStudioBehind65ByteReportsHasTheDefaultStudiosMicrophone)
{
    const juce::File file = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/studio-65-byte-reports.json");
    sim::SimNetworkDescription description;
    juce::String error;
    ASSERT_TRUE (sim::loadSimNetworkFile (file, description, error)) << error;
    EXPECT_EQ (description.reportSize, 65);

    auto* controller = dynamic_cast<sim::SimReferenceController*> (&description.network->device (0));
    ASSERT_NE (controller, nullptr);
    EXPECT_TRUE (controller->monitor.micPlugged);
    EXPECT_EQ (controller->microphone.sn, "102030");
    ASSERT_NE (description.network->room(), nullptr);
    EXPECT_EQ (description.network->room()->backgroundLevelDb(), 40.0);

    const std::vector<std::pair<std::string, uint32_t>> studio { { "V830A", 0x10A001 }, { "V830A", 0x10A002 },
                                                                 { "V820A", 0x10A003 }, { "T630A", 0x10B004 } };
    ASSERT_EQ (description.network->deviceCount(), studio.size() + 1);
    for (size_t i = 0; i < studio.size(); ++i)
    {
        const auto device = description.network->stateOf (i + 1);
        EXPECT_EQ (device.modelCode, studio[i].first);
        EXPECT_EQ (device.uniqueId, studio[i].second);
    }
}
} // namespace
} // namespace TAV_FILE_ID
