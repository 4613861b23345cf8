#include "SettingsDialogRig.h"
#include "ui/common/Makers.h"
#include "ui/device/DeviceSettingsDialogs.h"
#include "ui/device/MonGen1SettingsComponent.h"
#include "ui/device/MonitorSettingsComponent.h"
#include "ui/device/SubGen2SettingsComponent.h"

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
                 { 0x350106, "T640A", 1, 5, true } },
               true);
    }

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
        bool firstGeneration;
    };
    for (const Case& c : { Case { 0x350101, "TwowayGen1", true }, Case { 0x350102, "ThreewayGen1", true },
                           Case { 0x350103, "ThreewayGen1_1", true }, Case { 0x350104, "TwowayGen2", false },
                           Case { 0x350105, "ThreewayGen2", false } })
    {
        SCOPED_TRACE (c.className);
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

TEST_F (DeviceSettingsDialogChoice, OtherClassesAndNodesWithoutAModelHaveNone)
{
    const auto monitor = node (0x350104);
    DeviceModel* own = monitor->model();
    for (const char* className : { "UnKnowDevice", "NoSuchClass" })
    {
        SCOPED_TRACE (className);
        RecordingModel other (className);
        monitor->setModel (&other);
        EXPECT_EQ (dialogFor (0x350104), nullptr);
    }
    monitor->setModel (nullptr);
    EXPECT_EQ (dialogFor (0x350104), nullptr);
    monitor->setModel (own);
    EXPECT_EQ (devicesettings::createDeviceSettingsDialog (rig.controller(), nullptr, &tile), nullptr);
}

TEST_F (DeviceSettingsDialogChoice, TheMakerOpensTheDialogOfANodeOfTheSetupOnly)
{
    uicommon::MakerArguments arguments;
    arguments.node = node (0x350101).get();
    arguments.tile = &tile;
    EXPECT_NE (dynamic_cast<MonGen1SettingsComponent*> (devicesettings::makeNodeSettingsDialog (rig.controller(), arguments).get()),
               nullptr);

    RecordingModel model ("TwowayGen2");
    NodeRecord stranger;
    stranger.setModel (&model);
    arguments.node = &stranger;
    EXPECT_EQ (devicesettings::makeNodeSettingsDialog (rig.controller(), arguments), nullptr);
}
} // namespace
