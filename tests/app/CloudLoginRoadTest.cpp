// The road of a user who logs in to the cloud from the Services menu and out again, on the
// program started as the launch script starts it: the simulated studio and the cloud stand-in.
#include "app/AppGlobals.h"
#include "core/MainController.h"
#include "support/app/CloudRoad.h"
#include "support/app/CloudStandInProcess.h"
#include "support/app/FirstRoad.h"
#include "support/app/UserHands.h"
#include "ui/cloud/CloudUserInfo.h"

namespace TAV_FILE_ID
{
namespace
{
namespace
{
using namespace apptest;

class CloudLoginRoad : public ProgramFixture
{
};
} // namespace

TEST_F (CloudLoginRoad, LogsInToTheStudioFromTheServicesMenuAndOutAgain)
{
    const CloudStandInProcess standIn (juce::File (CLOUD_STANDIN), root.at ("cloud-standin"));
    ASSERT_TRUE (standIn.isReady()) << "the cloud stand-in did not start";
    const juce::String email = standIn.emailAddress();
    const juce::String password = standIn.password();
    // Checked before the program starts, so an empty account is reported here and not as a failed
    // login.
    ASSERT_TRUE (email.isNotEmpty() && password.isNotEmpty()) << "account.json holds no account";
    ASSERT_TRUE (startProgram ("--simulate=auto --cloud=" + standIn.cloudSettings().getFullPathName()));

    auto road = logInFromServicesMenu (*this, email, password);
    for (auto& step : servicesItemOne (*this, "MyHovrin (standin)"))
        road.push_back (std::move (step));
    // The first function tells when the step may act, the second acts. Each looks the dialog up
    // afresh, since none exists while the list is built.
    road.push_back ({ "Logout in the user information",
                      [] {
                          auto* info = dialogContent<CloudUserInfo> ("Hovrin Cloud Login Info");
                          return info != nullptr && info->logoutButton.isShowing();
                      },
                      [email] {
                          auto* info = dialogContent<CloudUserInfo> ("Hovrin Cloud Login Info");
                          EXPECT_EQ (info->accountValue.getText(), "Stand-in Studio");
                          EXPECT_EQ (info->emailValue.getText(), email);
                          hands::click (info->logoutButton);
                      } });
    road.push_back (okOnBox ("Logged Out"));
    // With no action, this step only checks: the menu is read once no modal box is left.
    road.push_back ({ "Services reads \"Login to MyHovrin\" again",
                      [this] { return screen::topModal() == nullptr && firstServicesItem (*this) == "Login to MyHovrin"; },
                      {} });

    juce::String failure;
    ASSERT_TRUE (walkRoad (std::move (road), failure)) << failure;
    // The controller's own flag must agree with the menu text, and is read while the program still
    // runs.
    EXPECT_FALSE (mainController->loggedIn.load());
    stopProgram();
}
} // namespace
} // namespace TAV_FILE_ID
