/*
 * Checks what a node and a USB adapter answer about their firmware when the program's updater
 * factory works on a simulated network. A device is given a version reply, discovery and a read
 * turn it into version text, and that text is compared with the simulator's images. The outcomes
 * covered are 1 for an available update, 0 for up to date and -1 for a model without an updater,
 * which leaves the caller's text untouched.
 */
#include "support/firmware/SimImageSource.h"
#include "adapter/Adapter.h"
#include "devices/ModelFactory.h"
#include "firmware/UpdaterFactory.h"
#include "node/NodeRecord.h"
#include "sim/SimDeviceFactory.h"
#include "support/SimRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The program's factory installed for the life of the fixture, the simulator's images as the
// source, and a simulated network to read identities from.
class FirmwareFactory : public ::testing::Test, protected testsupport::SimRig
{
protected:
    // The installed pointer refers to a member, so the destructor withdraws it before the members
    // are destroyed.
    FirmwareFactory() { FirmwareUpdaterFactory::install (&factory); }
    ~FirmwareFactory() override { FirmwareUpdaterFactory::install (nullptr); }

    void SetUp() override { ASSERT_TRUE (connect()); }

    // A node of this model code whose device answers the version request with this text.
    std::unique_ptr<NodeRecord> discoveredNode (uint32_t id, const std::string& modelCode, const std::string& versionReply)
    {
        (void) network().addAdapter (6);
        auto state = sim::makeNodeState (id, modelCode);
        state.versionText = versionReply;
        addDevice (state);
        // The ASSERT_ macros need a void function, so a failure here is recorded and the helper
        // carries on.
        EXPECT_TRUE (engine().discover());

        // The node is handed a raw pointer, so the fixture keeps the model. A second call in one
        // test would destroy the model given to the first node.
        model = ModelFactory::createForModelCode (modelCode, &engine(), false);
        auto node = std::make_unique<NodeRecord>();
        node->setEngine (&engine());
        node->setModel (model.get());
        node->setAddress (engine().findAddress (id));
        EXPECT_TRUE (node->initFromNetwork (id));
        return node;
    }

    firmware::UpdaterFactory factory;
    firmwaretest::ScopedSimImages images;
    std::unique_ptr<DeviceModel> model;
};

TEST_F (FirmwareFactory, ASecondGenerationNodeAsksTheTable)
{
    auto node = discoveredNode (0x123456, "V810A", "T-2;M-V810A;S-1.12.2.5000;H-0.2.0;D-0004");
    // The reply's fields come out in the order M, T, H, S, and D is dropped.
    ASSERT_EQ (node->versionText(), "V810A 2 0.2.0 1.12.2.5000");
    juce::String stateText;
    EXPECT_EQ (node->getFirmwareUpdateState (stateText), 1);
    EXPECT_EQ (stateText, "Update available.");
}

TEST_F (FirmwareFactory, AnUnrecognisedModelHasNoUpdaterAndNoUpdate)
{
    auto unknown = ModelFactory::createForClassName ("UnKnowDevice", &engine());
    ASSERT_NE (unknown, nullptr);
    auto node = std::make_unique<NodeRecord>();
    node->setModel (unknown.get());
    node->setAddress (5);
    juce::String stateText = "unchanged";
    EXPECT_EQ (node->getFirmwareUpdateState (stateText), -1);   // answered without a lookup
    EXPECT_EQ (stateText, "unchanged");
    EXPECT_FALSE (node->updateFirmware (nullptr));
}

TEST_F (FirmwareFactory, TheUsbAdapterAtTheImageBuildIsUpToDate)
{
    auto state = sim::makeAdapterState (4);
    state.versionText = "T-1;M-TAV Adapter;U-1.3.2.5053;H-0.0.0;D-1";
    ASSERT_TRUE (network().addDevice (sim::makeSimDevice (state, {})));

    Adapter adapter;
    adapter.setEngine (&engine());
    adapter.connect (false);
    adapter.connect (true);
    // For the adapter the U field takes the last place, where a node has S.
    ASSERT_EQ (adapter.versionText(), "TAV Adapter 1 0.0.0 1.3.2.5053");
    juce::String stateText;
    EXPECT_EQ (adapter.firmwareStatus (stateText), 0);
    EXPECT_EQ (stateText, "Up-to-date.");
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
