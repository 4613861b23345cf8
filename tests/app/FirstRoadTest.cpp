#include "support/app/FirstRoad.h"

#include "support/app/CloudRoad.h"
#include "support/app/CloudStandInProcess.h"
#include "support/app/InfoPopupRoad.h"
#include "support/app/MidiSettingsRoad.h"
#include "support/app/ProfilerRoad.h"
#include "support/app/SyncoraRoad.h"
#include "knob/hovPowerMateUSB.h"
#include "sim/SimPowerMate.h"
#include "support/app/KnobRoad.h"
#include "support/app/LevelPanelRoad.h"
#include "app/HidBackendChoice.h"
#include "app/SimulatedFirmware.h"
#include "app/SystemTrayComponent.h"
#include "app/TAVv4Application.h"
#include "sim/SimReferenceController.h"
#include "ui/panel/InfoPanel.h"
#include "ui/refcontroller/AdapterInfoComponent.h"
#include "ui/panel/MonitorControllerComponent.h"
#include "ui/firmware/WndFirmwareUpdate.h"
#include "hnet/hovHNetEngine.h"
#include "sim/SimSubwooferGen2.h"
#include "platform/DefaultProgram.h"
#include "sim/SimTwowayGen2.h"
#include "sim/SimRoom.h"
#include "sim/SimThreewayGen2.h"
#include "sim/SimWooferExtensionGen2.h"
#include "ui/calibration/RiVozComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/panel/ProfilerComponent.h"
#include "ui/panel/StoreSettingsComponent.h"
#include "ui/refcontroller/ComponentZ120Settings.h"
#include "ui/refcontroller/PanelZ120HPSettings.h"
#include "ui/refcontroller/PanelZ120IOSettings.h"
#include "ui/refcontroller/PanelZ120Settings.h"
#include "ui/refcontroller/PopupZ120Info.h"
#include "ui/refcontroller/WindowZ120Acu.h"
#include "adapter/Adapter.h"
#include "core/GroupRecord.h"
#include "core/NodeListLock.h"
#include "platform/Pause.h"
#include "devices/DeviceModel.h"
#include "node/NodeRecord.h"

#include "support/app/UserHands.h"
#include "app/AppGlobals.h"
#include "core/FileAppProperties.h"
#include "core/MainController.h"
#include "sim/SimMidiPorts.h"
#include "sim/cloud/CloudServer.h"
#include "support/ui/GraphReadings.h"
#include "support/ui/GuiFixture.h"
#include "support/core/CloudStandInRig.h"
#include "app/TAVAbout.h"
#include "ui/common/ShellHost.h"
#include "ui/common/TAVTooltip.h"
#include "sim/SimGen1Subwoofer.h"
#include "sim/SimNetwork.h"
#include "sim/SimHidBackend.h"
#include "sim/SimNetworkJson.h"
#include "ui/device/AcousticEditorComponent.h"
#include "ui/device/DZ110SettingsComponent.h"
#include "ui/device/DeviceControlComponent.h"
#include "ui/device/MonTESettingsComponent.h"
#include "ui/device/PopupDeviceControl.h"
#include "ui/device/SubGen1SettingsComponent.h"
#include "ui/device/TestControlsComponent.h"
#include "ui/device/WooferSettingsComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/GroupPresetInfo.h"
#include "ui/layout/HexDeviceComponent.h"
#include "ui/layout/HexLayoutComponent.h"
#include "node/NodeRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// The studio's four loudspeakers by their unique ids, which their blocks keep as "Serial"; the
// reference controller is the fifth device.
const juce::StringArray kLoudspeakerIds { juce::String (0x10A001), juce::String (0x10A002), juce::String (0x10A003),
                                          juce::String (0x10B004) };

// One block of a setup document: its "key:value" lines up to "Data_End".
using Block = std::map<juce::String, juce::String>;

std::vector<Block> blocksOf (const juce::File& setup)
{
    std::vector<Block> blocks (1);
    juce::StringArray lines;
    lines.addLines (setup.loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.startsWith ("Data_End"))
        {
            blocks.emplace_back();
            continue;
        }
        if (line.containsChar (':'))
            blocks.back()[line.upToFirstOccurrenceOf (":", false, false).trim()] = line.fromFirstOccurrenceOf (":", false, false).trim();
    }
    return blocks;
}

// The loudspeakers the grid of a page shows.
int devicesShownOn (juce::Component& page)
{
    auto* grid = apptest::screen::find<HexLayoutComponent> (page);
    int shown = 0;
    if (grid != nullptr)
        for (const auto& ring : grid->getRings())
            for (const auto& cell : ring)
                shown += cell != nullptr && cell->node() != nullptr ? 1 : 0;
    return shown;
}

using apptest::screen::findOnDesktop;
using apptest::pageShown;

// The mouse resting over one component at a scripted time.
struct RestingMouse : TAVTooltip::Probe
{
    juce::Component* over = nullptr;
    juce::uint32 time = 100000;
    juce::Component* componentUnderMouse() override { return over; }
    juce::Point<float> mouseScreenPosition() override { return over != nullptr ? over->getScreenBounds().getCentre().toFloat() : juce::Point<float>(); }
    juce::uint32 now() override { return time; }
};

class FirstRoad : public apptest::ProgramFixture
{
protected:
    // The road from a fresh start to the monitor control panel, then the checks of what it left.
    // `onThePanel` goes on from the monitor control panel before the program ends.
    void walkFirstRoad (const juce::String& commandLine, const juce::String& screenshotName,
                        std::function<void()> onThePanel = {})
    {
        ASSERT_TRUE (startProgram (commandLine));
        const apptest::FirstRoad road;
        juce::String failure;
        ASSERT_TRUE (apptest::walkRoad (road.steps (*this), failure)) << failure;

        // The panel shows the placed devices: the screenshot is taken once their cells are filled.
        auto* panel = currentPage();
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (uitest::pumpUntil ([panel] { return devicesShownOn (*panel) == kLoudspeakerIds.size(); }))
            << devicesShownOn (*panel);
        uitest::pump (500);
        EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), screenshotName));
        if (onThePanel)
            onThePanel();

        const juce::File setup = setupFilesFolder().getChildFile (road.setupName + ".rux");
        stopProgram();   // the setup is written as the program ends, as a user's quit does
        ASSERT_TRUE (setup.existsAsFile()) << "saved with the setup extension the Open chooser lists";
        expectPlacedAndGrouped (setup, road.groupName);

        // The setup opens from File > Open on the next start.
        ASSERT_TRUE (startProgram (commandLine));
        ASSERT_TRUE (apptest::walkRoad (apptest::openSetupFromFileMenu (*this, setup.getFileName()), failure)) << failure;
        EXPECT_TRUE (getMainComponent()->makeVersionText().contains ("[ " + road.setupName)) << getMainComponent()->makeVersionText();
        stopProgram();
    }

    static void expectPlacedAndGrouped (const juce::File& setup, const juce::String& groupName)
    {
        const auto blocks = blocksOf (setup);
        bool named = false;
        bool controllerPlaced = false;
        std::map<juce::String, int> placedBlocks;
        for (const auto& block : blocks)
        {
            if (block.count ("Group_Name") != 0 && block.at ("Group_Name") == groupName)
                named = true;
            if (block.count ("XPos") == 0)
                continue;
            const bool placed = block.at ("XPos").getIntValue() >= 0;
            if (block.count ("Model") != 0 && block.at ("Model") == "Z120A")
                controllerPlaced = placed;
            else if (block.count ("Serial") != 0 && placed)
                ++placedBlocks[block.at ("Serial")];
        }
        EXPECT_TRUE (named) << "the group is named \"" << groupName << "\"";
        EXPECT_TRUE (controllerPlaced) << "the reference controller is placed";
        for (const auto& id : kLoudspeakerIds)
            EXPECT_GE (placedBlocks[id], 1) << "unique id " << id << " is placed on the grid";
    }
};
} // namespace

// The reference controller's cell on the current page's grid.
HexDeviceComponent* controllerCell (apptest::ProgramFixture& program)
{
    auto* page = program.currentPage();
    auto* grid = page != nullptr ? apptest::screen::find<HexLayoutComponent> (*page) : nullptr;
    if (grid != nullptr)
        for (const auto& ring : grid->getRings())
            for (const auto& cell : ring)
                if (cell != nullptr && cell->isShowing() && cell->node() == nullptr && cell->referenceController() != nullptr)
                    return cell.get();
    return nullptr;
}

// The popup has ticked once its status row shows a state.
bool hasTicked (PopupDeviceControl& popup)
{
    return popup.children().statusValue.getText().isNotEmpty();
}

TEST_F (FirstRoad, OnTheDefaultSimulatedNetwork)
{
    walkFirstRoad ("--simulate", "first-road-monitor-control-panel", [this] {
        // A loudspeaker's information from its cell menu.
        juce::String failure;
        const auto road = apptest::showInfoOfCell<PopupDeviceControl> (
            *this, "V830A", hasTicked, [this] (PopupDeviceControl& popup) {
                EXPECT_EQ (popup.children().modelValue.getText(), "V830A");
                EXPECT_TRUE (popup.children().solo.isVisible());
                EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), "info-popup"));
            });
        EXPECT_TRUE (apptest::walkRoad (road, failure)) << failure;
    });
}

TEST_F (FirstRoad, OnTheSameStudioWith65ByteReports)
{
    const juce::File network = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/studio-65-byte-reports.json");
    ASSERT_TRUE (network.existsAsFile());
    walkFirstRoad ("--simulate=" + network.getFullPathName(), "first-road-monitor-control-panel-65-byte-reports");
}

// The first road with the cloud stand-in as the program's cloud, up to the calibration page;
// there Start Calibration asks the cloud whether it is reachable, which the stand-in holds:
// the progress window shows, Cancel ends it, and the page stays with nothing launched.
TEST_F (FirstRoad, StartCalibrationWaitsForTheCloudInACancellableWindow)
{
    sim::CloudServer::Options options;
    options.caFolder = root.at ("cloud");
    sim::CloudServer cloud (options);
    ASSERT_TRUE (cloud.start());
    juce::DynamicObject::Ptr settings (new juce::DynamicObject());
    for (const char* key : { "servicesHost", "apiHost", "authorizationHost" })
        settings->setProperty (key, juce::String (cloud.tlsHost()));
    settings->setProperty ("portalHost", "localhost");
    settings->setProperty ("geolocationBase", juce::String ("http://" + cloud.plainHost() + "/json/"));
    settings->setProperty ("caBundle", cloud.caFile().getFullPathName());
    settings->setProperty ("identificationText", juce::String (cloud.identificationText()));
    const juce::File settingsFile = root.at ("cloud.json");
    ASSERT_TRUE (settingsFile.replaceWithText (juce::JSON::toString (juce::var (settings.get()))));
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + settingsFile.getFullPathName()));

    auto road = apptest::FirstRoad().steps (*this);
    road.erase (std::find_if (road.begin(), road.end(), [] (const apptest::RoadStep& step) { return step.what == "Skip FitOra"; }),
                road.end());
    size_t checksBefore = 0;
    const auto rootChecks = [&cloud] {
        size_t count = 0;
        for (const auto& request : cloud.requests())
            count += request.method == "GET" && request.path == "/" ? 1u : 0u;
        return count;
    };
    apptest::appendSteps (road, apptest::cancelStartCalibrationWhileTheCloudIsAsked (*this, [&] {
             sim::CloudRoute held;
             held.held = true;
             cloud.setRoute ("GET", "/", held);
             checksBefore = rootChecks();
         }));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

    EXPECT_GT (rootChecks(), checksBefore) << "the reachability check was asked, and held";
    uitest::pump (300);
    EXPECT_EQ (apptest::screen::topModal(), nullptr) << apptest::screen::describeModals();
    ASSERT_NE (currentPage(), nullptr);
    EXPECT_EQ (currentPage()->getComponentID(), "FitOra");
    stopProgram();
}

// The first road with the cloud stand-in program running as the launch script runs it, up to
// the calibration page: Start Calibration with "Local Fitora" brings the studio microphone's
// correction and filter files from the stand-in into the Microphones folder before the set-up
// dialog shows.
TEST_F (FirstRoad, StartCalibrationBringsTheMicrophoneFilesFromTheCloud)
{
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + standIn.cloudSettings().getFullPathName()));
    const juce::File microphones = mainController->microphonesFolder;
    const juce::StringArray names { "HovrinU720A102030.txt", "HovrinU720A102030_filter.json" };
    for (const auto& name : names)
        ASSERT_FALSE (microphones.getChildFile (name).exists()) << name;

    auto road = apptest::FirstRoad().steps (*this);
    road.erase (std::find_if (road.begin(), road.end(), [] (const apptest::RoadStep& step) { return step.what == "Skip FitOra"; }),
                road.end());
    bool checked = false;
    apptest::appendSteps (road, apptest::startLocalCalibrationUpToTheSetUpDialog (*this, [&] {
             checked = true;
             for (const auto& name : names)
                 EXPECT_GT (microphones.getChildFile (name).getSize(), 10) << name;
             EXPECT_TRUE (microphones.getChildFile ("HovrinU720A102030_filter.json").loadFileAsString().contains ("\"102030\""));
         }));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    EXPECT_TRUE (checked);
    stopProgram();
}

