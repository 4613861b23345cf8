#pragma once

#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"
#include "support/RecordingModel.h"
#include "support/RecordingUpdaters.h"
#include "support/ui/PageRig.h"
#include "ui/device/MonitorSettingsDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devicetest
{
// Stands in for the tile that opened a dialog: its cache records each full invalidation, which
// is what a repaint of the whole tile asks.
struct RecordingTile : juce::Component
{
    struct Cache : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++invalidations;
            return true;
        }
        bool invalidate (const juce::Rectangle<int>&) override { return true; }
        void releaseResources() override {}
        int invalidations = 0;
    };

    RecordingTile()
    {
        setSize (60, 60);
        setVisible (true);
        setCachedComponentImage (cache);
        cache->invalidations = 0;   // setting the cache repaints once
    }
    ~RecordingTile() override { setCachedComponentImage (nullptr); }

    Cache* cache = new Cache();   // owned by the component
};

// The page rig for a settings dialog: the devices of the table on the simulated network, all
// as recording models when asked (`recordAll`), else only the classes not built yet.
class SettingsDialogTest : public ::testing::Test
{
protected:
    void start (const std::vector<uitest::RigNode>& nodes, bool recordAll)
    {
        if (recordAll)
            recordingModels.emplace();
        ASSERT_TRUE (rig.start (uitest::PageRig::AddressOne::adapter, nodes));
        ASSERT_NE (rig.controller().getActiveGroup(), nullptr);
    }

    std::shared_ptr<NodeRecord> node (uint32_t uniqueId)
    {
        auto found = rig.controllerRig.node (uniqueId);
        EXPECT_NE (found, nullptr) << uniqueId;
        return found;
    }

    RecordingModel& recorded (uint32_t uniqueId)
    {
        auto* model = rig.controllerRig.recordedModel (uniqueId);
        EXPECT_NE (model, nullptr) << uniqueId;
        return *model;
    }

    GroupRecord& group() { return *rig.controller().getActiveGroup(); }

    // "Off" takes the node in the group out and repaints the tile; "On" puts it back.
    void expectGroupStatusRoundTrip (MonitorSettingsDialog& dialog, NodeRecord& member)
    {
        auto& combo = dialog.controls().groupStatusCombo;
        combo.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_FALSE (member.model()->getGroupOn());
        EXPECT_EQ (member.state(), "groupoff");
        EXPECT_EQ (tile.cache->invalidations, 1);
        combo.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_TRUE (member.model()->getGroupOn());
        EXPECT_EQ (tile.cache->invalidations, 2);
    }

    std::unique_lock<NodeListLock> lockNodes() { return std::unique_lock<NodeListLock> (rig.controller().nodeListMutex); }

    // For a node's firmware updaters: outlives the rig, whose nodes keep the updaters it made
    // (they log into it until they are deleted).
    RecordingFactory firmwareUpdaters;
    uitest::PageRig rig;
    std::optional<RecordingModel::FactoryHook> recordingModels;
    RecordingTile tile;
};
} // namespace devicetest
