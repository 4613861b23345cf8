/*
 * Checks which settings dialog is made for which device class, and when an open dialog goes away.
 * Two fixtures start recording models on the simulated setup, hand a node and the tile to the
 * dialog factory and look at the dynamic type of what comes back. The closing tests add a copy of
 * the group, show a dialog in a call-out box while group 1 is active, switch to group 2 and pump
 * messages until the box has deleted itself.
 */
#include "SettingsDialogRig.h"
#include "support/ui/GuiFixture.h"
#include "ui/common/Makers.h"
#include "ui/device/DZ110SettingsComponent.h"
#include "ui/device/DeviceSettingsDialogs.h"
#include "ui/device/MonGen1SettingsComponent.h"
#include "ui/device/MonTESettingsComponent.h"
#include "ui/device/MonitorSettingsComponent.h"
#include "ui/device/SubGen1SettingsComponent.h"
#include "ui/device/SubGen2SettingsComponent.h"
#include "ui/device/WooferSettingsComponent.h"

namespace TAV_FILE_ID
{
namespace
{
namespace
{
class DeviceSettingsDialogChoice : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        start ({ { 0x350101, "U730A", 1, 0, true },
                 { 0x350102, "U750A", 1, 1, true },
                 { 0x350103, "V845A", 1, 2, true },
                 { 0x350104, "V820A", 1, 3, true },
                 { 0x350105, "V825A", 1, 4, true },
                 { 0x350106, "T640A", 1, 5, true },
                 { 0x350107, "T620A", 1, 6, true },
                 { 0x350108, "TE615A", 1, 7, true },
                 { 0x350109, "Z110A", 1, 8, true },
                 { 0x35010A, "Z130A", 1, 9, true } },
               true);
    }

