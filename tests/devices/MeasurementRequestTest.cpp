#include "devices/DeviceModel.h"
#include "devices/ModelFactory.h"
#include "sim/SimCapture.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
constexpr uint32_t kDeviceId = 0x51A001;

// What a model's measurement preparation answers: whether the device took its measurement
// request, whatever the replies of the frames before it (which are not read).
enum class Capture
{
    taken,       // the device's reply, then the stream
    refused,     // the first report refuses the request
    linkDown     // the USB link lost (and noticed) before the preparation
};

struct Preparation
{
    const char* modelCode;
    bool wooferMeasurement;   // prepareWooferMeasurement in place of prepareMeasurement
};

const Preparation kPreparations[] {
    { "V810A", false },  // TwowayGen2
    { "V835A", false },  // ThreewayGen2
    { "T630A", false },  // SubwooferGen2
    { "N920A", false },  // WooferExtensionGen2
    { "N920A", true },
    { "U740A", false },  // TwowayGen1
    { "U750A", false },  // ThreewayGen1
    { "Q560A", false },  // ThreewayGen1_1
    { "T610A", false },  // SubwooferGen1
    { "TE615A", false }, // TESubwooferGen1
};

class MeasurementRequest : public ::testing::TestWithParam<std::tuple<size_t, Capture>>, protected testsupport::SimRig
{
protected:
    bool prepare (const Preparation& preparation)
    {
        auto model = ModelFactory::createForModelCode (preparation.modelCode, &engine(), false);
        model->setUniqueId (kDeviceId);
        model->setAddress (engine().findAddress (kDeviceId));
        return preparation.wooferMeasurement ? model->prepareWooferMeasurement (-10.0f, 0, true, true, false, true, false, false)
                                             : model->prepareMeasurement (-10.0f, 0, true, true, false);
    }
};

TEST_P (MeasurementRequest, IsAnsweredByWhetherTheDeviceTookIt)
{
    const auto& [row, capture] = GetParam();
    const Preparation& preparation = kPreparations[row];
    SCOPED_TRACE (std::string (preparation.modelCode) + (preparation.wooferMeasurement ? " (woofer measurement)" : ""));
    ASSERT_TRUE (startWithDevice (kDeviceId, preparation.modelCode));
    if (capture == Capture::refused)
    {
        auto stream = std::make_shared<sim::SimCaptureStream>();
        sim::SimCaptureStream::Settings settings;
        settings.fault = sim::SimCaptureStream::Fault::Refusal;
        stream->configure (settings);
        network().setCaptureStream (stream);
    }
    if (capture == Capture::linkDown)
    {
        backend().unplug (sim::kSimAdapterPath);
        (void) engine().ping (engine().findAddress (kDeviceId), 1);   // the write that fails: the loss noticed
        ASSERT_FALSE (engine().isUsbConnected());
    }

    EXPECT_EQ (prepare (preparation), capture == Capture::taken);
}

INSTANTIATE_TEST_SUITE_P (Models, MeasurementRequest,
                          ::testing::Combine (::testing::Range (size_t { 0 }, std::size (kPreparations)),
                                              ::testing::Values (Capture::taken, Capture::refused, Capture::linkDown)));
} // namespace
} // namespace TAV_FILE_ID
