/*
 * Installs the surroundings a page needs and takes them down again in dependency order. The
 * constructor makes the test's properties and look and feel the process-wide ones; start() then
 * fills the simulated network, polls until the devices are found and places them. The destructor
 * drops the pages first, then the controller, then both globals.
 */
#include "PageRig.h"

#include "core/NodeListLock.h"
#include "node/NodeRecord.h"

#include <mutex>

namespace uitest
{
PageRig::PageRig()
    : lookAndFeel (std::make_unique<HovrinLookAndFeel> (juce::LookAndFeel_V4::getDarkColourScheme())),
      previousProperties (appProperties)
{
    appProperties = &properties;
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
}

PageRig::~PageRig()
{
    // Pages go while the controller and the look and feel still exist.
    host.dialogs.clear();
    host.toolWindows.clear();
    host.page.reset();
    // controllerRig is declared before properties and host, so member order alone would destroy
    // the controller after both of them.
    controllerRig.controller.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    appProperties = previousProperties;
}

::testing::AssertionResult PageRig::start (AddressOne addressOne, const std::vector<RigNode>& nodes)
{
    controllerRig.addAdapter (addressOne == AddressOne::adapter ? 5 : 6);
    for (const auto& node : nodes)
    {
        controllerRig.addDevice (node.uniqueId, node.modelCode);
        if (! node.serialNumber.empty())
            controllerRig.device (node.uniqueId).state.serialNumber = node.serialNumber;
    }

    if (auto started = controllerRig.start(); ! started)
        return started;

    // Discovery runs on full passes; a few of them find and address every device.
    for (int pass = 0; pass < 4; ++pass)
        controllerRig.untilFullPass();

    // A missing device returns from inside the loop; the guard then releases the lock, and earlier
    // rows stay placed.
    const std::lock_guard<NodeListLock> lock (controller().nodeListMutex);
    for (const auto& row : nodes)
    {
        auto node = controllerRig.node (row.uniqueId);
        if (node == nullptr)
            return ::testing::AssertionFailure() << "device " << row.uniqueId << " was not found";
        node->placeInLayout (row.ring, row.index, 1, false);
        node->setInGroup (row.inGroup);
    }
    controllerRig.dispatch();
    return ::testing::AssertionSuccess();
}
} // namespace uitest
