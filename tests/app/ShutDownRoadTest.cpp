// The program quit as a user quits it (the close button's question, Ctrl+C, SIGTERM and a
// log-out all end in the same shut-down) while windows and workers are still open: what was
// never confirmed stays out of the setup, and nothing outlives the controller it uses.
#include "app/AppGlobals.h"
#include "app/TAVv4Application.h"
#include "core/MainController.h"
#include "platform/Pause.h"
#include "sim/SimNetwork.h"
#include "sim/SimTwowayGen2.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudCorrectionFiles.h"
#include "sim/cloud/CloudLoginService.h"
#include "sim/cloud/CloudServer.h"
#include "support/app/CloudRoad.h"
#include "support/app/FirstRoad.h"
#include "support/app/ProfilerRoad.h"
#include "support/app/UserHands.h"
#include "support/core/CloudStandInRig.h"
#include "support/ui/GuiFixture.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/panel/ProfilerComponent.h"
#include "ui/panel/StoreSettingsComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace apptest;

int dialogWindowsOpen()
{
    int open = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        open += dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return open;
}

class ShutDownRoad : public ProgramFixture
{
protected:
    // Logged in, the group calibrated in the cloud up to its run request, which the service
    // holds; then the program quits. The service hears the job cancelled and its session ended;
    // unless `serviceAnswers`, it holds those two replies as well.
    void quitDuringACloudCalibration (bool serviceAnswers)
    {
        controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
        ASSERT_TRUE (cloud.started);
        sim::CloudLoginService::Account account;
        account.organizations = { { 300, "Private Organization" }, { 301, "Stand-in Studio" } };
        const sim::CloudLoginService accounts (*cloud.server, account);
        const sim::CloudCorrectionFiles correctionFiles (*cloud.server);
        sim::CloudCalibrationService calibration (*cloud.server);
        calibration.hold ("run-fo2.php");
        const juce::File settings = root.at ("cloud-standin/cloud.json");
        ASSERT_TRUE (cloud.writeSettingsFile (settings));
        ASSERT_TRUE (startProgram ("--simulate --cloud=" + settings.getFullPathName()));

        auto road = FirstRoad().steps (*this);
        appendSteps (road, logInFromServicesMenu (*this, accounts.account().emailAddress, accounts.account().password));
        auto calibrate = calibrateInTheCloudFromGroupMenu (*this);
        calibrate.erase (std::find_if (calibrate.begin(), calibrate.end(),
                                       [] (const RoadStep& step) { return step.what.startsWith ("\"Save\""); }),
                         calibrate.end());
        appendSteps (road, std::move (calibrate));
        road.push_back ({ "the run request waits at the service", [&calibration] { return calibration.requestCount ("run-fo2.php") == 1; },
                          [&calibration, serviceAnswers] {
                              if (serviceAnswers)
                                  return;
                              calibration.hold ("db-update-status.php");
                              calibration.hold ("destroy-session.php");
                          } });
        juce::String failure;
        constexpr int kMeasurementLimitMs = 120000;
        ASSERT_TRUE (walkRoad (road, failure, kMeasurementLimitMs)) << failure;

        stopProgram();
        const std::string scripts = sim::CloudServer::kFitoraRootPath;
        const auto requests = cloud.server->requests();
        const auto received = [&requests, &scripts] (const char* script, const char* field, const char* value) {
            return std::any_of (requests.begin(), requests.end(), [&] (const sim::CloudRequestRecord& request) {
                return request.path == scripts + script && request.field (field) == value;
            });
        };
        EXPECT_TRUE (received ("db-update-status.php", "current_status", "CalCanceled"));
        EXPECT_TRUE (received ("destroy-session.php", "session_id", "S-1")) << "the session ended";
    }
};
} // namespace

// Store to Loudspeakers quit while the store waits at its first pause, the system muted for it:
// every loudspeaker hears the user's level again before the program has gone, as after a Cancel.
TEST_F (ShutDownRoad, AStoreStoppedByTheQuitGivesTheLoudspeakersTheUsersLevel)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const std::shared_ptr<sim::SimNetwork> devices = program()->getSimulatedNetwork();
    ASSERT_NE (devices, nullptr);
    auto road = FirstRoad().steps (*this);
    appendSteps (road, menuBarItem (*this, 1, -2, "Store to Loudspeakers (above the separator before View Summary)"));
    // The store's worker waits in its pauses, once it has muted the system, until it is asked to stop.
    std::atomic<bool> storeHeld { false };
    platform::setPauseObserver ([&storeHeld] (int) {
        if (dynamic_cast<juce::ThreadWithProgressWindow*> (juce::Thread::getCurrentThread()) == nullptr)
            return;
        storeHeld.store (true);
        for (int i = 0; i < 2000 && ! juce::Thread::currentThreadShouldExit(); ++i)
            juce::Thread::sleep (10);
    });
    double usersGain = 0.0;
    road.push_back ({ "the store dialog, then Store", [] { return screen::findOnDesktop<StoreSettingsComponent>() != nullptr; },
                      [&usersGain, devices] {
                          usersGain = devices->masterGain();
                          hands::click (screen::findOnDesktop<StoreSettingsComponent>()->storeButton);
                      } });
    appendSteps (road, answerYesToTheStoreQuestions());
    road.push_back ({ "the store held at its first pause, the system muted", [&storeHeld] { return storeHeld.load(); }, {} });
    juce::String failure;
    const bool walked = walkRoad (road, failure);
    const double gainWhileStoring = devices->masterGain();
    if (! walked)
        platform::setPauseObserver (nullptr);
    ASSERT_TRUE (walked) << failure;
    ASSERT_GT (usersGain, 1e-6) << "the user listens at a level";
    EXPECT_LT (gainWhileStoring, 1e-6) << "muted while storing";

    stopProgram();
    platform::setPauseObserver (nullptr);
    // A broadcast every loudspeaker hears: the last one is the level they play at now.
    EXPECT_NEAR (devices->masterGain(), usersGain, 1e-6) << "the level the loudspeakers play at after the program has gone";
}