// The first road with the cloud stand-in running as the launch script runs it: on the monitor
// control panel the user logs in from the Services menu and saves the new setup to the cloud
// from the File menu, which keeps it under the setup's name; later a support request goes out.
TEST_F (FirstRoad, TheNewSetupSavedToTheCloud)
{
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + standIn.cloudSettings().getFullPathName()));

    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    apptest::appendSteps (road, apptest::logInFromServicesMenu (*this, standIn.emailAddress(), standIn.password()));
    apptest::appendSteps (road, apptest::saveToCloudFromFileMenu (*this));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

    const juce::String listing = mainController->listCloudSetups();
    EXPECT_TRUE (listing.contains ("{\"file\":\"" + first.setupName + ".rux\"}")) << listing;

    // The road goes on: File > "Open from Cloud" lists the setup just saved and opens it again.
    ASSERT_TRUE (apptest::walkRoad (apptest::openFromCloudFromFileMenu (*this, first.setupName + ".rux"), failure)) << failure;
    ASSERT_TRUE (uitest::pumpUntil ([this] { return dynamic_cast<MonitorControllerComponent*> (currentPage()) != nullptr; }));
    EXPECT_EQ (juce::File (mainController->getCurrentSetupPath()).getFileName(), first.setupName + ".rux");

    // And on: Services > "Get Support" sends a request with the setup; the stand-in answers it
    // only once it took the archive and every field of the request.
    const juce::Component::SafePointer<juce::Component> panelBefore (currentPage());
    ASSERT_TRUE (apptest::walkRoad (apptest::supportRequestFromServicesMenu (*this, "Speakers hum"), failure)) << failure;
    EXPECT_TRUE (uitest::pumpUntil ([&] { return panelBefore == nullptr && dynamic_cast<MonitorControllerComponent*> (currentPage()) != nullptr; }))
        << "a new monitor control panel";
    EXPECT_FALSE (juce::File (mainController->getSetupFilesFolder()).getChildFile ("setup.zip").exists());
    stopProgram();
}

// The first road goes on with the cloud stand-in: logged in from the Services menu, the report
// order tells that no calibration is there yet, and the product registration lists the four
// placed loudspeakers, ticked, and pre-registers them with the registry.
TEST_F (FirstRoad, TheReportOrderAndTheProductRegistration)
{
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + standIn.cloudSettings().getFullPathName()));

    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    apptest::appendSteps (road, apptest::logInFromServicesMenu (*this, standIn.emailAddress(), standIn.password()));
    apptest::appendSteps (road, apptest::reportOrderWithoutCalibration (*this));
    apptest::appendSteps (road, apptest::registerProductsFromServicesMenu (*this, 4));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

    // The registry holds the four serials: under another address each is refused.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    (void) mainController->copyNodeList (nodes);
    int placed = 0;
    for (const auto& node : nodes)
    {
        if (! node->online() || node->ring() < 0)
            continue;
        ++placed;
        const std::string body = R"({"email":"else@localhost","serial_numbers":[)"
                                 + juce::JSON::toString (juce::var (node->serialNumber())).toStdString() + "]}";
        platform::HttpRequest request;
        request.method = "POST";
        request.address = mainController->cloudApiUrl + "product-registry/pre-register-products";
        request.headerLines.add ("Content-Type: application/json");
        request.body = juce::MemoryBlock (body.data(), body.size());
        EXPECT_EQ (mainController->cloudTransport().send (request).status, 422) << node->serialNumber();
    }
    EXPECT_EQ (placed, 4);
    stopProgram();
}

// The program ends before the test's MIDI devices, also when a test stops early.
struct StopBeforeThePortsGo
{
    apptest::ProgramFixture& program;
    ~StopBeforeThePortsGo() { program.stopProgram(); }
};

// The road goes on to MIDI: the user's keyboard "Keys A" is plugged in, Settings > MIDI Settings
// enables MIDI on it with mute on CC 50, and the keyboard's CC 50 then mutes the system.
TEST_F (FirstRoad, MidiMuteSetUpThroughTheSettingsDialog)
{
    sim::SimMidiPorts ports;
    ports.addInput ("Keys A", "20:0");
    ports.addInput ("Keys A Pro", "24:0");
    ports.addOutput ("Lights", "28:0");
    useMidiPorts (&ports);
    const StopBeforeThePortsGo stopFirst { *this };
    ASSERT_TRUE (startProgram ("--simulate"));
    auto steps = apptest::FirstRoad().steps (*this);
    apptest::appendSteps (steps, apptest::assignMidiMute (*this, "Keys A", 50));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (steps, failure)) << failure;
    ASSERT_NE (mainController, nullptr);
    EXPECT_FALSE (mainController->isMuteActive());

    ASSERT_TRUE (uitest::pumpUntil ([&ports] { return ports.send ("20:0", { 0xB0, 50, 127 }, 1.0); }))
        << "the handler listens to Keys A";
    EXPECT_TRUE (uitest::pumpUntil ([] { return mainController->isMuteActive(); })) << "CC 50 from Keys A mutes the system";
    stopProgram();
}

// A MIDI settings dialog still open when the program ends writes back what it found, while
// the handler and the settings still exist.
TEST_F (FirstRoad, ShutDownWithTheMidiSettingsDialogOpen)
{
    sim::SimMidiPorts ports;
    ports.addInput ("Keys A", "20:0");
    useMidiPorts (&ports);
    const StopBeforeThePortsGo stopFirst { *this };
    ASSERT_TRUE (startProgram ("--simulate"));
    auto steps = apptest::assignMidiMute (*this, "Keys A", 50);
    steps.resize (3);   // the menu, the item, the enable toggle clicked
    steps.push_back ({ "MIDI is on", [] { return appProperties != nullptr && appProperties->getValue ("midiEnabled", "") == "1"; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (steps, failure)) << failure;
    stopProgram();

    FileAppProperties stored (FileAppProperties::userSettingsFile(), FileAppProperties::commonSettingsFile(), nullptr);
    EXPECT_EQ (stored.getValue ("midiEnabled", ""), "0") << "the value held at opening";
    EXPECT_EQ (stored.getValue ("muteMessageId", ""), "23") << "numbers written back as integers";
}

TEST_F (FirstRoad, SummaryAboutAndTooltipsWithTheCloudStandIn)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
    ASSERT_TRUE (cloud.started);
    const CloudHosts hosts = cloud.hosts();
    auto* settings = new juce::DynamicObject();
    settings->setProperty ("servicesHost", hosts.servicesHost);
    settings->setProperty ("apiHost", hosts.apiHost);
    settings->setProperty ("authorizationHost", hosts.authorizationHost);
    settings->setProperty ("portalHost", hosts.portalHost);
    settings->setProperty ("geolocationBase", hosts.geolocationBase);
    settings->setProperty ("caBundle", hosts.caBundle.getFullPathName());
    const juce::File cloudFile = root.at ("cloud-standin/cloud.json");
    ASSERT_TRUE (cloudFile.replaceWithText (juce::JSON::toString (juce::var (settings))));
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + cloudFile.getFullPathName()));

    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    const juce::String description ("Microphone at the mix position");

    const auto menuStepsSummary = apptest::menuBarItem (*this, 1, -1, "Group Preset > View Summary, the last item");
    road.insert (road.end(), menuStepsSummary.begin(), menuStepsSummary.end());
    road.push_back ({ "the summary names the setup and the group", [] { return findOnDesktop<GroupPresetInfo>() != nullptr; },
                      [first] {
                          auto* summary = screen::find<juce::TextEditor> (*findOnDesktop<GroupPresetInfo>());
                          ASSERT_NE (summary, nullptr);
                          EXPECT_TRUE (summary->getText().startsWith ("Setup Name: " + first.setupName + ".rux\nGroup Name: "
                                                                      + first.groupName + "\n\n"))
                              << summary->getText();
                          hands::click (*screen::findButton (*findOnDesktop<GroupPresetInfo>(), "Edit"));
                      } });
    road.push_back ({ "type a description",
                      [] { return findOnDesktop<GroupPresetInfo>() != nullptr && screen::findButton (*findOnDesktop<GroupPresetInfo>(), "Save") != nullptr; },
                      [description] {
                          auto* info = findOnDesktop<GroupPresetInfo>();
                          juce::TextEditor* editor = nullptr;
                          for (auto* child : info->getChildren())
                              if (auto* each = dynamic_cast<juce::TextEditor*> (child); each != nullptr && each->isVisible() && ! each->isReadOnly())
                                  editor = each;
                          ASSERT_NE (editor, nullptr);
                          hands::typeInto (*editor, description);
                          hands::click (*screen::findButton (*info, "Save"));
                      } });
    road.push_back ({ "saved into the setup file",
                      [setup, description] { return setup.loadFileAsString().contains ("Calibration_Description:" + description); },
                      [] {
                          auto* info = findOnDesktop<GroupPresetInfo>();
                          EXPECT_TRUE (uitest::saveScreenshot (*info, "group-summary"));
                          hands::click (*screen::findButton (*info, "Close"));
                      } });
    const auto menuStepsAbout = apptest::menuBarItem (*this, 5, -1, "Help > About, the last item");
    road.insert (road.end(), menuStepsAbout.begin(), menuStepsAbout.end());
    road.push_back ({ "About reads the running version, up to date",
                      [] {
                          auto* about = findOnDesktop<TAVAbout>();
                          return about != nullptr && about->getVersionLabel().getText() != "5.1.1";
                      },
                      [] {
                          auto* about = findOnDesktop<TAVAbout>();
                          EXPECT_EQ (about->getVersionLabel().getText(), "5.1.1 (Up-to-date)");
                          EXPECT_TRUE (uitest::saveScreenshot (*about, "about"));
                          if (auto* window = about->findParentComponentOfClass<juce::DialogWindow>())
                              window->exitModalState (0);
                      } });
    // Tips show only while the program is in front, as the framework has it.
    road.push_back ({ "a tip over a panel button",
                      [this] { return findOnDesktop<TAVAbout>() == nullptr && screen::topModal() == nullptr && apptest::programInFront (*this); },
                      [this, first] {
                          auto* button = screen::findButton (*currentPage(), first.groupName);
                          ASSERT_NE (button, nullptr);
                          juce::SharedResourcePointer<TAVTooltip> tooltip;   // the main window's own
                          auto probe = std::make_unique<RestingMouse>();
                          auto* mouse = probe.get();
                          tooltip->setProbe (std::move (probe));
                          // The mouse comes onto the button from elsewhere: where the last click
                          // left it may be over the button already, which would be no change.
                          tooltip->tick();
                          mouse->over = button;
                          mouse->time += 100;
                          tooltip->tick();
                          mouse->time += 800;
                          tooltip->tick();
                          EXPECT_TRUE (tooltip->isVisible()) << "the preset button's summary shows as its tip";
                          tooltip->setProbe (nullptr);
                          tooltip->hideTip();
                      } });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
    EXPECT_TRUE (setup.loadFileAsString().contains ("Calibration_Description:" + description));
}

using apptest::cellOf;

// The road continued to the reference level: Group Preset > "Standard Loudness SPL Calibration",
// a click on the left V830A, Start Calibration, "Start"; the room's microphone hears the monitor
// as the volume steps, the success box tells the result and Confirm writes it into the setup.
TEST_F (FirstRoad, TheReferenceLevelCalibratedInTheStudio)
{
    constexpr uint32_t kLeftMonitor = 0x10A001;
    ASSERT_TRUE (startProgram ("--simulate"));
    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    apptest::appendSteps (road, apptest::calibrateTheReferenceLevelFromGroupMenu (*this, kLeftMonitor, [] (juce::Component& shown, const char* what) {
                              EXPECT_TRUE (uitest::saveScreenshot (shown, juce::String ("reference-level-") + what));
                          }));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 60000)) << failure;

    // Written by Confirm, before the program ends.
    bool found = false;
    for (const auto& block : blocksOf (setup))
    {
        if (block.count ("Loudness_Calibrated_Level") == 0)
            continue;
        found = true;
        const double calibrated = block.at ("Loudness_Calibrated_Level").getDoubleValue();
        EXPECT_GT (calibrated, -120.0);
        ASSERT_EQ (block.count ("VolumePreset1"), 1u);
        EXPECT_EQ (block.at ("VolumePreset1").getDoubleValue(), calibrated);
    }
    EXPECT_TRUE (found);
    stopProgram();
}

// The road continued with the USB knob plugged in: switched on from the Setup menu, it turns
// the panel's level and mutes.
TEST_F (FirstRoad, TheUsbKnobTurnsTheLevelAndMutes)
{
    struct PluggedKnob
    {
        PluggedKnob() { hovPowerMateUSB::installBackendMaker (knob.backendMaker()); }
        ~PluggedKnob() { hovPowerMateUSB::installBackendMaker (nullptr); }
        sim::SimPowerMate knob;
    } plugged;

    ASSERT_TRUE (startProgram ("--simulate"));
    const apptest::FirstRoad road;
    auto steps = road.steps (*this);
    apptest::appendSteps (steps, apptest::enableUsbControllerFromSetupMenu (*this));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (steps, failure)) << failure;

    auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
    ASSERT_NE (panel, nullptr);
    // The reader's thread tries the knob every 2 s until it is open.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return plugged.knob.hid().openCount (sim::SimPowerMate::kPath) > 0; }, 10000))
        << "Setup > Enable USB Controller started the reader";
    const double before = panel->volumeSlider.getValue();
    ASSERT_FALSE (panel->muteAllButton.getToggleState());

    plugged.knob.turn (1);
    plugged.knob.turn (1);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return panel->volumeSlider.getValue() == before + 1.0; }, 10000))
        << before << " -> " << panel->volumeSlider.getValue();

    plugged.knob.press();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return panel->muteAllButton.getToggleState(); }, 10000)) << "a press mutes";
    stopProgram();
}

