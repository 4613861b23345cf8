#include "ControllerTestSupport.h"

using controllertest::ControllerRig;

namespace
{
constexpr uint32_t kLowerBox = 0x410001, kMonitor = 0x410002, kSubwoofer = 0x410003;

TEST (ControllerPlacement, FindBySerialNumberSkipsTheLowerBox)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (kLowerBox, "DUZI870D");
    rig.addDevice (kMonitor, "V830A");
    ASSERT_TRUE (rig.start());
    rig.passes (10);
    ASSERT_EQ (rig.nodes().size(), 2u);
    rig.node (kLowerBox)->setSerialNumber ("SHARED-1");
    rig.node (kMonitor)->setSerialNumber ("SHARED-1");

    EXPECT_EQ (rig.controller->findNodeBySerialNumber ("SHARED-1"), rig.node (kMonitor));
    EXPECT_EQ (rig.controller->findNodeBySerialNumber ("missing"), nullptr);

    rig.node (kMonitor)->setSerialNumber ("OTHER");
    EXPECT_EQ (rig.controller->findNodeBySerialNumber ("SHARED-1"), nullptr) << "only a lower box has it";
}

TEST (ControllerPlacement, UnplaceAllDevicesClearsEveryPlaceAndTellsThePages)
{
    ControllerRig rig;
    rig.addAdapter (5);
    rig.addDevice (kMonitor, "V830A");
    rig.addDevice (kSubwoofer, "T630A");
    ASSERT_TRUE (rig.start());
    rig.passes (10);
    ASSERT_EQ (rig.nodes().size(), 2u);
    rig.node (kMonitor)->placeInLayout (1, 5, 1, false);
    rig.node (kMonitor)->setName ("Left");
    rig.node (kSubwoofer)->placeInLayout (-10, -10, 0, false);
    rig.adapter().setPosition (2, 3, 0);
    rig.controller->systemChanged.addChangeListener (&rig.systemChanged);
    rig.dispatch();
    const int before = rig.systemChanged.count;

    rig.controller->unplaceAllDevices();
    rig.dispatch();

    for (const auto& [id, code] : { std::pair { kMonitor, "V830A" }, std::pair { kSubwoofer, "T630A" } })
    {
        const auto node = rig.node (id);
        EXPECT_EQ (node->ring(), -1);
        EXPECT_EQ (node->index(), -1);
        EXPECT_EQ (node->layer(), -1);
        EXPECT_EQ (node->state(), "notplaced");
        EXPECT_EQ (node->name(), code);
    }
    EXPECT_EQ (rig.systemChanged.count, before + 1);
    EXPECT_EQ (rig.adapter().xPos, 2) << "the reference controller keeps its place";
    EXPECT_EQ (rig.adapter().yPos, 3);
    rig.controller->systemChanged.removeChangeListener (&rig.systemChanged);
}
} // namespace