// A cloud calibration quit while the service holds its run request: the service hears the job
// cancelled and its session ended, as after a Cancel.
TEST_F (ShutDownRoad, ACloudCalibrationStoppedByTheQuitIsCancelledAtTheService)
{
    quitDuringACloudCalibration (true);
}

// The same with a service that keeps those two replies to itself: the program waits for them no
// longer than their time-outs.
TEST_F (ShutDownRoad, ACloudCalibrationStoppedByTheQuitEndsWhenTheServiceKeepsItsReplies)
{
    quitDuringACloudCalibration (false);
}

// The profiler left open with a preset the user never confirmed: the setup keeps the profile it
// had, and the monitors play their shelves as before.
TEST_F (ShutDownRoad, AnUnconfirmedProfilerEditStaysOutOfTheSetup)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    const std::shared_ptr<sim::SimNetwork> devices = program()->getSimulatedNetwork();
    ASSERT_NE (devices, nullptr);
    const auto highShelfFlat = [devices] (uint32_t id) {
        auto* monitor = dynamic_cast<sim::SimTwowayGen2*> (devices->findDevice (id));
        return monitor != nullptr && monitor->settings.bands[2] == std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    };
    const FirstRoad first;
    auto road = first.steps (*this);
    profilerFromTheMenu (road, *this, "", [] { return true; });
    appendSteps (road, pickModifiedXCurveInTheProfiler());
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;
    ASSERT_FALSE (highShelfFlat (0x10A001)) << "the monitors play the edit";

    const juce::File setup = setupFilesFolder().getChildFile (first.setupName + ".rux");
    stopProgram();
    const auto lines = juce::StringArray::fromLines (setup.loadFileAsString());
    EXPECT_TRUE (lines.contains ("Group_RoomProfile:0")) << "the profile the group had";
    EXPECT_FALSE (lines.contains ("Group_RoomProfile:4"));
    for (const uint32_t id : { 0x10A001u, 0x10A002u })
        EXPECT_TRUE (highShelfFlat (id)) << std::hex << id << ": the shelf taken back";
}

// The login dialog left open: it closes while the controller it tells still exists.
TEST_F (ShutDownRoad, TheLoginDialogClosesBeforeTheController)
{
    ASSERT_TRUE (startProgram ("--simulate"));
    auto road = logInFromServicesMenu (*this, "user@localhost", "secret");
    road.resize (3);   // the Services menu, its login item, the account typed into the dialog
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;
    ASSERT_EQ (dialogWindowsOpen(), 1);

    stopProgram();
    EXPECT_EQ (dialogWindowsOpen(), 0);
}

// Login pressed while the cloud holds its answer: the shut-down cancels the request and joins
// the login's worker before the controller goes.
TEST_F (ShutDownRoad, ALoginRequestHeldAtTheCloudEndsWithTheProgram)
{
    controllertest::CloudStandInRig cloud { root.at ("cloud-standin") };
    ASSERT_TRUE (cloud.started);
    const sim::CloudLoginService accounts (*cloud.server);
    const std::string loginPath = std::string (sim::CloudLoginService::kLoginRootPath) + "/user-login.php";
    sim::CloudRoute held;
    held.held = true;
    held.status = 500;
    cloud.server->setRoute ("POST", loginPath, held);
    const juce::File settings = root.at ("cloud-standin/cloud.json");
    ASSERT_TRUE (cloud.writeSettingsFile (settings));
    ASSERT_TRUE (startProgram ("--simulate --cloud=" + settings.getFullPathName()));

    auto road = logInFromServicesMenu (*this, accounts.account().emailAddress, accounts.account().password);
    road.resize (4);   // up to Login pressed
    road.push_back ({ "the login request waits at the cloud", [&cloud] { return cloud.server->heldRequestsWaiting() == 1; }, {} });
    juce::String failure;
    ASSERT_TRUE (walkRoad (road, failure)) << failure;

    stopProgram();
    // The request runs on for its time-out unless the shut-down cancels it.
    EXPECT_TRUE (uitest::pumpUntil ([&cloud] { return cloud.server->heldRequestsWaiting() == 0; }))
        << "the login still waits for the cloud";
    EXPECT_EQ (dialogWindowsOpen(), 0);
    cloud.server->openGate();
}
} // namespace
} // namespace TAV_FILE_ID