// The road continued while the user works elsewhere: with the level panel chosen for three
// seconds and the window hidden, the reference controller's knob turns the level and one level
// panel shows the new level. The studio is the default one, found on the USB port.
TEST_F (FirstRoad, TheKnobTurnedWhileHiddenShowsALevelPanel)
{
    const sim::SimNetworkDescription studio = backendchoice::defaultSimulatedNetwork();
    auto* referenceController = dynamic_cast<sim::SimReferenceController*> (&studio.network->device (0));
    ASSERT_NE (referenceController, nullptr);
    useHardware ([studio] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (studio)); });
    ASSERT_TRUE (startProgram (""));

    auto steps = apptest::FirstRoad().steps (*this);
    apptest::appendSteps (steps, apptest::showLevelPanelsForThreeSecondsAndHideTheWindow (*this));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (steps, failure)) << failure;

    SystemTrayComponent* tray = program()->getTrayIcon();
    ASSERT_NE (tray, nullptr);
    uitest::pump (500);   // what the road itself changed has had its panels
    for (auto* panel : tray->openPanels())
        delete panel;

    referenceController->turnLevel (-30.0);
    ASSERT_TRUE (uitest::pumpUntil ([tray] { return ! tray->openPanels().isEmpty(); }, 10000)) << "a panel pops up";
    uitest::pump (300);
    ASSERT_EQ (tray->openPanels().size(), 1);
    InfoPanel* panel = tray->openPanels()[0];
    EXPECT_EQ (panel->getTimerInterval(), 3000);
    EXPECT_TRUE (panel->isOnDesktop() && panel->isAlwaysOnTop());
    EXPECT_TRUE (uitest::pumpUntil ([panel] { return panel->levelLabel.getText() == "-30.0"; })) << panel->levelLabel.getText();
    EXPECT_TRUE (uitest::saveScreenshot (*panel, "level-panel"));
    stopProgram();
}

// The studio's loudspeakers behind the USB adapter: after the wizard a press on the adapter's
// picture on the monitor control panel opens its popup, online after its first tick.
TEST_F (FirstRoad, TheUsbAdaptersPopupFromTheMonitorControlPanel)
{
    const juce::File network = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/usb-adapter.json");
    ASSERT_TRUE (network.existsAsFile());
    ASSERT_TRUE (startProgram ("--simulate=" + network.getFullPathName()));
    apptest::FirstRoad road;
    road.devices = 5;   // the adapter is placed on the grid as the reference controller is
    road.referenceController = false;
    auto steps = road.steps (*this);
    steps.push_back ({ "a press on the adapter's picture",
                       [this] {
                           auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
                           return panel != nullptr && panel->isShowing() && apptest::screen::topModal() == nullptr;
                       },
                       [this] {
                           auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
                           apptest::hands::clickAt (*panel, panel->adapterPictureArea().getCentre().roundToInt());
                       } });
    steps.push_back ({ "the adapter's popup, online", [] {
                           auto* popup = findOnDesktop<AdapterInfoComponent>();
                           return popup != nullptr && popup->value (AdapterInfoComponent::statusRow).getText() == "Online";
                       },
                       [] {
                           auto* popup = findOnDesktop<AdapterInfoComponent>();
                           EXPECT_EQ (popup->titleLabel().getText(), "TAV Adapter");
                           EXPECT_TRUE (uitest::saveScreenshot (*popup, "adapter-popup"));
                       } });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (steps, failure)) << failure;
    stopProgram();
}

namespace
{
// On the monitor control panel: a click on the reference controller's area opens its popup,
// whose Settings opens the controller's settings window.
void openReferenceControllerSettings (std::vector<apptest::RoadStep>& road, apptest::ProgramFixture& program)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    road.push_back (apptest::clickReferenceControllerOnThePanel (program));
    road.push_back ({ "Settings in its popup",
                      [] {
                          auto* popup = findOnDesktop<PopupZ120Info>();
                          return popup != nullptr && screen::findButton (*popup, "Settings") != nullptr;
                      },
                      [] { hands::click (*screen::findButton (*findOnDesktop<PopupZ120Info>(), "Settings")); } });
}
} // namespace

