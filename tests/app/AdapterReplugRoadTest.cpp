// The USB cable of the device at address 1 pulled and plugged in again while the program runs:
// the studio comes back as it came at the start, also into a setup made while it was out.
#include "support/app/FirstRoad.h"
#include "support/app/UserHands.h"
#include "support/ui/GuiFixture.h"

#include "adapter/Adapter.h"
#include "app/AppGlobals.h"
#include "core/MainController.h"
#include "node/NodeRecord.h"
#include "sim/SimFrameCodes.h"
#include "sim/SimHidBackend.h"
#include "sim/SimNetwork.h"
#include "sim/SimNetworkJson.h"
#include "ui/panel/MonitorControllerComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
// The level word of the last level frame [a 10 01 00 w2 w1 w0] the device received since its
// records were cleared; none when none came.
std::optional<uint32_t> lastLevelWord (const sim::SimDeviceState& device)
{
    for (auto plain = device.received.rbegin(); plain != device.received.rend(); ++plain)
    {
        const sim::SimRequest frame { *plain };
        if (plain->size() == 7 && frame.command() == sim::codes::kDspParameter
            && frame.byte (2) == sim::codes::kLevelParameter && frame.byte (3) == 0x00)
            return frame.bigEndianWord (4, 3);
    }
    return std::nullopt;
}

class AdapterReplugRoad : public apptest::ProgramFixture
{
protected:
    // The default studio on the USB port, whose cable the test holds.
    void startOnTheStudio()
    {
        ASSERT_TRUE (startOnTheStudioAtTheUsbPort (studio, usb, cablePulledAtStart));
        for (size_t i = 0; i < studio.network->deviceCount(); ++i)
            if (studio.network->stateOf (i).role == sim::SimRole::Node)
                loudspeakers.push_back (studio.network->stateOf (i).uniqueId);
        ASSERT_EQ (loudspeakers.size(), 4u);
    }

    // Every loudspeaker online, at the address the device itself holds.
    bool everyLoudspeakerOnline() const
    {
        for (const uint32_t id : loudspeakers)
        {
            const auto node = nodeOf (id);
            if (node == nullptr || ! node->online() || node->address() == 0
                || node->address() != studio.network->stateOfId (id).address)
                return false;
        }
        return true;
    }

    bool everyLoudspeakerOffline() const
    {
        for (const uint32_t id : loudspeakers)
            if (const auto node = nodeOf (id); node != nullptr && node->online())
                return false;
        return ! mainController->getAdapter()->online.load();
    }

    sim::SimNetworkDescription studio;
    std::vector<uint32_t> loudspeakers;
    sim::SimHidBackend* usb = nullptr;   // owned by the program's transport
    bool cablePulledAtStart = false;     // for the programs started from here on
};

