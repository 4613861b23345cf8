/*
 * Checks two controller operations that work across the whole setup: looking a node up by serial
 * number and taking the devices out of the layout. Each test builds its own rig, lets polling find
 * the devices through startWith, then edits the nodes directly before calling the controller.
 */
#include "ControllerTestSupport.h"

namespace TAV_FILE_ID
{
namespace
{
using controllertest::ControllerRig;

namespace
{
constexpr uint32_t kLowerBox = 0x410001, kMonitor = 0x410002, kSubwoofer = 0x410003;

// The devices found by polling behind a generation-5 adapter.
void startWith (ControllerRig& rig, std::initializer_list<std::pair<uint32_t, const char*>> devices)
{
    rig.addAdapter (5);
    for (const auto& [id, code] : devices)
        rig.addDevice (id, code);
    // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_TRUE (rig.start());
    rig.passes (10);
    ASSERT_EQ (rig.nodes().size(), devices.size());
}

TEST (ControllerPlacement, FindBySerialNumberSkipsTheLowerBox)
{
    ControllerRig rig;
    ASSERT_NO_FATAL_FAILURE (startWith (rig, { { kLowerBox, "DUZI870D" }, { kMonitor, "V830A" } }));
    rig.node (kLowerBox)->setSerialNumber ("SHARED-1");
    rig.node (kMonitor)->setSerialNumber ("SHARED-1");

    EXPECT_EQ (rig.controller->findNodeBySerialNumber ("SHARED-1"), rig.node (kMonitor));
    EXPECT_EQ (rig.controller->findNodeBySerialNumber ("missing"), nullptr);

    // With the monitor renamed, the lower box is the sole holder of the number, and the lookup
    // must give null rather than fall back to it.
    rig.node (kMonitor)->setSerialNumber ("OTHER");
    EXPECT_EQ (rig.controller->findNodeBySerialNumber ("SHARED-1"), nullptr) << "only a lower box has it";
}

TEST (ControllerPlacement, UnplaceAllDevicesClearsEveryPlaceAndTellsThePages)
{
    ControllerRig rig;
    ASSERT_NO_FATAL_FAILURE (startWith (rig, { { kMonitor, "V830A" }, { kSubwoofer, "T630A" } }));
    rig.node (kMonitor)->placeInLayout (1, 5, 1, false);
    rig.node (kMonitor)->setName ("Left");
    // This place is negative too, but differs from the -1 checked below, so a subwoofer left
    // untouched would fail.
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
        // The given name goes with the place: "Left" turns back into the model code "V830A".
        EXPECT_EQ (node->name(), code);
    }
    EXPECT_EQ (rig.systemChanged.count, before + 1);
    EXPECT_EQ (rig.adapter().xPos, 2) << "the reference controller keeps its place";
    EXPECT_EQ (rig.adapter().yPos, 3);
    rig.controller->systemChanged.removeChangeListener (&rig.systemChanged);
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