// The road goes on from the monitor control panel to the reference controller's settings: its
// area on the panel opens its popup, whose Settings opens the Common page; the LED brightness's
// minus button dims the controller's LEDs, and Confirm keeps it.
TEST_F (FirstRoad, TheReferenceControllersCommonSettings)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    openReferenceControllerSettings (road, *this);
    road.push_back ({ "the Common page shows the microphone",
                      [] {
                          auto* page = findOnDesktop<PanelZ120Settings>();
                          return page != nullptr && page->microphoneSerialBox().getText() == "102030";
                      },
                      [] {
                          auto* page = findOnDesktop<PanelZ120Settings>();
                          EXPECT_EQ (page->microphoneStatusLabel().getText(), "Connected");
                          EXPECT_EQ (page->ledBrightnessSlider().getValue(), 100.0);
                          auto* minus = screen::findButton (page->ledBrightnessSlider(), "-");
                          ASSERT_NE (minus, nullptr);
                          hands::click (*minus);
                      } });
    road.push_back ({ "the controller's LEDs at 90 %, Confirm",
                      [] {
                          auto* window = findOnDesktop<WindowZ120Acu>();
                          return window != nullptr && window->confirmButton().isEnabled();
                      },
                      [] {
                          // Read back from the controller: the stored record would take its value.
                          Adapter& adapter = *mainController->getAdapter();
                          (void) adapter.queryUi();
                          EXPECT_EQ (adapter.ui.get().ledBr, 90);
                          auto* window = findOnDesktop<WindowZ120Acu>();
                          EXPECT_EQ (window->tabButton (WindowZ120Acu::commonTab).getButtonText(), "Common*");
                          EXPECT_TRUE (uitest::saveScreenshot (*window, "z120-common-page"));
                          hands::click (window->confirmButton());
                      } });
    road.push_back ({ "the settings window closed", [] { return findOnDesktop<WindowZ120Acu>() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// The first road on a TE subwoofer, a woofer unit and a monitor, up to the group page: there a
// click on a TE channel's cell opens its settings, showing the output and channel feeding it; a
// click on the woofer unit's cell opens its settings, where choosing the V845B pairs the two.
TEST_F (FirstRoad, TheTeChannelAndWooferUnitSettingsFromTheGroupPage)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const juce::File network = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/te-woofer.json");
    ASSERT_TRUE (network.existsAsFile());
    ASSERT_TRUE (startProgram ("--simulate=" + network.getFullPathName()));

    apptest::FirstRoad first;
    first.devices = 12;   // the reference controller, the TE615A with its eight channels, the N920A and the V845B
    auto road = first.steps (*this);
    road.erase (std::find_if (road.begin(), road.end(), [] (const apptest::RoadStep& step) { return step.what == "name the group"; }),
                road.end());

    const auto onGroupPage = [this] {
        return currentPage() != nullptr && currentPage()->getComponentID() == "EditGroup" && screen::topModal() == nullptr;
    };
    const auto clickBesideTheBox = [this] {
        auto* main = mainContent();
        hands::clickAt (*main, { 4, main->getHeight() - 4 });
    };
    road.push_back ({ "a click on a TE channel's cell",
                      [this, onGroupPage] { return onGroupPage() && apptest::cellShowing (*this, "TE Monitor") != nullptr; },
                      [this] { hands::click (*apptest::cellShowing (*this, "TE Monitor")); } });
    road.push_back ({ "the TE channel's settings", [] { return apptest::popupOnDesktop<MonTESettingsComponent>() != nullptr; },
                      [this, clickBesideTheBox] {
                          auto& rows = apptest::popupOnDesktop<MonTESettingsComponent>()->controls();
                          EXPECT_TRUE (juce::StringArray ({ "1", "2", "3", "4" }).contains (rows.outputNumber.getText()))
                              << rows.outputNumber.getText();
                          EXPECT_TRUE (rows.channel.getText() == "A" || rows.channel.getText() == "B") << rows.channel.getText();
                          EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), "te-channel-settings"));
                          clickBesideTheBox();
                      } });
    road.push_back ({ "a click on the N920A's cell",
                      [this, onGroupPage] {
                          return onGroupPage() && apptest::popupOnDesktop<MonTESettingsComponent>() == nullptr
                                 && apptest::cellShowing (*this, "N920A") != nullptr;
                      },
                      [this] { hands::click (*apptest::cellShowing (*this, "N920A")); } });
    // The monitor's item: "name : serial text", named by its cell on the grid.
    const juce::String v845bSerial (0x30D003);
    const auto v845bItem = [v845bSerial] (juce::ComboBox& combo) {
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i).endsWith (" : " + v845bSerial))
                return i;
        return -1;
    };
    road.push_back ({ "the woofer unit's settings offer the V845B",
                      [v845bItem] {
                          auto* dialog = apptest::popupOnDesktop<WooferSettingsComponent>();
                          return dialog != nullptr && v845bItem (dialog->wooferSystem().wooferSystemCombo) > 0;
                      },
                      [] { hands::click (apptest::popupOnDesktop<WooferSettingsComponent>()->wooferSystem().wooferSystemCombo); } });
    road.push_back ({ "pick the V845B from the list",
                      [] {
                          auto* list = screen::topModal();
                          return list != nullptr && screen::find<WooferSettingsComponent> (*list) == nullptr
                                 && dynamic_cast<juce::CallOutBox*> (list) == nullptr;
                      },
                      [v845bItem] {
                          auto* list = screen::topModal();
                          auto& combo = apptest::popupOnDesktop<WooferSettingsComponent>()->wooferSystem().wooferSystemCombo;
                          // The list opens on the shown item: down once per item to the V845B's.
                          for (int i = combo.getSelectedItemIndex(); i < v845bItem (combo); ++i)
                              hands::press (*list, juce::KeyPress (juce::KeyPress::downKey));
                          hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the V845B shown",
                      [v845bSerial] {
                          auto* dialog = apptest::popupOnDesktop<WooferSettingsComponent>();
                          return dialog != nullptr && dialog->wooferSystem().wooferSystemCombo.getText().endsWith (" : " + v845bSerial);
                      },
                      [this, clickBesideTheBox] {
                          EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), "woofer-settings"));
                          clickBesideTheBox();
                      } });
    road.push_back ({ "the box closed", [] { return apptest::popupOnDesktop<WooferSettingsComponent>() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

    // Each names the other by its serial text, the unique id in decimal.
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    mainController->copyNodeList (nodes);
    std::map<juce::String, juce::String> partners;
    {
        const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
        for (const auto& node : nodes)
            if (node->model() != nullptr)
                partners[node->modelCode()] = node->model()->getWooferSystemSerial();
    }
    EXPECT_EQ (partners["V845B"], juce::String (0x30D002));
    EXPECT_EQ (partners["N920A"], juce::String (0x30D003));
    stopProgram();
}

namespace
{
// On the group page: a click on the cell of the model code opens its settings dialog of the
// kind `Dialog` in a call-out box; `onTheDialog` acts in it (or adds steps of its own through
// `more`), and a click beside the box closes it.
template <typename Dialog>
void openSettingsOfCell (std::vector<apptest::RoadStep>& road, apptest::ProgramFixture& program, const juce::String& modelCode,
                         std::function<void (Dialog&)> onTheDialog, std::vector<apptest::RoadStep> more = {})
{
    namespace screen = apptest::screen;
    auto* p = &program;
    road.push_back ({ "a click on the " + modelCode + " cell of the group page",
                      [p, modelCode] {
                          auto* page = p->currentPage();
                          return page != nullptr && page->getComponentID() == "EditGroup" && screen::topModal() == nullptr
                                 && apptest::cellShowing (*p, modelCode) != nullptr;
                      },
                      [p, modelCode] { apptest::hands::click (*apptest::cellShowing (*p, modelCode)); } });
    road.push_back ({ "the settings dialog of the " + modelCode,
                      [] { return apptest::popupOnDesktop<Dialog>() != nullptr; },
                      [onTheDialog] {
                          if (onTheDialog)
                              onTheDialog (*apptest::popupOnDesktop<Dialog>());
                      } });
    apptest::appendSteps (road, more);
    road.push_back ({ "a click beside the box closes the " + modelCode + " dialog",
                      [] { return apptest::popupOnDesktop<Dialog>() != nullptr && dynamic_cast<juce::CallOutBox*> (screen::topModal()) != nullptr; },
                      [p] {
                          auto* main = p->mainContent();
                          apptest::hands::clickAt (*main, { 4, main->getHeight() - 4 });
                      } });
    road.push_back ({ "the " + modelCode + " dialog closed", [] { return apptest::popupOnDesktop<Dialog>() == nullptr; }, {} });
}

// The simulated network of sub-aes.json: a T620A, a TE615A and the interfaces Z110A and Z130A
// behind the reference controller.
constexpr uint32_t kSubAesT620A = 0x20C001;
constexpr uint32_t kSubAesTE615A = 0x20C002;
constexpr uint32_t kSubAesZ110A = 0x50C003;
constexpr uint32_t kSubAesZ130A = 0x50C004;
} // namespace

// The first road on the subwoofers and interfaces of sub-aes.json, found on the USB port: after
// Confirm Layout the group page opens the dialogs of the T620A, the TE615A and the Z110A from
// their cells, and "LFE in 4B" reaches the T620A; the wizard then goes on to the panel.
TEST_F (FirstRoad, SubwooferAndInterfaceDialogsFromTheGroupPage)
{
    sim::SimNetworkDescription subAes;
    juce::String error;
    ASSERT_TRUE (sim::loadSimNetworkFile (juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/sub-aes.json"), subAes, error))
        << error;
    useHardware ([subAes] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (subAes)); });
    ASSERT_TRUE (startProgram (""));

    apptest::FirstRoad first;
    first.devices = 13;   // the reference controller, two subwoofers, the TE615A's eight channels and two interfaces
    auto steps = first.steps (*this);
    std::vector<apptest::RoadStep> groupPage;
    openSettingsOfCell<SubGen1SettingsComponent> (
        groupPage, *this, "T620A",
        [] (SubGen1SettingsComponent& dialog) {
            EXPECT_TRUE (uitest::saveScreenshot (dialog, "subgen1-settings"));
            apptest::hands::click (dialog.controls().lfeChannelCombo);
        },
        { { "pick \"LFE in 4B\" from the LFE list",
            [] {
                auto* modal = apptest::screen::topModal();
                return modal != nullptr && dynamic_cast<juce::CallOutBox*> (modal) == nullptr;
            },
            [] {
                // The list opens on the shown item: down from there to the wanted one, then return.
                auto* list = apptest::screen::topModal();
                auto& combo = apptest::popupOnDesktop<SubGen1SettingsComponent>()->controls().lfeChannelCombo;
                for (int i = combo.getSelectedItemIndex(); i < combo.getNumItems() - 1 && combo.getItemText (i) != "LFE in 4B"; ++i)
                    apptest::hands::press (*list, juce::KeyPress (juce::KeyPress::downKey));
                apptest::hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
            } },
          { "the T620A takes LFE in 4B",
            [network = subAes.network] {
                // What the subwoofer's last [11 x y] frame set: LFE channel 8, no +10 dB.
                auto* subwoofer = dynamic_cast<sim::SimGen1Subwoofer*> (network->findDevice (kSubAesT620A));
                return subwoofer != nullptr && subwoofer->subwoofer.bassManagement == std::array<uint8_t, 2> { 0x00, 0x08 };
            },
            [] {
                EXPECT_EQ (apptest::popupOnDesktop<SubGen1SettingsComponent>()->controls().lfeChannelCombo.getText(), "LFE in 4B");
            } } });
    openSettingsOfCell<SubGen1SettingsComponent> (groupPage, *this, "TE615A", {});
    openSettingsOfCell<DZ110SettingsComponent> (groupPage, *this, "Z110A", [] (DZ110SettingsComponent& dialog) {
        EXPECT_EQ (dialog.controls().lfeChannelCombo.getNumItems(), 9);
        EXPECT_TRUE (uitest::saveScreenshot (dialog, "aesebu-settings"));
    });
    const auto afterConfirmLayout = steps.begin() + first.devices + 1;
    steps.insert (afterConfirmLayout, groupPage.begin(), groupPage.end());

    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (steps, failure)) << failure;
    stopProgram();
}

// The first road up to the group page: a click on the reference controller's cell shows its
// block, where the output preset "Headphone" goes into the group and nothing to the controller.
TEST_F (FirstRoad, TheReferenceControllersBlockOnTheGroupPage)
{
    namespace hands = apptest::hands;
    namespace screen = apptest::screen;
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    road.erase (std::find_if (road.begin(), road.end(), [] (const apptest::RoadStep& step) { return step.what == "name the group"; }),
                road.end());
    road.push_back ({ "a click on the reference controller's cell",
                      [this] {
                          return currentPage() != nullptr && currentPage()->getComponentID() == "EditGroup"
                                 && screen::topModal() == nullptr && controllerCell (*this) != nullptr;
                      },
                      [this] { hands::click (*controllerCell (*this)); } });
    road.push_back ({ "the block in its call-out box",
                      [] { return apptest::popupOnDesktop<ComponentZ120Settings>() != nullptr; },
                      [this] {
                          auto* block = apptest::popupOnDesktop<ComponentZ120Settings>();
                          EXPECT_NE (block->findParentComponentOfClass<juce::CallOutBox>(), nullptr);
                          EXPECT_EQ (block->nameEditor().getText(), "Hovrin Z120");
                          EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), "z120-group-block"));
                          Adapter& adapter = *mainController->getAdapter();
                          (void) adapter.queryConnectors();
                          const auto before = adapter.connectorSettings().out;
                          block->outputPresetCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
                          block->outputPresetCombo().setSelectedItemIndex (0, juce::sendNotificationSync);
                          {
                              const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
                              ASSERT_NE (mainController->getActiveGroup(), nullptr);
                              EXPECT_EQ (mainController->getActiveGroup()->connector.get().out, "HEADPHONE");
                          }
                          (void) adapter.queryConnectors();
                          EXPECT_EQ (adapter.connectorSettings().out, before) << "nothing sent";
                          auto* main = mainContent();
                          hands::clickAt (*main, { 4, main->getHeight() - 4 });
                      } });
    road.push_back ({ "the box closed", [] { return apptest::popupOnDesktop<ComponentZ120Settings>() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// From the monitor control panel to the reference controller's I/O page: the analog output's
// "TAV (fixed)" goes to the controller at once with its box; Cancel and "No" put it back.
TEST_F (FirstRoad, TheReferenceControllersIOPageFromThePanel)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = apptest::FirstRoad().steps (*this);
    openReferenceControllerSettings (road, *this);
    road.push_back ({ "the I/O tab", [] { return findOnDesktop<WindowZ120Acu>() != nullptr; },
                      [] { hands::click (findOnDesktop<WindowZ120Acu>()->tabButton (WindowZ120Acu::inputOutputTab)); } });
    road.push_back ({ "analog TAV (fixed)",
                      [] {
                          auto* page = findOnDesktop<PanelZ120IOSettings>();
                          return page != nullptr && page->isShowing();
                      },
                      [] {
                          auto* page = findOnDesktop<PanelZ120IOSettings>();
                          EXPECT_TRUE (page->analogAdjustableButton().getToggleState());
                          EXPECT_TRUE (uitest::saveScreenshot (*findOnDesktop<WindowZ120Acu>(), "z120-io-page"));
                          hands::click (page->analogFixedButton());
                      } });
    road.push_back ({ "the controller's analog output fixed, its box shown",
                      [] { return screen::topModal() != nullptr || findOnDesktop<juce::AlertWindow>() != nullptr; },
                      [] {
                          Adapter& adapter = *mainController->getAdapter();
                          (void) adapter.queryConnectors();
                          EXPECT_FALSE (adapter.connectorSettings().adjA);
                          auto* box = findOnDesktop<juce::AlertWindow>();
                          ASSERT_NE (box, nullptr);
                          EXPECT_EQ (box->getName(), "Hovrin Z120A Analog Output");
                          box->exitModalState (0);
                      } });
    road.push_back ({ "Cancel",
                      [] { return findOnDesktop<juce::AlertWindow>() == nullptr && findOnDesktop<WindowZ120Acu>() != nullptr; },
                      [] { hands::click (findOnDesktop<WindowZ120Acu>()->cancelButton()); } });
    road.push_back ({ "\"No\" to keeping the changes",
                      [] { return findOnDesktop<juce::AlertWindow>() != nullptr; },
                      [] {
                          auto* question = findOnDesktop<juce::AlertWindow>();
                          auto* no = screen::findButton (*question, "No");
                          ASSERT_NE (no, nullptr);
                          hands::click (*no);
                      } });
    road.push_back ({ "the settings window closed", [] { return findOnDesktop<WindowZ120Acu>() == nullptr; },
                      [] {
                          Adapter& adapter = *mainController->getAdapter();
                          (void) adapter.queryConnectors();
                          EXPECT_TRUE (adapter.connectorSettings().adjA) << "the controller's own mode again";
                      } });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

namespace
{
// The value box on the left of an increment/decrement slider.
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

// Types the value into the slider's box and presses return, as a user does.
void typeValue (juce::Slider& slider, const juce::String& value)
{
    auto* box = valueBoxOf (slider);
    ASSERT_NE (box, nullptr);
    apptest::hands::shortClick (*box);
    ASSERT_TRUE (box->isBeingEdited());
    auto* editor = box->getCurrentTextEditor();
    apptest::hands::press (*editor, juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0));
    for (const auto character : value)
        apptest::hands::press (*editor, juce::KeyPress ((int) character, juce::ModifierKeys(), character));
    apptest::hands::press (*box, juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

// The road goes on from the monitor control panel to the reference controller's Headphone tab:
// the page draws the flat user EQ; its profiler button switches the controller's user EQ on,
// band 1 at 1000 Hz and -6 dB and a slope of -4 dB typed into their boxes reach the controller,
// and Confirm keeps them.
TEST_F (FirstRoad, TheReferenceControllersHeadphonePageFromThePanel)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const sim::SimNetworkDescription studio = backendchoice::defaultSimulatedNetwork();
    useHardware ([studio] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (studio)); });
    ASSERT_TRUE (startProgram (""));
    auto* controller = dynamic_cast<sim::SimReferenceController*> (&studio.network->device (0));
    ASSERT_NE (controller, nullptr);
    const auto page = [] {
        auto* shown = findOnDesktop<PanelZ120HPSettings>();
        return shown != nullptr && shown->isShowing() ? shown : nullptr;
    };

    auto road = apptest::FirstRoad().steps (*this);
    openReferenceControllerSettings (road, *this);
    road.push_back ({ "the Headphone tab", [] { return findOnDesktop<WindowZ120Acu>() != nullptr; },
                      [] { hands::click (findOnDesktop<WindowZ120Acu>()->tabButton (WindowZ120Acu::headphoneTab)); } });
    road.push_back ({ "the page draws the flat user EQ; the profiler button",
                      [page] { return page() != nullptr; },
                      [page, controller] {
                          const auto level = uitest::filterSumAt (page()->responseGraph(), 1000.0f);
                          ASSERT_TRUE (level.has_value()) << "\"Filter Sum\" shown";
                          EXPECT_NEAR (*level, 0.0f, 0.01f);
                          EXPECT_EQ (page()->profilerButton().getButtonText(), "Profiler OFF");
                          EXPECT_FALSE (controller->userEq.enabled);
                          hands::click (page()->profilerButton());
                      } });
    road.push_back ({ "\"Profiler ON\", the controller's user EQ on; band 1 at 1000 Hz",
                      [page] { return page()->profilerButton().getButtonText() == "Profiler ON"; },
                      [page, controller] {
                          EXPECT_TRUE (controller->userEq.enabled);
                          typeValue (page()->bandFrequency (0), "1000");
                      } });
    road.push_back ({ "band 1 at -6 dB", [controller] { return controller->userEq.bands[0].fc == 1000.0; },
                      [page] { typeValue (page()->bandGain (0), "-6"); } });
    road.push_back ({ "the slope at -4 dB", [controller] { return controller->userEq.bands[0].g == -6.0; },
                      [page] { typeValue (page()->slopeSlider(), "-4"); } });
    road.push_back ({ "the slope's bands at -2 dB each; Confirm",
                      [controller] { return controller->userEq.bands[2].g == -2.0 && controller->userEq.bands[3].g == -2.0; },
                      [page] {
                          EXPECT_LT (*uitest::filterSumAt (page()->responseGraph(), 1000.0f), -5.0f) << "the graph follows";
                          auto* window = findOnDesktop<WindowZ120Acu>();
                          EXPECT_EQ (window->tabButton (WindowZ120Acu::headphoneTab).getButtonText(), "Headphone*");
                          EXPECT_TRUE (uitest::saveScreenshot (*window, "z120-headphone-page"));
                          hands::click (window->confirmButton());
                      } });
    road.push_back ({ "the settings window closed", [] { return findOnDesktop<WindowZ120Acu>() == nullptr; },
                      [] {
                          const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
                          const auto eq = mainController->getActiveGroup()->userEq.get();
                          EXPECT_TRUE (eq.enabled) << "kept in the group";
                          EXPECT_DOUBLE_EQ (eq.channel.bands[2].g, -2.0);
                      } });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// The road goes on to storing the group into the devices: Group Preset > Store to Loudspeakers
// opens the store dialog, Store asks (a low start-up level first, when the setup has one), the
// devices are stored behind a progress window. The first try is cancelled there: the level the
// store muted is back on the controller and the network, and the dialog stays. The second ends
// with "Settings Stored": every loudspeaker of the group and the reference controller have
// stored, the dialog is gone and the panel's level is back.
TEST_F (FirstRoad, StoreTheGroupIntoTheLoudspeakers)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const sim::SimNetworkDescription studio = backendchoice::defaultSimulatedNetwork();
    useHardware ([studio] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (studio)); });
    ASSERT_TRUE (startProgram (""));

    const auto storeCount = [studio] (uint32_t id) {
        sim::SimDevice* device = studio.network->findDevice (id);
        if (auto* monitor = dynamic_cast<sim::SimTwowayGen2*> (device))
            return monitor->settings.storeCount;
        if (auto* subwoofer = dynamic_cast<sim::SimSubwooferGen2*> (device))
            return subwoofer->settings.storeCount;
        return -1;
    };

    auto road = apptest::FirstRoad().steps (*this);
    road.push_back ({ "the monitor control panel",
                      [this] { return dynamic_cast<MonitorControllerComponent*> (currentPage()) != nullptr; }, {} });
    const auto store = apptest::menuBarItem (*this, 1, -2, "Store to Loudspeakers (above the separator before View Summary)");
    road.insert (road.end(), store.begin(), store.end());
    // The store's worker waits in its pauses, once it has muted the system, until the user's
    // Cancel reaches it.
    std::atomic<bool> holdTheStore { true }, storeHeld { false };
    platform::setPauseObserver ([&holdTheStore, &storeHeld] (int) {
        if (! holdTheStore.load() || dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Thread::getCurrentThread()) == nullptr)
            return;
        storeHeld.store (true);
        for (int i = 0; i < 6000 && ! juce::Thread::currentThreadShouldExit(); ++i)   // a minute at most
            juce::Thread::sleep (10);
    });
    float levelBefore = 0.0f;
    double gainBefore = 0.0;
    road.push_back ({ "the store dialog, then Store", [] { return findOnDesktop<StoreSettingsComponent>() != nullptr; },
                      [&levelBefore, &gainBefore, studio] {
                          auto* dialog = findOnDesktop<StoreSettingsComponent>();
                          auto* window = dialog->findParentComponentOfClass<juce::DocumentWindow>();
                          ASSERT_NE (window, nullptr);
                          EXPECT_EQ (window->getWidth(), 800);
                          EXPECT_EQ (window->getHeight(), 600);
                          EXPECT_EQ (window->getName(), "Store Group Settings to the Monitors");
                          EXPECT_EQ (dialog->groupNameLabel.getText(), apptest::FirstRoad().groupName);
                          EXPECT_TRUE (uitest::saveScreenshot (*dialog, "store-settings"));
                          levelBefore = mainController->getEngine()->getMasterLevel();
                          gainBefore = studio.network->masterGain();
                          EXPECT_GT (levelBefore, -130.0f);
                          hands::click (dialog->storeButton);
                      } });
    apptest::appendSteps (road, apptest::answerYesToTheStoreQuestions());
    road.push_back ({ "the progress window, muted, then its Cancel",
                      [&storeHeld] { return screen::boxTitled ("Store Group Settings to the Monitors") != nullptr && storeHeld.load(); },
                      [studio] {
                          EXPECT_EQ (mainController->getEngine()->getMasterLevel(), -130.0f);
                          EXPECT_LT (studio.network->masterGain(), 1e-6);
                          hands::click (*screen::findButton (*screen::boxTitled ("Store Group Settings to the Monitors"), "Cancel"));
                      } });
    // The Cancel ends the window's modal state at once; the window goes, and the store ends, on
    // its next tick.
    road.push_back ({ "the progress window gone, the level back and the dialog still open, then Store again",
                      [] {
                          return screen::topModal() == nullptr && findOnDesktop<juce::AlertWindow>() == nullptr
                                 && findOnDesktop<StoreSettingsComponent>() != nullptr;
                      },
                      [&holdTheStore, &levelBefore, &gainBefore, studio] {
                          holdTheStore.store (false);
                          EXPECT_EQ (mainController->getEngine()->getMasterLevel(), levelBefore);
                          EXPECT_NEAR (studio.network->masterGain(), gainBefore, 1e-6);
                          hands::click (findOnDesktop<StoreSettingsComponent>()->storeButton);
                      } });
    apptest::appendSteps (road, apptest::answerYesToTheStoreQuestions());
    road.push_back ({ "the progress window", [] { return screen::boxTitled ("Store Group Settings to the Monitors") != nullptr; },
                      {} });
    road.push_back ({ "\"Settings Stored\"", [] { return screen::boxTitled ("Settings Stored") != nullptr; },
                      [&] {
                          for (const uint32_t id : { 0x10A001u, 0x10A002u, 0x10A003u })
                              EXPECT_EQ (storeCount (id), 1) << std::hex << id;
                          // The subwoofer stores its start-up level on its own before the store.
                          EXPECT_EQ (storeCount (0x10B004u), 2);
                          auto* controller = dynamic_cast<sim::SimReferenceController*> (&studio.network->device (0));
                          ASSERT_NE (controller, nullptr);
                          int stores = 0;
                          for (const auto& message : controller->messages)
                          {
                              const juce::var parsed = juce::JSON::parse (juce::String (message));
                              const juce::var params = parsed.getProperty ("store", {}).getProperty ("params", {});
                              if (params.isArray())
                              {
                                  ++stores;
                                  EXPECT_EQ (params.size(), 1);
                                  EXPECT_EQ (params[0].toString(), "ALL");
                              }
                          }
                          EXPECT_EQ (stores, 1);
                          hands::click (*screen::findButton (*screen::boxTitled ("Settings Stored"), "OK"));
                      } });
    road.push_back ({ "the dialog gone and the panel's level back",
                      [] {
                          return findOnDesktop<StoreSettingsComponent>() == nullptr && screen::topModal() == nullptr
                                 && mainController->getEngine()->getMasterLevel() > -130.0f;
                      },
                      {} });
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure);
    platform::setPauseObserver ({});
    ASSERT_TRUE (walked) << failure;
    stopProgram();
}