    // The caller owns the result; null means that the factory has no dialog for the node.
    std::unique_ptr<juce::Component> dialogFor (uint32_t id)
    {
        return devicesettings::createDeviceSettingsDialog (rig.controller(), node (id), &tile);
    }
};

TEST_F (DeviceSettingsDialogChoice, EachMonitorClassHasItsDialog)
{
    struct Case
    {
        uint32_t id;
        const char* className;
        // Chooses the expected dialog: the first-generation classes share
        // MonGen1SettingsComponent, the two others MonitorSettingsComponent.
        bool firstGeneration;
    };
    for (const Case& c : { Case { 0x350101, "TwowayGen1", true }, Case { 0x350102, "ThreewayGen1", true },
                           Case { 0x350103, "ThreewayGen1_1", true }, Case { 0x350104, "TwowayGen2", false },
                           Case { 0x350105, "ThreewayGen2", false } })
    {
        SCOPED_TRACE (c.className);
        // Fatal, since with another class the dialog check would say nothing about the class named
        // in the trace.
        ASSERT_EQ (node (c.id)->className(), c.className);
        const auto dialog = dialogFor (c.id);
        if (c.firstGeneration)
            EXPECT_NE (dynamic_cast<MonGen1SettingsComponent*> (dialog.get()), nullptr);
        else
            EXPECT_NE (dynamic_cast<MonitorSettingsComponent*> (dialog.get()), nullptr);
    }
}

TEST_F (DeviceSettingsDialogChoice, TheSecondGenerationSubwooferHasItsDialog)
{
    ASSERT_EQ (node (0x350106)->className(), "SubwooferGen2");
    EXPECT_NE (dynamic_cast<SubGen2SettingsComponent*> (dialogFor (0x350106).get()), nullptr);
}

TEST_F (DeviceSettingsDialogChoice, FirstGenerationSubwoofersAndInterfacesHaveTheirDialogs)
{
    struct Case
    {
        uint32_t id;
        const char* className;
        // The TE subwoofer shares its dialog class with the plain first-generation one, and both
        // interface classes share the other dialog.
        bool subwoofer;
    };
    for (const Case& c : { Case { 0x350107, "SubwooferGen1", true }, Case { 0x350108, "TESubwooferGen1", true },
                           Case { 0x350109, "AesEbuDev", false }, Case { 0x35010A, "AesEbuDevGen2", false } })
    {
        SCOPED_TRACE (c.className);
        ASSERT_EQ (node (c.id)->className(), c.className);
        const auto dialog = dialogFor (c.id);
        if (c.subwoofer)
            EXPECT_NE (dynamic_cast<SubGen1SettingsComponent*> (dialog.get()), nullptr);
        else
            EXPECT_NE (dynamic_cast<DZ110SettingsComponent*> (dialog.get()), nullptr);
    }
}

TEST_F (DeviceSettingsDialogChoice, OtherClassesAndNodesWithoutAModelHaveNone)
{
    const auto monitor = node (0x350104);
    // Kept so that it can be put back at the end: the node takes a plain pointer, and the
    // substitute models are locals which must not be left on it at teardown.
    DeviceModel* own = monitor->model();
    for (const char* className : { "UnKnowDevice", "NoSuchClass" })
    {
        SCOPED_TRACE (className);
        // The node stays the same and just the class name its model reports is different, which is
        // enough to get no dialog.
        RecordingModel other (className);
        monitor->setModel (&other);
        EXPECT_EQ (dialogFor (0x350104), nullptr);
    }
    monitor->setModel (nullptr);
    EXPECT_EQ (dialogFor (0x350104), nullptr);
    monitor->setModel (own);
    // A null node is accepted and gives null too.
    EXPECT_EQ (devicesettings::createDeviceSettingsDialog (rig.controller(), nullptr, &tile), nullptr);
}

TEST_F (DeviceSettingsDialogChoice, TheMakerOpensTheDialogOfANodeOfTheSetupOnly)
{
    uicommon::MakerArguments arguments;
    // The arguments carry a plain pointer; the rig keeps the node alive after the temporary shared
    // pointer has gone.
    arguments.node = node (0x350101).get();
    arguments.tile = &tile;
    EXPECT_NE (dynamic_cast<MonGen1SettingsComponent*> (devicesettings::makeNodeSettingsDialog (rig.controller(), arguments).get()),
               nullptr);

    // This class would get a dialog, so the null result below is owed to the node being unknown to
    // the setup. The model is declared before the node and so outlives it.
    RecordingModel model ("TwowayGen2");
    NodeRecord stranger;
    stranger.setModel (&model);
    arguments.node = &stranger;
    EXPECT_EQ (devicesettings::makeNodeSettingsDialog (rig.controller(), arguments), nullptr);
}
} // namespace

namespace
{
// A dialog is made for the group active when it opened: when another one becomes active (a pick
// on the reference controller, a remote key) the call-out box that shows it closes; a change that
// leaves the group active keeps it.
TEST_F (DeviceSettingsDialogChoice, ADialogClosesWhenAnotherGroupBecomesActive)
{
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        rig.controllerRig.setup().addGroupCopy();
    }
    rig.controller().activateGroup (1);
    // One node for each of four dialogs: monitor, second- and first-generation subwoofer, and
    // interface.
    for (const uint32_t id : { uint32_t { 0x350104 }, uint32_t { 0x350106 }, uint32_t { 0x350107 }, uint32_t { 0x350109 } })
    {
        SCOPED_TRACE (juce::String::toHexString ((int) id));
        // The previous pass ended in group 2, and the dialog has to be made while group 1 is
        // active.
        rig.controller().activateGroup (1);
        uitest::ForegroundWindow parent;
        auto& box = juce::CallOutBox::launchAsynchronously (dialogFor (id), { 10, 10, 20, 20 }, &parent);
        // The box takes over the dialog and deletes itself once dismissed. A SafePointer turns
        // null at that moment, where a plain reference would dangle.
        juce::Component::SafePointer<juce::Component> shown (&box);
        uitest::pump (50);
        // A state change without a change of group. It is delivered as a message, so without the
        // pump that follows, the check would pass before the dialog had heard of it.
        rig.controller().controllerStateChanged.sendChangeMessage();
        uitest::pump (50);
        EXPECT_NE (shown, nullptr) << "the same group stays active: the dialog stays";

        rig.controller().activateGroup (2);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return shown == nullptr; }, 30000));
        // Does nothing when the box has closed itself. After a failed wait it removes the box
        // before the parent window is destroyed at the end of the pass.
        delete shown.getComponent();
    }
}
} // namespace

