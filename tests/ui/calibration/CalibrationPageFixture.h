#pragma once

#include "cloud/Utils.h"
#include "core/CloudHook.h"
#include "core/GroupRecord.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "sim/SimLegacyAdapter.h"
#include "support/ui/PageRig.h"
#include "ui/calibration/CalibrateComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace calibrationtest
{
using Lock = std::lock_guard<NodeListLock>;

constexpr uint32_t kFirst = 0x400101, kSecond = 0x400102;
inline const std::vector<uitest::RigNode> kTwoMonitors { { kFirst, "V830A", 1, 0, true }, { kSecond, "V830A", 1, 1, true } };

// The USB adapter's event tags for the microphone, and raw levels the controller judges
// fine (about -80 dBFS), too low (-90) and noisy (-30).
constexpr uint8_t kMicrophoneAttached = 0x32;
constexpr uint8_t kMicrophoneRms = 0xDD;
constexpr int32_t kFineLevel = 202736, kLowLevel = 64111, kNoisyLevel = 64110604;

// The cloud's microphone files as a test scripts them: every question and download is noted
// as "serial/kind".
class RecordingCloudHook : public CloudHook
{
public:
    RecordingCloudHook() { CloudHook::install (this); }
    ~RecordingCloudHook() override { CloudHook::install (nullptr); }
    RecordingCloudHook (const RecordingCloudHook&) = delete;
    RecordingCloudHook& operator= (const RecordingCloudHook&) = delete;

    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override { return true; }
    juce::String CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                      std::shared_ptr<platform::HttpCancelToken> = {}) override
    {
        checks.add (serial + "/" + kind);
        return checkAnswer;
    }
    bool DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                   std::shared_ptr<platform::HttpCancelToken> = {}) override
    {
        downloads.add (serial + "/" + kind);
        return downloadAnswer;
    }

    juce::String checkAnswer { "NotFoundInCloud" };
    bool downloadAnswer = false;
    juce::StringArray checks, downloads;
};

// The cloud's microphone files as the program reaches them: the cloud code on the controller's
// cloud (in these tests the stand-in).
class StandInCloudHook : public CloudHook
{
public:
    explicit StandInCloudHook (MainController& mainController) : controller (mainController) { CloudHook::install (this); }
    ~StandInCloudHook() override { CloudHook::install (nullptr); }
    StandInCloudHook (const StandInCloudHook&) = delete;
    StandInCloudHook& operator= (const StandInCloudHook&) = delete;

    void LoadHeadphoneEqFromCloud (const juce::String&, bool) override {}
    bool ClearStoredLogin() override { return true; }
    juce::String CheckMicFileInCloud (const juce::String& serial, const juce::String& kind,
                                      std::shared_ptr<platform::HttpCancelToken> cancel = {}) override
    {
        return Utils::CheckMicFileInCloud (controller, serial, kind, std::move (cancel));
    }
    bool DownloadMicFileFromCloud (const juce::String& serial, const juce::String& kind,
                                   std::shared_ptr<platform::HttpCancelToken> cancel = {}) override
    {
        return Utils::DownloadMicFileFromCloud (controller, serial, kind, std::move (cancel));
    }

private:
    MainController& controller;
};

// The calibration page on the page rig's network, shown as the shell's page.
class CalibrationPageRig
{
public:
    struct MeasurementLaunch
    {
        calibration::CalibrationOwner* owner;
        int positionIndex, multiPoint, method;
    };

    // The page's measurement windows are recorded, not opened.
    CalibrationPageRig()
    {
        CalibrateComponent::setMeasurementLauncher (
            [this] (MainController&, calibration::CalibrationOwner& owner, int positionIndex, int multiPoint, int method) {
                launches.push_back ({ &owner, positionIndex, multiPoint, method });
            });
    }
    ~CalibrationPageRig() { CalibrateComponent::setMeasurementLauncher ({}); }

    CalibrationPageRig (const CalibrationPageRig&) = delete;
    CalibrationPageRig& operator= (const CalibrationPageRig&) = delete;

    void start (const std::vector<uitest::RigNode>& nodes = kTwoMonitors,
                uitest::PageRig::AddressOne addressOne = uitest::PageRig::AddressOne::adapter)
    {
        ASSERT_TRUE (rig.start (addressOne, nodes));
    }

    CalibrateComponent& openPage()
    {
        rig.host.setContentComponent (new CalibrateComponent (rig.controller()));
        return page();
    }

    CalibrateComponent& page() { return *dynamic_cast<CalibrateComponent*> (rig.host.page.get()); }
    GroupRecord& group() { return *rig.controller().getActiveGroup(); }
    NodeRecord& node (uint32_t id) { return *rig.controllerRig.node (id); }

    sim::SimLegacyAdapter& usbAdapter()
    {
        return *dynamic_cast<sim::SimLegacyAdapter*> (
            rig.controllerRig.network().findDevice (sim::makeAdapterState (5).uniqueId));
    }

    // The USB adapter reports an attached microphone hearing the raw level.
    void microphoneAt (int32_t rawLevel)
    {
        usbAdapter().queueEvent (kMicrophoneAttached);
        usbAdapter().queueEvent (kMicrophoneRms, rawLevel);
        rig.controllerRig.passes (1);
    }

    // Saves the setup below the rig's folders and opens it, so that it has a path.
    void openSetupFile()
    {
        const juce::File file = rig.controllerRig.folders.at ("S/calibration.rux");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (rig.controller().WriteSetup (file.getFullPathName(), false));
        ASSERT_TRUE (rig.controller().ReadSetup (file.getFullPathName()));
    }

    // The local optimisation engine, as the maker's installer leaves it.
    void installLocalEngine()
    {
        ASSERT_TRUE (rig.controller().engineInstallFolder.createDirectory());
        ASSERT_TRUE (rig.controller().engineInstallFolder.getChildFile ("duet.exe").replaceWithText ("engine"));
    }

    bool logHas (const juce::String& line) { return rig.controllerRig.capturedLog.has (line); }

    uitest::PageRig rig;
    std::vector<MeasurementLaunch> launches;
};

class CalibrationPageFixture : public ::testing::Test, public CalibrationPageRig
{
};
} // namespace calibrationtest