// The road on the default studio continued: a V830A cell's menu opens its test controls, whose
// "Sine Tone" makes the simulated monitor play the tone and whose Close returns it to normal
// operation; then "Show Info" and SOLO solo it.
TEST_F (FirstRoad, TestControlsAndSoloFromTheCellMenu)
{
    namespace hands = apptest::hands;
    const sim::SimNetworkDescription studio = backendchoice::defaultSimulatedNetwork();
    useHardware ([studio] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (studio)); });
    ASSERT_TRUE (startProgram (""));

    // The monitor the window was opened for, by the unique id that ends its title.
    auto testedId = std::make_shared<uint32_t> (0);
    const auto lastOperatingMode = [studio, testedId] {
        auto* monitor = dynamic_cast<sim::SimTwowayGen2*> (studio.network->findDevice (*testedId));
        return monitor != nullptr ? sim::toHex (monitor->settings.operatingMode) : std::string ("no V830A");
    };
    const auto testWindow = [] { return findOnDesktop<TestControlsComponent>(); };

    auto road = apptest::FirstRoad().steps (*this);
    apptest::appendSteps (road, apptest::pickFromCellMenu (*this, "V830A", "Test Controls", 6));
    road.push_back ({ "the test controls window, then \"Sine Tone\"", [testWindow] { return testWindow() != nullptr; },
                      [testWindow, testedId] {
                          auto* controls = testWindow();
                          auto* window = controls->findParentComponentOfClass<juce::DocumentWindow>();
                          ASSERT_NE (window, nullptr);
                          EXPECT_TRUE (window->getName().startsWith ("Test Controls - ")) << window->getName();
                          EXPECT_EQ (window->getWidth(), 400);
                          EXPECT_EQ (window->getHeight(), 300);
                          *testedId = (uint32_t) window->getName().fromLastOccurrenceOf ("/", false, false).getLargeIntValue();
                          EXPECT_TRUE (uitest::saveScreenshot (*window, "test-controls"));
                          hands::click (controls->panel().controls().sine);
                      } });
    road.push_back ({ "the V830A plays the 20 Hz tone, then Close",
                      [lastOperatingMode] { return lastOperatingMode() == "08 80 00 00 00 00 16 00 00 14 00 02 DA"; },
                      [testWindow] { hands::click (testWindow()->closeButton()); } });
    road.push_back ({ "the window gone and the V830A back to normal operation",
                      [testWindow, lastOperatingMode] {
                          return testWindow() == nullptr && lastOperatingMode() == "04 00 00 00 FF FF EA 00 01 90 00 02 DA";
                      },
                      {} });
    apptest::appendSteps (road, apptest::openInfoOfCell<PopupDeviceControl> (*this, "V830A", hasTicked,
                                                                             [] (PopupDeviceControl& popup) { hands::click (popup.children().solo); }));
    const auto soloedId = [] {
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        for (const auto& node : mainController->copyNodeList (nodes))
            if (node->state() == "soloed")
                return (uint32_t) node->uniqueId();
        return 0u;
    };
    road.push_back ({ "the V830A soloed, then a click beside the box",
                      [soloedId] {
                          auto* popup = apptest::popupOnDesktop<PopupDeviceControl>();
                          return popup != nullptr && soloedId() != 0
                                 && popup->children().idValue.getText() == juce::String (soloedId());
                      },
                      [this] { hands::clickAt (*mainContent(), { 4, mainContent()->getHeight() - 4 }); } });
    road.push_back ({ "the popup closed", [] { return apptest::popupOnDesktop<PopupDeviceControl>() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

using apptest::profilerFromTheMenu;

// The profiler's windows on the desktop.
int profilersOnDesktop()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (apptest::screen::find<ProfilerComponent> (*desktop.getComponent (i)) != nullptr)
            ++count;
    return count;
}

TEST_F (FirstRoad, TheTonalBalanceProfilerConfirmsAModifiedXCurve)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const sim::SimNetworkDescription studio = backendchoice::defaultSimulatedNetwork();
    useHardware ([studio] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (studio)); });
    ASSERT_TRUE (startProgram (""));
    const auto highShelfFlat = [studio] (uint32_t id) {
        auto* monitor = dynamic_cast<sim::SimTwowayGen2*> (studio.network->findDevice (id));
        return monitor != nullptr && monitor->settings.bands[2] == std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    };
    ProfilerComponent* first = nullptr;

    auto road = apptest::FirstRoad().steps (*this);
    profilerFromTheMenu (road, *this, "", [] { return true; });
    road.push_back ({ "the profiler in its window", [] { return findOnDesktop<ProfilerComponent>() != nullptr; },
                      [&first] {
                          first = findOnDesktop<ProfilerComponent>();
                          auto* window = first->findParentComponentOfClass<juce::DocumentWindow>();
                          ASSERT_NE (window, nullptr);
                          EXPECT_EQ (window->getName(), "Tonal Balance Profiler");
                          EXPECT_EQ (window->getWidth(), 800);
                          EXPECT_EQ (window->getHeight(), 600);
                          EXPECT_EQ (first->presetList.getText(), "None");
                      } });
    // The item again brings the same window forward.
    profilerFromTheMenu (road, *this, "again", [&first] { return first != nullptr; });
    // The menu's command runs after the menu has closed.
    auto pickedAt = std::make_shared<juce::uint32> (0u);
    road.push_back ({ "the item picked", [] { return true; },
                      [pickedAt] { *pickedAt = juce::Time::getMillisecondCounter(); } });
    road.push_back ({ "still one profiler, the same",
                      [pickedAt] { return screen::topModal() == nullptr && juce::Time::getMillisecondCounter() > *pickedAt + 500; },
                      [&first] {
                          EXPECT_EQ (profilersOnDesktop(), 1);
                          EXPECT_EQ (findOnDesktop<ProfilerComponent>(), first);
                      } });
    apptest::appendSteps (road, apptest::pickModifiedXCurveInTheProfiler());
    road.push_back ({ "Confirm", [] { return findOnDesktop<ProfilerComponent>() != nullptr; },
                      [] {
                          auto* profiler = findOnDesktop<ProfilerComponent>();
                          EXPECT_TRUE (uitest::saveScreenshot (*profiler, "profiler"));
                          hands::click (profiler->confirmButton);
                      } });
    road.push_back ({ "the profiler gone", [] { return findOnDesktop<ProfilerComponent>() == nullptr; },
                      [highShelfFlat] {
                          const juce::File setup (mainController->getCurrentSetupPath());
                          {
                              const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
                              ASSERT_NE (mainController->getActiveGroup(), nullptr);
                              EXPECT_EQ (mainController->getActiveGroup()->getRoomProfile(), 4);
                          }
                          EXPECT_TRUE (juce::StringArray::fromLines (setup.loadFileAsString()).contains ("Group_RoomProfile:4"));
                          for (const uint32_t id : { 0x10A001u, 0x10A002u })
                              EXPECT_FALSE (highShelfFlat (id)) << std::hex << id;
                      } });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// The road on the default studio continued: the V820A's information popup opens the firmware