namespace
{
constexpr uint32_t kTeSubwoofer = 0x350201;
constexpr uint32_t kWooferUnit = 0x350202;

// A TE subwoofer with its channels and a woofer unit, as recording models.
class TeAndWooferDialogChoice : public devicetest::SettingsDialogTest
{
protected:
    void SetUp() override
    {
        start ({ { kTeSubwoofer, "TE615A", 1, 0, true }, { kWooferUnit, "N920A", 1, 1, true } }, true);
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        // The channel is not among the devices given to start(); it comes with the TE subwoofer,
        // so it has to be searched for by kind. The first one found is kept.
        for (auto& each : rig.controller().copyNodeList (nodes))
            if (each->isTeChannel() && teChannel == nullptr)
                teChannel = each;
        // A fatal failure in SetUp keeps googletest from running the test body with a null
        // channel.
        ASSERT_NE (teChannel, nullptr);
    }

    // Takes a node instead of an id, because the TE channel is found by search and has no id
    // constant here.
    std::unique_ptr<juce::Component> dialogFor (std::shared_ptr<NodeRecord> node)
    {
        return devicesettings::createDeviceSettingsDialog (rig.controller(), std::move (node), &tile);
    }

    std::shared_ptr<NodeRecord> teChannel;
};

TEST_F (TeAndWooferDialogChoice, TheTeChannelAndTheWooferUnitHaveTheirDialogs)
{
    ASSERT_EQ (teChannel->className(), "TEMonitorGen1");
    ASSERT_EQ (node (kWooferUnit)->className(), "WooferExtensionGen2");
    EXPECT_NE (dynamic_cast<MonTESettingsComponent*> (dialogFor (teChannel).get()), nullptr);
    EXPECT_NE (dynamic_cast<WooferSettingsComponent*> (dialogFor (node (kWooferUnit)).get()), nullptr);
}

// Another group made active closes the box; the dialog changes nothing on its way out.
TEST_F (TeAndWooferDialogChoice, TheirDialogsCloseWhenAnotherGroupBecomesActiveChangingNothing)
{
    {
        const std::lock_guard<NodeListLock> lock (rig.controller().nodeListMutex);
        rig.controllerRig.setup().addGroupCopy();
    }
    for (const auto& shownNode : { teChannel, node (kWooferUnit) })
    {
        SCOPED_TRACE (shownNode->modelCode());
        rig.controller().activateGroup (1);
        // Read in group 1 before the dialog exists. Group 2 is a copy of it, so the same values
        // are expected after the switch.
        const juce::String name = shownNode->name();
        const bool inGroup = shownNode->inGroup();
        // Succeeds because the fixture starts the devices with recording models; the call list
        // checked below belongs to that class.
        auto* model = dynamic_cast<RecordingModel*> (shownNode->model());
        ASSERT_NE (model, nullptr);
        const int calibrationGroupId = model->getCalibrationGroupId();

        uitest::ForegroundWindow parent;
        auto& box = juce::CallOutBox::launchAsynchronously (dialogFor (shownNode), { 10, 10, 20, 20 }, &parent);
        juce::Component::SafePointer<juce::Component> shown (&box);
        uitest::pump (50);
        // Drops what opening the dialog called, so that the checks at the end see the switch and
        // the closing alone.
        model->calls.clear();

        rig.controller().activateGroup (2);
        EXPECT_TRUE (uitest::pumpUntil ([&] { return shown == nullptr; }, 30000));
        delete shown.getComponent();
        EXPECT_EQ (shownNode->name(), name);
        EXPECT_EQ (model->getGroupOn(), inGroup);
        EXPECT_EQ (model->getCalibrationGroupId(), calibrationGroupId);
        EXPECT_TRUE (model->callsStartingWith ("setInputMode").empty());
        // Matching by prefix covers setAesEbuChannels8 as well.
        EXPECT_TRUE (model->callsStartingWith ("setAesEbuChannels").empty());
    }
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