// On the monitor control panel the cable is pulled: every loudspeaker goes offline. Plugged in
// again, every one comes back online and gets its level again as the setup holds it. Pulled once
// more, File > New makes a setup while it is out; plugged in, the new setup finds the four
// loudspeakers and its first road runs to the panel.
TEST_F (AdapterReplugRoad, EveryDeviceComesBackAfterThePlugIn)
{
    startOnTheStudio();
    auto road = apptest::FirstRoad().steps (*this);

    std::map<uint32_t, std::optional<uint32_t>> levelBefore;
    road.push_back ({ "the studio online on the panel; the cable pulled", [this] { return everyLoudspeakerOnline(); },
                      [this, &levelBefore] {
                          for (const uint32_t id : loudspeakers)
                              levelBefore[id] = lastLevelWord (studio.network->stateOfId (id));
                          usb->unplug (sim::kSimAdapterPath);
                      } });
    road.push_back ({ "every loudspeaker offline; the cable plugged in", [this] { return everyLoudspeakerOffline(); },
                      [this] {
                          studio.network->clearLog();
                          ASSERT_TRUE (usb->replug (sim::kSimAdapterPath));
                      } });
    road.push_back ({ "every loudspeaker online again with its level resent",
                      [this] {
                          for (const uint32_t id : loudspeakers)
                              if (! lastLevelWord (studio.network->stateOfId (id)).has_value())
                                  return false;
                          return everyLoudspeakerOnline();
                      },
                      [this, &levelBefore] {
                          for (const uint32_t id : loudspeakers)
                          {
                              EXPECT_TRUE (levelBefore[id].has_value()) << id;
                              EXPECT_EQ (lastLevelWord (studio.network->stateOfId (id)), levelBefore[id]) << id;
                          }
                          usb->unplug (sim::kSimAdapterPath);
                      } });
    road.push_back ({ "every loudspeaker offline again", [this] { return everyLoudspeakerOffline(); }, {} });
    apptest::appendSteps (road, apptest::menuBarItem (*this, 0, 1, "File > New, the first item"));
    road.push_back ({ "the new setup's layout page; the cable plugged in",
                      [this] { return currentPage() != nullptr && currentPage()->getComponentID() == "CreateLayout"; },
                      [this] { ASSERT_TRUE (usb->replug (sim::kSimAdapterPath)); } });
    apptest::FirstRoad second;
    second.devices = 4;   // File > New keeps the reference controller where it was placed
    second.setupName = "AfterThePlugIn";
    apptest::appendSteps (road, second.steps (*this));
    road.push_back ({ "the new setup's loudspeakers online", [this] { return everyLoudspeakerOnline(); }, {} });

    juce::String failure;
    // Coming back means discovering, identifying and setting up every device afresh, which takes
    // a busy machine far longer than one step of a page.
    ASSERT_TRUE (apptest::walkRoad (road, failure, 60000)) << failure;
    stopProgram();
}

// The program started again on the setup it saved, its USB link not open yet when the monitor
// control panel is built (the link opens on its own thread, here held until the panel shows by
// the cable plugged in only then): once the reference controller is online the panel's row has
// its HEADPHONE, ANALOG and DIGITAL buttons above the group buttons.
TEST_F (AdapterReplugRoad, TheOutputButtonsComeOnceTheReferenceControllerIsOnline)
{
    startOnTheStudio();
    ASSERT_TRUE (mainController->WriteSetup (setupFilesFolder().getChildFile ("Studio.rux").getFullPathName(), false));
    stopProgram();

    cablePulledAtStart = true;
    ASSERT_TRUE (startProgram (""));
    ASSERT_TRUE (uitest::pumpUntil ([this] { return apptest::pageShown (*this, "MonitorController"); }));
    const juce::Component::SafePointer<MonitorControllerComponent> panel (dynamic_cast<MonitorControllerComponent*> (currentPage()));
    ASSERT_NE (panel, nullptr);
    Adapter* adapter = mainController->getAdapter();
    ASSERT_FALSE (adapter->online.load()) << "the panel was built once the link was open";

    const auto outputsShown = [panel] {
        if (panel == nullptr || panel->presetButtons.size() < 3)
            return false;
        const char* const outputs[] { "HEADPHONE", "ANALOG", "DIGITAL" };
        for (size_t position = 0; position < 3; ++position)
            if (! panel->presetButtons[position]->isShowing()
                || ! panel->presetButtons[position]->getButtonText().startsWith (outputs[position]))
                return false;
        return true;
    };
    ASSERT_TRUE (usb->replug (sim::kSimAdapterPath));
    ASSERT_TRUE (uitest::pumpUntil ([adapter] { return adapter->online.load(); }, 20000));
    EXPECT_EQ (adapter->generationCode.load(), Adapter::kReferenceControllerGeneration);
    EXPECT_TRUE (uitest::pumpUntil (outputsShown));
    EXPECT_EQ (currentPage(), panel.getComponent()) << "the same panel, not a new one";
    stopProgram();
}
} // namespace
} // namespace TAV_FILE_ID