// update window, which updates the ticked V820A and then gives way to the monitor control panel.
TEST_F (FirstRoad, TheCentreMonitorsFirmwareUpdatedFromItsInformationPopup)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const sim::SimNetworkDescription studio = backendchoice::defaultSimulatedNetwork();
    useHardware ([studio] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (studio)); });
    // Given as hardware, the studio gets the simulator's images as the simulated choice would;
    // the program puts the embedded ones back as it ends.
    simulatedfirmware::install();
    ASSERT_TRUE (startProgram (""));

    const auto firmwarePage = [] { return findOnDesktop<WndFirmwareUpdate>(); };
    const auto centreRow = [firmwarePage]() -> ComponentFirmware* {
        if (auto* page = firmwarePage())
            for (const auto& row : page->list().rows())
                if (row->node()->modelCode() == "V820A")
                    return row.get();
        return nullptr;
    };

    auto road = apptest::FirstRoad().steps (*this);
    apptest::appendSteps (road, apptest::openInfoOfCell<PopupDeviceControl> (*this, "V820A", hasTicked,
                                                                             [] (PopupDeviceControl& popup) { hands::click (popup.children().firmware); }));
    road.push_back ({ "the firmware update window with four rows; the V820A ticked, then Update",
                      [centreRow] { return centreRow() != nullptr; },
                      [firmwarePage, centreRow] {
                          auto* page = firmwarePage();
                          EXPECT_EQ (page->list().rows().size(), 4u) << "the studio's four loudspeakers";
                          EXPECT_TRUE (uitest::saveScreenshot (*page, "firmware-update-window-studio"));
                          hands::click (centreRow()->updateToggle());
                          hands::click (page->updateButton());
                      } });
    road.push_back ({ "\"Yes\" to the update", [] { return screen::boxTitled ("Firmware update") != nullptr; },
                      [] {
                          auto* yes = screen::findButton (*screen::boxTitled ("Firmware update"), "Yes");
                          ASSERT_NE (yes, nullptr);
                          hands::click (*yes);
                      } });
    road.push_back ({ "the V820A updated and the box that tells it",
                      [] { return screen::boxTitled ("Firmware Update") != nullptr; },
                      [centreRow] {
                          auto* box = screen::boxTitled ("Firmware Update");
                          // "Updated" only after a successful update, which ends in the information box.
                          EXPECT_EQ (centreRow()->statusText(), "Updated");
                          box->exitModalState (0);
                      } });
    road.push_back ({ "Close", [] { return screen::topModal() == nullptr || screen::boxTitled ("Firmware Update") == nullptr; },
                      [firmwarePage] { hands::click (firmwarePage()->closeButton()); } });
    road.push_back ({ "the monitor control panel",
                      [this, firmwarePage] {
                          return firmwarePage() == nullptr && dynamic_cast<MonitorControllerComponent*> (currentPage()) != nullptr;
                      },
                      {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure, 30000)) << failure;
    stopProgram();
}

// The same road with the cloud stand-in running: the Common page's "Load Cal" on the studio
// microphone's serial brings its filter from the stand-in, and the controller takes it.
TEST_F (FirstRoad, LoadCalBringsTheMicrophoneFilterFromTheCloud)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + standIn.cloudSettings().getFullPathName()));
    auto road = apptest::FirstRoad().steps (*this);
    openReferenceControllerSettings (road, *this);
    road.push_back ({ "Load Cal on the studio microphone's serial",
                      [] {
                          auto* page = findOnDesktop<PanelZ120Settings>();
                          return page != nullptr && page->microphoneSerialBox().getText() == "102030";
                      },
                      [] { hands::click (findOnDesktop<PanelZ120Settings>()->loadCalibrationButton()); } });
    road.push_back ({ "Yes to the filter change",
                      [] {
                          auto* box = screen::boxTitled ("Microphone Serial");
                          return box != nullptr && screen::findButton (*box, "Yes") != nullptr;
                      },
                      [] { hands::click (*screen::findButton (*screen::boxTitled ("Microphone Serial"), "Yes")); } });
    road.push_back ({ "the filter loaded, told in an information box",
                      [] {
                          auto* box = screen::boxTitled ("Microphone Serial");
                          // Not the progress window of the same title, which has Cancel.
                          return box != nullptr && screen::findButton (*box, "OK") != nullptr;
                      },
                      [] {
                          auto* box = screen::boxTitled ("Microphone Serial");
                          EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::InfoIcon) << "Microphone data loaded to Hovrin Z120A.";
                          Adapter& adapter = *mainController->getAdapter();
                          (void) adapter.queryMicrophone();
                          EXPECT_EQ (adapter.microphoneSettings().sn, "102030") << "read back from the controller";
                          EXPECT_TRUE (mainController->microphonesFolder.getChildFile ("HovrinU720A102030_filter.json").existsAsFile());
                          hands::click (*screen::findButton (*box, "OK"));
                      } });
    road.push_back ({ "Confirm",
                      [] { return screen::topModal() == nullptr && findOnDesktop<WindowZ120Acu>() != nullptr; },
                      [] { hands::click (findOnDesktop<WindowZ120Acu>()->confirmButton()); } });
    road.push_back ({ "the settings window closed", [] { return findOnDesktop<WindowZ120Acu>() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

// The cloud road once more, then the program restarted as `scripts/run-app.sh X720` starts it:
// the Common page shows the "Custom Equalizer" band, where the Velvet headphone with its cable on
// the right (item 4), the serial "1234" and "Load to Z120" bring the headphone's correction from
// the stand-in to the controller.
TEST_F (FirstRoad, LoadToZ120BringsTheHeadphoneCorrectionAfterARestartWithX720)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    const juce::String commandLine = "--simulate --cloud=" + standIn.cloudSettings().getFullPathName();
    ASSERT_TRUE (startProgram (commandLine));
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (apptest::FirstRoad().steps (*this), failure)) << failure;
    stopProgram();

    // The setup opens again on the monitor control panel.
    ASSERT_TRUE (startProgram (commandLine + " X720"));
    const auto page = [] { return findOnDesktop<PanelZ120Settings>(); };
    std::vector<apptest::RoadStep> road;
    openReferenceControllerSettings (road, *this);
    road.push_back ({ "the Custom Equalizer band; its headphone list",
                      [page] {
                          return page() != nullptr && ! page()->customEqualizerBand().empty()
                                 && page()->customEqualizerBand().front()->isShowing();
                      },
                      [page] { hands::click (page()->headphoneCalibrationCombo()); } });
    road.push_back ({ "item 4, the last of the list", [] { return screen::topModal() != nullptr; },
                      [] {
                          auto* list = screen::topModal();
                          hands::press (*list, juce::KeyPress (juce::KeyPress::upKey));
                          hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "the serial 1234",
                      [page] {
                          return screen::topModal() == nullptr && page()->headphoneCalibrationCombo().getSelectedItemIndex() == 4
                                 && page()->headphoneSerialBox().isShowing();
                      },
                      [page] { hands::typeInto (page()->headphoneSerialBox(), "1234"); } });
    // The band ends below the window's view of the page: the wheel over its caption scrolls down.
    road.push_back ({ "the page scrolled down to Load to Z120",
                      [page] { return page()->headphoneSerialBox().getText() == "1234" && page()->loadEqualiserButton().isEnabled(); },
                      [page] {
                          auto& load = page()->loadEqualiserButton();
                          auto* viewport = load.findParentComponentOfClass<juce::Viewport>();
                          ASSERT_NE (viewport, nullptr);
                          for (int turn = 0; turn < 20 && ! viewport->getLocalBounds().contains (viewport->getLocalArea (&load, load.getLocalBounds())); ++turn)
                              hands::wheel (*page()->customEqualizerBand().front(), -0.5f);
                      } });
    road.push_back ({ "Load to Z120",
                      [page] {
                          auto& load = page()->loadEqualiserButton();
                          auto* viewport = load.findParentComponentOfClass<juce::Viewport>();
                          return viewport->getLocalBounds().contains (viewport->getLocalArea (&load, load.getLocalBounds()));
                      },
                      [page] { hands::click (page()->loadEqualiserButton()); } });
    road.push_back ({ "Yes to the headphone EQ change",
                      [] {
                          auto* box = screen::boxTitled ("Headphone EQ");
                          return box != nullptr && screen::findButton (*box, "Yes") != nullptr;
                      },
                      [] { hands::click (*screen::findButton (*screen::boxTitled ("Headphone EQ"), "Yes")); } });
    road.push_back ({ "the correction loaded, told in an information box",
                      [] {
                          auto* box = screen::boxTitled ("Headphone EQ");
                          // Not the progress window of the same title, which has Cancel.
                          return box != nullptr && screen::findButton (*box, "OK") != nullptr;
                      },
                      [] {
                          auto* box = screen::boxTitled ("Headphone EQ");
                          EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::InfoIcon);
                          // What a screen reader reads: the title, then the message.
                          EXPECT_TRUE (box->getDescription().endsWith ("[1234_VR]")) << box->getDescription();
                          Adapter& adapter = *mainController->getAdapter();
                          (void) adapter.queryHeadphone();
                          EXPECT_EQ (adapter.hp.get().sn, "1234_VR") << "read back from the controller";
                          EXPECT_FALSE (adapter.hp.get().eqbp);
                          hands::click (*screen::findButton (*box, "OK"));
                      } });
    road.push_back ({ "the band as loaded; Confirm",
                      [] { return screen::topModal() == nullptr && findOnDesktop<WindowZ120Acu>() != nullptr; },
                      [page] {
                          EXPECT_EQ (page()->headphoneSerialBox().getText(), "1234");
                          EXPECT_EQ (page()->headphoneCalibrationCombo().getSelectedItemIndex(), 4);
                          auto* window = findOnDesktop<WindowZ120Acu>();
                          EXPECT_TRUE (uitest::saveScreenshot (*window, "z120-common-x720"));
                          hands::click (window->confirmButton());
                      } });
    road.push_back ({ "the settings window closed", [] { return findOnDesktop<WindowZ120Acu>() == nullptr; }, {} });
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;
    stopProgram();
}

namespace
{
// Whether the node of the first cell showing the model code is a member of the active group.
bool cellInGroup (apptest::ProgramFixture& program, const juce::String& modelCode)
{
    auto* cell = dynamic_cast<HexDeviceComponent*> (apptest::cellShowing (program, modelCode));
    if (cell == nullptr || cell->node() == nullptr)
        return false;
    const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
    return cell->node()->inGroup();
}

// In a settings dialog open in its call-out box: the Group Status list, "On" picked from it,
// and the cell's node in the group.
template <typename Dialog>
std::vector<apptest::RoadStep> groupStatusOn (apptest::ProgramFixture& program, const juce::String& modelCode)
{
    namespace screen = apptest::screen;
    auto* p = &program;
    return { { "pick \"On\" from the " + modelCode + "'s Group Status list",
               [] {
                   auto* list = screen::topModal();
                   return list != nullptr && dynamic_cast<juce::CallOutBox*> (list) == nullptr;
               },
               [] {
                   // The list opens on the shown item: up from there to "On", then return.
                   auto* list = screen::topModal();
                   auto& combo = apptest::popupOnDesktop<Dialog>()->controls().groupStatusCombo;
                   for (int i = combo.getSelectedItemIndex(); i > 0 && combo.getItemText (i) != "On"; --i)
                       apptest::hands::press (*list, juce::KeyPress (juce::KeyPress::upKey));
                   apptest::hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
               } },
             { "the " + modelCode + " in the group",
               [p, modelCode] {
                   auto* dialog = apptest::popupOnDesktop<Dialog>();
                   return dialog != nullptr && dialog->controls().groupStatusCombo.getText() == "On" && cellInGroup (*p, modelCode);
               },
               {} } };
}

// The compact popup has ticked once a live row no longer shows its design text.
bool compactHasTicked (DeviceControlComponent& popup)
{
    const auto& rows = popup.children();
    return rows.statusValue.getText() != "Normal" || rows.storedSwitchValue.getText() != "On"
           || rows.inputLevelValue.getText() != "-20" || rows.outputLevelValue.getText() != "-10"
           || rows.temperatureValue.getText() != "50";
}
} // namespace

// The first road on sub-aes.json, found on the USB port: on the group page the input mode set to
// Digital and each device switched into the group from its settings dialog; after the wizard the
// monitor control panel's cell menus show the compact information popup of the T620A and of a TE
// channel, and the full one of the Z110A, whose SOLO and MUTE are hidden after a tick.
TEST_F (FirstRoad, InformationPopupsOfTheSubwoofersAndInterfaces)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    sim::SimNetworkDescription subAes;
    juce::String error;
    ASSERT_TRUE (sim::loadSimNetworkFile (juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/sub-aes.json"), subAes, error))
        << error;
    useHardware ([subAes] { return std::unique_ptr<platform::HidBackend> (sim::makeSimHidBackend (subAes)); });
    ASSERT_TRUE (startProgram (""));

    apptest::FirstRoad first;
    first.devices = 13;   // the reference controller, two subwoofers, the TE615A's eight channels and two interfaces
    auto steps = first.steps (*this);

    std::vector<apptest::RoadStep> groupPage;
    const auto groupPageShows = [this] {
        auto* page = currentPage();
        return page != nullptr && page->getComponentID() == "EditGroup" && screen::topModal() == nullptr;
    };
    groupPage.push_back ({ "open the Input Mode list", groupPageShows,
                           [this] { hands::click (dynamic_cast<EditGroupComponent&> (*currentPage()).inputCombo); } });
    groupPage.push_back ({ "pick \"Digital\", the item under \"Analog\"",
                           [this] { return screen::topModal() != nullptr && screen::topModal() != currentPage(); },
                           [] {
                               auto* list = screen::topModal();
                               hands::press (*list, juce::KeyPress (juce::KeyPress::downKey));
                               hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
                           } });
    groupPage.push_back ({ "the group's input is digital",
                           [this, groupPageShows] {
                               return groupPageShows() && dynamic_cast<EditGroupComponent&> (*currentPage()).inputCombo.getText() == "Digital";
                           },
                           {} });
    const auto clickGroupStatus = [] (auto& dialog) { hands::click (dialog.controls().groupStatusCombo); };
    openSettingsOfCell<SubGen1SettingsComponent> (groupPage, *this, "T620A", clickGroupStatus,
                                                  groupStatusOn<SubGen1SettingsComponent> (*this, "T620A"));
    openSettingsOfCell<SubGen1SettingsComponent> (groupPage, *this, "TE615A", clickGroupStatus,
                                                  groupStatusOn<SubGen1SettingsComponent> (*this, "TE615A"));
    openSettingsOfCell<MonTESettingsComponent> (groupPage, *this, "TE Monitor", clickGroupStatus,
                                                groupStatusOn<MonTESettingsComponent> (*this, "TE Monitor"));
    openSettingsOfCell<DZ110SettingsComponent> (groupPage, *this, "Z110A", clickGroupStatus,
                                                groupStatusOn<DZ110SettingsComponent> (*this, "Z110A"));
    openSettingsOfCell<DZ110SettingsComponent> (groupPage, *this, "Z130A", clickGroupStatus,
                                                groupStatusOn<DZ110SettingsComponent> (*this, "Z130A"));
    const auto afterConfirmLayout = steps.begin() + first.devices + 1;
    steps.insert (afterConfirmLayout, groupPage.begin(), groupPage.end());

    // The subwoofers reproduce full band: Confirm Group asks whether to go on so.
    const auto bassManagementBox = [] {
        auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
        return box != nullptr && box->getName() == "Confirm Bass Management" ? box : nullptr;
    };
    steps.insert (std::find_if (steps.begin(), steps.end(),
                                [] (const apptest::RoadStep& step) { return step.what == "Yes to \"Confirm Z120A Settings\""; }),
                  { "Yes to \"Confirm Bass Management\"",
                    [bassManagementBox] { return bassManagementBox() != nullptr && screen::findButton (*bassManagementBox(), "Yes") != nullptr; },
                    [bassManagementBox] { hands::click (*screen::findButton (*bassManagementBox(), "Yes")); } });

    apptest::appendSteps (steps, apptest::showInfoOfCell<DeviceControlComponent> (
             *this, "T620A", compactHasTicked, [this] (DeviceControlComponent& popup) {
                 const auto& rows = popup.children();
                 EXPECT_EQ (rows.modelValue.getText(), "T620A");
                 EXPECT_EQ (rows.idValue.getText(), juce::String (kSubAesT620A));
                 EXPECT_EQ (rows.statusValue.getText(), "normal") << "the group's member plays";
                 EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), "info-popup-compact"));
             }));
    apptest::appendSteps (steps, apptest::showInfoOfCell<DeviceControlComponent> (
             *this, "TE Monitor", compactHasTicked, [] (DeviceControlComponent& popup) {
                 EXPECT_EQ (popup.children().modelValue.getText(), "TE Monitor");
                 EXPECT_EQ (popup.children().idValue.getText(), juce::String (kSubAesTE615A));
                 EXPECT_EQ (popup.children().statusValue.getText(), "normal");
             }));
    for (auto& step : apptest::showInfoOfCell<PopupDeviceControl> (*this, "Z110A", hasTicked, [] (PopupDeviceControl& popup) {
             const auto& rows = popup.children();
             EXPECT_EQ (rows.modelValue.getText(), "Z110A");
             EXPECT_EQ (rows.idValue.getText(), juce::String (kSubAesZ110A));
             // An interface has no SOLO, MUTE, test signal, settings, MIDI id or calibration.
             for (const juce::Component* hidden : { (const juce::Component*) &rows.solo, (const juce::Component*) &rows.mute,
                                                    (const juce::Component*) &rows.test, (const juce::Component*) &rows.settings,
                                                    (const juce::Component*) &rows.midiIdValue,
                                                    (const juce::Component*) &rows.calibratedValue })
                 EXPECT_FALSE (hidden->isVisible()) << hidden->getName();
         }))
        steps.push_back (std::move (step));

    // The Z130A's Settings hands its own page to the desktop's browser.
    auto launched = std::make_shared<juce::StringArray>();
    platform::setProgramLauncher ([launched] (const juce::StringArray& arguments) {
        *launched = arguments;
        return true;
    });
    apptest::appendSteps (steps, apptest::openInfoOfCell<PopupDeviceControl> (*this, "Z130A", hasTicked, [] (PopupDeviceControl& popup) {
             EXPECT_TRUE (popup.children().settings.isVisible());
             hands::click (popup.children().settings);
         }));
    steps.push_back ({ "the popup gone and the interface's page launched",
                       [launched] { return apptest::popupOnDesktop<PopupDeviceControl>() == nullptr && ! launched->isEmpty(); },
                       [network = subAes.network, launched] {
                           const auto& ip = network->findDevice (kSubAesZ130A)->state.nodeStatus.ipAddress;
                           const juce::String address = juce::String (ip[0]) + "." + juce::String (ip[1]) + "."
                                                        + juce::String (ip[2]) + "." + juce::String (ip[3]);
                           ASSERT_EQ (launched->size(), 2);
                           EXPECT_EQ ((*launched)[1], "http://" + address + "/advanced");
                       } });

    juce::String failure;
    const bool walked = apptest::walkRoad (steps, failure);
    platform::setProgramLauncher ({});
    ASSERT_TRUE (walked) << failure;
    stopProgram();
}

