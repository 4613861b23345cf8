/*
 * Googletest fixture that opens a CreateLayoutComponent on the controller of a started PageRig:
 * startWith comes first, then openPage, and tests read the outcome through node, group and
 * crossover.
 */
#pragma once

#include "support/WireAndPauses.h"
#include "support/ui/PageRig.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "ui/layout/CreateLayoutComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace layouttest
{
// The layout page on the page rig's network.
class LayoutPageFixture : public ::testing::Test
{
protected:
    // A failed start ends only this helper, since ASSERT_TRUE returns from the function it stands
    // in.
    void startWith (const std::vector<uitest::RigNode>& nodes,
                    uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter)
    {
        ASSERT_TRUE (rig.start (addressOne, nodes));
    }

    // The reference lasts until the next openPage call, which replaces the page.
    CreateLayoutComponent& openPage (bool editMode, int width = 900, int height = 600)
    {
        page = std::make_unique<CreateLayoutComponent> (rig.controller(), editMode);
        page->setSize (width, height);
        return *page;
    }

    std::shared_ptr<NodeRecord> node (uint32_t id) { return rig.controllerRig.node (id); }
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }

    int crossover()
    {
        int value = 0;
        bool globalMode = false;
        group().getCrossover (value, globalMode);
        return value;
    }

    void dispatch() { rig.controllerRig.dispatch(); }

    // Declared before page, so the page is destroyed first, while its controller still exists.
    uitest::PageRig rig;
    std::unique_ptr<CreateLayoutComponent> page;
};
} // namespace layouttest
