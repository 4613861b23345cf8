#pragma once

#include "app/AppGlobals.h"
#include "app/MainComponent.h"
#include "app/PageMakers.h"
#include "core/MainController.h"
#include "support/ui/PageRig.h"
#include "ui/common/Makers.h"
#include "ui/layout/CreateLayoutComponent.h"

#include <gtest/gtest.h>

namespace apptest
{
// The page rig with the program's page makers registered and the rig's controller as the
// program's controller, as the application sets them up at start.
class MainPagesFixture : public ::testing::Test
{
protected:
    MainPagesFixture() { registerPageMakers(); }

    ~MainPagesFixture() override
    {
        mainController = nullptr;
        unregisterPageMakers();
    }

    void start (uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter,
                const std::vector<uitest::RigNode>& nodes = { { 0x400101, "V830A", 1, 0, true }, { 0x400102, "V830A", 1, 1, true } })
    {
        ASSERT_TRUE (rig.start (addressOne, nodes));
        mainController = &rig.controller();
    }

    // Saves the setup to a file below the rig's folders and opens it.
    juce::File openSetupFile (const juce::String& name)
    {
        const juce::File file = rig.controllerRig.folders.at ("S/" + name);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (rig.controller().WriteSetup (file.getFullPathName(), false));
        EXPECT_TRUE (rig.controller().ReadSetup (file.getFullPathName()));
        return file;
    }

    uitest::PageRig rig;
};
} // namespace apptest