// The road continued to the Syncora step on the default studio: Group Preset > Calibrate, "Skip
// FitOra" (the T630A is bass-managed at its 85 Hz default), the T630A's tile then the left
// V830A's, Start Calibration, "Start"; the room's microphone hears the pair's tone as the
// subwoofer's phase steps, "Syncora completed", and Confirm Syncora writes its phase into the
// setup. Pauses are off for the sweep; each settle wait reads the microphone first.
TEST_F (FirstRoad, TheSubwooferPhaseAlignedInTheStudio)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    using apptest::kStudioLeftMonitor;
    using apptest::kStudioSubwoofer;
    ASSERT_TRUE (startProgram ("--simulate"));
    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    auto* p = this;

    apptest::appendSteps (road, apptest::syncoraSweepInTheStudio (*this));
    road.push_back ({ "Confirm Syncora",
                      [p] { return pageShown (*p, "Syncora") && screen::findButton (*p->currentPage(), "Confirm Syncora") != nullptr; },
                      [p] {
                          EXPECT_TRUE (uitest::saveScreenshot (*p->mainContent(), "syncora-confirm"));
                          hands::click (*screen::findButton (*p->currentPage(), "Confirm Syncora"));
                      } });
    road.push_back ({ "back on the monitor control panel",
                      [p] { return p->currentPage() != nullptr && p->currentPage()->getComponentID() == "MonitorController"; }, {} });
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure, 60000);
    apptest::endSweepPauses();
    ASSERT_TRUE (walked) << failure;

    // Written by Confirm Syncora, before the program ends: the subwoofer's phase and its partner.
    bool found = false;
    for (const auto& block : blocksOf (setup))
    {
        if (block.count ("Serial") == 0 || block.at ("Serial") != juce::String (kStudioSubwoofer) || block.count ("Phase(degrees)") == 0)
            continue;
        found = true;
        EXPECT_EQ (block.count ("PhaseCalibratedWith") != 0 ? block.at ("PhaseCalibratedWith") : juce::String(), juce::String (kStudioLeftMonitor));
        const int phase = block.at ("Phase(degrees)").getIntValue();
        EXPECT_TRUE (phase >= -180 && phase <= 180 && phase % 15 == 0) << phase;
    }
    EXPECT_TRUE (found);
    stopProgram();
}

