#pragma once

#include "support/ui/PageRig.h"
#include "ui/layout/HexGridHost.h"
#include "ui/layout/HexLayoutComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace layouttest
{
// A page of a given kind that holds a grid, filling its background as pages do.
struct HostPage : juce::Component, HexGridHost
{
    explicit HostPage (Kind pageKind) : kind (pageKind) { setSize (600, 600); }
    Kind hexGridHostKind() const override { return kind; }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    Kind kind;
};

// The page rig with the USB adapter at address 1 and no devices, for tests of the grid alone.
class GridFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter)); }

    std::unique_ptr<HexLayoutComponent> makeGrid (int ringCount, bool applyChannelNames = false)
    {
        return std::make_unique<HexLayoutComponent> (rig.controller(), ringCount, applyChannelNames);
    }

    uitest::PageRig rig;
};
} // namespace layouttest