// The road goes on from the monitor control panel to a loudspeaker's acoustic editor: in the
// click mode "Edit" (the panel's default) a click on a V830A's cell opens it; the level typed
// down to -6 dB and Confirm store it in the setup file.
TEST_F (FirstRoad, TheAcousticEditorOfALoudspeaker)
{
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    ASSERT_TRUE (startProgram ("--simulate"));
    const apptest::FirstRoad first;
    auto road = first.steps (*this);
    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    juce::String editedId;

    road.push_back ({ "the click mode shows \"Edit\"",
                      [this] {
                          auto* panel = dynamic_cast<MonitorControllerComponent*> (currentPage());
                          return panel != nullptr && panel->clickModeCombo.getText() == "Edit" && screen::topModal() == nullptr
                                 && apptest::cellShowing (*this, "V830A") != nullptr;
                      },
                      {} });
    road.push_back ({ "a click on a V830A's cell", [] { return screen::topModal() == nullptr; },
                      [this, &editedId] {
                          auto* cell = dynamic_cast<HexDeviceComponent*> (apptest::cellShowing (*this, "V830A"));
                          editedId = juce::String (cell->node()->uniqueId());
                          hands::click (*cell);
                      } });
    road.push_back ({ "the acoustic editor opens (any box about its curves dismissed)",
                      [] { return findOnDesktop<AcousticEditorComponent>() != nullptr; },
                      [] {
                          auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
                          if (box != nullptr && box->getName() == "Error")
                              hands::click (*screen::findButton (*box, "OK"));
                      } });
    road.push_back ({ "a click on the editor's level caption brings its window the keyboard",
                      [] {
                          auto* editor = findOnDesktop<AcousticEditorComponent>();
                          return editor != nullptr && screen::topModal() == nullptr;
                      },
                      [] { hands::click (findOnDesktop<AcousticEditorComponent>()->levelRow().label); } });
    road.push_back ({ "-6 typed into Level Compensation",
                      [] {
                          auto* editor = findOnDesktop<AcousticEditorComponent>();
                          return editor != nullptr && editor->getPeer() != nullptr && editor->getPeer()->isFocused()
                                 && screen::find<juce::Label> (editor->levelRow().control) != nullptr;
                      },
                      [] {
                          auto* editor = findOnDesktop<AcousticEditorComponent>();
                          auto& box = *screen::find<juce::Label> (editor->levelRow().control);
                          hands::typeInto (box, "-6");
                          hands::press (box, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Confirm, enabled by the change",
                      [] {
                          auto* editor = findOnDesktop<AcousticEditorComponent>();
                          return editor != nullptr && editor->confirmButton().isEnabled();
                      },
                      [] {
                          auto* editor = findOnDesktop<AcousticEditorComponent>();
                          EXPECT_EQ (editor->levelRow().control.getValue(), -6.0);
                          EXPECT_TRUE (uitest::saveScreenshot (*editor->getTopLevelComponent(), "acoustic-editor"));
                          hands::click (editor->confirmButton());
                      } });
    road.push_back ({ "the editor closed", [] { return findOnDesktop<AcousticEditorComponent>() == nullptr; }, {} });
    juce::String failure;
    ASSERT_TRUE (apptest::walkRoad (road, failure)) << failure;

    // Written by Confirm, before the program ends.
    bool found = false;
    for (const auto& block : blocksOf (setup))
    {
        if (block.count ("Serial") == 0 || block.at ("Serial") != editedId || block.count ("Level_Sensitivity") == 0)
            continue;
        found = true;
        EXPECT_EQ (block.at ("Level_Sensitivity").getDoubleValue(), -6.0);
    }
    EXPECT_TRUE (found) << "the V830A's block in " << setup.getFullPathName();
    stopProgram();
}

// ---- the woofer systems on their simulated room ----

namespace
{
namespace wooferroad
{
constexpr uint32_t kMainLeft = 0x40E001, kMainRight = 0x40E002, kUnitLeft = 0x40E003, kUnitRight = 0x40E004;
constexpr uint32_t kUnits[] = { kUnitLeft, kUnitRight };
// The Group Preset menu's items counted by the down key, separators skipped: Add, Duplicate,
// Edit, Calibrate, Delete, Tonal Balance Profiler, Standard Loudness SPL Calibration, Woofer
// System Calibration.
constexpr int kWooferCalibrationItem = 8;
constexpr int kWooferRunLimitMs = 300000;
constexpr double kLowestJudgedHz = 20.0;

// Where the woofer-system network's devices go: the mains on ring 1 (indices 1 and 5), the
// units behind them on ring 2 (2 and 10), the reference controller in the centre.
HexDeviceComponent* wooferSystemCell (CreateLayoutComponent& page)
{
    auto* grid = page.grid();
    if (grid == nullptr)
        return nullptr;
    const auto shown = page.unplacedCell.node();
    if (shown == nullptr)
        return grid->cellAt (0, 0);
    switch ((uint32_t) shown->uniqueId())
    {
        case kMainLeft: return grid->cellAt (1, 1);
        case kMainRight: return grid->cellAt (1, 5);
        case kUnitLeft: return grid->cellAt (2, 2);
        case kUnitRight: return grid->cellAt (2, 10);
        default: return nullptr;
    }
}

// The largest excess of a unit's tone levels over their median from 20 Hz to the crossover, as
// the room's listener hears the unit with the settings it has now.
double largestExcessOverMedian (sim::SimNetwork& network, uint32_t unitId, double crossoverHz)
{
    namespace tones = sim::measurementsignal;
    auto* unit = network.findDevice (unitId);
    if (unit == nullptr || network.room() == nullptr)
        return -1.0;
    const auto heard = network.room()->evaluate (unitId, sim::SimPlayback::of (*unit));
    std::vector<double> levels;
    for (int k = 0; k < tones::kToneCount; ++k)
        if (tones::toneFrequency (k) >= kLowestJudgedHz && tones::toneFrequency (k) <= crossoverHz)
            levels.push_back (heard.toneLevelDb[(size_t) k]);
    if (levels.empty())
        return -1.0;
    std::vector<double> sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
    return *std::max_element (levels.begin(), levels.end()) - median;
}

double largestUnitExcess (sim::SimNetwork& network, double crossoverHz)
{
    double largest = -1.0;
    for (const uint32_t unit : kUnits)
        largest = std::max (largest, largestExcessOverMedian (network, unit, crossoverHz));
    return largest;
}

// What a woofer-system calibration sets in a unit.
struct UnitPlayed
{
    uint32_t levelWord = 0;
    uint32_t delaySamples = 0;
    std::array<std::array<float, 5>, sim::SimWooferExtensionGen2Settings::kBiquadBandCount> biquads {};

    static UnitPlayed of (sim::SimNetwork& network, uint32_t unitId)
    {
        auto* unit = dynamic_cast<sim::SimWooferExtensionGen2*> (network.findDevice (unitId));
        if (unit == nullptr)
            return {};
        return { unit->settings.levelWord, unit->settings.delaySamples, unit->settings.biquadBands };
    }

    int differencesTo (const UnitPlayed& other) const
    {
        int count = (levelWord != other.levelWord ? 1 : 0) + (delaySamples != other.delaySamples ? 1 : 0);
        for (size_t band = 0; band < biquads.size(); ++band)
            for (size_t i = 0; i < biquads[band].size(); ++i)
                count += biquads[band][i] != other.biquads[band][i] ? 1 : 0;
        return count;
    }
};

uint32_t crossoverOf (sim::SimNetwork& network, uint32_t mainId)
{
    auto* main = dynamic_cast<sim::SimThreewayGen2*> (network.findDevice (mainId));
    return main != nullptr ? main->settings.bassExtensionXO : 0;
}

bool pairedWith (uint32_t unitId, uint32_t mainId)
{
    if (mainController == nullptr)
        return false;
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    mainController->copyNodeList (nodes);
    const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
    DeviceModel *unit = nullptr, *main = nullptr;
    for (const auto& node : nodes)
    {
        if (node->uniqueId() == (int64_t) unitId)
            unit = node->model();
        if (node->uniqueId() == (int64_t) mainId)
            main = node->model();
    }
    return unit != nullptr && main != nullptr && unit->getWooferSystemSerial() == main->getSerialText()
           && main->getWooferSystemSerial() == unit->getSerialText();
}

// One woofer-system calibration from the monitor control panel: Group Preset > "Woofer System
// Calibration", the pairs clicked (each unit, then its main), the mode and window checked, the
// method picked (`method`: RiVozComponent::kLocalZudovaVuz or kCloudZudovaVuz), Start Calibration,
// "Start", "Save" once the optimisation has ended, up to "Confirm ZudovaVuz"; then `onConfirmed`,
// and Skip/Confirm back to the panel. Unreadable result files are counted into `failedImports`.
void calibrateWooferSystems (std::vector<apptest::RoadStep>& road, apptest::ProgramFixture& program, int& failedImports,
                             std::function<void()> beforeStart, std::function<void()> onConfirmed,
                             int method = RiVozComponent::kLocalZudovaVuz)
{
    const juce::String methodName = method == RiVozComponent::kLocalZudovaVuz ? "Local Zudovavuz" : "Cloud Zudovavuz";
    namespace screen = apptest::screen;
    namespace hands = apptest::hands;
    auto* p = &program;
    road.push_back ({ "the monitor control panel", [p] { return pageShown (*p, "MonitorController"); }, {} });
    const auto wooferCalibration = apptest::menuBarItem (program, 1, kWooferCalibrationItem, "\"Woofer System Calibration\"");
    road.insert (road.end(), wooferCalibration.begin(), wooferCalibration.end());
    for (const auto& pair : { std::pair<uint32_t, uint32_t> { kUnitLeft, kMainLeft }, { kUnitRight, kMainRight } })
    {
        const uint32_t unit = pair.first, main = pair.second;
        road.push_back ({ "a click on the unit " + juce::String::toHexString ((int) unit),
                          [p, unit] {
                              return pageShown (*p, "ZudovaVuz") && cellOf (*p->currentPage(), unit) != nullptr
                                     && cellOf (*p->currentPage(), unit)->isShowing();
                          },
                          [p, unit] { hands::click (*cellOf (*p->currentPage(), unit)); } });
        road.push_back ({ "then on its main " + juce::String::toHexString ((int) main),
                          [p, main] { return pageShown (*p, "ZudovaVuz") && cellOf (*p->currentPage(), main) != nullptr; },
                          [p, main] { hands::click (*cellOf (*p->currentPage(), main)); } });
        road.push_back ({ "the pair made", [unit, main] { return pairedWith (unit, main); }, {} });
    }
    road.push_back ({ "open the method list",
                      [p] { return pageShown (*p, "ZudovaVuz"); },
                      [p, method] {
                          auto* page = dynamic_cast<RiVozComponent*> (p->currentPage());
                          ASSERT_NE (page, nullptr);
                          EXPECT_EQ (page->wooferModeCombo.getText(), "Complementary");
                          EXPECT_EQ (page->lowerCrossoverSlider.getValue(), 150.0);
                          EXPECT_EQ (page->upperCrossoverSlider.getValue(), 250.0);
                          if (page->methodCombo.getSelectedItemIndex() != method)
                              hands::click (page->methodCombo);
                      } });
    road.push_back ({ "pick \"" + methodName + "\" (\"Local Zudovavuz\" is the item under \"Cloud Zudovavuz\")",
                      [p, method] {
                          auto* page = dynamic_cast<RiVozComponent*> (p->currentPage());
                          return page != nullptr
                                 && (page->methodCombo.getSelectedItemIndex() == method
                                     || (screen::topModal() != nullptr && screen::topModal() != page));
                      },
                      [p, method] {
                          auto* page = dynamic_cast<RiVozComponent*> (p->currentPage());
                          if (page->methodCombo.getSelectedItemIndex() == method)
                              return;
                          auto* list = screen::topModal();
                          const int key = method == RiVozComponent::kLocalZudovaVuz ? juce::KeyPress::downKey : juce::KeyPress::upKey;
                          hands::press (*list, juce::KeyPress (key));
                          hands::press (*list, juce::KeyPress (juce::KeyPress::returnKey));
                      } });
    road.push_back ({ "Start Calibration with \"" + methodName + "\"",
                      [p, methodName] {
                          auto* page = dynamic_cast<RiVozComponent*> (p->currentPage());
                          return pageShown (*p, "ZudovaVuz") && page != nullptr && page->methodCombo.getText() == methodName;
                      },
                      [p, beforeStart] {
                          if (beforeStart)
                              beforeStart();
                          hands::click (*screen::findButton (*p->currentPage(), "Start Calibration"));
                      } });
    road.push_back ({ "\"Start\" to \"Start ZudovaVuz\"",
                      [] {
                          auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
                          return box != nullptr && box->getName() == "Start ZudovaVuz" && screen::findButton (*box, "Start") != nullptr;
                      },
                      [] { hands::click (*screen::findButton (*screen::topModal(), "Start")); } });
    road.push_back ({ "\"Save\" to \"Calibration Completed\"",
                      [] {
                          auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
                          return box != nullptr && box->getName() == "Calibration Completed" && screen::findButton (*box, "Save") != nullptr;
                      },
                      [] { hands::click (*screen::findButton (*screen::topModal(), "Save")); } });
    road.push_back ({ "\"Confirm ZudovaVuz\"",
                      [p] {
                          auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal());
                          if (box != nullptr && box->getName() == "Woofer system calibration")
                              return true;
                          return pageShown (*p, "ZudovaVuz") && screen::findButton (*p->currentPage(), "Confirm ZudovaVuz") != nullptr;
                      },
                      [&failedImports, onConfirmed] {
                          if (auto* box = dynamic_cast<juce::AlertWindow*> (screen::topModal()))
                          {
                              // The box tells of result files it could not read (counted once per box); its
                              // OK leads on to the confirmation.
                              ++failedImports;
                              hands::click (*screen::findButton (*box, "OK"));
                              return;
                          }
                          if (onConfirmed)
                              onConfirmed();
                      } });
    road.push_back ({ "Confirm ZudovaVuz leaves for the panel",
                      [p] { return pageShown (*p, "ZudovaVuz") && screen::findButton (*p->currentPage(), "Confirm ZudovaVuz") != nullptr; },
                      [p] { hands::click (*screen::findButton (*p->currentPage(), "Confirm ZudovaVuz")); } });
    road.push_back ({ "the monitor control panel again", [p] { return pageShown (*p, "MonitorController"); }, {} });
}
} // namespace wooferroad
} // namespace

class WooferSystemEndToEnd : public FirstRoad
{
};

// The woofer systems calibrated as the user does it, on the simulated room of
// sim/networks/woofer-system.json with the cloud stand-in (the microphone's correction file comes
// from it): the first road with the devices placed as a studio has them, then the woofer-system
// calibration twice. The figures: the units' largest excess over their median below the
// crossover before and after, the crossover both mains were sent, the result files that could not
// be read, and how many unit values a second run changed.
TEST_F (WooferSystemEndToEnd, SimulatedRoom)
{
    using namespace wooferroad;
    const juce::File network = juce::File (TAV_SOURCE_DIR).getChildFile ("sim/networks/woofer-system.json");
    ASSERT_TRUE (network.existsAsFile());
    const apptest::CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    ASSERT_TRUE (startProgram ("--simulate=" + network.getFullPathName() + " --cloud=" + standIn.cloudSettings().getFullPathName()));
    const auto devices = program()->getSimulatedNetwork();
    ASSERT_NE (devices, nullptr);

    apptest::FirstRoad first;
    first.targetCell = wooferSystemCell;
    auto road = first.steps (*this);

    constexpr double kUpperEdgeHz = 250.0;
    double roomPeakDb = -1.0, residualDb = -1.0;
    int failedImports = 0;
    std::map<uint32_t, UnitPlayed> afterFirstRun;
    std::map<uint32_t, uint32_t> firstRunCrossovers;
    calibrateWooferSystems (
        road, *this, failedImports, [&] { roomPeakDb = largestUnitExcess (*devices, kUpperEdgeHz); },
        [&] {
            residualDb = largestUnitExcess (*devices, kUpperEdgeHz);
            for (const uint32_t unit : kUnits)
                afterFirstRun[unit] = UnitPlayed::of (*devices, unit);
            for (const uint32_t main : { kMainLeft, kMainRight })
                firstRunCrossovers[main] = crossoverOf (*devices, main);
            EXPECT_TRUE (uitest::saveScreenshot (*mainContent(), "woofer-extension-confirmed"));
        });
    int secondRunChanges = -1;
    calibrateWooferSystems (road, *this, failedImports, {}, [&] {
        secondRunChanges = 0;
        for (const uint32_t unit : kUnits)
            secondRunChanges += afterFirstRun[unit].differencesTo (UnitPlayed::of (*devices, unit));
    });
    // The same calibration once more in the cloud: the stand-in runs the same engine, so every
    // unit and main plays what the local run left.
    int cloudRunChanges = -1;
    std::map<uint32_t, uint32_t> mainCrossovers;
    calibrateWooferSystems (
        road, *this, failedImports, {},
        [&] {
            cloudRunChanges = 0;
            for (const uint32_t unit : kUnits)
                cloudRunChanges += afterFirstRun[unit].differencesTo (UnitPlayed::of (*devices, unit));
            for (const uint32_t main : { kMainLeft, kMainRight })
                mainCrossovers[main] = crossoverOf (*devices, main);
        },
        RiVozComponent::kCloudZudovaVuz);
    juce::String failure;
    const bool walked = apptest::walkRoad (road, failure, kWooferRunLimitMs);
    const uint32_t crossoverLeft = crossoverOf (*devices, kMainLeft), crossoverRight = crossoverOf (*devices, kMainRight);
    stopProgram();
    ASSERT_TRUE (walked) << failure;

    std::printf ("woofer-extension convergence: room peak %.2f dB, residual %.2f dB, crossover %u Hz on both mains, "
                 "failed imports %d, second run changes %d values, cloud run changes %d values\n",
                 roomPeakDb, residualDb, crossoverLeft == crossoverRight ? crossoverLeft : 0u, failedImports, secondRunChanges,
                 cloudRunChanges);
    std::fflush (stdout);
    EXPECT_GT (roomPeakDb, 1.0) << "the room mode shows before";
    EXPECT_GE (residualDb, 0.0);
    EXPECT_LE (residualDb, 1.0);
    EXPECT_EQ (crossoverLeft, 250u);
    EXPECT_EQ (crossoverRight, 250u);
    EXPECT_EQ (failedImports, 0);
    EXPECT_EQ (secondRunChanges, 0);
    EXPECT_EQ (cloudRunChanges, 0) << "the cloud run's unit settings differ from the local run's";
    EXPECT_EQ (mainCrossovers, firstRunCrossovers);
}
} // namespace
} // namespace TAV_FILE_ID
